#pragma once
// The screen frame: four bitmap bands round the 1024 x 768 screen. The inner
// area, x 90 to 933 and y 90 to 677, is where the page's strip and the page go.
// UI thread only.
#include <cstdint>

#include "platform/window/device_context.h"
#include "platform/window/screen_scaling.h"

namespace huepad {

// Loaded at start-up and kept for the whole run: the top and bottom bands
// (1024 x 180, upper and lower half) and the left and right bands (180 x 588,
// left and right half).
extern Bitmap topBottomBorder;
extern Bitmap leftRightBorder;

// Composes the four bands off-screen and copies the whole 1024 x 768
// composition to (0, 0) of `target` (its inner area black). Returns non-zero.
int32_t DrawBorder(DeviceContext& target);

// What the margins show on a display that is not 1024 x 768: the border's
// outermost columns, its background and dots with nothing on them, repeated
// outwards so the border seems to go on to the display's edges. Empty (no
// art) when the bands are not loaded.
MarginArt BorderMarginArt();

}  // namespace huepad
