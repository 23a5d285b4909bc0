#pragma once
// How the 1024 x 768 screen sits on a display of any size: as large as fits,
// centred; which filter scales it (sharp for whole-number factors, where every
// screen pixel becomes an even square, smooth otherwise, where nearest-pixel
// scaling would make some lines a pixel thicker than others); how a display
// position maps back to a screen pixel; and what the margins show (the
// program's border art, continued outwards) instead of black.
//
// Plain arithmetic over pixel buffers, no SDL: the SDL back end calls it on
// its display thread, tests call it directly.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/window/geometry.h"
#include "platform/window/screen_damage.h"

namespace huepad {

enum class ScaleFilter {
    Copy,    // 1 : 1, the screen as it is
    Sharp,   // a whole-number factor: every pixel an n x n square
    Smooth,  // any other factor: bilinear, so lines keep an even weight
};

struct ScreenPlacement {
    Rect shown;  // where the screen lies on the display (display pixels)
    double scale = 1.0;
    ScaleFilter filter = ScaleFilter::Copy;
};

// The screen as large as fits on a display of `width` x `height`, centred.
ScreenPlacement place_screen(int32_t width, int32_t height);

// A display position back to the screen pixel shown there, clamped to the
// screen (a position in a margin gives the nearest edge pixel).
Point display_to_screen(const ScreenPlacement& place, int32_t x, int32_t y);

// Art for the margins, in screen pixels (0x00RRGGBB, top row first). Its
// columns repeat sideways, lined up with the screen's column 0; beside the
// screen, row y of the art shows (the art is as tall as the screen); above
// and below it the art's first and last `edge_rows` rows repeat. A strip of
// the border's background with its dot pattern continues the border seamlessly.
struct MarginArt {
    int32_t width = 0;
    int32_t height = 0;
    int32_t edge_rows = 0;
    std::vector<uint32_t> pixels;
    bool usable() const {
        return width > 0 && height > 0 && edge_rows > 0 && edge_rows <= height &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
};

// Scales the screen onto its place on the display, all of it or only the
// display pixels that show a changed part of it. Every display pixel is worked
// out from its own position alone (sharp and copy: the screen pixel under its
// centre, as display_to_screen finds it; smooth: bilinear between the four
// screen pixels round its centre, edges clamped, the two rows mixed first and
// then the two columns), so scaling only the pixels `area_of` gives, or those
// `scale_changed` finds, onto the last frame gives exactly the whole-screen
// result. One per placement; not shared between threads (it keeps scratch rows).
class ScreenScaler {
public:
    explicit ScreenScaler(const ScreenPlacement& place);

    const ScreenPlacement& placement() const { return m_place; }

    // The display pixels that show any of the screen pixels in `changed`
    // (screen coordinates); empty when `changed` is.
    Rect area_of(const Rect& changed) const;

    // Writes the display pixels of `area` (display coordinates, cut to where
    // the screen shows) from `screen` (1024 x 768, rows `screen_stride`
    // pixels apart, 0x00RRGGBB). `display` holds display pixel `origin` at
    // its start, rows `display_stride` pixels apart; it must cover `area`.
    void scale(const uint32_t* screen, int32_t screen_stride, uint32_t* display, int32_t display_stride, Point origin,
               const Rect& area);

    // The same for exactly the display pixels that show a changed screen
    // pixel of `changed` (its row spans, screen coordinates), each once: the
    // spans of a display row's one or two screen rows, widened by what each
    // display column mixes. Where the changes are thin (a fill's front, the
    // ring Clear sweeps) rectangles round them would hold each display pixel
    // of their edges twice and many that did not change.
    void scale_changed(const uint32_t* screen, int32_t screen_stride, uint32_t* display, int32_t display_stride,
                       Point origin, const ScreenDamage& changed);

private:
    struct Tap {
        int32_t first;    // the screen column (row) on the near side
        int32_t second;   // the one on the far side (the same at edges)
        uint32_t weight;  // of `second`, in 256ths
    };
    static std::vector<Tap> taps(int32_t shown, int32_t screen, bool smooth);
    // The range of display offsets whose taps touch [from, to).
    static std::pair<int32_t, int32_t> span(const std::vector<Tap>& taps, int32_t from, int32_t to);
    // Display row `row` (from the top of the shown screen), display columns
    // [x0, x1) of it (from its left), into `out`.
    void scale_row(const uint32_t* screen, int32_t screen_stride, int32_t row, int32_t x0, int32_t x1, uint32_t* out);
    // Display columns [x0, x1) from a row of screen columns that starts at
    // screen column `first_column`.
    void blend_row(const uint32_t* row, int32_t first_column, int32_t x0, int32_t x1, uint32_t* out);

    ScreenPlacement m_place;
    bool m_smooth = false;
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<int32_t> m_first_column_of;  // per screen column: the first display column that mixes it
    std::vector<int32_t> m_end_column_of;    // per screen column: past the last display column that mixes it
    std::vector<uint16_t> m_column_weights;  // each column's weight, once per byte
    std::vector<uint32_t> m_mixed;           // scratch: two screen rows mixed
    std::vector<uint32_t> m_left;            // scratch: the pixels a row mixes
    std::vector<uint32_t> m_right;
};

// The art's colour at screen coordinates (x, y), which may lie off the screen.
uint32_t margin_art_pixel(const MarginArt& art, int32_t x, int32_t y);

// Paints the margins of a display of `width` x `height` (rows `stride` pixels
// apart, 0x00RRGGBB) with the art at the screen's scale and filter; the
// screen's own rectangle is left alone. Without usable art the margins are black.
void paint_margins(const ScreenPlacement& place, const MarginArt& art, uint32_t* display, int32_t width, int32_t height,
                   int32_t stride);

}  // namespace huepad
