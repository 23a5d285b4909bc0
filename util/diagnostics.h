#pragma once
// Diagnostics and message texts: the log, the last-error report, the
// assertion report and the string table. Used from the UI thread, except
// Log, which the synthesizer's messages also reach from the audio and music
// timer threads (a line at a time, see platform/midi/synth_messages.h).
#include <cstdint>
#include <functional>
#include <string>

namespace huepad {

// 0 at start: Log writes nothing and "log.txt" is neither created nor
// changed. InitLogSwitchFromEnvironment() sets it from HUEPAD_LOG=1 so a
// parent or a test can get a log without a rebuild.
extern int32_t logEnabled;
void InitLogSwitchFromEnvironment();

// Appends "<clock/100>:  <message>\n" to "log.txt" in the working directory
// when logEnabled is set. Returns 1 when nothing was to be written or the
// line was written, 0 when the file could not be opened. errno is left as
// it was, so a failure can be logged first and its error reported after.
int Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's last error is errno. LogLastError logs it with its text
// ("LogLastError: %i: %s") when it is not 0; ClearLastError sets it to 0 so
// a following LogLastError reports only what came after.
void LogLastError();
void ClearLastError();

// Message box flags and results, with the values callers pass and expect.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a modal message box and returns the button pressed. The window layer
// installs the real one at start-up; until then (the tool, core tests) the
// text goes to stderr and the answer is OK. A test may install a recorder.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);  // empty restores stderr
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// The beep before an assertion report; the sound layer may install one.
void SetBeepHandler(std::function<void()> beep);

// Shows 'at line %u in file %s: "%s": OK to continue.' in a box captioned
// "ASSERTION FAILURE" with a stop icon and OK/Cancel; returns the button.
int AssertFailed(const char* expression, const char* file, unsigned line);

// Loads string `id` of the program's string table into buffer 0 or 1 (512
// bytes each, at most 510 characters kept) and returns that buffer. An id
// not in the table leaves an empty text.
char* LoadResString(uint16_t id, int buffer);

}  // namespace huepad
