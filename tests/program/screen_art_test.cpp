// The screen frame and the font sets, over small pictures made here.
#include <gtest/gtest.h>

#include "dialogs/drawbrdr.h"
#include "dialogs/font_set.h"
#include "platform/window/device_context.h"

namespace huepad {
namespace {

// A picture whose every pixel names its own place and its source.
Bitmap Coded(int width, int height, uint32_t tag) {
    Bitmap b(width, height);
    const SurfaceView v = b.view();
    // The tag sits at bit 22 or 23, y from bit 10 up and x in the low ten bits, so any x below
    // 1024 and y below 4096 keep the three parts apart; pixel (3, 2) of a kTop picture reads
    // 0x800803.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v.at(x, y) = tag | (static_cast<uint32_t>(y) << 10) | static_cast<uint32_t>(x);
    return b;
}

TEST(ScreenArtTest, BorderBandsComeFromTheirHalvesOfTheTwoBitmaps) {
    constexpr uint32_t kTop = 0x800000, kSide = 0x400000;
    // The band bitmap is 180 rows tall: its first 90 rows land on screen rows 0 to 89 and its last
    // 90 on rows 678 to 767, so screen row 678 reads source row 90.
    topBottomBorder = Coded(1024, 180, kTop);
    // The side bitmap is 588 rows tall, the 768 screen rows less both 90-row bands; its left 90
    // columns fill screen columns 0 to 89 and its right 90 fill 934 to 1023, so screen column 934
    // reads source column 90.
    leftRightBorder = Coded(180, 588, kSide);
    Bitmap screen(1024, 768);
    DeviceContext dc(screen);
    // Only a non-zero result is required of DrawBorder here.
    EXPECT_NE(DrawBorder(dc), 0);
    struct Case {
        int x, y;
        uint32_t source;
        int sx, sy;
    };
    const Case cases[] = {
        {0, 0, kTop, 0, 0},   {1023, 89, kTop, 1023, 89}, {0, 678, kTop, 0, 90},   {1023, 767, kTop, 1023, 179},
        {0, 90, kSide, 0, 0}, {89, 677, kSide, 89, 587},  {934, 90, kSide, 90, 0}, {1023, 677, kSide, 179, 587},
    };
    for (const Case& c : cases) {
        // Built the way Coded fills its pixels, so each case names the bitmap and the source pixel
        // that the screen pixel must copy.
        const uint32_t expected = c.source | (static_cast<uint32_t>(c.sy) << 10) | static_cast<uint32_t>(c.sx);
        EXPECT_EQ(screen.pixel(c.x, c.y), expected) << "screen " << c.x << ", " << c.y;
    }
    // The inner area is left for the page and its strip.
    EXPECT_EQ(screen.pixel(90, 90), 0u);
    // These are the first and last pixels inside all four bands.
    EXPECT_EQ(screen.pixel(933, 677), 0u);
    // The two bitmaps are globals; emptying them keeps these pictures from reaching later tests.
    topBottomBorder = Bitmap();
    leftRightBorder = Bitmap();
}

TEST(ScreenArtTest, PointHeightsAreCharacterHeightsAtNinetySixDotsPerInch) {
    struct Case {
        int points;
        int32_t height;
    };
    // Each height is minus points times 96/72, rounded to nearest: 5 pt gives 6.67 and so -7, 11
    // pt gives 14.67 and so -15, 1 pt gives 1.33 and so -1.
    const Case cases[] = {{0, 0},    {1, -1},   {2, -3},   {3, -4},   {4, -5},   {5, -7},   {6, -8},  {8, -11},
                          {10, -13}, {11, -15}, {12, -16}, {18, -24}, {24, -32}, {36, -48}, {72, -96}};
    // pointHeights is indexed directly by the point size, so index 0 holds the zero entry.
    for (const Case& c : cases) EXPECT_EQ(pointHeights[static_cast<size_t>(c.points)], c.height) << c.points << " pt";
}

TEST(ScreenArtTest, FontSetsHoldSevenSizesOfTheirFace) {
    // These are pointHeights at 8, 10, 11, 12, 18, 24 and 36 points, so size index i of a set is
    // the i-th of those point sizes.
    const int32_t heights[kFontSizeCount] = {-11, -13, -15, -16, -24, -32, -48};
    for (FontSet* set : {&ArialFonts(), &ArialBoldFonts()}) {
        for (int i = 0; i < kFontSizeCount; ++i) {
            const Font* font = set->GetFont(i);
            ASSERT_NE(font, nullptr) << set->face() << " size " << i;
            EXPECT_EQ(font->spec().height, heights[i]) << set->face() << " size " << i;
            EXPECT_EQ(font->spec().face, set->face());
            // The bold set asks for no weight either; only its face name differs.
            EXPECT_EQ(font->spec().weight, FW_DONTCARE);
        }
        // Indexes outside 0 to kFontSizeCount - 1 give null rather than a font.
        EXPECT_EQ(set->GetFont(-1), nullptr);
        EXPECT_EQ(set->GetFont(kFontSizeCount), nullptr);
    }
    EXPECT_STREQ(ArialBoldFonts().face(), "arial bold");
    // Index 1 is the 10-point size.
    EXPECT_EQ(ArialBoldFonts().GetFont(1)->spec().height, -13) << "the closing screen's font";
}

}  // namespace
}  // namespace huepad
