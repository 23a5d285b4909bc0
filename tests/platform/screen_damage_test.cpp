// The screen's record of what changed: spans per row, and the rectangles a
// display is sent, checked against a plain set of changed pixels.
#include "platform/window/screen_damage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace huepad {
namespace {

// covered_by_spans indexes pixels with kWidth, so every rectangle added in these tests must lie
// within these bounds.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

// Marks each pixel that any span of any row inside area() covers, so the tests can compare what
// the spans hold against a plain set of changed pixels.
std::vector<bool> covered_by_spans(const ScreenDamage& d) {
    std::vector<bool> out(static_cast<size_t>(kWidth) * kHeight, false);
    for (int32_t y = d.area().top; y < d.area().bottom; ++y)
        for (int k = 0; k < ScreenDamage::kSpansPerRow; ++k)
            for (int32_t x = d.row(y)[k].left; x < d.row(y)[k].right; ++x)
                out[static_cast<size_t>(y) * kWidth + x] = true;
    return out;
}

// Each case adds one-row rectangles on row 5. When a third span arrives it joins the nearer span:
// in "a third joins the nearer", {42,44} lies 2 from {30,40} but 40 from {0,2}, so the spans
// become {0,2} and {30,44}. A span overlapping or touching another merges with it, as the bridge
// {18,32} does with both.
TEST(ScreenDamage, RowsKeepTwoSpansAndJoinTheNearestWhenAThirdComes) {
    struct Case {
        const char* name;
        std::vector<Rect> added;
        RowSpan first, second;  // row 5
    };
    const Case cases[] = {
        {"one", {{10, 5, 20, 6}}, {10, 20}, {}},
        {"two apart, given right first", {{30, 5, 40, 6}, {10, 5, 20, 6}}, {10, 20}, {30, 40}},
        {"touching ones join", {{10, 5, 20, 6}, {20, 5, 25, 6}}, {10, 25}, {}},
        {"a bridge joins both", {{10, 5, 20, 6}, {30, 5, 40, 6}, {18, 5, 32, 6}}, {10, 40}, {}},
        {"a third joins the nearer", {{0, 5, 2, 6}, {30, 5, 40, 6}, {42, 5, 44, 6}}, {0, 2}, {30, 44}},
        {"a third on the left joins the nearer", {{10, 5, 12, 6}, {40, 5, 44, 6}, {0, 5, 8, 6}}, {0, 12}, {40, 44}},
    };
    for (const Case& c : cases) {
        ScreenDamage d(kHeight);
        for (const Rect& r : c.added) d.add(r);
        EXPECT_EQ(d.row(5)[0].left, c.first.left) << c.name;
        EXPECT_EQ(d.row(5)[0].right, c.first.right) << c.name;
        EXPECT_EQ(d.row(5)[1].empty(), c.second.empty()) << c.name;
        if (!c.second.empty()) {
            EXPECT_EQ(d.row(5)[1].left, c.second.left) << c.name;
            EXPECT_EQ(d.row(5)[1].right, c.second.right) << c.name;
        }
        // Every rectangle is one row high, so the rows around row 5 must stay empty.
        EXPECT_TRUE(d.row(4)[0].empty() && d.row(6)[0].empty()) << c.name;
    }
}

TEST(ScreenDamage, SpansAndRectanglesHoldEveryChangedPixelAndClearForgetsThem) {
    // The fixed seed makes any failing round repeat exactly.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        ScreenDamage d(kHeight);
        std::vector<bool> changed(static_cast<size_t>(kWidth) * kHeight, false);
        const int pieces = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < pieces; ++i) {
            const int32_t x = static_cast<int32_t>(random() % kWidth), y = static_cast<int32_t>(random() % kHeight);
            // Each piece is 1 to 6 pixels wide and 1 to 3 rows tall, cut back to the screen.
            const Rect r{x, y, std::min(kWidth, x + 1 + static_cast<int32_t>(random() % 6)),
                         std::min(kHeight, y + 1 + static_cast<int32_t>(random() % 3))};
            d.add(r);
            for (int32_t yy = r.top; yy < r.bottom; ++yy)
                for (int32_t xx = r.left; xx < r.right; ++xx) changed[static_cast<size_t>(yy) * kWidth + xx] = true;
        }
        const std::vector<bool> spans = covered_by_spans(d);
        for (const auto bands : {ScreenDamage::Bands::Tight, ScreenDamage::Bands::Loose}) {
            std::vector<Rect> rects;
            d.to_rects(rects, bands);
            std::vector<bool> by_rects(changed.size(), false);
            for (const Rect& r : rects) {
                EXPECT_FALSE(r.empty());
                EXPECT_EQ(r.intersect(d.area()), r) << "within the bounds";
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left; x < r.right; ++x) by_rects[static_cast<size_t>(y) * kWidth + x] = true;
            }
            // Coverage must chain: each changed pixel lies in a span, and each span pixel lies in
            // a rectangle, for both kinds of bands.
            for (size_t i = 0; i < changed.size(); ++i) {
                ASSERT_TRUE(!changed[i] || spans[i]) << "round " << round << " pixel " << i;
                ASSERT_TRUE(!spans[i] || by_rects[i]) << "round " << round << " pixel " << i;
            }
        }
        // After clear, every row's spans must be empty again, not just the bounds.
        d.clear();
        EXPECT_TRUE(d.empty());
        for (int32_t y = 0; y < kHeight; ++y)
            for (int k = 0; k < ScreenDamage::kSpansPerRow; ++k) ASSERT_TRUE(d.row(y)[k].empty()) << "row " << y;
    }
}

TEST(ScreenDamage, TightBandsOfASlantedFrontHoldLittleMoreThanItsPixels) {
    // A front four pixels wide moving one pixel sideways per row, on both
    // sides of the middle, as a fill's diamond crosses the rows.
    ScreenDamage d(512);
    int64_t pixels = 0;
    // 512 rows with two four-pixel pieces each, one moving left and one right, so a single
    // bounding box would be mostly unchanged pixels.
    for (int32_t y = 0; y < 512; ++y) {
        d.add({600 - y, y, 604 - y, y + 1});
        d.add({700 + y, y, 704 + y, y + 1});
        pixels += 8;
    }
    std::vector<Rect> tight, loose;
    d.to_rects(tight, ScreenDamage::Bands::Tight);
    d.to_rects(loose, ScreenDamage::Bands::Loose);
    int64_t tight_area = 0;
    for (const Rect& r : tight) tight_area += static_cast<int64_t>(r.width()) * r.height();
    // Tight bands may cover the 4096 changed pixels plus a quarter more, plus 64 pixels for each
    // rectangle they use.
    EXPECT_LE(tight_area, pixels + pixels / 4 + 64 * static_cast<int64_t>(tight.size()));
    // Loose bands trade area for count: they must use fewer than a quarter as many rectangles as
    // the tight bands.
    EXPECT_LT(loose.size(), tight.size() / 4) << "few rectangles for the display";
}

// An empty rectangle adds no change, and add_all widens the area to the whole screen without
// counting as a new drawing.
TEST(ScreenDamage, CountsDrawingsButNotAWholeScreenShownAgain) {
    ScreenDamage d(kHeight);
    const uint64_t start = d.changes();
    d.add({0, 0, 4, 4});
    d.add({});
    EXPECT_EQ(d.changes(), start + 1);
    d.add_all(kWidth, kHeight);
    EXPECT_EQ(d.changes(), start + 1);
    EXPECT_EQ(d.area(), (Rect{0, 0, kWidth, kHeight}));
    // Rows above and below the screen are cut off, so the area stays the screen's.
    d.add({0, -5, 4, 100});
    EXPECT_EQ(d.area(), (Rect{0, 0, kWidth, kHeight})) << "rows off the screen are not kept";
}

}  // namespace
}  // namespace huepad
