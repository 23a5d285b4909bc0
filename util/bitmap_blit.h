#pragma once
// Copies of device-independent bitmaps (rows stored bottom-up) onto a 32-bit
// surface, one source pixel to one destination pixel, no scaling. Used by the
// page store for its layers and by the window layer for its own bitmaps.
//
// Every blit places the image's top-left corner at (left, top) of the
// destination and clips to the destination's width x height: pixels that fall
// outside are skipped, whatever the position (negative positions included).
// The caller guarantees that the source holds `height` rows of `stride` bytes.
#include <cstddef>
#include <cstdint>

#include "util/surface.h"

namespace huepad {

// Bytes per stored row of a bitmap of that width and bit depth: the row is
// padded to a multiple of 4 bytes. Returns 0 for a width or depth <= 0.
// (An 8-bit page layer has width % 4 == 0, so its stride is its width.)
int64_t dib_stride(int width, int bits_per_pixel);

// An image described by its header: pixel data, size and row stride in bytes.
struct DibImage {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;  // number of rows, stored bottom row first
    int64_t stride = 0;
};

// 8-bit indexed: each byte picks an entry of `table` (256 entries, 0x00RRGGBB).
void blit_indexed8(const SurfaceView& dst, int left, int top, const DibImage& src, const uint32_t table[256]);

// True colour: 24-bit (blue, green, red bytes), 32-bit (blue, green, red,
// unused) and 16-bit (5-5-5, the top bit unused).
void blit_rgb24(const SurfaceView& dst, int left, int top, const DibImage& src);
void blit_rgb32(const SurfaceView& dst, int left, int top, const DibImage& src);
void blit_rgb555(const SurfaceView& dst, int left, int top, const DibImage& src);

// Picks the blit for a true-colour depth (16, 24 or 32). Returns false and
// draws nothing for any other depth.
bool blit_true_colour(const SurfaceView& dst, int left, int top, const DibImage& src, int bits_per_pixel);

}  // namespace huepad
