// What the generator made in this build tree: every resource at its size and
// format, the swatches in the page palette, sounds without clicks or
// clipping, pages the page store reads, music our loader accepts, and the
// same bytes again from the same sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "music/midi_file.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/palette.h"
#include "resources/catalogue.h"

namespace huepad::resources {
namespace {

namespace fs = std::filesystem;

// Every generated file is read from this build tree. HUEPAD_BUILD_DIR is supplied by the build,
// and every path below is joined onto it.
const fs::path kBuild = HUEPAD_BUILD_DIR;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, and the size
// checks and comparisons that follow then report it.
std::vector<uint8_t> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Reads an n-byte little-endian unsigned value at offset at, folding from the highest byte down:
// bytes 36 00 00 00 give 54. Callers keep at + n within b.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// Fixture for the tests that read through the resource catalogue. SetUpTestSuite points the
// catalogue at the build tree's resources folder once, before any of its tests run.
class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite() { set_resource_folder(kBuild / "resources"); }
    // Decodes the entry's bytes as a BMP. A failed decode is recorded as a test failure naming the
    // file, and an empty DecodedBitmap is returned in its place.
    static DecodedBitmap bitmap(const CatalogueEntry* e) {
        EXPECT_NE(e, nullptr);
        auto d = decode_bmp(read_resource(*e));
        EXPECT_TRUE(d.has_value()) << e->file;
        return d ? *d : DecodedBitmap{};
    }
};

// Checks the 54-byte BMP headers field by field: info header size 40 at offset 14, width at 18,
// height at 22, bit count at 28, compression at 30 and pixel offset at 10. A pixel offset of 54
// means the pixels follow the headers with no colour table. Waves are skipped; every other kind is
// checked as a bitmap.
TEST_F(Generated, EveryBitmapIsAnUncompressedBottomUpBmpOfItsSize) {
    for (const CatalogueEntry& e : catalogue()) {
        if (e.kind == ResourceKind::Wave) continue;
        const std::vector<uint8_t> b = read_resource(e);
        ASSERT_GE(b.size(), 54u) << e.file;
        EXPECT_EQ(b[0], 'B') << e.file;
        EXPECT_EQ(b[1], 'M') << e.file;
        EXPECT_EQ(le(b, 14, 4), 40u) << e.file << " info header";
        EXPECT_EQ(static_cast<int32_t>(le(b, 18, 4)), e.width) << e.file;
        // The stored height must equal the catalogue height. A positive height marks bottom-up
        // rows, so a negative stored height, cast back to signed, cannot match.
        EXPECT_EQ(static_cast<int32_t>(le(b, 22, 4)), e.height) << e.file << " (positive: bottom-up)";
        EXPECT_EQ(le(b, 28, 2), static_cast<uint32_t>(e.bits)) << e.file;
        EXPECT_EQ(le(b, 30, 4), 0u) << e.file << " compression";
        EXPECT_EQ(le(b, 10, 4), 54u) << e.file << " no colour table";
        // Rows are padded to a multiple of four bytes. A 75-pixel 24-bit row holds 225 bytes and
        // rounds up to (225 + 3) / 4 * 4 = 228, so such a file must be exactly 54 + 228 × height
        // bytes.
        const size_t stride = (static_cast<size_t>(e.width) * e.bits / 8 + 3) / 4 * 4;
        EXPECT_EQ(b.size(), 54 + stride * e.height) << e.file;
    }
}

// Faces 101 to 324 form eight groups of 28. Face 101 + 28c + n must show palette entry 28c + n +
// 1, so face 162 (c 2, n 5) shows entry 62. Each face is 8192 pixels read in rows of 128: the
// unselected look is in the left half and the selected look in the right half.
TEST_F(Generated, SwatchFacesShowTheirFillCodeColourInBothHalves) {
    for (int c = 0; c < 8; ++c) {
        for (int n = 0; n < 28; ++n) {
            const int id = 101 + 28 * c + n;
            const DecodedBitmap d = bitmap(find_bitmap(id));
            ASSERT_EQ(d.pixels.size(), 128u * 64u) << "face " << id;
            // Only the low 24 bits are compared, so the top byte of the pixel and of the palette
            // entry play no part.
            const uint32_t want = pageColorTable[28 * c + n + 1] & 0xFFFFFF;
            // Index 32 × 128 + 32 is row 32, column 32, the middle of the left half. Column 96 in
            // the next check is the middle of the right half.
            EXPECT_EQ(d.pixels[32 * 128 + 32] & 0xFFFFFF, want) << "face " << id << " unselected centre";
            EXPECT_EQ(d.pixels[32 * 128 + 96] & 0xFFFFFF, want) << "face " << id << " selected centre";
            // The selected look differs plainly from the unselected one.
            int differ = 0;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) differ += d.pixels[y * 128 + x] != d.pixels[y * 128 + x + 64];
            // More than a quarter of the 4096 pixel pairs, that is over 1024, must differ between
            // the two halves.
            EXPECT_GT(differ, 64 * 64 / 4) << "face " << id;
        }
    }
}

// Colour buttons 91 to 98 compare their first 60 × 65 pixels with the next 60 × 65. The named
// buttons compare their up and down pictures pixel by pixel. In each pair more than a quarter of
// the pixels must differ.
TEST_F(Generated, ButtonsLookDifferentSelectedOrPressed) {
    for (int id = 91; id <= 98; ++id) {
        const DecodedBitmap d = bitmap(find_bitmap(id));
        int differ = 0;
        for (int i = 0; i < 60 * 65; ++i) differ += d.pixels[i] != d.pixels[i + 60 * 65];
        EXPECT_GT(differ, 60 * 65 / 4) << "color button " << id;
    }
    const std::pair<const char*, const char*> faces[] = {
        {"QuitBtn", "QuitBtnDn"},
        {"PrintBtn", "PrintBtnDn"},
        {"ClearBtn", "ClearBtnDn"},
        {"InfoBtn", "InfoBtnDn"},
        {"UpBtn", "UpBtnDn"},
        {"DownBtn", "DownBtnDn"},
        {"SolveBtn", "SolveBtnDn"},
        {"OKButtonUp", "OKButtonDown"},
        {"YesButtonUp", "YesButtonDown"},
        {"NoButtonUp", "NoButtonDown"},
        {"QuitBtnUpEnd", "QuitBtnDnEnd"},
    };
    for (const auto& [up, down] : faces) {
        const DecodedBitmap a = bitmap(find_bitmap(up)), b = bitmap(find_bitmap(down));
        // A pixel-by-pixel comparison needs both faces to be the same size, so a size mismatch
        // stops the test before any indexing.
        ASSERT_EQ(a.pixels.size(), b.pixels.size()) << up;
        size_t differ = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) differ += a.pixels[i] != b.pixels[i];
        EXPECT_GT(differ, a.pixels.size() / 4) << up << " / " << down;
    }
}

// The strip is 196 pixels wide and holds 51 rows of 40 pixels each. Only rows whose numbers are in
// titled may carry letters, and their letters must be centred on column 98.
TEST_F(Generated, TitlesAreWrittenCentredInTheirRowsOnly) {
    const DecodedBitmap d = bitmap(find_bitmap("Titles"));
    // These are the same numbers as kPages below.
    const std::set<int> titled = {6, 11, 14, 22, 49, 0};
    for (int row = 0; row < 51; ++row) {
        // Letters are the dark pixels inside the plaque.
        int count = 0, left = 196, right = -1;
        // Scans y 8 to 31 and x 10 to 185 of each row. A pixel whose three channels sum to less
        // than 300 counts as a letter pixel.
        for (int y = 40 * row + 8; y < 40 * row + 32; ++y)
            for (int x = 10; x < 186; ++x) {
                const uint32_t p = d.pixels[static_cast<size_t>(y) * 196 + x];
                const int lum = ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
                if (lum < 300) {
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        if (!titled.count(row)) {
            EXPECT_EQ(count, 0) << "row " << row;
            continue;
        }
        EXPECT_GT(count, 150) << "row " << row;
        // Takes the midpoint of the leftmost and rightmost letter columns. For example, left 60
        // and right 138 give 99, which is within 4 of 98.
        EXPECT_NEAR((left + right) / 2.0, 98.0, 4.0) << "row " << row;
    }
}

// Every pixel must be fully clear (0), opaque black or opaque white. There must be more than 20
// pixels of each colour, and more than half of the 32 × 32 pixels must be clear.
TEST_F(Generated, CursorIsTwoColoursWithItsTipAtTheTopLeft) {
    const DecodedBitmap d = bitmap(find_cursor("EditCursor"));
    ASSERT_EQ(d.bits, 32);
    std::map<uint32_t, int> seen;
    for (uint32_t p : d.pixels) ++seen[p];
    for (const auto& [p, n] : seen) EXPECT_TRUE(p == 0 || p == 0xFF000000u || p == 0xFFFFFFFFu) << std::hex << p;
    EXPECT_GT(seen[0xFF000000u], 20);
    EXPECT_GT(seen[0xFFFFFFFFu], 20);
    EXPECT_GT(seen[0], 32 * 32 / 2);
    // The first decoded pixel must be opaque black.
    EXPECT_EQ(d.pixels[0], 0xFF000000u) << "the hot spot is the crayon's tip";
}

// The top byte of a pixel is its alpha. The first pixel must be clear, and the pixel at row 16,
// column 16 must be fully opaque.
TEST_F(Generated, IconIsThirtyTwoBitWithClearCorners) {
    const DecodedBitmap d = bitmap(find_icon("HPDIcon"));
    ASSERT_EQ(d.bits, 32);
    EXPECT_EQ(d.pixels[0] >> 24, 0u);
    EXPECT_EQ(d.pixels[16 * 32 + 16] >> 24, 0xFFu);
}

// Holds mono PCM samples scaled to -1..1, plus the bit depth read from the header. A file shorter
// than 44 bytes leaves bits 0 and no samples.
struct Wave {
    int bits = 0;
    std::vector<double> s;  // -1 .. 1
};

// Checks a 44-byte RIFF/WAVE header at fixed offsets. The RIFF size must equal the file size minus
// 8, the format must be PCM (1), with one channel at 22050 Hz. The byte rate must be rate × bits /
// 8 (44100 for 16-bit) and the block align bits / 8, with the data chunk at offset 36. A header
// with any other layout fails here; it is not searched.
Wave parse_wave(const std::vector<uint8_t>& b, int id) {
    Wave w;
    EXPECT_GE(b.size(), 44u) << "wave " << id;
    if (b.size() < 44) return w;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF") << "wave " << id;
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ") << "wave " << id;
    EXPECT_EQ(le(b, 4, 4), b.size() - 8) << "wave " << id;
    EXPECT_EQ(le(b, 20, 2), 1u) << "wave " << id << " PCM";
    EXPECT_EQ(le(b, 22, 2), 1u) << "wave " << id << " mono";
    EXPECT_EQ(le(b, 24, 4), 22050u) << "wave " << id;
    w.bits = static_cast<int>(le(b, 34, 2));
    EXPECT_EQ(le(b, 28, 4), 22050u * w.bits / 8) << "wave " << id;
    EXPECT_EQ(le(b, 32, 2), static_cast<uint32_t>(w.bits / 8)) << "wave " << id;
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data") << "wave " << id;
    const size_t n = le(b, 40, 4);
    EXPECT_LE(44 + n, b.size()) << "wave " << id;
    // Stops at whichever comes first, the declared data size or the end of the file, so a short
    // file yields fewer samples instead of reading past its end.
    for (size_t i = 44; i + w.bits / 8 <= 44 + n && i + w.bits / 8 <= b.size(); i += w.bits / 8) {
        // 8-bit samples are unsigned around 128: byte 128 gives 0, byte 0 gives -1 and byte 255
        // gives 127/128. 16-bit samples are signed little-endian values divided by 32768.
        if (w.bits == 8)
            w.s.push_back((b[i] - 128) / 128.0);
        else
            w.s.push_back(static_cast<int16_t>(le(b, i, 2)) / 32768.0);
    }
    return w;
}

// For waves 1 to 38, checks the bit depth and sample count against the catalogue, a peak between
// 0.2 and 0.9, and near-silent ends.
TEST_F(Generated, WavesHaveTheirFormatLengthAndNoClicksOrClipping) {
    std::set<std::vector<double>> fill_sounds;
    for (int id = 1; id <= 38; ++id) {
        const CatalogueEntry* e = find_wave(id);
        const Wave w = parse_wave(read_resource(*e), id);
        EXPECT_EQ(w.bits, e->bits) << "wave " << id;
        ASSERT_GE(static_cast<int>(w.s.size()), e->min_samples) << "wave " << id;
        ASSERT_LE(static_cast<int>(w.s.size()), e->max_samples) << "wave " << id;
        // step is the largest jump between neighbouring samples; the loop check below measures the
        // seam against it.
        double peak = 0, step = 0;
        for (size_t i = 0; i < w.s.size(); ++i) {
            peak = std::max(peak, std::fabs(w.s[i]));
            if (i) step = std::max(step, std::fabs(w.s[i] - w.s[i - 1]));
        }
        EXPECT_LT(peak, 0.9) << "wave " << id << " clips or nearly";
        EXPECT_GT(peak, 0.2) << "wave " << id << " is too quiet to hear";
        // For 8-bit sound, the limit 1.5/128 admits bytes 127, 128 and 129, one step either side
        // of silence. For 16-bit sound, 0.005 is about 164 counts.
        const double quiet = w.bits == 8 ? 1.5 / 128 : 0.005;
        EXPECT_LE(std::fabs(w.s.front()), quiet) << "wave " << id << " starts with a click";
        if (id == 35 || id == 36) {
            // A loop: the jump from the last sample back to the first is
            // well below the steepest step inside the grain, so the join is
            // not where the wave is at its sharpest.
            EXPECT_LE(std::fabs(w.s.front() - w.s.back()), 0.75 * step) << "wave " << id << " has a seam";
        } else {
            EXPECT_LE(std::fabs(w.s.back()), quiet) << "wave " << id << " ends with a click";
        }
        // Waves 1 to 34 must all differ from one another: inserting a sample vector that is
        // already in the set returns false.
        if (id <= 34) {
            EXPECT_TRUE(fill_sounds.insert(w.s).second) << "wave " << id << " repeats another";
        }
    }
}

// Page numbers of the six first-book pages, in the order shipped_pages returns them.
const int kPages[] = {6, 11, 14, 22, 49, 0};

// The six and the second book: every page the build ships.
std::vector<int> shipped_pages() {
    // kPages come first, so index 6 onward is the second book. The further pages follow in
    // ascending order.
    std::vector<int> pages(std::begin(kPages), std::end(kPages));
    std::vector<int> further;
    for (const auto& e : fs::directory_iterator(kBuild / "pristine" / "SaveK001")) {
        const std::string name = e.path().filename().string();
        // Only ten-character names shaped p####b.hpk with a number of 100 or more count, so each
        // page is taken once, from its 'b' file. p0103b.hpk gives 103, while p0006b.hpk and
        // p0103a.hpk are skipped.
        if (name.size() == 10 && name[0] == 'p' && name[5] == 'b' && std::atoi(name.substr(1, 4).c_str()) >= 100)
            further.push_back(std::atoi(name.substr(1, 4).c_str()));
    }
    std::sort(further.begin(), further.end());
    pages.insert(pages.end(), further.begin(), further.end());
    return pages;
}

// Builds the path of one layer file of a page: page 6 with layer 't' gives
// pristine/SaveK001/p0006t.hpk under the build tree.
std::string page_file(int number, char layer) {
    char name[32];
    std::snprintf(name, sizeof name, "p%04d%c.hpk", number, layer);
    return (kBuild / "pristine" / "SaveK001" / name).string();
}

TEST_F(Generated, TheSecondBookHasTwelvePagesEachWithItsTitle) {
    const std::vector<int> pages = shipped_pages();
    // Six first-book pages plus at least twelve more.
    ASSERT_GE(pages.size(), 18u);
    for (size_t i = 6; i < pages.size(); ++i) {
        const int number = pages[i];
        LoadPages title;
        // LoadTopBMP returns 1 on success.
        ASSERT_EQ(title.LoadTopBMP(page_file(number, 't')), 1) << "page " << number;
        // It sits inside the empty title card (196 x 40, rim 3 px).
        EXPECT_LE(title.top_info().biWidth, 176) << "page " << number;
        EXPECT_LE(title.top_info().biHeight, 32) << "page " << number;
        // Dark letters on the card's cream.
        int dark = 0;
        const auto& px = title.top_pixels();
        // Reads the pixels three bytes at a time; a pixel whose bytes sum to less than 300 counts
        // as dark.
        for (size_t k = 0; k + 2 < px.size(); k += 3) dark += px[k] + px[k + 1] + px[k + 2] < 300;
        EXPECT_GT(dark, 100) << "page " << number;
    }
}

// For every shipped page, the 'b' file must be a 1-bit BMP. LoadCOL must load it together with its
// 'a' file as 844 × 540, with an 844 × 48 24-bit top strip. The 'c' solution picture must fit the
// dialog.
TEST_F(Generated, PagesLoadWithThePageStore) {
    for (int number : shipped_pages()) {
        const std::vector<uint8_t> raw = slurp(page_file(number, 'b'));
        // 62 bytes covers the two headers plus the two-entry colour table that a 1-bit BMP
        // carries.
        ASSERT_GE(raw.size(), 62u) << "page " << number;
        EXPECT_EQ(le(raw, 28, 2), 1u) << "page " << number << ": the colour layer ships as 1-bit line art";

        LoadPages store;
        store.InitPalette();
        ASSERT_EQ(store.LoadCOL(page_file(number, 'b'), page_file(number, 'a')), 1) << "page " << number;
        ASSERT_EQ(store.width(), 844) << "page " << number;
        ASSERT_EQ(store.height(), 540) << "page " << number;
        EXPECT_EQ(store.top_info().biWidth, 844) << "page " << number;
        EXPECT_EQ(store.top_info().biHeight, 48) << "page " << number;
        EXPECT_EQ(store.top_info().biBitCount, 24) << "page " << number;
        ASSERT_EQ(store.LoadSolveBMP(page_file(number, 'c')), 1) << "page " << number;
        // The finished picture fits the solution dialog (312 x 290, picture at
        // (40, 36), buttons from y 226).
        EXPECT_EQ(store.solve_info().biBitCount, 24) << "page " << number;
        // Together these bound the width to 200..232 and the height to at most 190.
        EXPECT_LE(40 + store.solve_info().biWidth, 312 - 40) << "page " << number;
        EXPECT_LE(36 + store.solve_info().biHeight, 226) << "page " << number;
        EXPECT_GE(store.solve_info().biWidth, 200) << "page " << number;

        // Only lines and blank; every blank region big enough to hit: enough
        // pixels, and an 11 x 11 square inside it for a child's click.
        const int w = store.width(), h = store.height();
        // seen marks pixels already placed in a region. side[i] is the side of the largest
        // all-blank square whose bottom-right corner is pixel i.
        std::vector<int> seen(static_cast<size_t>(w) * h, 0);
        std::vector<int> side(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                if (store.pixel(x, y) == 0) continue;
                side[i] = 1;
                // side is filled in row order, so the left, upper and upper-left values are
                // already set. Neighbours 3, 3 and 2 give a side of 3. A blank pixel with a line
                // pixel among those three keeps side 1.
                if (x > 0 && y > 0 && side[i - 1] && side[i - w] && side[i - w - 1])
                    side[i] = 1 + std::min({side[i - 1], side[i - w], side[i - w - 1]});
            }
        int regions = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t v = store.pixel(x, y);
                // Every pixel must be 0 or 225, and 0 is treated as line.
                ASSERT_TRUE(v == 0 || v == 225) << "page " << number << " at " << x << "," << y;
                // Each unvisited blank pixel starts a new region. A 4-connected flood fill
                // collects the region using an explicit stack, so a region spanning most of the
                // 455,760 pixels needs no recursion.
                if (v == 0 || seen[static_cast<size_t>(y) * w + x]) continue;
                ++regions;
                std::vector<std::pair<int, int>> todo = {{x, y}};
                seen[static_cast<size_t>(y) * w + x] = 1;
                size_t area = 0;
                int square = 0;
                while (!todo.empty()) {
                    const auto [cx, cy] = todo.back();
                    todo.pop_back();
                    ++area;
                    // A square of blank pixels is 4-connected, so the largest square ending inside
                    // this region lies wholly within it.
                    square = std::max(square, side[static_cast<size_t>(cy) * w + cx]);
                    const int nb[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
                    for (const auto& p : nb) {
                        if (p[0] < 0 || p[1] < 0 || p[0] >= w || p[1] >= h) continue;
                        int& s = seen[static_cast<size_t>(p[1]) * w + p[0]];
                        if (s || store.pixel(p[0], p[1]) == 0) continue;
                        s = 1;
                        todo.push_back({p[0], p[1]});
                    }
                }
                EXPECT_GE(area, 300u) << "page " << number << ": region at " << x << "," << y;
                EXPECT_GE(square, 11) << "page " << number << ": region at " << x << "," << y;
            }
        EXPECT_GE(regions, 12) << "page " << number;
        // The finished picture is coloured, not a copy of the line art.
        std::set<uint32_t> colours;
        const auto& px = store.solve_pixels();
        // Packs each three-byte pixel into one value so that distinct colours can be counted.
        for (size_t i = 0; i + 2 < px.size(); i += 3) colours.insert(px[i] | px[i + 1] << 8 | px[i + 2] << 16);
        EXPECT_GT(colours.size(), 20u) << "page " << number;
    }
}

// Loads the song with LoadMidiFile, whose message is empty on success. Checks a format-1 file with
// at least four tracks, a tempo, programs on at least three channels, drums, and a length of 60 to
// 120 seconds.
TEST_F(Generated, MusicLoadsAndLastsOneToTwoMinutes) {
    const std::string path = (kBuild / "pristine" / "HPDK.mid").string();
    music::MIDI_FILE song;
    const music::MidiLoadMessage message = music::LoadMidiFile(path.c_str(), song);
    ASSERT_FALSE(message.has_value()) << *message;
    EXPECT_EQ(song.format, 1);
    ASSERT_GE(song.track_count, 4);
    // The tempo track's first tempo event, and the instruments' programs and channels.
    uint32_t tempo = 0;
    std::set<int> program_channels;
    bool drums = false;
    for (int t = 0; t < song.track_count; ++t) {
        const music::MIDI_TRACK& track = song.tracks[t];
        // Scans the raw bytes of track 0 for the tempo meta event FF 51 03 and takes the 24-bit
        // microseconds-per-quarter-note value from the first match. The bound keeps d[5] inside
        // the track.
        for (uint32_t i = 0; i + 5 < track.length; ++i) {
            const uint8_t* d = track.data.get() + i;
            if (t == 0 && tempo == 0 && d[0] == 0xFF && d[1] == 0x51 && d[2] == 3)
                tempo = d[3] << 16 | d[4] << 8 | d[5];
        }
        for (uint32_t i = 0; i + 1 < track.length; ++i) {
            const uint8_t* d = track.data.get() + i;
            // On later tracks, a program change byte (C0 to CF) followed by a byte below 128
            // records its channel. A note-on on channel index 9, the General MIDI drum channel,
            // sets drums. Any matching byte window counts.
            if (t > 0 && (d[0] & 0xF0) == 0xC0 && d[1] < 128) program_channels.insert(d[0] & 15);
            if (t > 0 && (d[0] & 0xF0) == 0x90 && (d[0] & 15) == 9) drums = true;
        }
    }
    ASSERT_GT(tempo, 0u);
    EXPECT_GE(program_channels.size(), 3u);
    EXPECT_TRUE(drums);
    // Length is ticks / division quarter notes, each lasting tempo microseconds. 57600 ticks at
    // division 480 and tempo 500000 give 120 × 0.5 = 60 seconds. Track 1's tick total and the
    // first tempo stand for the whole song.
    const double seconds = double(song.tracks[1].total_ticks) / song.division * tempo / 1e6;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);
}

// Every language of po/LINGUAS has its own pictures with words, only those
// (the pictures without words are one set for all), each of its catalogue
// size and each different from the English one it stands for; and a contact
// sheet of them in the build folder.
TEST_F(Generated, EachLanguageHasItsOwnPicturesWithWordsAndNoOthers) {
    // The language codes are the non-empty LINGUAS lines that do not start with '#'.
    std::ifstream linguas(fs::path(HUEPAD_SOURCE_DIR) / "po" / "LINGUAS");
    std::vector<std::string> languages;
    for (std::string line; std::getline(linguas, line);)
        if (!line.empty() && line[0] != '#') languages.push_back(line);
    ASSERT_GE(languages.size(), 7u);
    for (const std::string& language : languages) {
        EXPECT_TRUE(fs::is_regular_file(kBuild / ("contact-sheet-" + language + ".png"))) << language;
        const fs::path folder = kBuild / "resources" / "lang" / language / "bitmaps";
        ASSERT_TRUE(fs::is_directory(folder)) << language;
        std::set<std::string> names;
        // Each file in the language's bitmaps folder must be a catalogue bitmap marked as having
        // words. It must decode to the catalogue size and differ in bytes from the English
        // resource.
        for (const auto& file : fs::directory_iterator(folder)) {
            const std::string name = file.path().stem().string();
            names.insert(name);
            const CatalogueEntry* e = find_bitmap(name);
            ASSERT_NE(e, nullptr) << language << ": " << name;
            EXPECT_TRUE(e->words) << language << ": " << name << " has no words, so one picture serves all";
            const std::vector<uint8_t> own = slurp(file.path());
            const auto decoded = decode_bmp(own);
            ASSERT_TRUE(decoded.has_value()) << language << ": " << name;
            EXPECT_EQ(decoded->width, e->width) << language << ": " << name;
            EXPECT_EQ(decoded->height, e->height) << language << ": " << name;
            EXPECT_NE(own, read_resource(*e)) << language << ": " << name << " is the English picture again";
        }
        // Every language greets, asks and says goodbye in its own words.
        for (const char* name : {"IntroScr", "SolutionAreYouSureFrame", "EndingScrn", "Titles", "YesButtonUp"})
            EXPECT_TRUE(names.count(name)) << language << ": no " << name;
        // The second book's titles: only for the shipped ones, each its own.
        int titles = 0;
        // Each language's title file must replace a file of the same name in resources/titles and
        // differ from it; at least ten are required.
        for (const auto& file : fs::directory_iterator(kBuild / "resources" / "lang" / language / "titles")) {
            const fs::path shipped = kBuild / "resources" / "titles" / file.path().filename();
            ASSERT_TRUE(fs::is_regular_file(shipped)) << language << ": " << file.path().filename();
            EXPECT_NE(slurp(file.path()), slurp(shipped)) << language << ": " << file.path().filename();
            ++titles;
        }
        EXPECT_GE(titles, 10) << language;
    }
}

// Runs the generator again into a fresh temporary folder, with its standard output discarded. Each
// file it writes is compared with the file of the same name in the build tree.
TEST(Generator, SameSourcesGiveTheSameBytes) {
    const fs::path out = fs::path(::testing::TempDir()) / "huepad-gen-again";
    fs::remove_all(out);
    const std::string command = std::string("\"") + HUEPAD_GEN + "\" \"" + HUEPAD_SOURCE_DIR + "/resources\" \"" +
                                out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const char* dir : {"resources/bitmaps", "resources/waves", "pristine/SaveK001"}) {
        for (const auto& f : fs::directory_iterator(out / dir)) {
            // Only files present in the new output are compared, so the count below catches any
            // file the rerun did not write.
            EXPECT_EQ(slurp(f.path()), slurp(kBuild / dir / f.path().filename())) << f.path();
            ++compared;
        }
    }
    // Pictures, waves, the six pages' three files, the book's twelve pages of four.
    EXPECT_EQ(compared, 31 + 8 + 224 + 38 + 18 + 12 * 4);
    fs::remove_all(out);
}

// The titles the program names in its messages are the ones the title strip
// is drawn from, row by row.
TEST(GeneratedPages, PageTitlesAreTheTitleStripsOwn) {
    // Each line is a row number, one space, then the title; lines starting with '#' and blank
    // lines are skipped. A line "6 Two words" maps row 6 to "Two words", and a repeated row keeps
    // its last title.
    std::ifstream in(fs::path(HUEPAD_SOURCE_DIR) / "resources" / "pages" / "titles.txt");
    ASSERT_TRUE(in);
    std::map<int, std::string> by_row;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        by_row[std::stoi(line.substr(0, space))] = line.substr(space + 1);
    }
    // For every page index, the title must match the row of its page number. PageTitleOfFile must
    // give that same title for the page's top, colour and solve file names.
    for (int i = 0; i < kPageCount; ++i) {
        ASSERT_EQ(by_row.count(pageNumbers[i]), 1u) << "page index " << i;
        EXPECT_EQ(pageTitles[i], by_row[pageNumbers[i]]) << "page index " << i;
        for (const char* const* column : {topFileNames, colFileNames, solveFileNames})
            EXPECT_STREQ(PageTitleOfFile(column[i]), pageTitles[i]) << column[i];
    }
    // An 'a' layer name, a name with a folder prefix and a null pointer all give null.
    EXPECT_EQ(PageTitleOfFile("p0006a.hpk"), nullptr) << "only the names the program opens";
    EXPECT_EQ(PageTitleOfFile("SaveK001/p0006d.hpk"), nullptr);
    EXPECT_EQ(PageTitleOfFile(nullptr), nullptr);
}

}  // namespace
}  // namespace huepad::resources
