#pragma once
// Shows the 1024 x 768 screen on an X11 window through the X server's own
// means: the screen lives in memory shared with the server, so a frame sends
// no pixels through the connection and the display thread copies none; at
// 1 : 1 the changed parts are put straight into the window, at any other
// size into a picture of the screen on the server, and the server's RENDER
// extension draws the window pixels that show them through a scale with the
// screen's filter (bilinear where the factor is not whole, nearest where it
// is, edges clamped; a server with a GPU scales on the GPU). A frame then
// costs the display thread the same at any window size. Used on the display
// thread only, with the window's own connection.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/window/geometry.h"
#include "platform/window/screen_scaling.h"

namespace huepad {

class X11Presenter {
public:
    // For `window`; nullptr, with a log line saying why, when its driver is
    // not X11, the server lacks shared memory or RENDER's filters and
    // transforms, or the window's pixels are not 24-bit 0xRRGGBB.
    static std::unique_ptr<X11Presenter> create(SDL_Window* window);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The screen as the server sees it: 1024 x 768, 0x00RRGGBB, rows 1024
    // pixels apart. Written between shows only.
    uint32_t* pixels();

    // Shows the screen where the scaler's placement puts it: the window
    // pixels that show `changed` (screen rectangles, few: each is a request),
    // or with `whole` all of it. Returns when the server has drawn (the
    // pixels may be written again).
    void show(const std::vector<Rect>& changed, const ScreenScaler& scaler, bool whole);

private:
    struct Parts;
    explicit X11Presenter(std::unique_ptr<Parts> parts);
    void place(const ScreenPlacement& place);
    // Draws the window pixels that show screen area `a`.
    void show_area(const Rect& a, const ScreenScaler& scaler);

    std::unique_ptr<Parts> m_parts;
};

}  // namespace huepad
