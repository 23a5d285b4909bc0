#pragma once
// The display mode: the main window takes the whole screen at 1024 x 768 at
// start-up and gives the previous mode back at shut-down. No failure is shown
// to the user; each is logged with the name of the step that failed, and the
// program runs on in whatever mode the display has. UI thread only.
#include <cstdint>

#include "platform/window/window.h"

namespace huepad {

// 1 when the mode was set, else 0 (the caller ignores it).
int32_t SetFullScreenMode(WindowHandle window);
// Gives the previous mode back if a switch was begun. Returns 0.
int32_t RestoreScreenMode();
// The program in a window: full screen left if it was taken, the window at
// the screen's size (or as large as fits), resizable.
void SetWindowedMode();

}  // namespace huepad
