#pragma once
// Shows the 1024 x 768 screen scaled on an X11 window by the X server itself:
// the changed screen pixels go unscaled, through shared memory, into a
// picture of the screen on the server, and the server's RENDER extension
// draws the window pixels that show them through a scale with the screen's
// filter (bilinear where the factor is not whole, nearest where it is, edges
// clamped). The program's display thread then costs the same at any window
// size, and a server with a GPU scales on the GPU. Used on the display thread
// only, with the window's own connection.
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/window/geometry.h"
#include "platform/window/screen_damage.h"
#include "platform/window/screen_scaling.h"

namespace huepad {

class X11ScaledPresenter {
public:
    // For `window`; nullptr, with a log line saying why, when its driver is
    // not X11, the server lacks shared memory or RENDER's filters and
    // transforms, or the window's pixels are not 24-bit 0xRRGGBB.
    static std::unique_ptr<X11ScaledPresenter> create(SDL_Window* window);
    ~X11ScaledPresenter();
    X11ScaledPresenter(const X11ScaledPresenter&) = delete;
    X11ScaledPresenter& operator=(const X11ScaledPresenter&) = delete;

    // Shows what changed of `frame` (1024 x 768, 0x00RRGGBB, rows 1024
    // pixels apart) where the scaler's placement puts the screen, scaled with
    // its filter: the pixels of `changed` travel, and the window pixels that
    // show `requests` (rectangles round them, few: each is a request; what
    // they hold beyond the change is already right) are drawn again. The
    // first call after making it, and one with `whole`, shows the whole
    // screen. Returns when the server has drawn (the shared pixels may be
    // written again).
    void show(const uint32_t* frame, const ScreenDamage& changed, const std::vector<Rect>& requests,
              const ScreenScaler& scaler, bool whole);

private:
    struct Parts;
    explicit X11ScaledPresenter(std::unique_ptr<Parts> parts);
    void place(const ScreenPlacement& place);
    // Sends screen area `a` to the server and draws the window pixels showing it.
    void show_areas(const Rect& a, const ScreenScaler& scaler);

    std::unique_ptr<Parts> m_parts;
};

}  // namespace huepad
