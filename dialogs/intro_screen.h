#pragma once
// The intro screen that greets the child before the first page: the whole
// screen tiled with the 8 x 8 "DotPattern", the 460 x 468 picture "IntroScr"
// at (282, 150) with a shadow band of the same tile down its right side and
// along its bottom. The OK button (a child window) lies on top. UI thread only.
#include <cstdint>

#include "platform/window/device_context.h"

namespace huepad {

// Lives for one paint: constructing it draws the intro screen into `dc`,
// destroying it releases its two tiles.
class IntroScreen {
public:
    explicit IntroScreen(DeviceContext& dc);
    virtual ~IntroScreen() = default;
    IntroScreen(const IntroScreen&) = delete;
    IntroScreen& operator=(const IntroScreen&) = delete;

private:
    Bitmap m_background;  // "DotPattern"
    Bitmap m_shadow;      // a copy of m_background (declared after it)
};

// Copies "IntroScr" whole to (x, y) of `dc`. Returns 1.
int32_t DrawIntroPicture(DeviceContext& dc, int32_t x, int32_t y);

}  // namespace huepad
