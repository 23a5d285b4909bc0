#include "app/display_mode.h"

#include <string>

#include "util/diagnostics.h"
#include "platform/window/window_system.h"

namespace huepad {

namespace {
// Set once a switch was begun (even one that failed half way), cleared by the
// restore: the shut-down gives back only what was taken.
bool displayObject = false;
}  // namespace

int32_t SetFullScreenMode(WindowHandle /*window*/) {
    if (!has_window_system()) {
        Log("DirectDrawCreateEx");
        return 0;
    }
    displayObject = true;
    std::string failed_step;
    if (!window_system().enter_fullscreen(failed_step)) {
        // The log names the step the way the program always has: making the
        // display object, taking the display, setting the mode. The back
        // end's own words follow.
        const char* step = "SetDisplayMode";
        if (failed_step.rfind("SDL_CreateWindow", 0) == 0)
            step = "DirectDrawCreateEx";
        else if (failed_step.rfind("SDL_GetDesktopDisplayMode", 0) == 0)
            step = "SetCooperativeLevel";
        Log("%s", step);
        if (!failed_step.empty()) Log("SetFullScreenMode : %s", failed_step.c_str());
        return 0;
    }
    Log("SCREEN_WIDTH %i  SCREEN_HEIGHT %i", 1024, 768);
    return 1;
}

void SetWindowedMode() {
    if (!has_window_system()) return;
    displayObject = false;
    window_system().leave_fullscreen();
    Log("SetWindowedMode");
}

int32_t RestoreScreenMode() {
    if (displayObject) {
        if (has_window_system()) window_system().leave_fullscreen();
        displayObject = false;
    }
    return 0;
}

}  // namespace huepad
