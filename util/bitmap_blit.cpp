/*
 * Copies bottom-up DIB pixel rows into a 32-bit surface at (left, top), clipped to the surface.
 * Each format supplies a row converter, and for_each_row clips, flips the row order and calls it
 * once per visible row.
 */
#include "util/bitmap_blit.h"

#include <algorithm>
#include <cstring>

namespace huepad {

// Rows are padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so
// 12 bytes. The 64-bit product keeps large widths from overflowing.
int64_t dib_stride(int width, int bits_per_pixel) {
    if (width <= 0 || bits_per_pixel <= 0) return 0;
    return ((static_cast<int64_t>(width) * bits_per_pixel + 31) / 32) * 4;
}

namespace {

// The part of the image that lands on the destination: source columns
// [x0, x1) and top-down source rows [y0, y1).
struct Clip {
    int x0, x1, y0, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip clip_to(const SurfaceView& dst, int left, int top, const DibImage& src) {
    Clip c{0, src.width, 0, src.height};
    // A missing buffer or an empty source gives an empty clip, so nothing is drawn.
    if (!dst.pixels || !src.bits || src.width <= 0 || src.height <= 0) return {0, 0, 0, 0};
    const int64_t l = left, t = top;
    // Example: left -5, source width 20 and surface width 10 give x0 = 5 and x1 = min(20, 10 + 5)
    // = 15, so 10 columns land at x 0 to 9.
    c.x0 = static_cast<int>(std::max<int64_t>(0, -l));
    c.y0 = static_cast<int>(std::max<int64_t>(0, -t));
    c.x1 = static_cast<int>(std::min<int64_t>(src.width, int64_t{dst.width} - l));
    c.y1 = static_cast<int>(std::min<int64_t>(src.height, int64_t{dst.height} - t));
    return c;
}

// Source row of top-down row y: bottom-up storage.
inline const uint8_t* source_row(const DibImage& src, int y) {
    // Row 0 from the top is stored last in memory.
    return src.bits + static_cast<int64_t>(src.height - 1 - y) * src.stride;
}

template <typename RowFn>
void for_each_row(const SurfaceView& dst, int left, int top, const DibImage& src, RowFn&& fn) {
    const Clip c = clip_to(dst, left, top, src);
    if (c.empty()) return;
    const int n = c.x1 - c.x0;
    // Output starts at the first visible source column, shifted by left.
    for (int y = c.y0; y < c.y1; ++y) fn(dst.row(top + y) + left + c.x0, source_row(src, y), c.x0, n);
}

}  // namespace

void blit_indexed8(const SurfaceView& dst, int left, int top, const DibImage& src, const uint32_t table[256]) {
    for_each_row(dst, left, top, src, [table](uint32_t* out, const uint8_t* in, int x0, int n) {
        in += x0;
        // Four at a time: the lookups are independent, so they overlap.
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const uint32_t a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
            out[i] = a;
            out[i + 1] = b;
            out[i + 2] = c;
            out[i + 3] = d;
        }
        for (; i < n; ++i) out[i] = table[in[i]];
    });
}

void blit_rgb24(const SurfaceView& dst, int left, int top, const DibImage& src) {
    for_each_row(dst, left, top, src, [](uint32_t* out, const uint8_t* in, int x0, int n) {
        in += static_cast<int64_t>(x0) * 3;
        for (int i = 0; i < n; ++i, in += 3) out[i] = rgb(in[2], in[1], in[0]);
    });
}

void blit_rgb32(const SurfaceView& dst, int left, int top, const DibImage& src) {
    for_each_row(dst, left, top, src, [](uint32_t* out, const uint8_t* in, int x0, int n) {
        in += static_cast<int64_t>(x0) * 4;
        // Blue, green, red, unused in memory is 0x??RRGGBB read little-endian.
        for (int i = 0; i < n; ++i, in += 4) out[i] = rgb(in[2], in[1], in[0]);
    });
}

void blit_rgb555(const SurfaceView& dst, int left, int top, const DibImage& src) {
    for_each_row(dst, left, top, src, [](uint32_t* out, const uint8_t* in, int x0, int n) {
        in += static_cast<int64_t>(x0) * 2;
        for (int i = 0; i < n; ++i, in += 2) {
            const unsigned v = unsigned{in[0]} | (unsigned{in[1]} << 8);
            // Five bits to eight: repeat the top bits so 31 becomes 255.
            const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // Five bits to eight: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
            out[i] = rgb(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 3) | (g >> 2)),
                         static_cast<uint8_t>((b << 3) | (b >> 2)));
        }
    });
}

bool blit_true_colour(const SurfaceView& dst, int left, int top, const DibImage& src, int bits_per_pixel) {
    switch (bits_per_pixel) {
        case 16: blit_rgb555(dst, left, top, src); return true;
        case 24: blit_rgb24(dst, left, top, src); return true;
        case 32: blit_rgb32(dst, left, top, src); return true;
        // Any other depth draws nothing and returns false, leaving the caller to handle it.
        default: return false;
    }
}

}  // namespace huepad
