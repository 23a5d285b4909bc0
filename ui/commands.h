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
// A close request (Quit's, or the system's): the page saved, the closing
// screen, then the main window is destroyed. During a fill it waits for the
// fill's end; while the closing screen is up it does nothing.
void OnClose(WindowHandle window);
// A termination request (WM_ENDSESSION): music off, the page saved as it
// stands, the main window destroyed, without the closing screen. During a
// fill the fill stops first and the request is handled once it has ended.
void OnEndSession(WindowHandle window);
// Whether the program is ending: a running fill stops.
bool ExitRequested();
// After a fill or a clear: a close or termination request that came
// meanwhile is posted again, now that it can be handled.
void AfterFill(WindowHandle window);
LResult OnPrint(WindowHandle window);
// Info: the About box, then the focus back to the main window.
LResult OnInfo(WindowHandle window);
// Solve: the question, and on Yes the solution screen with the current
// page's finished picture; then the focus back to the main window.
LResult OnSolve(WindowHandle window);
// Ctrl+Shift+S: the settings screen for parents; its "Quit now" saves the
// page and ends the program with 0.
LResult OnSettings(WindowHandle window);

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
