#include "util/diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "util/clock.h"
#include "util/regular_file.h"

namespace huepad {

int32_t logEnabled = 0;

void InitLogSwitchFromEnvironment() {
    const char* value = std::getenv("HUEPAD_LOG");
    if (value && std::string_view(value) == "1") logEnabled = 1;
}

int Log(const char* format, ...) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%i:  ", static_cast<int>(GetClock().now_ms() / 100));
    if (logEnabled == 0) return 1;
    // Writing the line must not change the last error: a caller logs what
    // failed and then reports the failure's own error.
    const int error = errno;
    struct KeepError {
        int code;
        ~KeepError() { errno = code; }
    } keep{error};
    // One line at a time, whichever thread writes it.
    static std::mutex one_line;
    std::lock_guard<std::mutex> hold(one_line);
    // Every line opens and closes the file anew, so a crash loses nothing.
    // Only a regular file is written: a FIFO in its place would take the
    // lines until its buffer filled and then stop the program for good.
    const int fd = OpenRegularFile("log.txt", O_RDWR | O_APPEND | O_CREAT);
    if (fd < 0) return 0;
    std::FILE* file = ::fdopen(fd, "a+");
    if (!file) {
        ::close(fd);
        return 0;
    }
    std::fputs(stamp, file);
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
    std::fclose(file);
    return 1;
}

void LogLastError() {
    const int code = errno;
    if (code == 0) return;
    const char* text = std::strerror(code);
    if (text && *text)
        Log("LogLastError: %i: %s", code, text);
    else
        Log("Unknown error");
}

void ClearLastError() { errno = 0; }

namespace {
MessageBoxHandler g_message_box;
std::function<void()> g_beep;
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { g_message_box = std::move(handler); }
void SetBeepHandler(std::function<void()> beep) { g_beep = std::move(beep); }

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (g_message_box) return g_message_box(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
}

int AssertFailed(const char* expression, const char* file, unsigned line) {
    // Formatted whole: the report is only useful if nothing is cut.
    const int size =
        std::snprintf(nullptr, 0, "at line %u in file %s: \"%s\": OK to continue.", line, file, expression);
    std::string report(static_cast<size_t>(size), '\0');
    std::snprintf(report.data(), report.size() + 1, "at line %u in file %s: \"%s\": OK to continue.", line, file,
                  expression);
    if (g_beep) g_beep();
    return ShowMessageBox(report, "ASSERTION FAILURE", MB_OKCANCEL | MB_ICONHAND | MB_TASKMODAL);
}

namespace {
struct StringEntry {
    uint16_t id;
    const char* text;
};
// The program's string table. Id 3 has two spaces after "resolution.".
constexpr StringEntry kStringTable[] = {
    {1, "Start Up"},
    {2, "Could not start timer."},
    {3,
     "This program is designed to run full-screen at 1024x768 resolution.  Change your display to this setting and "
     "then restart the program."},
    {4, "Video Display Message"},
    {5, "Huepad"},
    {6, "This is not a bitmap file."},
    {7, "This is not a huepad page."},
    {8, "The file %s is missing."},
    {9, "All of the huepad pages are missing or damaged. The program is unusable."},
};
char g_string_buffers[2][512];
}  // namespace

char* LoadResString(uint16_t id, int buffer) {
    char* out = g_string_buffers[buffer == 1 ? 1 : 0];
    out[0] = '\0';
    for (const StringEntry& entry : kStringTable) {
        if (entry.id != id) continue;
        // Limit 511 with the terminator counted: at most 510 characters.
        std::strncpy(out, entry.text, 510);
        out[510] = '\0';
        break;
    }
    return out;
}

}  // namespace huepad
