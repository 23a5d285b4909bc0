/*
 * Checks the resource catalogue and the resource-folder functions from outside. Lookups by name or
 * number (bitmaps, waves, the icon and the cursor) are compared with fixed tables of sizes,
 * formats and file paths. Folder tests build layouts under a temporary root, point
 * `locate_resource_folder` or `set_resource_folder` at them, and read entries back. The last group
 * feeds hand-built BMP files to `decode_bmp`: valid 24- and 32-bit images must decode to the
 * expected pixels, and unsupported or damaged ones must be refused.
 */
#include "resources/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "tests/common/hostile_files.h"

namespace huepad::resources {
namespace {

namespace fs = std::filesystem;

struct NamedCase {
    const char* name;
    int width;
    int height;
};

// The named bitmaps the program asks for, with their sizes.
const NamedCase kNamed[] = {
    {"TopBottomBorder", 1024, 180},
    {"LeftRightBorder", 180, 588},
    {"Titles", 196, 2040},
    {"QuitBtn", 128, 50},
    {"QuitBtnDn", 128, 50},
    {"PrintBtn", 64, 60},
    {"PrintBtnDn", 64, 60},
    {"ClearBtn", 64, 60},
    {"ClearBtnDn", 64, 60},
    {"InfoBtn", 64, 60},
    {"InfoBtnDn", 64, 60},
    {"UpBtn", 64, 60},
    {"UpBtnDn", 64, 60},
    {"DownBtn", 64, 60},
    {"DownBtnDn", 64, 60},
    {"SolveBtn", 64, 60},
    {"SolveBtnDn", 64, 60},
    {"AboutTextFrame", 360, 360},
    {"OKButtonUp", 128, 50},
    {"OKButtonDown", 128, 50},
    {"EndingScrn", 1024, 768},
    {"QuitBtnUpEnd", 124, 52},
    {"QuitBtnDnEnd", 124, 52},
    {"SolutionAreYouSureFrame", 312, 290},
    {"YesButtonUp", 128, 50},
    {"YesButtonDown", 128, 50},
    {"NoButtonUp", 128, 50},
    {"NoButtonDown", 128, 50},
    {"SolutionFrame", 312, 290},
    {"DotPattern", 8, 8},
    {"IntroScr", 460, 468},
};

// Every named bitmap is 24-bit and lives at "bitmaps/<name>.bmp", so the name in the table doubles
// as the file stem.
TEST(Catalogue, NamedBitmapsHaveTheirSizes) {
    for (const NamedCase& c : kNamed) {
        const CatalogueEntry* e = find_bitmap(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->width, c.width) << c.name;
        EXPECT_EQ(e->height, c.height) << c.name;
        EXPECT_EQ(e->bits, 24) << c.name;
        EXPECT_EQ(e->file, std::string("bitmaps/") + c.name + ".bmp") << c.name;
    }
}

// Only the eight colour faces (91–98) and the 224 swatches (101–324) have numbered entries; every
// other id from 0 to 400, including the gaps 99–100 and 325–400, must find nothing.
TEST(Catalogue, NumberedBitmapsCoverExactlyTheButtonFaces) {
    for (int id = 0; id <= 400; ++id) {
        const CatalogueEntry* e = find_bitmap(id);
        const bool color = id >= 91 && id <= 98, swatch = id >= 101 && id <= 324;
        if (!color && !swatch) {
            EXPECT_EQ(e, nullptr) << "id " << id;
            continue;
        }
        ASSERT_NE(e, nullptr) << "id " << id;
        EXPECT_EQ(e->width, color ? 60 : 128) << "id " << id;
        EXPECT_EQ(e->height, color ? 130 : 64) << "id " << id;
        EXPECT_EQ(e->file, "bitmaps/" + std::to_string(id) + ".bmp") << "id " << id;
    }
}

TEST(Catalogue, WavesHaveTheirFormatsAndLengths) {
    struct WaveCase {
        int first, last, bits;
        double seconds_lo, seconds_hi;  // the lengths the sounds are meant to have
    };
    // Each row covers a run of wave ids sharing one bit depth and an intended length range in
    // seconds; equal lo and hi mean one fixed length.
    const WaveCase cases[] = {
        {1, 4, 16, 0.45, 0.45},   {5, 34, 8, 0.42, 0.47},   {35, 36, 16, 0.05, 0.05},
        {37, 37, 16, 0.41, 0.41}, {38, 38, 16, 0.10, 0.10},
    };
    for (const WaveCase& c : cases) {
        for (int id = c.first; id <= c.last; ++id) {
            const CatalogueEntry* e = find_wave(id);
            ASSERT_NE(e, nullptr) << "wave " << id;
            EXPECT_EQ(e->bits, c.bits) << "wave " << id;
            // The catalogue's sample range must contain the intended length: for 0.42–0.47 s,
            // `min_samples` may not exceed 0.42 s of samples and `max_samples` may not fall below
            // 0.47 s.
            EXPECT_LE(e->min_samples, static_cast<int>(c.seconds_lo * kWaveRate)) << "wave " << id;
            EXPECT_GE(e->max_samples, static_cast<int>(c.seconds_hi * kWaveRate)) << "wave " << id;
            // "about" a length stays close to it
            EXPECT_GE(e->min_samples, static_cast<int>(c.seconds_lo * 0.9 * kWaveRate)) << "wave " << id;
            EXPECT_LE(e->max_samples, static_cast<int>(c.seconds_hi * 1.1 * kWaveRate)) << "wave " << id;
        }
    }
    // Ids 0 and 39 sit just outside the numbered waves 1–38.
    EXPECT_EQ(find_wave(0), nullptr);
    EXPECT_EQ(find_wave(39), nullptr);
}

TEST(Catalogue, NamesAreFoundWhateverTheirCase) {
    struct LookupCase {
        const char* asked;
        const char* found;  // nullptr: nothing
    };
    const LookupCase cases[] = {
        {"QuitBtn", "QuitBtn"}, {"quitbtn", "QuitBtn"}, {"QUITBTNDN", "QuitBtnDn"}, {"okbuttonup", "OKButtonUp"},
        {"QuitBtnX", nullptr},  {"", nullptr},          {"HPDIcon", nullptr},  // the icon is not a bitmap
    };
    for (const LookupCase& c : cases) {
        const CatalogueEntry* e = find_bitmap(c.asked);
        if (c.found == nullptr) {
            EXPECT_EQ(e, nullptr) << "asked " << c.asked;
        } else {
            ASSERT_NE(e, nullptr) << "asked " << c.asked;
            EXPECT_STREQ(e->name, c.found) << "asked " << c.asked;
        }
    }
    ASSERT_NE(find_icon("hpdicon"), nullptr);
    EXPECT_EQ(find_icon("hpdicon")->bits, 32);
    ASSERT_NE(find_cursor("EDITCURSOR"), nullptr);
    EXPECT_EQ(find_cursor("editcursor")->width, 32);
    // Cursor lookup does not fall through to the bitmap names.
    EXPECT_EQ(find_cursor("QuitBtn"), nullptr);
}

TEST(Catalogue, EveryFileNameIsUnique) {
    std::set<std::string> files;
    for (const CatalogueEntry& e : catalogue()) EXPECT_TRUE(files.insert(e.file).second) << e.file;
    // The total is 31 named bitmaps, 8 colour faces, 224 swatches, 38 waves and 2 more entries; a
    // duplicate file would fail the insert above and also shrink this count.
    EXPECT_EQ(files.size(), 31u + 8u + 224u + 38u + 2u);
}

class ResourceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the `remove_all`
        // clears a folder left by an earlier run that had the same id.
        m_root = fs::path(::testing::TempDir()) / ("huepad-res-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
    }
    void TearDown() override { fs::remove_all(m_root); }
    fs::path m_root;
};

TEST_F(ResourceFolder, BesideTheProgramWinsOverTheShareFolder) {
    // With neither folder present nothing is found; the share folder is found once it exists, and
    // the folder beside the program wins once both exist.
    EXPECT_FALSE(locate_resource_folder(m_root / "bin").has_value());
    fs::create_directories(m_root / "share" / "huepad-k" / "resources");
    EXPECT_EQ(locate_resource_folder(m_root / "bin"), m_root / "share" / "huepad-k" / "resources");
    fs::create_directories(m_root / "bin" / "resources");
    EXPECT_EQ(locate_resource_folder(m_root / "bin"), m_root / "bin" / "resources");
}

TEST_F(ResourceFolder, FromTheInternalProgramsFolderTheShareFolderIsTwoLevelsUp) {
    const fs::path internal = m_root / "libexec" / "huepad-k";
    fs::create_directories(internal);
    // From a folder named huepad-k under libexec, only <prefix>/share/huepad-k/resources, two
    // levels up, is accepted.
    EXPECT_FALSE(locate_resource_folder(internal).has_value());
    // <prefix>/libexec/share/... is not where an install puts them.
    fs::create_directories(m_root / "libexec" / "share" / "huepad-k" / "resources");
    EXPECT_FALSE(locate_resource_folder(internal).has_value());
    fs::create_directories(m_root / "share" / "huepad-k" / "resources");
    EXPECT_EQ(locate_resource_folder(internal), m_root / "share" / "huepad-k" / "resources");
    // Any other folder of that name is not the libexec layout.
    fs::create_directories(m_root / "opt" / "huepad-k");
    EXPECT_FALSE(locate_resource_folder(m_root / "opt" / "huepad-k").has_value());
}

TEST_F(ResourceFolder, ReadsTheWholeFileOfAnEntry) {
    fs::create_directories(m_root / "res" / "waves");
    { std::ofstream(m_root / "res" / "waves" / "38.wav", std::ios::binary) << "RIFF-bytes"; }
    set_resource_folder(m_root / "res");
    const std::vector<uint8_t> bytes = read_resource(*find_wave(38));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "RIFF-bytes");
    // Wave 37 has no file in this folder, so reading it gives an empty vector rather than an
    // error.
    EXPECT_TRUE(read_resource(*find_wave(37)).empty());
    EXPECT_EQ(path_of(*find_wave(38)), m_root / "res" / "waves" / "38.wav");
    // Nothing is read from what is not a regular file, and nothing waits.
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        // Each kind of non-regular file replaces the previous one at the same path before it is
        // read.
        fs::remove_all(m_root / "res" / "waves" / "36.wav");
        ASSERT_TRUE(test::make_non_regular((m_root / "res" / "waves" / "36.wav").string(), c.kind));
        test::finishes_within(10, c.name, [&] { EXPECT_TRUE(read_resource(*find_wave(36)).empty()) << c.name; });
    }
}

// A BMP file of the given form, pixels given bottom row first as stored.
std::vector<uint8_t> bmp(int w, int h, int bits, uint32_t compression, const std::vector<uint8_t>& pixel_bytes) {
    // Builds a 14-byte file header and a 40-byte info header (54 bytes), followed by the pixel
    // bytes as given, with no padding added.
    std::vector<uint8_t> b = {'B', 'M'};
    auto put = [&](uint32_t v, int n) {
        // Fields wider than four bytes (the zeros at the end) are padded with zeros.
        for (int i = 0; i < n; ++i) b.push_back(i < 4 ? static_cast<uint8_t>(v >> (8 * i)) : 0);
    };
    put(54 + static_cast<uint32_t>(pixel_bytes.size()), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(static_cast<uint32_t>(bits), 2);
    put(compression, 4);
    put(static_cast<uint32_t>(pixel_bytes.size()), 4);
    // The last four 4-byte header fields, from resolution to important colours, are written as 16
    // zero bytes.
    put(0, 16);
    b.insert(b.end(), pixel_bytes.begin(), pixel_bytes.end());
    return b;
}

TEST(DecodeBmp, TwentyFourBitRowsArePaddedAndStoredBottomUp) {
    // 2 x 2: bottom row blue, red; top row green, white; each row padded to 8 bytes.
    const auto file = bmp(2, 2, 24, 0, {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0});
    const auto d = decode_bmp(file);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->bits, 24);
    ASSERT_EQ(d->pixels.size(), 4u);
    // Output is row-major from the top, as 0xAARRGGBB with alpha forced to FF for 24-bit data; the
    // stored top row (green, white) comes first.
    EXPECT_EQ(d->pixels[0], 0xFF00FF00u);  // top left
    EXPECT_EQ(d->pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(d->pixels[2], 0xFF0000FFu);  // bottom left
    EXPECT_EQ(d->pixels[3], 0xFFFF0000u);
}

TEST(DecodeBmp, ThirtyTwoBitKeepsAlpha) {
    const auto d = decode_bmp(bmp(1, 1, 32, 0, {10, 20, 30, 0}));
    ASSERT_TRUE(d.has_value());
    // Bytes 10, 20, 30, 0 become blue 0x0A, green 0x14, red 0x1E, and the zero alpha byte is kept
    // as it is.
    EXPECT_EQ(d->pixels[0], 0x001E140Au);
}

TEST(DecodeBmp, RefusesWhatItCannotShow) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    auto wrong_magic = bmp(1, 1, 24, 0, {1, 2, 3, 0});
    wrong_magic[1] = 'X';
    // The refused inputs are: a bit depth other than 24 or 32, a compression value other than 0,
    // pixel data shorter than the rows need, a bad signature, a file cut short inside the header,
    // and a zero width.
    const Case cases[] = {
        {"8-bit", bmp(4, 1, 8, 0, {1, 2, 3, 4})},      {"compressed", bmp(1, 1, 32, 3, {1, 2, 3, 4})},
        {"short pixels", bmp(2, 2, 24, 0, {1, 2, 3})}, {"wrong magic", wrong_magic},
        {"header only", std::vector<uint8_t>(20, 0)},  {"zero width", bmp(0, 1, 24, 0, {})},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode_bmp(c.bytes).has_value()) << c.what;
}

}  // namespace
}  // namespace huepad::resources
