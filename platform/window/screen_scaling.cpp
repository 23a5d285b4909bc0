#include "platform/window/screen_scaling.h"

#include <algorithm>
#include <cmath>

#include "platform/window/window_system.h"

namespace huepad {

namespace {

int32_t floor_div(int64_t a, int64_t b) { return static_cast<int32_t>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

int32_t positive_mod(int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

uint32_t blend(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

}  // namespace

ScreenPlacement place_screen(int32_t width, int32_t height) {
    ScreenPlacement p;
    width = std::max(width, 1);
    height = std::max(height, 1);
    p.scale = std::min(static_cast<double>(width) / kScreenWidth, static_cast<double>(height) / kScreenHeight);
    const int32_t w = std::max(1, static_cast<int32_t>(std::lround(kScreenWidth * p.scale)));
    const int32_t h = std::max(1, static_cast<int32_t>(std::lround(kScreenHeight * p.scale)));
    p.shown = Rect::from_size((width - w) / 2, (height - h) / 2, w, h);
    const bool whole =
        p.scale >= 1.0 && w % kScreenWidth == 0 && h % kScreenHeight == 0 && w / kScreenWidth == h / kScreenHeight;
    if (w == kScreenWidth && h == kScreenHeight) {
        p.filter = ScaleFilter::Copy;
    } else if (whole) {
        p.filter = ScaleFilter::Sharp;
        p.scale = static_cast<double>(w / kScreenWidth);
    } else {
        p.filter = ScaleFilter::Smooth;
    }
    return p;
}

Point display_to_screen(const ScreenPlacement& place, int32_t x, int32_t y) {
    // Exact integer arithmetic on pixel centres: display pixel x shows the
    // screen at (x + 0.5 - left) * 1024 / shown width.
    const int32_t sx = floor_div((2 * static_cast<int64_t>(x - place.shown.left) + 1) * kScreenWidth,
                                 2 * int64_t{place.shown.width()});
    const int32_t sy = floor_div((2 * static_cast<int64_t>(y - place.shown.top) + 1) * kScreenHeight,
                                 2 * int64_t{place.shown.height()});
    return {std::clamp(sx, 0, kScreenWidth - 1), std::clamp(sy, 0, kScreenHeight - 1)};
}

uint32_t margin_art_pixel(const MarginArt& art, int32_t x, int32_t y) {
    if (!art.usable()) return 0;
    const int32_t col = positive_mod(x, art.width);
    int32_t row = y;
    if (y < 0) {
        row = positive_mod(y, art.edge_rows);
    } else if (y >= art.height) {
        row = art.height - art.edge_rows + positive_mod(y - art.height, art.edge_rows);
    }
    return art.pixels[static_cast<size_t>(row) * art.width + col] & 0xFFFFFFu;
}

void paint_margins(const ScreenPlacement& place, const MarginArt& art, uint32_t* display, int32_t width, int32_t height,
                   int32_t stride) {
    const Rect& s = place.shown;
    const bool smooth = place.filter == ScaleFilter::Smooth;
    for (int32_t y = 0; y < height; ++y) {
        uint32_t* row = display + static_cast<ptrdiff_t>(y) * stride;
        const bool beside = y >= s.top && y < s.bottom;
        // Display pixel centres in screen coordinates.
        const double fy = (y + 0.5 - s.top) / place.scale - 0.5;
        const int32_t y0 = static_cast<int32_t>(std::floor(fy));
        const double ty = fy - y0;
        const int32_t ny = static_cast<int32_t>(std::floor((y + 0.5 - s.top) / place.scale));
        for (int32_t x = 0; x < width; ++x) {
            if (beside && x >= s.left && x < s.right) {
                x = s.right - 1;
                continue;
            }
            if (!art.usable()) {
                row[x] = 0;
                continue;
            }
            if (!smooth) {
                const int32_t nx = static_cast<int32_t>(std::floor((x + 0.5 - s.left) / place.scale));
                row[x] = margin_art_pixel(art, nx, ny);
                continue;
            }
            const double fx = (x + 0.5 - s.left) / place.scale - 0.5;
            const int32_t x0 = static_cast<int32_t>(std::floor(fx));
            const double tx = fx - x0;
            const uint32_t top = blend(margin_art_pixel(art, x0, y0), margin_art_pixel(art, x0 + 1, y0), tx);
            const uint32_t bottom = blend(margin_art_pixel(art, x0, y0 + 1), margin_art_pixel(art, x0 + 1, y0 + 1), tx);
            row[x] = blend(top, bottom, ty);
        }
    }
}

}  // namespace huepad
