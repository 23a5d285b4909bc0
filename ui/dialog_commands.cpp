#include "platform/window/window_system.h"
#include "ui/commands.h"

namespace huepad {

// The closing screen, the About box and the solution come with
// their own screens; until those are part of the program these commands only
// keep the window usable.
void OnClose(WindowHandle window) { window_system().destroy_window(window); }

LResult OnInfo(WindowHandle window) {
    window_system().set_focus(window);
    return 1;
}

LResult OnSolve(WindowHandle window) {
    window_system().set_focus(window);
    return 0;
}

}  // namespace huepad
