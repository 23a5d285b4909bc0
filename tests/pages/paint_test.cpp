// Drawing the layers onto a 32-bit surface: the blits with their clipping,
// and the page store's layers at their places.
#include <gtest/gtest.h>

#include <vector>

#include "pages/load_pages.h"
#include "pages/palette.h"
#include "page_fixtures.h"
#include "util/bitmap_blit.h"

namespace huepad {
namespace {

constexpr uint32_t kBackground = 0xDEADBE;

struct Screen {
    std::vector<uint32_t> pixels;
    SurfaceView view;
    Screen(int w, int h, int pitch = 0) : pixels(static_cast<size_t>(pitch ? pitch : w) * h, kBackground) {
        view = SurfaceView{pixels.data(), w, h, pitch ? pitch : w};
    }
};

TEST(BitmapBlit, EachDepthDrawsBottomUpRowsAtTheirPlace) {
    // A 3 x 2 image, top row red green blue, bottom row white black grey.
    const uint32_t top[] = {0xFF0000, 0x00FF00, 0x0000FF};
    const uint32_t bottom[] = {0xFFFFFF, 0x000000, 0x808080};
    struct Case {
        const char* name;
        int bits;
    };
    const Case cases[] = {{"24-bit", 24}, {"32-bit", 32}, {"16-bit 5-5-5", 16}};
    for (const Case& c : cases) {
        const int bpp = c.bits / 8;
        const int64_t stride = dib_stride(3, c.bits);
        std::vector<uint8_t> bits(static_cast<size_t>(stride) * 2, 0x5A);  // padding filled with junk
        for (int row = 0; row < 2; ++row)  // stored bottom row first
            for (int x = 0; x < 3; ++x) {
                const uint32_t v = (row == 0 ? bottom : top)[x];
                uint8_t* p = bits.data() + row * stride + x * bpp;
                if (c.bits == 16) {
                    const unsigned r = (v >> 19) & 31, g = (v >> 11) & 31, b = (v >> 3) & 31;
                    const unsigned w = (r << 10) | (g << 5) | b;
                    p[0] = static_cast<uint8_t>(w), p[1] = static_cast<uint8_t>(w >> 8);
                } else {
                    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
                }
            }
        Screen s(6, 5);
        ASSERT_TRUE(blit_true_colour(s.view, 2, 1, DibImage{bits.data(), 3, 2, stride}, c.bits)) << c.name;
        // 5-5-5 keeps five bits a channel: 0x80 comes back as 0x84.
        const uint32_t grey = c.bits == 16 ? 0x848484 : 0x808080;
        EXPECT_EQ(s.view.at(2, 1), 0xFF0000u) << c.name;
        EXPECT_EQ(s.view.at(3, 1), 0x00FF00u) << c.name;
        EXPECT_EQ(s.view.at(4, 1), 0x0000FFu) << c.name;
        EXPECT_EQ(s.view.at(2, 2), 0xFFFFFFu) << c.name;
        EXPECT_EQ(s.view.at(3, 2), 0x000000u) << c.name;
        EXPECT_EQ(s.view.at(4, 2), grey) << c.name;
        EXPECT_EQ(s.view.at(1, 1), kBackground) << c.name;
        EXPECT_EQ(s.view.at(5, 1), kBackground) << c.name;
        EXPECT_EQ(s.view.at(2, 0), kBackground) << c.name;
        EXPECT_EQ(s.view.at(2, 3), kBackground) << c.name;
    }
    Screen s(2, 2);
    uint8_t one[4] = {};
    EXPECT_FALSE(blit_true_colour(s.view, 0, 0, DibImage{one, 1, 1, 4}, 8));
    EXPECT_EQ(s.view.at(0, 0), kBackground);
}

TEST(BitmapBlit, ClipsToTheDestinationAtEverySide) {
    // A 4 x 3 indexed image whose byte is 10 * column + row (top row 0).
    std::vector<uint8_t> bits(4 * 3);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 4; ++x) bits[static_cast<size_t>((2 - row) * 4 + x)] = static_cast<uint8_t>(10 * x + row);
    uint32_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = 0x100 + static_cast<uint32_t>(i);
    struct Case {
        int left, top;
    };
    const Case cases[] = {{0, 0}, {-2, 0}, {0, -2}, {3, 3}, {-3, -2}, {-4, 0}, {5, 0}, {0, 4}, {-100000, 7}, {2, -1}};
    for (const Case& c : cases) {
        // A 5 x 4 surface inside a wider buffer (pitch 8): nothing beyond the
        // view's width may change.
        Screen s(5, 4, 8);
        blit_indexed8(s.view, c.left, c.top, DibImage{bits.data(), 4, 3, 4}, table);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = x - c.left, sy = y - c.top;
                const bool inside = x < 5 && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                const uint32_t want = inside ? 0x100u + static_cast<uint32_t>(10 * sx + sy) : kBackground;
                ASSERT_EQ(s.pixels[static_cast<size_t>(y * 8 + x)], want)
                    << "left " << c.left << " top " << c.top << " at " << x << "," << y;
            }
    }
}

TEST(PaintDib, DrawsTheLayersAtTheirPlacesThroughTheColourTable) {
    test::TempDir dir;
    test::BoxRecorder boxes;
    Screen screen(1024, 768);
    LoadPages store;
    store.InitPalette();
    EXPECT_EQ(store.PaintDib(screen.view), 0) << "nothing loaded";
    EXPECT_EQ(screen.view.at(90, 138), kBackground);

    // Line art with a line along the top row and the left column.
    test::write_file("b.hpk", test::line_art_file(844, 540, [](int x, int y) { return x == 0 || y == 0; }));
    std::vector<uint32_t> strip(844 * 48, 0x336699);
    strip[0] = 0x112233;  // top-left of the strip
    test::write_file("a.hpk", EncodeTrueColourFile(844, 48, 24, strip));
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    store.FillAt(FillHooks{}, 5, 5, FillCode(4, 4));  // pure red
    EXPECT_EQ(store.PaintDib(screen.view), 1);
    EXPECT_EQ(screen.view.at(90, 90), 0x112233u);
    EXPECT_EQ(screen.view.at(933, 137), 0x336699u);
    EXPECT_EQ(screen.view.at(90, 138), 0x000000u);  // line
    EXPECT_EQ(screen.view.at(95, 143), 0xFF0000u);  // filled
    EXPECT_EQ(screen.view.at(933, 677), 0xFF0000u);
    EXPECT_EQ(screen.view.at(89, 138), kBackground);
    EXPECT_EQ(screen.view.at(934, 677), kBackground);
    EXPECT_EQ(screen.view.at(90, 678), kBackground);
    EXPECT_EQ(screen.view.at(90, 89), kBackground);

    // A new page whose top layer is missing: the colour layer is drawn and the
    // strip is still the old one.
    test::write_file("b2.hpk", test::line_art_file(844, 540, [](int, int) { return false; }));
    ASSERT_EQ(store.LoadCOL("b2.hpk", "a-missing.hpk"), 1);
    Screen again(1024, 768);
    EXPECT_EQ(store.PaintDib(again.view), 1);
    EXPECT_EQ(again.view.at(90, 90), 0x112233u);
    EXPECT_EQ(again.view.at(90, 138), 0xEFEFEFu);  // blank
}

TEST(PaintSolveDib, DrawsAtTheGivenPlaceClippedToTheTarget) {
    test::TempDir dir;
    test::BoxRecorder boxes;
    LoadPages store;
    Screen dialog(100, 60);
    EXPECT_EQ(store.PaintSolveDib(dialog.view, 40, 36), 0);
    // Larger than the dialog: drawn at its full size, clipped.
    test::write_file("c.hpk", EncodeTrueColourFile(200, 100, 32, std::vector<uint32_t>(200 * 100, 0x00AA00)));
    ASSERT_EQ(store.LoadSolveBMP("c.hpk"), 1);
    EXPECT_EQ(store.PaintSolveDib(dialog.view, 40, 36), 1);
    EXPECT_EQ(dialog.view.at(40, 36), 0x00AA00u);
    EXPECT_EQ(dialog.view.at(99, 59), 0x00AA00u);
    EXPECT_EQ(dialog.view.at(39, 36), kBackground);
    EXPECT_EQ(dialog.view.at(40, 35), kBackground);
}

}  // namespace
}  // namespace huepad
