#pragma once
// A view of 32-bit pixels (0x00RRGGBB in a uint32_t, top row first), the
// format of the program's 1024 x 768 screen surface and of any off-screen
// image. Owns nothing. Shared by the page drawing, the print image and the
// window layer, so all of them write the same pixel format.
#include <cstdint>

namespace huepad {

struct SurfaceView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // pixels from one row to the next (>= width)

    uint32_t* row(int y) const { return pixels + static_cast<int64_t>(y) * pitch; }
    uint32_t& at(int x, int y) const { return row(y)[x]; }
};

constexpr uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | uint32_t{b};
}

}  // namespace huepad
