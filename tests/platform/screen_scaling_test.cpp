// The screen on displays of other sizes: where it lies and with which
// filter, that every screen pixel is reached by a click on the middle of
// where it shows, and what the margins are painted with.
#include "platform/window/screen_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/window/window_system.h"

namespace huepad {
namespace {

struct PlacementCase {
    int32_t width, height;
    Rect shown;
    ScaleFilter filter;
};
const PlacementCase kPlacements[] = {
    {1024, 768, {0, 0, 1024, 768}, ScaleFilter::Copy},
    {1920, 1080, Rect::from_size(240, 0, 1440, 1080), ScaleFilter::Smooth},
    {1280, 1024, Rect::from_size(0, 32, 1280, 960), ScaleFilter::Smooth},
    {1366, 768, Rect::from_size(171, 0, 1024, 768), ScaleFilter::Copy},
    {2048, 1536, Rect::from_size(0, 0, 2048, 1536), ScaleFilter::Sharp},
    {2048, 1600, Rect::from_size(0, 32, 2048, 1536), ScaleFilter::Sharp},
    {3840, 2160, Rect::from_size(480, 0, 2880, 2160), ScaleFilter::Smooth},
    {3072, 2304, Rect::from_size(0, 0, 3072, 2304), ScaleFilter::Sharp},
    {800, 600, Rect::from_size(0, 0, 800, 600), ScaleFilter::Smooth},
};

const char* name(ScaleFilter f) {
    return f == ScaleFilter::Copy ? "copy" : f == ScaleFilter::Sharp ? "sharp" : "smooth";
}

TEST(ScreenScaling, LargestCentredFitWithASharpFilterOnlyForWholeFactors) {
    for (const PlacementCase& c : kPlacements) {
        const ScreenPlacement p = place_screen(c.width, c.height);
        EXPECT_EQ(p.shown, c.shown) << c.width << "x" << c.height;
        EXPECT_STREQ(name(p.filter), name(c.filter)) << c.width << "x" << c.height;
    }
}

// A click in the middle of where screen pixel n shows maps back to n, for
// every column and row (on displays at least as large as the screen), and
// the mapping never runs backwards.
TEST(ScreenScaling, EveryScreenPixelIsReachedWhereItShows) {
    for (const PlacementCase& c : kPlacements) {
        if (c.width < kScreenWidth) continue;  // a smaller display cannot show every pixel
        const ScreenPlacement p = place_screen(c.width, c.height);
        const double sx = static_cast<double>(p.shown.width()) / kScreenWidth;
        const double sy = static_cast<double>(p.shown.height()) / kScreenHeight;
        for (int32_t n = 0; n < kScreenWidth; ++n) {
            const auto x = p.shown.left + static_cast<int32_t>(std::floor((n + 0.5) * sx));
            ASSERT_EQ(display_to_screen(p, x, p.shown.top).x, n) << c.width << "x" << c.height << " column " << n;
        }
        for (int32_t n = 0; n < kScreenHeight; ++n) {
            const auto y = p.shown.top + static_cast<int32_t>(std::floor((n + 0.5) * sy));
            ASSERT_EQ(display_to_screen(p, p.shown.left, y).y, n) << c.width << "x" << c.height << " row " << n;
        }
        int32_t last = 0;
        for (int32_t x = 0; x < c.width; ++x) {
            const int32_t n = display_to_screen(p, x, 0).x;
            ASSERT_GE(n, last) << c.width << "x" << c.height << " at " << x;
            last = n;
        }
        // The margins give the nearest edge pixel.
        EXPECT_EQ(display_to_screen(p, 0, 0), (Point{0, 0}));
        EXPECT_EQ(display_to_screen(p, c.width - 1, c.height - 1), (Point{kScreenWidth - 1, kScreenHeight - 1}));
    }
}

// Art 2 wide, as tall as the screen, with 2 edge rows: every pixel says
// where it came from (column in the low byte, row above it).
MarginArt NumberedArt() {
    MarginArt art;
    art.width = 2;
    art.height = kScreenHeight;
    art.edge_rows = 2;
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x) art.pixels.push_back(static_cast<uint32_t>(y << 8 | x));
    return art;
}

TEST(ScreenScaling, MarginArtRepeatsSidewaysAndItsEdgeRowsUpAndDown) {
    const MarginArt art = NumberedArt();
    struct Case {
        int32_t x, y;
        uint32_t want;
    } const cases[] = {
        {0, 0, 0x0000},  {-1, 0, 0x0001},   {-4, 5, 0x0500},   {1031, 700, 0x2BC01}, {0, -1, 0x0100},   {0, -2, 0x0000},
        {1, -3, 0x0101}, {0, 768, 0x2FE00}, {0, 769, 0x2FF00}, {0, 770, 0x2FE00},    {1, 767, 0x2FF01},
    };
    for (const Case& c : cases) EXPECT_EQ(margin_art_pixel(art, c.x, c.y), c.want & 0xFFFFFFu) << c.x << ", " << c.y;
}

// The margins are painted, the screen's rectangle is not; a whole-number
// factor repeats each art pixel as an even square; bilinear filtering keeps
// a plain colour exactly that colour; no art leaves the margins black.
TEST(ScreenScaling, MarginsArePaintedAroundTheScreenOnly) {
    constexpr uint32_t kUntouched = 0xABCDEF;
    struct Case {
        int32_t width, height;
        bool plain;  // a one-colour art instead of the numbered one
        bool no_art;
    } const cases[] = {
        {2048, 1600, false, false}, {1920, 1080, true, false}, {1280, 1024, true, false}, {1920, 1080, false, true}};
    for (const Case& c : cases) {
        MarginArt art = NumberedArt();
        if (c.plain) std::fill(art.pixels.begin(), art.pixels.end(), 0x3366CCu);
        if (c.no_art) art = {};
        const ScreenPlacement p = place_screen(c.width, c.height);
        std::vector<uint32_t> display(static_cast<size_t>(c.width) * c.height, kUntouched);
        paint_margins(p, art, display.data(), c.width, c.height, c.width);
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                const uint32_t got = display[static_cast<size_t>(y) * c.width + x];
                if (p.shown.contains({x, y})) {
                    ASSERT_EQ(got, kUntouched) << c.width << "x" << c.height << " at " << x << ", " << y;
                    continue;
                }
                uint32_t want = 0;
                if (c.plain) {
                    want = 0x3366CC;
                } else if (!c.no_art) {
                    const auto ax = static_cast<int32_t>(std::floor((x - p.shown.left) / 2.0));
                    const auto ay = static_cast<int32_t>(std::floor((y - p.shown.top) / 2.0));
                    want = margin_art_pixel(art, ax, ay);
                }
                ASSERT_EQ(got, want) << c.width << "x" << c.height << " at " << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace huepad
