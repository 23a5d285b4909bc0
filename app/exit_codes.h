#pragma once
// What the program's exit code says, for scripts and support.

namespace huepad {

constexpr int kExitOk = 0;         // the child quit, the session ended, or another copy was raised
constexpr int kExitFailed = 1;     // the main window could not be made
constexpr int kExitUsage = 2;      // an unknown option or a bad value; nothing started
constexpr int kExitNoDisplay = 3;  // no display to show the window on
constexpr int kExitNoPages = 4;    // no page could be loaded

}  // namespace huepad
