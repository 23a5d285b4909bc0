#include "print/print_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "util/diagnostics.h"
#include "util/bitmap_blit.h"

namespace huepad {

int MakePrintDib(const ColourLayerView& layer, std::vector<uint8_t>& work, std::vector<uint8_t>& print,
                 PrintDibHeader& header) {
    const int64_t w = layer.width;
    const int64_t h = layer.height;
    const int64_t stride = w + 2 * kPrintFrameSide;
    print.clear();
    work.clear();
    if (w <= 0 || h <= 0) {
        Log("LoadPages::PrintPicDib : !m_lpDib : no bitmap loaded");
        return 0;
    }
    const int64_t printSize = stride * (h + kPrintFrameBottom);
    // The header's image size may understate the layer; the copy needs w x h.
    const int64_t workSize = std::max<int64_t>(layer.imageSize, w * h);
    try {
        print.assign(static_cast<size_t>(printSize), 0);
    } catch (const std::bad_alloc&) {
        Log("LoadPages::PrintPicDib : m_lpDibPrint : out of memory for %lli bytes", static_cast<long long>(printSize));
        return 0;
    }
    Log("LoadPages::m_lpDibPrint : m_lpDibPrint %i  imageSize %i  m_bmp.bmiHeader.biSizeImage %i",
        static_cast<int>(reinterpret_cast<intptr_t>(print.data())), static_cast<int>(printSize),
        static_cast<int>(layer.imageSize));
    try {
        work.assign(static_cast<size_t>(workSize), 0);
    } catch (const std::bad_alloc&) {
        print.clear();
        Log("LoadPages::PrintPicDib : m_lpDibWork : out of memory for %lli bytes", static_cast<long long>(workSize));
        return 0;
    }
    Log("LoadPages::PrintPicDib : ZeroMemory");

    if (!layer.pixels) {
        Log("LoadPages::PrintPicDib : !m_lpDib : no bitmap loaded");
        return 0;
    }

    const size_t count = static_cast<size_t>(w * h);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t v = layer.pixels[i];
        work[i] = v == kPrintBlankIndex ? kPrintWhiteIndex : v;
    }
    Log("LoadPages::PrintPicDib : CONVERT GREY TO WHITE");

    // Bottom-up rows: the first six rows of the buffer are the frame at the
    // bottom of the picture; none at the top, where the strip adjoins.
    for (int64_t y = 0; y < h; ++y)
        std::memcpy(&print[static_cast<size_t>((y + kPrintFrameBottom) * stride + kPrintFrameSide)],
                    &work[static_cast<size_t>(y * w)], static_cast<size_t>(w));
    Log("LoadPages::PrintPicDib : COPY TO PRINTER DIB FOR BORDER");

    header.width = static_cast<int32_t>(stride);
    header.height = static_cast<int32_t>(h + kPrintFrameBottom);
    header.imageSize = 0;
    if (layer.colours)
        std::memcpy(header.colours, layer.colours, sizeof header.colours);
    else
        std::memset(header.colours, 0, sizeof header.colours);
    Log("LoadPages::PrintPicDib : MODIFY BMP STRUCTURE");
    return 1;
}

bool ExpandPrintDib(const std::vector<uint8_t>& print, const PrintDibHeader& header, const SurfaceView& dst) {
    const int64_t w = header.width;
    const int64_t h = header.height;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(print.size()) < w * h) return false;
    if (!dst.pixels || dst.width < w || dst.height < h || dst.pitch < dst.width) return false;
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = header.colours[i] & 0x00FFFFFFu;
    blit_indexed8(dst, 0, 0, DibImage{print.data(), header.width, header.height, w}, table);
    return true;
}

void StretchToRect(const SurfaceView& src, const SurfaceView& dst, const PrintRect& dest) {
    if (!src.pixels || !dst.pixels || src.width <= 0 || src.height <= 0 || dest.right <= 0 || dest.bottom <= 0) return;
    const int64_t x0 = std::max<int64_t>(0, dest.left);
    const int64_t y0 = std::max<int64_t>(0, dest.top);
    const int64_t x1 = std::min<int64_t>(dst.width, int64_t{dest.left} + dest.right);
    const int64_t y1 = std::min<int64_t>(dst.height, int64_t{dest.top} + dest.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    // The source column of each destination column, worked out once: a sheet
    // row is thousands of pixels, and a division per pixel was most of the
    // cost of printing.
    std::vector<int32_t> column(static_cast<size_t>(x1 - x0));
    for (int64_t x = x0; x < x1; ++x)
        column[static_cast<size_t>(x - x0)] = static_cast<int32_t>((x - dest.left) * src.width / dest.right);
    int64_t previous_sy = -1;
    uint32_t* previous = nullptr;
    for (int64_t y = y0; y < y1; ++y) {
        // The source pixel whose span covers this destination pixel's top-left corner.
        const int64_t sy = (y - dest.top) * src.height / dest.bottom;
        uint32_t* out = dst.row(static_cast<int>(y)) + x0;
        if (sy == previous_sy) {
            // An enlarged row repeats the one above it.
            std::memcpy(out, previous, static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* in = src.row(static_cast<int>(sy));
        for (size_t i = 0; i < column.size(); ++i) out[i] = in[column[i]];
        previous_sy = sy;
        previous = out;
    }
}

}  // namespace huepad
