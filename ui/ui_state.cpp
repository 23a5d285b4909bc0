/*
 * Defines the program-wide UI state with start values, and ResetUiState puts the same values back
 * for another run in one process.
 */
#include "ui/ui_state.h"

namespace huepad {

int32_t appState = StateFirstPaint;
int32_t inputBlocked = 0;
int32_t selectedColor = 2001;
int32_t colorBase = 28;
int32_t selectedSwatch = 2008;
// 29 = 2008 + 28 - 2007, as the header's formula gives, with colorBase 28 = 28 x (2001 - 2000).
int32_t fillCode = 29;
Cursor currentCursor;
Cursor arrowCursor;
Cursor editCursor;
Cursor waitCursor;
const Brush* hollowBrush = nullptr;
Point lastCursorPos;
WindowHandle mainWindow;
int32_t printerSetting = 0;
int32_t exitCode = 0;
Bitmap hbmTitles;
bool closingScreenUp = false;
bool closePending = false;
bool endSessionPending = false;

void ResetUiState() {
    appState = StateFirstPaint;
    inputBlocked = 0;
    selectedColor = 2001;
    colorBase = 28;
    selectedSwatch = 2008;
    fillCode = 29;
    currentCursor.reset();
    arrowCursor.reset();
    editCursor.reset();
    waitCursor.reset();
    hollowBrush = nullptr;
    lastCursorPos = {};
    mainWindow = {};
    printerSetting = 0;
    exitCode = 0;
    closingScreenUp = false;
    closePending = false;
    endSessionPending = false;
}

}  // namespace huepad
