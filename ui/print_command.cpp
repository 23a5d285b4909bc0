#include "platform/window/window_system.h"
#include "print/cprinter.h"
#include "ui/commands.h"

namespace huepad {

// Print: the whole job runs in the printer object's construction.
LResult OnPrint(WindowHandle window) {
    { CPrinter printer(window, kPrintJobName); }
    window_system().set_focus(window);
    return 1;
}

}  // namespace huepad
