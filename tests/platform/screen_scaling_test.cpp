// The screen on displays of other sizes: where it lies and with which
// filter, that every screen pixel is reached by a click on the middle of
// where it shows, and what the margins are painted with.
#include "platform/window/screen_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

constexpr uint32_t kUnset = 0xABCDEF;  // what no scaling wrote

// A screen of unrelated pixels, so any pixel mixed from the wrong place shows.
std::vector<uint32_t> NoisyScreen(uint32_t seed) {
    std::vector<uint32_t> px(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    uint32_t v = seed | 1u;
    for (uint32_t& p : px) {
        v ^= v << 13;
        v ^= v >> 17;
        v ^= v << 5;
        p = v & 0xFFFFFFu;
    }
    return px;
}

struct Display {
    int32_t width, height;
    std::vector<uint32_t> px;
    Display(int32_t w, int32_t h) : width(w), height(h), px(static_cast<size_t>(w) * h, kUnset) {}
    uint32_t at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Where two displays differ first, or "" when they do not.
std::string FirstDifference(const Display& got, const Display& want) {
    for (int32_t y = 0; y < want.height; ++y) {
        for (int32_t x = 0; x < want.width; ++x) {
            if (got.at(x, y) != want.at(x, y)) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "at %d, %d: %06x, whole screen gives %06x", x, y, got.at(x, y),
                              want.at(x, y));
                return buf;
            }
        }
    }
    return "";
}

TEST(ScreenScaling, ScalingTheChangedAreaOntoTheLastFrameEqualsScalingTheWholeScreen) {
    const std::pair<int32_t, int32_t> displays[] = {
        {1920, 1080}, {1280, 1024}, {2560, 1440}, {800, 600}, {2048, 1600}, {1366, 768},
    };
    const Rect changes[] = {
        {0, 0, 1, 1},                         // top left corner
        {1023, 767, 1024, 768},               // bottom right corner
        {1023, 0, 1024, 1},                   // top right corner
        {100, 50, 101, 51},                   // one pixel inside
        {90, 128, 934, 668},                  // about the page
        {0, 300, kScreenWidth, 301},          // a whole row
        {511, 0, 512, kScreenHeight},         // a whole column
        {1000, 700, 1030, 800},               // partly off the screen
        {0, 0, kScreenWidth, kScreenHeight},  // everything
        {37, 411, 38, 413},                   // two rows, one column
    };
    const std::vector<uint32_t> before = NoisyScreen(7);
    for (const auto& [w, h] : displays) {
        ScreenScaler scaler(place_screen(w, h));
        const Rect shown = scaler.placement().shown;
        Display last(w, h);
        scaler.scale(before.data(), kScreenWidth, last.px.data(), w, {0, 0}, shown);
        for (const Rect& change : changes) {
            std::vector<uint32_t> after = before;
            const std::vector<uint32_t> other = NoisyScreen(11);
            const Rect c = change.intersect({0, 0, kScreenWidth, kScreenHeight});
            for (int32_t y = c.top; y < c.bottom; ++y) {
                for (int32_t x = c.left; x < c.right; ++x) {
                    after[static_cast<size_t>(y) * kScreenWidth + x] = other[static_cast<size_t>(y) * kScreenWidth + x];
                }
            }
            Display whole(w, h);
            scaler.scale(after.data(), kScreenWidth, whole.px.data(), w, {0, 0}, shown);

            const Rect area = scaler.area_of(change);
            ASSERT_FALSE(area.empty());
            ASSERT_EQ(area.intersect(shown), area) << w << "x" << h;
            Display partial = last;
            scaler.scale(after.data(), kScreenWidth, partial.px.data(), w, {0, 0}, area);
            EXPECT_EQ(FirstDifference(partial, whole), "")
                << w << "x" << h << ", changed " << change.left << "," << change.top << " - " << change.right << ","
                << change.bottom;
            // Only the display pixels over the changed row spans, each once:
            // the same, and nothing drawn where nothing changed.
            ScreenDamage damage(kScreenHeight);
            damage.add(c);
            Display spans = last;
            Display untouched(w, h);
            std::fill(untouched.px.begin(), untouched.px.end(), 0x123456u);
            scaler.scale_changed(after.data(), kScreenWidth, spans.px.data(), w, {0, 0}, damage);
            scaler.scale_changed(after.data(), kScreenWidth, untouched.px.data(), w, {0, 0}, damage);
            EXPECT_EQ(FirstDifference(spans, whole), "")
                << "spans, " << w << "x" << h << ", changed " << change.left << "," << change.top;
            int64_t drawn = 0;
            for (uint32_t p : untouched.px) drawn += p != 0x123456u;
            EXPECT_LE(drawn, static_cast<int64_t>(area.width()) * area.height()) << w << "x" << h;
        }
        // A thin diagonal, as a fill's front or Clear's ring: only the
        // display pixels round it are drawn, not the rectangle round it.
        {
            std::vector<uint32_t> after = before;
            const std::vector<uint32_t> other = NoisyScreen(13);
            ScreenDamage damage(kScreenHeight);
            for (int32_t y = 100; y < 400; ++y) {
                const size_t at = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(100 + y);
                after[at] = other[at];
                damage.add(Rect::from_size(100 + y, y, 1, 1));
            }
            Display whole(w, h);
            scaler.scale(after.data(), kScreenWidth, whole.px.data(), w, {0, 0}, shown);
            Display spans = last;
            scaler.scale_changed(after.data(), kScreenWidth, spans.px.data(), w, {0, 0}, damage);
            EXPECT_EQ(FirstDifference(spans, whole), "") << "diagonal, " << w << "x" << h;
            Display untouched(w, h);
            std::fill(untouched.px.begin(), untouched.px.end(), 0x123456u);
            scaler.scale_changed(after.data(), kScreenWidth, untouched.px.data(), w, {0, 0}, damage);
            int64_t drawn = 0;
            for (uint32_t p : untouched.px) drawn += p != 0x123456u;
            const Rect bounds = scaler.area_of({200, 100, 500, 400});
            EXPECT_LT(drawn * 20, static_cast<int64_t>(bounds.width()) * bounds.height()) << w << "x" << h;
        }
        EXPECT_TRUE(scaler.area_of({}).empty());
        EXPECT_TRUE(scaler.area_of({2000, 0, 2100, 10}).empty());
    }
}

TEST(ScreenScaling, ScalingIntoABufferOfTheShownRectangleAloneGivesTheSamePixels) {
    const std::vector<uint32_t> screen = NoisyScreen(3);
    ScreenScaler scaler(place_screen(1920, 1080));
    const Rect shown = scaler.placement().shown;
    Display full(1920, 1080);
    scaler.scale(screen.data(), kScreenWidth, full.px.data(), 1920, {0, 0}, shown);
    Display own(shown.width(), shown.height());
    const Rect area = scaler.area_of({200, 100, 300, 180});
    scaler.scale(screen.data(), kScreenWidth, own.px.data(), own.width, {shown.left, shown.top}, area);
    for (int32_t y = 0; y < own.height; ++y) {
        for (int32_t x = 0; x < own.width; ++x) {
            const bool inside = area.contains({x + shown.left, y + shown.top});
            ASSERT_EQ(own.at(x, y), inside ? full.at(x + shown.left, y + shown.top) : kUnset) << x << ", " << y;
        }
    }
}

// Smooth scaling mixes the four screen pixels round each display pixel's
// centre by distance; whole-number factors repeat each pixel as a square.
TEST(ScreenScaling, SmoothIsBilinearAroundPixelCentresAndSharpMakesEvenSquares) {
    const std::vector<uint32_t> screen = NoisyScreen(5);
    auto src = [&](int32_t x, int32_t y, int shift) {
        x = std::clamp(x, 0, kScreenWidth - 1);
        y = std::clamp(y, 0, kScreenHeight - 1);
        return static_cast<double>((screen[static_cast<size_t>(y) * kScreenWidth + x] >> shift) & 0xFF);
    };
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{800, 600}}) {
        ScreenScaler scaler(place_screen(w, h));
        const ScreenPlacement& p = scaler.placement();
        Display d(w, h);
        scaler.scale(screen.data(), kScreenWidth, d.px.data(), w, {0, 0}, p.shown);
        for (int32_t y = p.shown.top; y < p.shown.bottom; y += 7) {
            for (int32_t x = p.shown.left; x < p.shown.right; x += 3) {
                const double fx = (x + 0.5 - p.shown.left) * kScreenWidth / p.shown.width() - 0.5;
                const double fy = (y + 0.5 - p.shown.top) * kScreenHeight / p.shown.height() - 0.5;
                const auto x0 = static_cast<int32_t>(std::floor(fx));
                const auto y0 = static_cast<int32_t>(std::floor(fy));
                const double tx = fx - x0, ty = fy - y0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const double want = (src(x0, y0, shift) * (1 - tx) + src(x0 + 1, y0, shift) * tx) * (1 - ty) +
                                        (src(x0, y0 + 1, shift) * (1 - tx) + src(x0 + 1, y0 + 1, shift) * tx) * ty;
                    const double got = (d.at(x, y) >> shift) & 0xFF;
                    ASSERT_NEAR(got, want, 2.0) << w << "x" << h << " at " << x << ", " << y << " channel " << shift;
                }
            }
        }
    }
    ScreenScaler sharp(place_screen(2048, 1600));
    const Rect shown = sharp.placement().shown;
    ASSERT_EQ(sharp.placement().filter, ScaleFilter::Sharp);
    Display d(2048, 1600);
    sharp.scale(screen.data(), kScreenWidth, d.px.data(), 2048, {0, 0}, shown);
    for (int32_t y = shown.top; y < shown.bottom; ++y) {
        for (int32_t x = shown.left; x < shown.right; ++x) {
            const int32_t sx = (x - shown.left) / 2, sy = (y - shown.top) / 2;
            ASSERT_EQ(d.at(x, y), screen[static_cast<size_t>(sy) * kScreenWidth + sx]) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace huepad
