/*
 * Expands device-independent images into top-down 32-bit pixel arrays. It keeps them in placement
 * order, with their destination rectangles, for a back end that scales them itself.
 */
#include "print/sheet_images.h"

#include <new>

namespace huepad {

bool ExpandDib(const DibImage& image, int bits, const uint32_t* table, std::vector<uint32_t>& out) {
    out.clear();
    if (!image.bits || image.width <= 0 || image.height <= 0) return false;
    if (bits == 8 && !table) return false;
    // The depth is checked before allocating, so an unknown depth costs no memory.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    try {
        out.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const SurfaceView view{out.data(), image.width, image.height, image.width};
    if (bits == 8) {
        blit_indexed8(view, 0, 0, image, table);
    } else if (!blit_true_colour(view, 0, 0, image, bits)) {
        out.clear();
        return false;
    }
    return true;
}

int SheetImages::place(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table) {
    if (dest.right <= 0 || dest.bottom <= 0) return -1;
    PlacedImage placed;
    if (!ExpandDib(image, bits, table, placed.pixels)) return -1;
    placed.width = image.width;
    placed.height = image.height;
    placed.dest = dest;
    try {
        // If push_back fails it leaves the list as it was, so a failed place adds nothing.
        m_images.push_back(std::move(placed));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return image.height;
}

}  // namespace huepad
