#pragma once
// The printed sheet as the images placed on it: each image kept at its own
// size with the rectangle it covers, for a back end that scales them itself
// (a PDF page). Unlike a raster of the whole sheet, the memory this takes
// does not grow with the paper: an A0 sheet holds the same two images as a
// Letter one.
//
// UI thread only (or the one thread that owns the device).
#include <cstdint>
#include <vector>

#include "print/print_layout.h"
#include "util/bitmap_blit.h"

namespace huepad {

// One image on the sheet: 0x00RRGGBB pixels, top row first, stride width.
struct PlacedImage {
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    PrintRect dest;  // left, top, width, height in device pixels
};

// The whole bottom-up `image` (8 bits with `table`, or 16, 24, 32 bits) at
// its own size, top row first, into `out`. False (and `out` empty) when the
// image has no size or pixels, the depth is unknown, an 8-bit image has no
// table, or the memory cannot be had.
bool ExpandDib(const DibImage& image, int bits, const uint32_t* table, std::vector<uint32_t>& out);

class SheetImages {
public:
    // What a printer's stretch copy is asked: keeps the image for `dest`
    // (left, top, width, height). Returns the image's height, or -1 when
    // the image or the rectangle has no size or the image cannot be kept.
    // Images land in the order they were placed; later ones cover earlier.
    int place(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table);

    const std::vector<PlacedImage>& images() const { return m_images; }
    void clear() { m_images.clear(); }

private:
    std::vector<PlacedImage> m_images;
};

}  // namespace huepad
