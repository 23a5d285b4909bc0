/*
 * Maps the fixed-size screen surface onto a display area and back. place_screen picks where the
 * screen sits in a window and whether it is copied, enlarged by a whole factor or smoothly scaled.
 * A ScreenScaler built from that placement works out, per display column and row, the one or two
 * screen pixels it reads and a weight in 256ths; scale and scale_changed then fill display pixels
 * from those taps, mixing rows first and columns second. display_to_screen turns a display point
 * back into a screen pixel, and paint_margins fills the window outside the shown area from art
 * scaled like the screen.
 */
#include "platform/window/screen_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/window/window_system.h"

namespace huepad {

namespace {

// Rounds towards minus infinity for b > 0, where plain division rounds towards zero: floor_div(-3,
// 2) is -2, not -1.
int32_t floor_div(int64_t a, int64_t b) { return static_cast<int32_t>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// Remainder in 0 to m - 1 for m > 0: positive_mod(-1, 4) is 3.
int32_t positive_mod(int32_t a, int32_t m) {
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// Mixes only the low three bytes, in floating point, t of 0 giving a and 1 giving b; the result's
// top byte is always 0.
uint32_t blend(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Two pixels mixed byte by byte, `weight` 256ths of the second; two bytes
// travel together in one word (neither can carry into the other).
uint32_t lerp(uint32_t a, uint32_t b, uint32_t weight) {
    // weight runs from 0 (all a) to 256 (all b); each 16-bit lane sums to at most 255 * 256 + 128,
    // so it never reaches the next lane. The + 128 rounds: a 0, b 255, weight 128 gives (32640 +
    // 128) >> 8 = 128.
    const uint32_t keep = 256 - weight;
    const uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
    // These sums already sit 8 bits higher than rb's, so masking with 0xFF00FF00 keeps the rounded
    // results in bytes 1 and 3 with no shift back.
    const uint32_t ag = ((((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight + 0x800080u)) & 0xFF00FF00u;
    return rb | ag;
}

// out[i] = lerp(a[i], b[i], weight of pixel i): `weights` holds each pixel's
// weight four times (once per byte) or, with `one_weight`, one weight for all.
// Sixteen bytes at a time where SSE2 is there; the same sums either way.
void mix(const uint32_t* a, const uint32_t* b, const uint16_t* weights, uint16_t one_weight, uint32_t* out, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    // Each byte is widened to a 16-bit lane, two pixels per register, so the sums fit as in lerp
    // and a logical shift right by 8 divides.
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i one = _mm_set1_epi16(static_cast<int16_t>(one_weight));
    auto mix8 = [&](__m128i x, __m128i y, __m128i w) {
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(full, w)), _mm_mullo_epi16(y, w)), half);
        return _mm_srli_epi16(sum, 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        __m128i w_lo = one;
        __m128i w_hi = one;
        if (weights) {
            // Pixels i and i + 1 take the eight lanes of the low half, i + 2 and i + 3 the high
            // half, which is why each pixel's weight is stored four times.
            w_lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i));
            w_hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * i + 8));
        }
        const __m128i lo = mix8(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero), w_lo);
        const __m128i hi = mix8(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero), w_hi);
        // Results are at most 255, so the saturating pack only narrows them back to bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // The tail, or every pixel without SSE2, reads the first of each pixel's four weight copies.
    for (; i < n; ++i) out[i] = lerp(a[i], b[i], weights ? weights[4 * i] : one_weight);
}

}  // namespace

ScreenScaler::ScreenScaler(const ScreenPlacement& place)
    : m_place(place),
      m_smooth(place.filter == ScaleFilter::Smooth),
      m_columns(taps(place.shown.width(), kScreenWidth, m_smooth)),
      m_rows(taps(place.shown.height(), kScreenHeight, m_smooth)) {
    m_column_weights.reserve(m_columns.size() * 4);
    for (const Tap& t : m_columns) m_column_weights.insert(m_column_weights.end(), 4, static_cast<uint16_t>(t.weight));
    m_first_column_of.resize(kScreenWidth);
    m_end_column_of.resize(kScreenWidth);
    // For each screen column, the display columns whose taps reach it, so scale_changed turns a
    // changed span into display columns with two lookups.
    for (int32_t c = 0; c < kScreenWidth; ++c) {
        const auto [first, end] = span(m_columns, c, c + 1);
        m_first_column_of[static_cast<size_t>(c)] = first;
        m_end_column_of[static_cast<size_t>(c)] = end;
    }
    const size_t width = m_columns.size();
    // Scratch rows: m_mixed holds at most one screen row of vertically mixed pixels, m_left and
    // m_right one display row of gathered taps.
    m_mixed.resize(kScreenWidth);
    m_left.resize(width);
    m_right.resize(width);
}

std::vector<ScreenScaler::Tap> ScreenScaler::taps(int32_t shown, int32_t screen, bool smooth) {
    std::vector<Tap> out(static_cast<size_t>(std::max(shown, 0)));
    const int64_t den = 2 * int64_t{shown};
    for (int32_t i = 0; i < shown; ++i) {
        if (!smooth) {
            // The screen pixel under the display pixel's centre.
            const int32_t s = std::clamp(floor_div((2 * int64_t{i} + 1) * screen, den), 0, screen - 1);
            out[static_cast<size_t>(i)] = {s, s, 0};
            continue;
        }
        // The centre (i + 0.5) * screen / shown - 0.5 in screen pixels, as
        // a whole part and 256ths, exactly.
        const int64_t num = (2 * int64_t{i} + 1) * screen - shown;
        const int32_t whole = floor_div(num, den);
        const int64_t rest = num - int64_t{whole} * den;
        // Adding shown, half of den, rounds to the nearest 256th, so weight runs 0 to 256.
        // Example, shown 1536 over screen 1024: pixel 1 has num 1536, whole 0, rest 1536 and
        // weight 128, reading screen pixels 0 and 1 half each.
        const auto weight = static_cast<uint32_t>((rest * 256 + shown) / den);
        // Centres before the first or past the last screen pixel read that edge pixel alone;
        // display pixel 0 in the example above has whole -1.
        if (whole < 0) {
            out[static_cast<size_t>(i)] = {0, 0, 0};
        } else if (whole >= screen - 1) {
            out[static_cast<size_t>(i)] = {screen - 1, screen - 1, 0};
        } else {
            out[static_cast<size_t>(i)] = {whole, whole + 1, weight};
        }
    }
    return out;
}

std::pair<int32_t, int32_t> ScreenScaler::span(const std::vector<Tap>& taps, int32_t from, int32_t to) {
    // Both sides of the taps only grow along the display.
    const auto lo = std::partition_point(taps.begin(), taps.end(), [from](const Tap& t) { return t.second < from; });
    const auto hi = std::partition_point(lo, taps.end(), [to](const Tap& t) { return t.first < to; });
    return {static_cast<int32_t>(lo - taps.begin()), static_cast<int32_t>(hi - taps.begin())};
}

Rect ScreenScaler::area_of(const Rect& changed) const {
    const Rect c = changed.intersect({0, 0, kScreenWidth, kScreenHeight});
    if (c.empty()) return {};
    const auto [left, right] = span(m_columns, c.left, c.right);
    const auto [top, bottom] = span(m_rows, c.top, c.bottom);
    const Rect out{left, top, right, bottom};
    if (out.empty()) return {};
    // From shown-relative indices into display coordinates.
    return out.offset(m_place.shown.left, m_place.shown.top);
}

// row starts at screen column first_column, so tap indices are shifted by it; with first_column 0
// it is a whole screen row.
void ScreenScaler::blend_row(const uint32_t* row, int32_t first_column, int32_t x0, int32_t x1, uint32_t* out) {
    const auto width = static_cast<size_t>(x1 - x0);
    const Tap* tap = m_columns.data() + x0;
    for (size_t i = 0; i < width; ++i) {
        m_left[i] = row[tap[i].first - first_column];
        m_right[i] = row[tap[i].second - first_column];
    }
    mix(m_left.data(), m_right.data(), m_column_weights.data() + 4 * static_cast<size_t>(x0), 0, out, width);
}

void ScreenScaler::scale_row(const uint32_t* screen, int32_t screen_stride, int32_t row, int32_t x0, int32_t x1,
                             uint32_t* out) {
    const Tap& tap = m_rows[static_cast<size_t>(row)];
    const uint32_t* near = screen + static_cast<ptrdiff_t>(tap.first) * screen_stride;
    if (!m_smooth) {
        const Tap* column = m_columns.data() + x0;
        // Copy and Sharp placements read the nearest pixel only; their taps carry no weight.
        for (int32_t i = 0; i < x1 - x0; ++i) out[i] = near[column[i].first];
        return;
    }
    // The display row reads a single screen row, so only the columns need mixing.
    if (tap.weight == 0 || tap.second == tap.first) {
        blend_row(near, 0, x0, x1, out);
        return;
    }
    // The two rows mixed over the screen columns these display columns
    // take, then those mixed sideways.
    const int32_t first = m_columns[static_cast<size_t>(x0)].first;
    const int32_t end = m_columns[static_cast<size_t>(x1 - 1)].second + 1;
    const uint32_t* far = screen + static_cast<ptrdiff_t>(tap.second) * screen_stride;
    mix(near + first, far + first, nullptr, static_cast<uint16_t>(tap.weight), m_mixed.data(),
        static_cast<size_t>(end - first));
    blend_row(m_mixed.data(), first, x0, x1, out);
}

void ScreenScaler::scale(const uint32_t* screen, int32_t screen_stride, uint32_t* display, int32_t display_stride,
                         Point origin, const Rect& area) {
    const Rect& shown = m_place.shown;
    const Rect a = area.intersect(shown);
    if (a.empty()) return;
    const int32_t x0 = a.left - shown.left;
    const int32_t x1 = a.right - shown.left;
    const auto width = static_cast<size_t>(x1 - x0);
    // No screen row is done yet, so the first display row is always scaled, never copied.
    int32_t last = -1;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        // display's first pixel is the one at origin, so coordinates are shifted by it.
        uint32_t* out = display + static_cast<ptrdiff_t>(y - origin.y) * display_stride + (a.left - origin.x);
        const int32_t row = y - shown.top;
        const Tap& tap = m_rows[static_cast<size_t>(row)];
        // Copy and Sharp repeat a screen row on consecutive display rows; the row just written in
        // this loop is copied rather than worked out again.
        if (!m_smooth && tap.first == last) {
            // The display row below another of the same screen row.
            std::memcpy(out, out - display_stride, width * sizeof(uint32_t));
            continue;
        }
        scale_row(screen, screen_stride, row, x0, x1, out);
        last = tap.first;
    }
}

void ScreenScaler::scale_changed(const uint32_t* screen, int32_t screen_stride, uint32_t* display,
                                 int32_t display_stride, Point origin, const ScreenDamage& changed) {
    const Rect c = changed.area().intersect({0, 0, kScreenWidth, kScreenHeight});
    if (c.empty()) return;
    const Rect& shown = m_place.shown;
    // Only display rows reading some screen row inside the changed bounds.
    const auto [top, bottom] = span(m_rows, c.top, c.bottom);
    // Up to two spans from each of two screen rows, as display columns.
    constexpr int kMost = 2 * ScreenDamage::kSpansPerRow;
    std::pair<int32_t, int32_t> ranges[kMost];
    for (int32_t row = top; row < bottom; ++row) {
        const Tap& tap = m_rows[static_cast<size_t>(row)];
        int n = 0;
        auto take = [&](int32_t screen_row) {
            // Rows outside the bounds hold no spans.
            if (screen_row < c.top || screen_row >= c.bottom) return;
            const RowSpan* spans = changed.row(screen_row);
            for (int k = 0; k < ScreenDamage::kSpansPerRow; ++k) {
                const int32_t left = std::max(spans[k].left, 0);
                const int32_t right = std::min(spans[k].right, kScreenWidth);
                if (left >= right) continue;
                const int32_t from = m_first_column_of[static_cast<size_t>(left)];
                const int32_t to = m_end_column_of[static_cast<size_t>(right - 1)];
                if (from < to) ranges[n++] = {from, to};
            }
        };
        take(tap.first);
        if (tap.second != tap.first) take(tap.second);
        if (n == 0) continue;
        // Insertion sort of at most four ranges by start, so the merge below sweeps left to right.
        for (int k = 1; k < n; ++k) {
            for (int j = k; j > 0 && ranges[j] < ranges[j - 1]; --j) std::swap(ranges[j], ranges[j - 1]);
        }
        uint32_t* out_row =
            display + static_cast<ptrdiff_t>(shown.top + row - origin.y) * display_stride + (shown.left - origin.x);
        // Overlapping or touching ranges are scaled as one.
        int32_t from = ranges[0].first;
        int32_t to = ranges[0].second;
        // k runs one past the last range so the range being gathered is always scaled at the end.
        for (int k = 1; k <= n; ++k) {
            if (k < n && ranges[k].first <= to) {
                to = std::max(to, ranges[k].second);
                continue;
            }
            scale_row(screen, screen_stride, row, from, to, out_row + from);
            if (k < n) {
                from = ranges[k].first;
                to = ranges[k].second;
            }
        }
    }
}

ScreenPlacement place_screen(int32_t width, int32_t height) {
    ScreenPlacement p;
    // A zero or negative window size counts as 1, so the ratios and the shown rectangle stay
    // positive.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The larger scale that still fits both ways keeps the screen's proportions; shown is centred,
    // leaving spare width or height as margins.
    p.scale = std::min(static_cast<double>(width) / kScreenWidth, static_cast<double>(height) / kScreenHeight);
    const int32_t w = std::max(1, static_cast<int32_t>(std::lround(kScreenWidth * p.scale)));
    const int32_t h = std::max(1, static_cast<int32_t>(std::lround(kScreenHeight * p.scale)));
    p.shown = Rect::from_size((width - w) / 2, (height - h) / 2, w, h);
    // Whole needs one integer factor on both axes: a window of 2 * kScreenWidth + 10 by 2 *
    // kScreenHeight gets scale 2, shown exactly twice the screen at left 5, and Sharp.
    const bool whole =
        p.scale >= 1.0 && w % kScreenWidth == 0 && h % kScreenHeight == 0 && w / kScreenWidth == h / kScreenHeight;
    if (w == kScreenWidth && h == kScreenHeight) {
        p.filter = ScaleFilter::Copy;
    } else if (whole) {
        p.filter = ScaleFilter::Sharp;
        // Sharp's scale becomes the exact factor, which paint_margins divides by.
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
    // Points in the margins clamp to the nearest edge pixel.
    return {std::clamp(sx, 0, kScreenWidth - 1), std::clamp(sy, 0, kScreenHeight - 1)};
}

uint32_t margin_art_pixel(const MarginArt& art, int32_t x, int32_t y) {
    if (!art.usable()) return 0;
    // The art repeats sideways without end.
    const int32_t col = positive_mod(x, art.width);
    int32_t row = y;
    // Above the art its first edge_rows rows repeat, below it its last ones: with edge_rows 4 and
    // height 100, y = -1 reads row 3 and y = 100 reads row 96.
    if (y < 0) {
        row = positive_mod(y, art.edge_rows);
    } else if (y >= art.height) {
        row = art.height - art.edge_rows + positive_mod(y - art.height, art.edge_rows);
    }
    // The top byte is cleared, as blend leaves it.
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
            // Jumps over the shown part of the row; the loop's ++x resumes at s.right.
            if (beside && x >= s.left && x < s.right) {
                x = s.right - 1;
                continue;
            }
            // Without usable art, margins are black.
            if (!art.usable()) {
                row[x] = 0;
                continue;
            }
            if (!smooth) {
                const int32_t nx = static_cast<int32_t>(std::floor((x + 0.5 - s.left) / place.scale));
                row[x] = margin_art_pixel(art, nx, ny);
                continue;
            }
            // Bilinear: the four art pixels around the centre, mixed across and then down.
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
