#pragma once
// The main window procedure and its message map: painting and the start
// sequence from the intro screen to the first page, the selection of a color
// family and a swatch, the commands of the buttons, and the routing of input
// to its handlers. UI thread only.
#include <cstdint>

#include "platform/window/window.h"

namespace huepad {

// The class of the main window; its procedure is MainWindowProc.
constexpr const char* kMainClassName = "HUEPAD0K";
constexpr const char* kMainWindowTitle = "Huepad K";

LResult MainWindowProc(Window& window, uint32_t message, WParam wparam, LParam lparam);

// WM_CREATE: the page store's palette, the cursors, the hollow brush.
void OnCreate(WindowHandle window);
void OnPaint(WindowHandle window);
LResult OnCommand(Window& window, WParam wparam, LParam lparam);
void SelectColor(int32_t id);
void SelectSwatch(int32_t id);
// The intro screen's OK (or Enter or Space): makes sure "printer.dta"
// exists, reads its word, and leads to the first page.
void OnStart(WindowHandle window);

// Drops every pending keyboard message and then every pending mouse message
// of the window (and its buttons): input made while the screen was busy.
void DrainInput(WindowHandle window);

// The answer to "every page of the ring failed to load": the message, then
// the program ends without writing any page.
void ReportNoUsablePage(WindowHandle window);

// Forgets the title picture of a further page read by an earlier run, so a
// new run reads its pages' titles afresh.
void ForgetFurtherPageTitle();

}  // namespace huepad
