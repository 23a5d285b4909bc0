/*
 * Rasterises the sheet. reset allocates a white pixel grid. Each stretch_dib call expands a
 * device-independent image with ExpandDib, scales it onto a destination rectangle and widens the
 * drawn bounds.
 */
#include "print/sheet_canvas.h"

#include <algorithm>
#include <new>

#include "print/print_image.h"
#include "print/sheet_images.h"

namespace huepad {

bool SheetCanvas::reset(int32_t width, int32_t height) {
    // Clearing first means any failure below leaves an empty canvas of size zero.
    clear();
    if (width <= 0 || height <= 0) return false;
    try {
        // Multiplying in size_t keeps a large width times height from overflowing int.
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFFu);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

int SheetCanvas::stretch_dib(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table) {
    if (m_pixels.empty() || dest.right <= 0 || dest.bottom <= 0) return -1;
    // The image at its own size, top row first, then scaled onto the sheet.
    std::vector<uint32_t> own;
    if (!ExpandDib(image, bits, table, own)) return -1;
    const SurfaceView own_view{own.data(), image.width, image.height, image.width};
    StretchToRect(own_view, view(), dest);

    // Turns left, top, width and height into edges clipped to the sheet, in 64 bits so that left
    // plus width cannot overflow. For example, dest {-10, 5, 50, 20} on a 30 x 30 sheet gives {0,
    // 5, 30, 25}.
    const PrintRect r{std::max<int32_t>(0, dest.left), std::max<int32_t>(0, dest.top),
                      static_cast<int32_t>(std::min<int64_t>(m_width, int64_t{dest.left} + dest.right)),
                      static_cast<int32_t>(std::min<int64_t>(m_height, int64_t{dest.top} + dest.bottom))};
    if (r.right > r.left && r.bottom > r.top) {
        // A drawn rectangle with no width counts as nothing drawn yet, so the first clipped
        // rectangle replaces it and later ones are merged into it.
        if (m_drawn.right <= m_drawn.left) {
            m_drawn = r;
        } else {
            m_drawn = {std::min(m_drawn.left, r.left), std::min(m_drawn.top, r.top), std::max(m_drawn.right, r.right),
                       std::max(m_drawn.bottom, r.bottom)};
        }
    }
    return image.height;
}

}  // namespace huepad
