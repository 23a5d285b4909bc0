// Reading and writing page files: the colour layer's two forms, the top and
// solve layers, damaged files, the blank flag and saving.
#include "pages/load_pages.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "page_fixtures.h"
#include "pages/palette.h"
#include "tests/common/hostile_files.h"

namespace huepad {
namespace {

using test::BoxRecorder;
using test::LogOn;
using test::TempDir;

// Line art with a line every tenth column and every seventh row, including column 0 and row 0.
bool grid_line(int x, int y) { return x % 10 == 0 || y % 7 == 0; }

// A 24-bit true-colour file of one colour, by default 844 x 48, used as the top layer.
std::vector<uint8_t> top_file(uint32_t colour, int width = 844, int height = 48) {
    return EncodeTrueColourFile(
        width, height, 24, std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), colour));
}

// Everything of the colour layer that SaveBMP would write.
std::vector<uint8_t> snapshot(const LoadPages& store) { return store.EncodeCOL(); }

// Sizes for 844 x 540 at 8 bits: rows of 844 bytes need no padding, so biSizeImage is 844 * 540 =
// 455760; bfOffBits is 14 + 40 + 256 * 4 = 1078; bfSize is 1078 + 455760 = 456838.
TEST(LoadCOL, OneBitPageExpandsToTheEightBitForm) {
    TempDir dir;
    BoxRecorder boxes;
    auto file = test::line_art_file(844, 540, grid_line);
    // The file's own table says bit 1 is black; the reader ignores it.
    test::put32(file, 54, 0xFFFFFF);
    test::put32(file, 58, 0x000000);
    test::write_file("b.hpk", file);
    test::write_file("a.hpk", top_file(0x123456));

    LoadPages store;
    store.InitPalette();
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    // Both layers exist, so no message box is shown.
    EXPECT_TRUE(boxes.boxes.empty());
    const BitmapInfoHeader& h = store.bitmap_info().bmiHeader;
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, 455760u);
    EXPECT_EQ(store.file_header().bfOffBits, 1078u);
    EXPECT_EQ(store.file_header().bfSize, 456838u);
    EXPECT_EQ(store.width(), 844);
    EXPECT_EQ(store.height(), 540);
    // The table is replaced entry by entry with the program palette, compared here as 0xRRGGBB.
    for (int i = 0; i < 256; ++i) {
        const RgbQuad& q = store.bitmap_info().bmiColors[i];
        ASSERT_EQ((uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue, programPalette[i])
            << "entry " << i;
    }
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 844; ++x)
            ASSERT_EQ(store.pixel(x, y), grid_line(x, y) ? 0 : 225) << "x " << x << " y " << y;
    EXPECT_EQ(store.top_info().biWidth, 844);
    EXPECT_EQ(store.top_pixels()[0], 0x56);  // blue of 0x123456
}

// Twelve 1-bit pixels fill 2 bytes, and rows round up to 4 bytes, so each row holds 2 bytes of
// padding. Pixel data starts at 62 = 14 + 40 + 8, after a two-entry colour table.
TEST(LoadCOL, WidthNotAMultipleOfEightDropsThePaddingBits) {
    TempDir dir;
    BoxRecorder boxes;
    // 12 pixels: one full byte and half of the next; the rest of the 4-byte
    // row is padding and must not leak into the next row.
    auto file = test::line_art_file(12, 3, [](int x, int y) { return x == 11 || y == 1; });
    // Byte 3 of each 4-byte row is pure padding.
    for (size_t row = 0; row < 3; ++row) file[62 + row * 4 + 3] = 0xFF;  // padding bits set
    test::write_file("b.hpk", file);
    LoadPages store;
    // The top layer is missing, yet the colour layer still loads and the call returns 1.
    ASSERT_EQ(store.LoadCOL("b.hpk", "missing-top.hpk"), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(store.pixel(x, y), (x == 11 || y == 1) ? 0 : 225) << x << "," << y;
}

// The last argument of indexed_file becomes the file's blank flag, which IsBlank reports below.
TEST(LoadCOL, EightBitPageKeepsItsOwnColourTableAndPixels) {
    TempDir dir;
    BoxRecorder boxes;
    std::vector<uint8_t> px(8 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);  // 226-255 included
    test::write_file("b.hpk", test::indexed_file(8, 4, px, 1));
    LoadPages store;
    store.InitPalette();
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    // The entry comes from the file's own table, not from the program palette that InitPalette set
    // just before.
    EXPECT_EQ(store.bitmap_info().bmiColors[3].rgbBlue, 3);
    EXPECT_EQ(store.bitmap_info().bmiColors[3].rgbGreen, 252);
    EXPECT_EQ(store.bitmap_info().bmiColors[3].rgbRed, 7);
    EXPECT_EQ(std::memcmp(store.colour_pixels(), px.data(), px.size()), 0);
    EXPECT_EQ(store.IsBlank(), 1);  // bfReserved1 of the file
    // MarkPainted and MarkBlank flip the flag that IsBlank returns.
    store.MarkPainted();
    EXPECT_EQ(store.IsBlank(), 0);
    store.MarkBlank();
    EXPECT_EQ(store.IsBlank(), 1);
}

TEST(LoadCOL, MissingTopLayerShowsOneBoxAndKeepsThePreviousStrip) {
    TempDir dir;
    BoxRecorder boxes;
    test::write_file("b.hpk", test::line_art_file(16, 4, grid_line));
    // A top layer of pure blue: the first stored byte is 0xFF, since 24-bit pixels are stored blue
    // first.
    test::write_file("a.hpk", top_file(0x0000FF));
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    ASSERT_TRUE(boxes.boxes.empty());
    // The top layer is missing, so one box appears and the strip loaded from a.hpk stays.
    ASSERT_EQ(store.LoadCOL("b.hpk", "SaveK001/p0011a.hpk"), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // A file of one of the six pages: the message, then the page's title.
    EXPECT_EQ(boxes.boxes[0].text, "The file SaveK001/p0011a.hpk is missing.\n\nPage: My House");
    EXPECT_EQ(boxes.boxes[0].caption, "Huepad");
    EXPECT_EQ(boxes.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
    ASSERT_FALSE(store.top_pixels().empty());
    EXPECT_EQ(store.top_pixels()[0], 0xFF);  // still the first strip
    // Any other file: the message alone.
    ASSERT_EQ(store.LoadCOL("b.hpk", "p0011a.hpk"), 1);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "The file p0011a.hpk is missing.");
}

// Only the log tells that the colour layer is missing. Error 2 is the system's code for a file
// that does not exist.
TEST(LoadCOL, MissingColourLayerFailsSilently) {
    TempDir dir;
    BoxRecorder boxes;
    LogOn log;
    LoadPages store;
    EXPECT_EQ(store.LoadCOL("SaveK001/p0006b.hpk", "SaveK001/p0006a.hpk"), 0);
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string text = test::read_text("log.txt");
    EXPECT_NE(text.find("LoadPages::LoadCOL : LoadCOL SaveK001/p0006b.hpk\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LoadPages::LoadCOL : hFile -1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LoadPages::LoadCOL : error _lopen hFile -1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LogLastError: 2: "), std::string::npos) << text;
}

// Each line is searched from the end of the previous match, so a line that is present but out of
// order fails. bfOffBits is 62 because the file is 1-bit line art with a two-entry table.
TEST(LoadCOL, LogsItsStepsInOrder) {
    TempDir dir;
    BoxRecorder boxes;
    test::write_file("b.hpk", test::line_art_file(844, 540, grid_line));
    test::write_file("a.hpk", top_file(0));
    LogOn log;
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    const std::string text = test::read_text("log.txt");
    const char* lines[] = {
        "LoadPages::LoadCOL : LoadCOL b.hpk\n",
        "LoadPages::LoadCOL : hFile ",
        "LoadPages::LoadCOL : nRead 14  sizeof( BITMAPFILEHEADER ) 14\n",
        "LoadPages::LoadCOL : BITMAPFILEHEADER read\n",
        "MYBITMAPINFO read m_bmfhead.bfOffBits 62 \n",
        "LoadPages::LoadCOL : m_bmp.bmiHeader.biCompression == 0  BI_RGB 0\n",
        "LoadTopBMP a.hpk\n",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n" << text;
        at = found + std::strlen(line);
    }
    // The "cnt" line is logged only for 1-bit rows cut short, as the short-data test shows.
    EXPECT_EQ(text.find("cnt "), std::string::npos) << "no short rows in a whole file";
}

// A rejected colour layer leaves the page exactly as it was, so the next save
// writes the old page, never the rejected file's header.
TEST(LoadCOL, DamagedColourLayersAreRejectedAndChangeNothing) {
    // The good page is 8 x 4 at 8 bits, all 42, with blank flag 1; it is loaded first, so a
    // rejected load has something to leave untouched.
    const auto good = test::indexed_file(8, 4, std::vector<uint8_t>(32, 42), 1);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* log;  // the reason in the log
    };
    // The expected type 5548 is the 'H', 'U' magic read as a little-endian 16-bit value, the same
    // bytes the save test checks at offsets 0 and 1; 'B', 'M' reads as 4d42. Widths and heights
    // past the screen are rejected before any size is worked out, so 0x7FFFFFFC or 8192 x 8192
    // never reach an allocation.
    const Case cases[] = {
        {"ordinary bitmap magic", [](auto& f) { f[0] = 'B', f[1] = 'M'; },
         "Wrong file type m_bmfhead.bfType 4d42 BFTYPE 5548"},
        {"empty file", [](auto& f) { f.clear(); }, "Wrong file type"},
        {"file header cut short", [](auto& f) { f.resize(10); }, "Wrong file type"},
        {"info header cut short", [](auto& f) { f.resize(40); }, "info header cut short"},
        {"info header size 12", [](auto& f) { test::put32(f, test::kOffBiSize, 12); }, "info header size not 40"},
        {"info header size 124", [](auto& f) { test::put32(f, test::kOffBiSize, 124); }, "info header size not 40"},
        {"zero width", [](auto& f) { test::put32(f, test::kOffWidth, 0); }, "width not positive"},
        {"negative width", [](auto& f) { test::put32(f, test::kOffWidth, static_cast<uint32_t>(-8)); },
         "width not positive"},
        {"zero height", [](auto& f) { test::put32(f, test::kOffHeight, 0); }, "height not positive"},
        {"negative height (top-down)", [](auto& f) { test::put32(f, test::kOffHeight, static_cast<uint32_t>(-4)); },
         "height not positive"},
        {"wider than the screen", [](auto& f) { test::put32(f, test::kOffWidth, 1028); },
         "width above the screen's 1024"},
        {"taller than the screen", [](auto& f) { test::put32(f, test::kOffHeight, 769); },
         "height above the screen's 768"},
        {"absurd width", [](auto& f) { test::put32(f, test::kOffWidth, 0x7FFFFFFC); }, "width above the screen's 1024"},
        {"8192 x 8192 in a few bytes",
         [](auto& f) { test::put32(f, test::kOffWidth, 8192), test::put32(f, test::kOffHeight, 8192); },
         "width above the screen's 1024"},
        {"screen-sized header over 32 pixels",
         [](auto& f) { test::put32(f, test::kOffWidth, 1024), test::put32(f, test::kOffHeight, 768); },
         "image far larger than the file"},
        {"screen-sized 1-bit header over 32 bytes",
         [](auto& f) {
             // At one bit, 1024 pixels make 128-byte rows, or 98304 bytes for 768 rows, against 32
             // pixel bytes in the file.
             test::put16(f, test::kOffBitCount, 1), test::put32(f, test::kOffWidth, 1024),
                 test::put32(f, test::kOffHeight, 768);
         },
         "image far larger than the file"},
        {"width not a multiple of 4", [](auto& f) { test::put32(f, test::kOffWidth, 6); }, "width not a multiple of 4"},
        {"colour table cut short", [](auto& f) { f.resize(600); }, "colour table cut short"},
        {"1-bit with an odd width",
         [](auto& f) { test::put16(f, test::kOffBitCount, 1), test::put32(f, test::kOffWidth, 13); },
         "width not a multiple of 4"},
    };
    // Each case gets its own folder and a fresh store.
    for (const Case& c : cases) {
        TempDir dir;
        BoxRecorder boxes;
        test::write_file("good.hpk", good);
        auto bad = good;
        c.damage(bad);
        test::write_file("bad.hpk", bad);
        LoadPages store;
        ASSERT_EQ(store.LoadCOL("good.hpk", "a.hpk"), 1) << c.name;
        const auto before = snapshot(store);
        LogOn log;
        // The good load's missing a.hpk already showed a box, so the list is cleared before the
        // damaged load.
        boxes.boxes.clear();
        EXPECT_EQ(store.LoadCOL("bad.hpk", "a.hpk"), 0) << c.name;
        EXPECT_TRUE(boxes.boxes.empty()) << c.name << ": the colour layer is skipped silently";
        EXPECT_EQ(snapshot(store), before) << c.name << ": the store changed";
        EXPECT_EQ(store.width(), 8) << c.name;
        // The flag still comes from the good file's header, whatever the damaged one held.
        EXPECT_EQ(store.IsBlank(), 1) << c.name << ": the rejected header must not replace the page's";
        EXPECT_NE(test::read_text("log.txt").find(c.log), std::string::npos) << c.name << "\n"
                                                                             << test::read_text("log.txt");
        // Saving after a rejection must write the good file back byte for byte.
        ASSERT_EQ(store.SaveBMP("good.hpk"), 1) << c.name;
        EXPECT_EQ(test::read_file("good.hpk"), good) << c.name << ": the saved page is not the page";
    }
}

// A file cut short inside its pixel data still loads. Bytes that are present are kept, and
// everything after them is 0, which is a line.
TEST(LoadCOL, ShortPixelDataReadsAsZeros) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        size_t keep;            // bytes of the file kept
        int short_rows_logged;  // 1-bit only
    };
    // At 32 pixels wide, a 1-bit row is exactly 4 bytes with no padding.
    const auto one_bit = test::line_art_file(32, 4, [](int, int) { return false; });  // all blank, 4 bytes a row
    const auto eight_bit = test::indexed_file(8, 4, std::vector<uint8_t>(32, 200));
    const Case cases[] = {
        // Rows 0 and 1 whole (bottom rows), row 2 half, row 3 missing.
        {"1-bit", one_bit, 62 + 4 + 4 + 2, 2},
        {"8-bit", eight_bit, 1078 + 20, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        BoxRecorder boxes;
        auto file = c.file;
        file.resize(c.keep);
        test::write_file("b.hpk", file);
        LogOn log;
        LoadPages store;
        ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1) << c.name;
        const uint8_t* px = store.colour_pixels();
        // The 1-bit file keeps two whole rows of 32 pixels plus 2 bytes, which is 16 pixels, so 80
        // blank pixels (225). The 8-bit file keeps 20 pixels of 200.
        const size_t read = c.short_rows_logged ? static_cast<size_t>(2 * 32 + 16) : 20;
        const uint8_t value = c.short_rows_logged ? 225 : 200;
        for (size_t i = 0; i < static_cast<size_t>(store.width() * store.height()); ++i)
            ASSERT_EQ(px[i], i < read ? value : 0) << c.name << " byte " << i;
        const std::string text = test::read_text("log.txt");
        int logged = 0;
        // Each short 1-bit row logs one "cnt" line: row 2 with 2 bytes and row 3 with none.
        for (size_t at = text.find("cnt "); at != std::string::npos; at = text.find("cnt ", at + 1)) ++logged;
        EXPECT_EQ(logged, c.short_rows_logged) << c.name << "\n" << text;
        if (c.short_rows_logged) {
            EXPECT_NE(text.find("LoadPages::LoadCOL : cnt 2  bytesperline 4\n"), std::string::npos) << text;
            EXPECT_NE(text.find("LoadPages::LoadCOL : cnt 0  bytesperline 4\n"), std::string::npos) << text;
        }
    }
}

// A bit count other than 1 or 8 does not change how the layer is read: width x height bytes are
// taken from bfOffBits.
TEST(LoadCOL, OtherBitCountsAreReadRawAndSavedReadable) {
    TempDir dir;
    BoxRecorder boxes;
    std::vector<uint8_t> px(8 * 2);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i + 1);
    auto file = test::indexed_file(8, 2, px);
    test::put16(file, test::kOffBitCount, 24);
    // The pixels sit 10 bytes further on and biSizeImage claims more than the
    // layer holds: only width x height bytes are taken.
    file.insert(file.begin() + 1078, 10, 0xEE);
    test::put32(file, test::kOffOffBits, 1088);
    // 48 claims three times the 16 pixel bytes the layer holds.
    test::put32(file, test::kOffSizeImage, 48);
    test::write_file("b.hpk", file);
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    EXPECT_EQ(store.bitmap_info().bmiHeader.biBitCount, 24);
    EXPECT_EQ(std::memcmp(store.colour_pixels(), px.data(), px.size()), 0);
    // Saved, the headers say where the pixels really are, so the page reads
    // back the same.
    ASSERT_EQ(store.SaveBMP("saved.hpk"), 1);
    const auto saved = test::read_file("saved.hpk");
    // The saved file holds 1078 bytes of headers and table, then the 8 x 2 pixels with no gap.
    EXPECT_EQ(saved.size(), 1078u + 16u);
    EXPECT_EQ(test::get32(saved, test::kOffOffBits), 1078u);
    EXPECT_EQ(test::get32(saved, test::kOffSizeImage), 16u);
    LoadPages again;
    ASSERT_EQ(again.LoadCOL("saved.hpk", "a.hpk"), 1);
    EXPECT_EQ(std::memcmp(again.colour_pixels(), px.data(), px.size()), 0);
}

// One bit over 1024 columns gives 128-byte rows. The rows stored first in the file are the bottom
// rows of the page, so they hold y = 767.
TEST(LoadCOL, LargestAcceptedLayerIsTheScreenHeldWhole) {
    TempDir dir;
    BoxRecorder boxes;
    // 1024 x 768 line art, all blank but the bottom-left pixel: held whole.
    // Cut short to its first row it claims far more than its bytes allow;
    // cut short to about half it still loads, the rows it lacks as lines.
    auto file = test::line_art_file(1024, 768, [](int x, int y) { return x == 0 && y == 767; });
    // Offset where the bytes of the first stored row end.
    const size_t first_row_end = test::get32(file, test::kOffOffBits) + 128;
    test::write_file("b.hpk", file);
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    EXPECT_EQ(store.width(), 1024);
    EXPECT_EQ(store.height(), 768);
    EXPECT_EQ(store.pixel(0, 767), 0);
    EXPECT_EQ(store.pixel(1023, 0), 225);
    file.resize(first_row_end);
    test::write_file("b.hpk", file);
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 0) << "768 rows from one row's bytes is more than the file allows";
    file.resize(first_row_end + 128 * 400);
    test::write_file("b.hpk", file);
    // 400 more rows make 401 of 768. The rows present are blank, and the missing top rows read as
    // lines (0).
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1) << "a page cut short to about half still loads";
    EXPECT_EQ(store.pixel(1023, 767), 225);
    EXPECT_EQ(store.pixel(1023, 0), 0);
}

// Index 0 is black, 225 is the blank grey, 226 to 254 are zero, and 255 is white.
TEST(Palette, InitPaletteFillsTheColourTable) {
    LoadPages store;
    EXPECT_EQ(store.InitPalette(), 1);
    const auto colour = [&](int i) {
        const RgbQuad& q = store.bitmap_info().bmiColors[i];
        return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
    };
    EXPECT_EQ(colour(0), 0x000000u);
    EXPECT_EQ(colour(225), 0xEFEFEFu);
    for (int i = 226; i <= 254; ++i) EXPECT_EQ(colour(i), 0u) << i;
    EXPECT_EQ(colour(255), 0xFFFFFFu);
    // One swatch of each family, first and last, and the black fill code.
    const struct {
        int family, swatch;
        uint32_t rgb;
    } swatches[] = {{0, 0, 0x191919}, {0, 27, 0xF7F8F2}, {1, 27, 0xFFFFFF}, {3, 0, 0x000000},
                    {4, 4, 0xFF0000}, {5, 27, 0x99FFFF}, {6, 12, 0x66CC66}, {7, 27, 0xFFFDD0}};
    for (const auto& s : swatches)
        EXPECT_EQ(colour(FillCode(s.family, s.swatch)), s.rgb) << "family " << s.family << " swatch " << s.swatch;
    // The first swatch of family 3 is code 85, and the last of family 7 is 224, one below the
    // blank value 225.
    EXPECT_EQ(FillCode(3, 0), 85);
    EXPECT_EQ(FillCode(7, 27), 224);
}

// ---- Top and solve layers ----

TEST(TrueColourLayers, DamagedOrMissingFilesShowABoxAndKeepThePreviousLayer) {
    // At 5 x 3 and 24 bits, each row is 15 bytes padded to 16, so the buffer holds 48 bytes and
    // its first byte is the blue 0xEF.
    const auto good = EncodeTrueColourFile(5, 3, 24, std::vector<uint32_t>(15, 0xABCDEF));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;  // null: no file at all
        const char* text;
        unsigned flags;
        const char* log;  // null: no reason logged
    };
    // A missing file gets an exclamation icon, and a damaged one gets plain MB_OK with the "not a
    // huepad page" text.
    const Case cases[] = {
        {"missing", nullptr, "The file x.hpk is missing.", MB_OK | MB_ICONEXCLAMATION, nullptr},
        {"ordinary bitmap magic", [](auto& f) { f[0] = 'B', f[1] = 'M'; }, "This is not a huepad page.", MB_OK,
         nullptr},
        {"file header cut short", [](auto& f) { f.resize(13); }, "This is not a huepad page.", MB_OK,
         "file header cut short"},
        {"info header cut short", [](auto& f) { f.resize(53); }, "This is not a huepad page.", MB_OK,
         "info header cut short"},
        {"zero width", [](auto& f) { test::put32(f, test::kOffWidth, 0); }, "This is not a huepad page.", MB_OK,
         "width not positive"},
        {"negative height", [](auto& f) { test::put32(f, test::kOffHeight, static_cast<uint32_t>(-3)); },
         "This is not a huepad page.", MB_OK, "height not positive"},
        {"absurd height", [](auto& f) { test::put32(f, test::kOffHeight, 100000); }, "This is not a huepad page.",
         MB_OK, "height above the screen's 768"},
        {"wider than the screen", [](auto& f) { test::put32(f, test::kOffWidth, 1025); }, "This is not a huepad page.",
         MB_OK, "width above the screen's 1024"},
        // 54 bytes whose header claims the whole screen at 32 bits: 3 MB from nothing.
        {"screen-sized header alone",
         [](auto& f) {
             // Only the two headers are left, with no pixel bytes.
             f.resize(54);
             test::put32(f, test::kOffWidth, 1024), test::put32(f, test::kOffHeight, 768);
             // The header claims 1024 * 768 * 4 = 3145728 bytes.
             test::put16(f, test::kOffBitCount, 32), test::put32(f, test::kOffSizeImage, 1024 * 768 * 4);
         },
         "This is not a huepad page.", MB_OK, "image far larger than the file"},
        {"8 bits, no colour table", [](auto& f) { test::put16(f, test::kOffBitCount, 8); },
         "This is not a huepad page.", MB_OK, "not 16, 24 or 32 bits per pixel"},
        {"absurd depth", [](auto& f) { test::put16(f, test::kOffBitCount, 0xFFFF); }, "This is not a huepad page.",
         MB_OK, "not 16, 24 or 32 bits per pixel"},
    };
    for (const Case& c : cases) {
        // The top and solve loaders must react the same way to every case.
        for (const bool solve : {false, true}) {
            TempDir dir;
            BoxRecorder boxes;
            test::write_file("good.hpk", good);
            if (c.damage) {
                auto bad = good;
                c.damage(bad);
                test::write_file("x.hpk", bad);
            }
            LoadPages store;
            const auto load = [&](const char* name) {
                return solve ? store.LoadSolveBMP(name) : store.LoadTopBMP(name);
            };
            // The good load first gives each loader a previous layer to keep.
            ASSERT_EQ(load("good.hpk"), 1) << c.name;
            LogOn log;
            EXPECT_EQ(load("x.hpk"), 0) << c.name << (solve ? " solve" : " top");
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes.boxes[0].text, c.text) << c.name;
            EXPECT_EQ(boxes.boxes[0].caption, "Huepad") << c.name;
            EXPECT_EQ(boxes.boxes[0].flags, c.flags) << c.name;
            const auto& info = solve ? store.solve_info() : store.top_info();
            const auto& pixels = solve ? store.solve_pixels() : store.top_pixels();
            EXPECT_EQ(info.biWidth, 5) << c.name;
            // The kept buffer still has the good file's three padded 16-byte rows.
            ASSERT_EQ(pixels.size(), 16u * 3u) << c.name;
            EXPECT_EQ(pixels[0], 0xEF) << c.name;
            const std::string text = test::read_text("log.txt");
            EXPECT_NE(text.find(solve ? "LoadSolveBMP x.hpk\n" : "LoadTopBMP x.hpk\n"), std::string::npos) << c.name;
            if (c.log) {
                EXPECT_NE(text.find(c.log), std::string::npos) << c.name << "\n" << text;
            }
        }
    }
}

// The buffer is always stride x height bytes. Only min(biSizeImage, bytes present, buffer size) is
// copied, and the rest stays 0.
TEST(TrueColourLayers, BufferHoldsEveryRowWhateverTheFileSays) {
    struct Case {
        const char* name;
        int bits;
        uint32_t size_image;  // what the header claims
        size_t keep;          // bytes of pixel data present
    };
    // 5 x 3: rows of 16 bytes at 24 bits, 20 at 32 bits, 12 at 16 bits.
    const Case cases[] = {
        {"24-bit whole", 24, 48, 48},     {"24-bit size 0", 24, 0, 48},
        {"24-bit cut short", 24, 48, 20}, {"32-bit size too big", 32, 1u << 30, 60},
        {"16-bit", 16, 36, 36},
    };
    for (const Case& c : cases) {
        TempDir dir;
        BoxRecorder boxes;
        // The pixel bytes are all 0x11, so the copied part stands out against the zeroed rest.
        std::vector<uint8_t> file(54 + c.keep, 0x11);
        const auto head = EncodeTrueColourFile(5, 3, 24, std::vector<uint32_t>(15, 0));
        // Only the 54 header bytes of a real 24-bit encoding are kept; the bit count and size
        // claim are then overwritten per case.
        std::copy(head.begin(), head.begin() + 54, file.begin());
        test::put16(file, test::kOffBitCount, static_cast<uint16_t>(c.bits));
        test::put32(file, test::kOffSizeImage, c.size_image);
        test::write_file("c.hpk", file);
        LoadPages store;
        ASSERT_EQ(store.LoadSolveBMP("c.hpk"), 1) << c.name;
        const size_t stride = static_cast<size_t>(((5 * c.bits + 31) / 32) * 4);
        ASSERT_EQ(store.solve_pixels().size(), stride * 3) << c.name;
        const size_t filled = std::min<size_t>({c.size_image, c.keep, stride * 3});
        for (size_t i = 0; i < stride * 3; ++i)
            ASSERT_EQ(store.solve_pixels()[i], i < filled ? 0x11 : 0) << c.name << " byte " << i;
    }
}

// ---- Files that are not files ----

// A FIFO, a folder or an endless device where a layer's file should be is
// a missing file: the load returns at once, the colour layer is skipped
// silently, the top and solve layers show the missing-file box, and the
// store keeps what it had.
TEST(PageFiles, NonRegularFilesReadAsMissingAndNeverBlock) {
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        TempDir dir;
        BoxRecorder boxes;
        test::write_file("b.hpk", test::indexed_file(8, 4, std::vector<uint8_t>(32, 42)));
        // An 8 x 2 true-colour file serves as both the top layer and the solve layer.
        test::write_file("a.hpk", top_file(0x123456, 8, 2));
        LoadPages store;
        ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1) << c.name;
        ASSERT_EQ(store.LoadSolveBMP("a.hpk"), 1) << c.name;
        const auto before = snapshot(store);
        const auto top_before = store.top_pixels();
        ASSERT_TRUE(test::make_non_regular("x.hpk", c.kind)) << c.name;
        LogOn log;
        boxes.boxes.clear();
        int col = -1, top = -1, solve = -1;
        // All three loads must return within the limit, since opening a FIFO or reading an endless
        // device could otherwise wait for good.
        test::finishes_within(10, c.name, [&] {
            col = store.LoadCOL("x.hpk", "a.hpk");
            top = store.LoadTopBMP("x.hpk");
            solve = store.LoadSolveBMP("x.hpk");
        });
        EXPECT_EQ(col, 0) << c.name;
        EXPECT_EQ(top, 0) << c.name;
        EXPECT_EQ(solve, 0) << c.name;
        EXPECT_EQ(snapshot(store), before) << c.name;
        EXPECT_EQ(store.top_pixels(), top_before) << c.name;
        // The colour layer stays silent, so only the top and solve loads show a box.
        ASSERT_EQ(boxes.boxes.size(), 2u) << c.name << ": one box for the top layer, one for the solve layer";
        for (const auto& box : boxes.boxes) EXPECT_EQ(box.text, "The file x.hpk is missing.") << c.name;
        const std::string text = test::read_text("log.txt");
        for (const char* line :
             {"LoadPages::LoadCOL : not a regular file: x.hpk", "LoadPages::LoadTopBMP : not a regular file: x.hpk",
              "LoadPages::LoadSolveBMP : not a regular file: x.hpk"})
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
}

// ---- Saving ----

TEST(SaveBMP, PageSavesInItsEightBitFormAndReadsBackTheSame) {
    // The 1-bit page is saved at 8 bits and 456838 bytes, with only 0 and 225 as pixel values.
    TempDir dir;
    BoxRecorder boxes;
    test::write_file("b.hpk", test::line_art_file(844, 540, grid_line));
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    ASSERT_EQ(store.SaveBMP("b.hpk"), 1);
    const auto first = test::read_file("b.hpk");
    ASSERT_EQ(first.size(), 456838u);
    EXPECT_EQ(first[0], 'H');
    EXPECT_EQ(first[1], 'U');
    EXPECT_EQ(test::get16(first, test::kOffBitCount), 8);
    EXPECT_EQ(test::get32(first, test::kOffOffBits), 1078u);
    for (size_t i = 1078; i < first.size(); ++i) ASSERT_TRUE(first[i] == 0 || first[i] == 225) << i;

    LoadPages again;
    ASSERT_EQ(again.LoadCOL("b.hpk", "a.hpk"), 1);
    for (int y = 0; y < 540; y += 13)
        for (int x = 0; x < 844; x += 7) ASSERT_EQ(again.pixel(x, y), store.pixel(x, y));
    // A second load and save must give the same bytes as the first. That holds only if nothing in
    // the header drifts between saves.
    ASSERT_EQ(again.SaveBMP("b.hpk"), 1);
    EXPECT_EQ(test::read_file("b.hpk"), first) << "load and save again must be byte-identical";
    // The save writes through b.hpk.tmp, which must be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists("b.hpk.tmp"));
}

TEST(SaveBMP, BlankFlagIsTheSixteenBitValueAtOffsetSix) {
    TempDir dir;
    BoxRecorder boxes;
    test::write_file("b.hpk", test::line_art_file(16, 4, grid_line));
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    store.MarkBlank();
    ASSERT_EQ(store.SaveBMP("b.hpk"), 1);
    // The flag is stored as a 16-bit value at offset 6 of the file header.
    EXPECT_EQ(test::get16(test::read_file("b.hpk"), test::kOffReserved1), 1);
    LoadPages reloaded;
    ASSERT_EQ(reloaded.LoadCOL("b.hpk", "a.hpk"), 1);
    EXPECT_EQ(reloaded.IsBlank(), 1);
    reloaded.MarkPainted();
    ASSERT_EQ(reloaded.SaveBMP("b.hpk"), 1);
    EXPECT_EQ(test::get16(test::read_file("b.hpk"), test::kOffReserved1), 0);
}

TEST(SaveBMP, NeverDamagesThePageFile) {
    TempDir dir;
    BoxRecorder boxes;
    const auto page = test::line_art_file(16, 4, grid_line);
    test::write_file("b.hpk", page);
    {
        // With nothing loaded there is nothing to write, so the page file on disk stays untouched.
        LoadPages empty;  // nothing loaded: nothing to write
        LogOn log;
        EXPECT_EQ(empty.SaveBMP("b.hpk"), 0);
        EXPECT_EQ(test::read_file("b.hpk"), page);
        EXPECT_NE(test::read_text("log.txt").find("LoadPages::SaveBMP b.hpk\n"), std::string::npos);
    }
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    // A target that cannot be written (no such folder; a folder in the way)
    // fails and leaves no temporary file behind.
    EXPECT_EQ(store.SaveBMP("no-such-folder/b.hpk"), 0);
    // A folder standing at the target's own name cannot be replaced.
    std::filesystem::create_directory("folder.hpk");
    EXPECT_EQ(store.SaveBMP("folder.hpk"), 0);
    EXPECT_TRUE(std::filesystem::is_directory("folder.hpk"));
    EXPECT_FALSE(std::filesystem::exists("folder.hpk.tmp"));
    EXPECT_EQ(test::read_file("b.hpk"), page);
    // A successful save replaces the file whole and keeps its permissions.
    std::filesystem::permissions("b.hpk", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(store.SaveBMP("b.hpk"), 1);
    EXPECT_EQ(std::filesystem::status("b.hpk").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A 16 x 4 page at 8 bits is 1078 bytes of headers and table plus 64 pixel bytes.
    EXPECT_EQ(test::read_file("b.hpk").size(), 1078u + 16u * 4u);
}

// What stands at the temporary's name before a save: a FIFO must not stop
// the save (its open would wait for a reader for good), a link must not
// take the page's bytes elsewhere nor end up as the page. Only a folder
// there fails the save, which leaves the page as it was and says so.
TEST(SaveBMP, WhateverStandsAtTheTemporarysNameIsReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
        std::function<bool()> make;
        bool saves;
    };
    // Every case is expected to save, including the folder, which the save sidesteps through a
    // name of its own.
    const Case cases[] = {
        {"FIFO without a reader", [] { return test::make_non_regular("b.hpk.tmp", test::NonRegular::Fifo); }, true},
        {"link to /dev/zero", [] { return test::make_non_regular("b.hpk.tmp", test::NonRegular::EndlessDevice); },
         true},
        {"link to another file",
         [] {
             test::write_file("other", {1, 2, 3});
             return ::symlink("other", "b.hpk.tmp") == 0;
         },
         true},
        {"dangling link", [] { return ::symlink("nowhere/at/all", "b.hpk.tmp") == 0; }, true},
        {"leftover of a save cut short",
         [] {
             test::write_file("b.hpk.tmp", {'H', 'U', 0});
             return true;
         },
         true},
        // A folder cannot be removed (nor should it be): the save goes
        // through a name of its own beside it.
        {"folder", [] { return test::make_non_regular("b.hpk.tmp", test::NonRegular::Folder); }, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        BoxRecorder boxes;
        const auto page = test::line_art_file(16, 4, grid_line);
        test::write_file("b.hpk", page);
        LoadPages store;
        ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1) << c.name;
        const auto saved = snapshot(store);
        ASSERT_TRUE(c.make()) << c.name;
        LogOn log;
        int result = -1;
        // The limit catches a save that blocks on a FIFO with no reader.
        test::finishes_within(10, c.name, [&] { result = store.SaveBMP("b.hpk"); });
        EXPECT_EQ(result, c.saves ? 1 : 0) << c.name;
        // A link at the temporary's name must never be moved into the page's place.
        EXPECT_FALSE(std::filesystem::is_symlink("b.hpk")) << c.name;
        EXPECT_EQ(test::read_file("b.hpk"), c.saves ? saved : page) << c.name;
        // A link's target must never receive the page's bytes.
        if (std::filesystem::exists("other")) {
            EXPECT_EQ(test::read_file("other"), (std::vector<uint8_t>{1, 2, 3})) << c.name;
        }
        // Nothing of the save is left beside the page; a folder is kept.
        const bool folder = std::string(c.name) == "folder";
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status("b.hpk.tmp")), folder) << c.name;
        // The side name used beside a folder, b.hpk.tmp plus a dot and a suffix, must not be left
        // behind either.
        for (const auto& entry : std::filesystem::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().rfind("b.hpk.tmp.", 0), std::string::npos) << c.name;
    }
    // A save that cannot be made says so, and the page keeps what it had.
    TempDir dir;
    test::write_file("b.hpk", test::line_art_file(16, 4, grid_line));
    LoadPages store;
    ASSERT_EQ(store.LoadCOL("b.hpk", "a.hpk"), 1);
    LogOn log;
    // The folder does not exist, so the save fails and the log names the file and says it keeps
    // its old contents.
    EXPECT_EQ(store.SaveBMP("nowhere/b.hpk"), 0);
    EXPECT_NE(
        test::read_text("log.txt").find("LoadPages::SaveBMP : nowhere/b.hpk not saved, the file keeps what it had"),
        std::string::npos);
}

}  // namespace
}  // namespace huepad
