#pragma once
// The four modal screens over the main window: the About box, the question
// before the solution, the solution with the current page's finished
// picture, and the full-screen closing screen. Each is one background
// picture with bitmap buttons, built from its template (dialog_template.h)
// and run on the window layer's modal loop. UI thread only.
#include <cstdint>
#include <string>

#include "platform/window/device_context.h"
#include "platform/window/dialog.h"

namespace huepad {

// Builds the template of `kind`, runs it modally over `owner` with `proc`
// and returns the value the procedure ended it with; 0 after "Insufficient
// memory." when the template cannot be built, and 0 when the program ends
// while it is up.
int ShowTemplateDialog(WindowHandle owner, int kind, DialogProc proc, LParam param = 0);

// The dialog procedures. About and the solution end with 1 (OK, Enter) or
// 2 (Escape); the question with 6 (Yes) or 2 (No, Escape), Enter alone doing
// nothing; the closing screen only with 1 (its Quit button, or Enter, which
// presses it), and it keeps inputBlocked set while it is up.
LResult AboutDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam);
LResult SolutionAskDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam);
LResult SolutionDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam);
LResult EndingDlgProc(Window& dialog, uint32_t message, WParam wparam, LParam lparam);

// Shared routines of the four screens.
// The bitmap resource `name` whole at (x, y) of `dc`, loaded for this drawing
// only. 1.
int DrawDialogBitmap(DeviceContext& dc, const char* name, int32_t x, int32_t y);
// Reads the solve layer from `solve_file` into the page store; 1 when read.
// A missing or damaged file shows its message (once: the solution screen
// loads once per showing).
int LoadSolution(const std::string& solve_file);
// The page store's solve layer at (x, y) of `dc`, its own size, clipped. 1.
int DrawSolution(DeviceContext& dc, int32_t x, int32_t y);
// Transparent text background, black text; returns hollowBrush.
const Brush* SetDialogColors(DeviceContext& dc);
// Centres the dialog on the 1024 x 768 screen, `offset` pixels lower, and
// for a kind of 0 to 3 gives each of its buttons the 10-point "arial bold".
void CenterDialog(Window& dialog, int kind, int32_t offset);

// Where the solution screen shows the page's finished picture.
constexpr int32_t kSolutionPictureX = 40;
constexpr int32_t kSolutionPictureY = 36;

}  // namespace huepad
