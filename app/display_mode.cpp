#include "app/display_mode.h"

#include <string>

#include "app/diagnostics.h"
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
        Log("%s", failed_step.empty() ? "SetDisplayMode" : failed_step.c_str());
        return 0;
    }
    Log("SCREEN_WIDTH %i  SCREEN_HEIGHT %i", 1024, 768);
    return 1;
}

int32_t RestoreScreenMode() {
    if (displayObject) {
        if (has_window_system()) window_system().leave_fullscreen();
        displayObject = false;
    }
    return 0;
}

}  // namespace huepad
