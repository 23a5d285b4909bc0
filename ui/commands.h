#pragma once
// The commands of the control buttons besides the start and the selection,
// page turning, and drawing the page straight into the main window.
// UI thread only.
#include <cstdint>

#include "platform/window/device_context.h"
#include "platform/window/window.h"

namespace huepad {

// Quit: music off, the page saved, then the close request.
LResult OnQuit(WindowHandle window);
// A close request (Quit's, or the system's): the closing screen, then the
// main window is destroyed.
void OnClose(WindowHandle window);
LResult OnPrint(WindowHandle window);
LResult OnInfo(WindowHandle window);
LResult OnSolve(WindowHandle window);

// Down and Up: save the page being left, load the next (previous) page of
// the ring that loads, draw it and its title straight into the window.
LResult NextPage(WindowHandle window);
LResult PreviousPage(WindowHandle window);

// The current page's title block at (414, 705) of `dc`.
void DrawTitle(DeviceContext& dc);

// Draws the page's strip and colour layer into the window now (not through
// a paint). 1 when the colour layer was drawn.
int PaintPage(WindowHandle window);

}  // namespace huepad
