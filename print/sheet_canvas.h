#pragma once
// The printed sheet at device resolution: a white 32-bit canvas of the
// printable area that the job's stretch copies draw into. The PDF back end
// puts it on the page; the tests' recording service reads its pixels.
//
// UI thread only (or the one thread that owns the device).
#include <cstdint>
#include <vector>

#include "print/print_layout.h"
#include "util/bitmap_blit.h"
#include "util/surface.h"

namespace huepad {

class SheetCanvas {
public:
    SheetCanvas() = default;
    // Allocates width x height white pixels; false (and an empty canvas) when
    // the size is not positive or the memory cannot be had.
    bool reset(int32_t width, int32_t height);
    void clear() { *this = SheetCanvas(); }

    // What a printer's stretch copy does: the whole bottom-up image (8 bits
    // with `table`, or 16, 24, 32 bits) onto `dest` (left, top, width,
    // height), nearest pixel, clipped to the sheet. Returns the image's
    // height, or -1 when the canvas is empty, the image or the rectangle has
    // no size, or the depth is unknown.
    int stretch_dib(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table);

    SurfaceView view() { return {m_pixels.data(), m_width, m_height, m_width}; }
    bool empty() const { return m_pixels.empty(); }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    uint32_t pixel(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    const uint32_t* pixels_at(int32_t x, int32_t y) const { return &m_pixels[static_cast<size_t>(y) * m_width + x]; }
    // The part of the sheet drawn on so far (right and bottom are far edges;
    // empty when nothing was drawn).
    PrintRect drawn() const { return m_drawn; }

private:
    std::vector<uint32_t> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
    PrintRect m_drawn;
};

}  // namespace huepad
