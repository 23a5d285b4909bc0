#pragma once
// Ending the program from outside: SIGTERM (a kill, the system shutting
// down), SIGINT (Ctrl+C) and SIGHUP (the terminal or the session closing)
// become one termination request. The window layer hands it to the program's
// window as WM_ENDSESSION at its next pump, wherever the UI thread pumps: the
// main loop, a modal dialog or message box, or a fill. The window then keeps
// what it must and ends without asking.
//
// Threads: request_termination() may be called from any thread or a signal
// handler (it only stores lock-free flags and wakes a sleeping UI thread);
// the rest is for the UI thread.
#include "util/wake_flag.h"

namespace huepad {

void request_termination();
// A flag that every request also raises (the window layer's wake flag, so
// a fill that looks only at that flag still sees the request at once);
// nullptr: none.
void set_termination_wake_flag(WakeFlag* flag);
// Whether a request waits to be handed to the program's window.
bool termination_requested();
// Takes the waiting request (the window layer, when it posts WM_ENDSESSION).
bool take_termination_request();
// Drops a request nobody took (a test that runs the program again).
void clear_termination_request();

// Set when the program has asked its message loop to end (the quit
// message): whatever a termination keeps (the page) is kept by then. For a
// watchdog that has to end the process itself when what is left of the way
// out cannot finish (a display gone from under the back end).
void note_quit_posted();
bool quit_posted();

// Handlers for SIGTERM, SIGINT and SIGHUP that call request_termination().
// Interrupted system calls restart, so a save in progress is not cut short.
// Returns false when a handler could not be installed.
bool install_termination_signals();

}  // namespace huepad
