#pragma once
// The program's entry and exit: the single-instance guard, the main window,
// the display mode, the bitmaps and sound effects kept for the run, the
// window timer, the music, the message loop, and the shut-down sequence that
// runs when the main window is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace huepad {

namespace audio {
class AudioMixer;
}

class SingleInstanceGuard;
class PrintService;

// Window timer 1 of the main window; its messages are ignored.
constexpr uintptr_t kMainTimerId = 1;
extern uint32_t timerInterval;  // 50 ms

// The guard every copy of the program takes before anything else.
SingleInstanceGuard& GetSingleInstanceGuard();

// Records the main window's class: name "HUEPAD0K", the main window
// procedure, the icon "HPDIcon". Nothing is registered with the platform:
// CreateMainWindow makes the window from this record.
void RegisterMainClass();
// Creates and prepares the main window; the null handle when the program
// must stop. `show_command` is an SW_* value.
WindowHandle CreateMainWindow(int show_command);
// The shut-down sequence: cursors, timer, button faces, display mode, then
// the quit message (exit code `exitCode`).
void OnDestroy(WindowHandle window);

// What the program runs on. The real program: the SDL audio device with the
// built-in synthesizer for the music, and its guard's window cell. Tests: a
// mixer of their own (which they may render to hear the effects), no music
// device, no guard, and a look at every message box shown.
struct ProgramOptions {
    audio::AudioMixer* mixer = nullptr;     // null: the SDL audio device and the music synthesizer
    SingleInstanceGuard* guard = nullptr;   // published to once the window exists
    PrintService* print_service = nullptr;  // null: the machine's print system (CUPS)
    std::function<void(const std::string& text, const std::string& caption, unsigned flags)> observe_message_box;
};

// Runs the program on `backend` from the window's creation to the end of the
// message loop, following CurrentSettings(); returns the exit code
// (app/exit_codes.h). The caller has taken the guard.
int RunProgram(std::unique_ptr<Backend> backend, const ProgramOptions& options);

// Loads the catalogue of the language `chosen` (the `language` setting or
// --lang; empty for none), else of the one the environment asks for
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from beside the program or its
// installed share folder; English when there is none.
void ChooseLanguage(const std::string& chosen);

// The entry: settings, guard, back end chosen from the environment,
// RunProgram. Returns the process exit code (app/exit_codes.h).
int WinMain(const CommandLine& command_line = {});

}  // namespace huepad
