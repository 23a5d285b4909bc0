/*
 * Tests the print-image steps. MakePrintDib turns a bottom-up 8-bit colour layer into a framed
 * print copy plus a work copy and a header carrying the colour table. ExpandPrintDib turns that
 * copy into 32-bit pixels, top row first. BitmapSizing fits the page rectangles to a printable
 * area, and StretchToRect scales a picture into a rectangle of the sheet, clipping at its edges.
 * Together they check the frame, the blank-to-white rule, that the input is only read, and how
 * short or missing input is handled.
 */
#include "print/print_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace huepad {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0xEFEFEF;
constexpr uint32_t kRed = 0xE02010;
// Fill for pixels no step should write, so a stray write or a missing one shows up as a wrong
// colour.
constexpr uint32_t kUntouched = 0x123456;

// A colour table with the entries that matter here as the program palette
// has them: 0 line black, 56 white, 225 blank grey; 100 some fill colour.
std::vector<uint32_t> make_table() {
    // Every other index maps to mid grey, so an index that is copied as it is (226 below) still
    // has a colour.
    std::vector<uint32_t> t(256, 0x808080);
    t[0] = kBlack;
    t[56] = kWhite;
    t[225] = kGrey;
    t[100] = kRed;
    return t;
}

// A 32-bit picture whose stride is its width; it starts as kUntouched unless told otherwise.
struct Image32 {
    Image32(int w, int h, uint32_t fill = kUntouched) : pixels(static_cast<size_t>(w) * h, fill), width(w), height(h) {}
    SurfaceView view() { return {pixels.data(), width, height, width}; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    std::vector<uint32_t> pixels;
    int width, height;
};

TEST(PrintImage, FramesThePageAndTurnsBlankWhite) {
    // 8 x 4 layer, bottom-up: row 0 is the bottom row of the page.
    const int w = 8, h = 4;
    std::vector<uint8_t> layer(w * h, 225);
    layer[0] = 0;            // bottom-left pixel: a line
    layer[1] = 56;           // already white
    layer[2 * w + 3] = 100;  // a coloured pixel
    layer[3 * w + 7] = 226;  // unused index, copied as it is
    const std::vector<uint8_t> before = layer;
    const std::vector<uint32_t> table = make_table();

    std::vector<uint8_t> work, print;
    PrintDibHeader header;
    // The view is pixels, width, height, image size in bytes (here 8 * 4 = 32) and colour table; 1
    // means the print copy was made.
    ASSERT_EQ(MakePrintDib({layer.data(), w, h, static_cast<uint32_t>(w * h), table.data()}, work, print, header), 1);
    EXPECT_EQ(layer, before) << "the colour layer is only read";

    // The frame adds 6 columns on each side and 6 rows at the bottom only: 8 + 12 = 20 wide, 4 + 6
    // = 10 high.
    EXPECT_EQ(header.width, w + 12);
    EXPECT_EQ(header.height, h + 6);
    EXPECT_EQ(header.imageSize, 0u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(header.colours[i], table[i]) << "colour " << i;

    ASSERT_EQ(print.size(), static_cast<size_t>((w + 12) * (h + 6)));
    ASSERT_EQ(work.size(), static_cast<size_t>(w * h));
    for (int y = 0; y < h + 6; ++y) {
        for (int x = 0; x < w + 12; ++x) {
            const uint8_t got = print[static_cast<size_t>(y) * (w + 12) + x];
            // In the bottom-up print copy, rows 0..5 are the bottom frame and columns 0..5 and
            // 14..19 the sides; there is no top frame, so the page runs to the last row.
            const bool page = x >= 6 && x < w + 6 && y >= 6;
            if (!page) {
                ASSERT_EQ(got, 0) << "frame at column " << x << " row " << y;
                continue;
            }
            const uint8_t src = layer[static_cast<size_t>(y - 6) * w + (x - 6)];
            // Only blank grey 225 changes, to white 56; 0, 56, 100 and 226 keep their index.
            const uint8_t want = src == 225 ? 56 : src;
            ASSERT_EQ(got, want) << "page at column " << x - 6 << " row " << y - 6;
            ASSERT_EQ(work[static_cast<size_t>(y - 6) * w + (x - 6)], want) << "work copy";
        }
    }
}

TEST(PrintImage, FullPageIsFramedTo856By546) {
    std::vector<uint8_t> layer(844 * 540, 225);
    const std::vector<uint32_t> table = make_table();
    std::vector<uint8_t> work, print;
    PrintDibHeader header;
    ASSERT_EQ(MakePrintDib({layer.data(), 844, 540, 844 * 540, table.data()}, work, print, header), 1);
    // 844 + 12 = 856 and 540 + 6 = 546, one byte a pixel: 856 * 546 = 467376.
    EXPECT_EQ(print.size(), 467376u);
    EXPECT_EQ(header.width, 856);
    EXPECT_EQ(header.height, 546);
    EXPECT_EQ(header.imageSize, 0u);
}

TEST(PrintImage, RefusesWithoutALayerAndNeverOverrunsAShortHeader) {
    const std::vector<uint32_t> table = make_table();
    std::vector<uint8_t> layer(16 * 2, 225);
    const struct {
        const char* name;
        ColourLayerView view;
        int result;
    } cases[] = {
        {"no pixels", {nullptr, 16, 2, 32, table.data()}, 0},
        {"no size", {layer.data(), 0, 0, 0, table.data()}, 0},
        {"negative height", {layer.data(), 16, -2, 32, table.data()}, 0},
        // A header whose image size understates the pixels still gets a full copy.
        {"image size 0", {layer.data(), 16, 2, 0, table.data()}, 1},
        {"no colour table", {layer.data(), 16, 2, 32, nullptr}, 1},
    };
    for (const auto& c : cases) {
        // Both buffers start as five bytes of 9, so a result of 1 must have resized them.
        std::vector<uint8_t> work(5, 9), print(5, 9);
        PrintDibHeader header;
        EXPECT_EQ(MakePrintDib(c.view, work, print, header), c.result) << c.name;
        if (c.result == 1) {
            // 16 + 12 = 28 wide and 2 + 6 = 8 high; index 6 * 28 + 6 is the page's bottom-left
            // pixel, blank turned white.
            EXPECT_EQ(print.size(), 28u * 8u) << c.name;
            // The work copy holds all 16 * 2 pixels even when the header's image size says 0.
            EXPECT_GE(work.size(), 32u) << c.name;
            EXPECT_EQ(print[6 * 28 + 6], 56) << c.name;
        }
    }
}

TEST(PrintImage, ExpandsTopRowFirstThroughTheColourTable) {
    const int w = 4, h = 2;
    // Bottom row red, top row blank.
    std::vector<uint8_t> layer = {100, 100, 100, 100, 225, 225, 225, 225};
    const std::vector<uint32_t> table = make_table();
    std::vector<uint8_t> work, print;
    PrintDibHeader header;
    ASSERT_EQ(MakePrintDib({layer.data(), w, h, 8, table.data()}, work, print, header), 1);

    // The expanded picture is 4 + 12 = 16 by 2 + 6 = 8; one column short is refused.
    Image32 small(15, 8);
    EXPECT_FALSE(ExpandPrintDib(print, header, small.view())) << "too small for 16 x 8";
    Image32 out(16, 8);
    ASSERT_TRUE(ExpandPrintDib(print, header, out.view()));
    // Row 0 of the picture is the page's top row: no frame above it.
    for (int x = 0; x < 16; ++x) {
        const bool side = x < 6 || x >= 10;
        EXPECT_EQ(out.at(x, 0), side ? kBlack : kWhite) << "top row, column " << x;
        EXPECT_EQ(out.at(x, 1), side ? kBlack : kRed) << "second row, column " << x;
        for (int y = 2; y < 8; ++y) EXPECT_EQ(out.at(x, y), kBlack) << "bottom frame " << x << ',' << y;
    }
    // A print copy one byte short of 16 * 8 is refused.
    std::vector<uint8_t> cut(print.begin(), print.end() - 1);
    EXPECT_FALSE(ExpandPrintDib(cut, header, out.view()));
}

TEST(PrintImage, BlankPageOnTheSheetIsWhiteFramedLeftRightAndBottom) {
    std::vector<uint8_t> layer(844 * 540, 225);
    // Index 56 at layer row 270, column 400, lands at picture column 406, row 269 from the top,
    // which scales to about (493, 401) on the sheet.
    layer[270 * 844 + 400] = 56;  // a pixel the child coloured white prints like blank
    const std::vector<uint32_t> table = make_table();
    std::vector<uint8_t> work, print;
    PrintDibHeader header;
    ASSERT_EQ(MakePrintDib({layer.data(), 844, 540, 844 * 540, table.data()}, work, print, header), 1);
    Image32 picture(header.width, header.height);
    ASSERT_TRUE(ExpandPrintDib(print, header, picture.view()));

    // Printable area 1024 x 768: the page goes to (128, 159), 768 x 491.
    PrintRect page = kUnscaledPageRect, top = kUnscaledTopRect;
    // The page is 128..895 across and 159..649 down; the 6-column frames shrink to about 5 device
    // pixels (128..133 and 891..895), the bottom frame to 645..649.
    ASSERT_TRUE(BitmapSizing(page, top, 1024, 768));
    Image32 sheet(1024, 768);
    StretchToRect(picture.view(), sheet.view(), page);

    const struct {
        const char* name;
        int x, y;
        uint32_t colour;
    } points[] = {
        {"left frame", 128, 300, kBlack},
        {"left frame inner edge", 133, 300, kBlack},
        {"page left edge", 134, 300, kWhite},
        {"page right edge", 890, 300, kWhite},
        {"right frame inner edge", 891, 300, kBlack},
        {"right frame", 895, 300, kBlack},
        {"top row is page", 500, 159, kWhite},
        {"inside", 500, 400, kWhite},
        {"last page row", 500, 644, kWhite},
        {"bottom frame top edge", 500, 645, kBlack},
        {"bottom frame", 500, 649, kBlack},
        {"coloured white", 493, 401, kWhite},
        {"above the page", 500, 158, kUntouched},
        {"left of the page", 127, 300, kUntouched},
        {"right of the page", 896, 300, kUntouched},
        {"below the page", 500, 650, kUntouched},
    };
    for (const auto& p : points) {
        EXPECT_EQ(sheet.at(p.x, p.y), p.colour) << p.name;
    }
    // Nothing grey anywhere.
    for (uint32_t v : sheet.pixels) ASSERT_NE(v, kGrey);
}

TEST(PrintImage, StretchMapsTheWholeSourceAndClips) {
    Image32 src(2, 2);
    src.pixels = {1, 2, 3, 4};
    const struct {
        const char* name;
        PrintRect dest;
        std::vector<uint32_t> expected;  // 4 x 4 destination
    } cases[] = {
        {"same size", {1, 1, 2, 2}, {0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}},
        {"doubled", {0, 0, 4, 4}, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}},
        {"clipped left and top", {-2, -2, 4, 4}, {4, 4, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"clipped right and bottom", {2, 3, 4, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"shrunk", {0, 0, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty", {0, 0, 0, 3}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"far outside", {100, -100, 4, 4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Cleared to 0 so any pixel StretchToRect does not write stays 0.
        Image32 dst(4, 4, 0);
        StretchToRect(src.view(), dst.view(), c.dest);
        EXPECT_EQ(dst.pixels, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace huepad
