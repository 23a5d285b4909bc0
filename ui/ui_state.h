#pragma once
// The user-interface state of the program, one value of each for the whole
// run. The main window procedure owns it; other parts read it and change it
// only where they are meant to (the closing screen sets and clears
// inputBlocked). UI thread only.
#include <cstdint>

#include "platform/window/cursor.h"
#include "platform/window/device_context.h"
#include "platform/window/geometry.h"
#include "platform/window/window.h"
#include "ui/ids.h"

namespace huepad {

extern int32_t appState;        // StateFirstPaint at start
extern int32_t inputBlocked;    // 1 while the closing screen is shown
extern int32_t selectedColor;   // 2000 to 2007
extern int32_t colorBase;       // 28 x (selectedColor - 2000)
extern int32_t selectedSwatch;  // 2008 to 2035
extern int32_t fillCode;        // selectedSwatch + colorBase - 2007: what a click fill writes

extern Cursor currentCursor;  // shown over the main window
extern Cursor arrowCursor;
extern Cursor editCursor;
extern Cursor waitCursor;
extern const Brush* hollowBrush;  // what the dialogs answer their colour messages with
extern Point lastCursorPos;

// The main window, null until it exists.
extern WindowHandle mainWindow;

// The page titles, one 196 x 40 block per page number down the strip;
// loaded at start-up and kept for the whole run.
extern Bitmap hbmTitles;

// Ways out of the program while something must finish first.
extern bool closingScreenUp;    // the closing screen is shown
extern bool closePending;       // the system's close came during a fill
extern bool endSessionPending;  // a termination request came: the program is ending

// The code the program ends with once the main window is gone (kExitOk
// unless no page could be loaded).
extern int32_t exitCode;

// The printer setting word read from "printer.dta" by the start command.
extern int32_t printerSetting;

// Back to the values of a fresh start (tests run the program more than once
// in one process).
void ResetUiState();

}  // namespace huepad
