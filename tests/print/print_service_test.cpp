// The plain parts of printing: the printable area of a sheet, the sheet
// canvas's stretch copy, and where the PDF file goes without ever replacing
// an older one.
#include "print/print_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "print/pdf_file.h"
#include "print/sheet_canvas.h"
#include "tests/common/hostile_files.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

TEST(PrintableArea, ComesFromTheImageableAreaAtTheResolutionTurnedForLandscape) {
    struct Case {
        const char* name;
        PrintMedia media;
        int32_t dpi;
        bool landscape;
        PrintableArea want;
    };
    // Sizes and margins are in hundredths of a millimetre, as the 6.35 mm case shows, and become
    // pixels as size × dpi / 2540, truncated: A4's 29700 gives 3507 and the other A4's 29704 gives
    // 3508. The fifth and sixth fields come off the portrait width: in the odd case, 1000 − 1600
    // is held at 0, and the height is 1000 × 300 / 2540 = 118.
    const Case cases[] = {
        {"Letter landscape, no margins", {"letter", 21590, 27940, 0, 0, 0, 0}, 300, true, {3300, 2550}},
        {"Letter portrait", {"letter", 21590, 27940, 0, 0, 0, 0}, 300, false, {2550, 3300}},
        {"A4 landscape", {"a4", 21000, 29700, 0, 0, 0, 0}, 300, true, {3507, 2480}},
        {"A4 as cups-pdf has it", {"a4", 20990, 29704, 0, 0, 0, 0}, 300, true, {3508, 2479}},
        {"Letter with 6.35 mm margins", {"letter", 21590, 27940, 635, 635, 635, 635}, 300, true, {3150, 2400}},
        {"600 dpi", {"letter", 21590, 27940, 0, 0, 0, 0}, 600, true, {6600, 5100}},
        {"no resolution given: 300", {"letter", 21590, 27940, 0, 0, 0, 0}, 0, true, {3300, 2550}},
        {"margins wider than the sheet", {"odd", 1000, 1000, 800, 800, 0, 0}, 300, false, {0, 118}},
        // A printer that answers margins below 0 does not get an area wider
        // than its sheet.
        {"negative margins count as none",
         {"a4", 21000, 29700, -47546, -1, 635, -2000000000},
         300,
         false,
         {2480, 3432}},
    };
    for (const Case& c : cases) {
        PrintSettings s;
        s.media = c.media;
        s.dpi = c.dpi;
        s.landscape = c.landscape;
        const PrintableArea got = PrintableAreaOf(s);
        EXPECT_EQ(got.width, c.want.width) << c.name;
        EXPECT_EQ(got.height, c.want.height) << c.name;
    }
}

TEST(PrintResolution, AnswerPerInchOrPerCentimetreBecomesAtMostTheCap) {
    struct Case {
        int32_t x;
        bool per_cm;
        int32_t want;
    };
    // 600 is the cap and 300 the answer when there is no usable value. Per-centimetre answers are
    // multiplied by 2.54 and truncated, so 118 gives 299 and 47 gives 119. Zero or negative
    // answers give 300, and the largest values are held at the cap instead of wrapping.
    const Case cases[] = {
        {300, false, 300},
        {150, false, 150},
        {1200, false, 600},
        {118, true, 299},
        {47, true, 119},
        {0, false, 300},
        {-5, false, 300},
        {-5, true, 300},
        {2147483647, false, 600},
        // Per centimetre, values whose conversion does not fit 32 bits.
        {2147483647, true, 600},
        {8454000, true, 600},
        {-2147483647 - 1, true, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DpiFromAnswer(c.x, c.per_cm, 600, 300), c.want) << c.x << (c.per_cm ? " per cm" : " per inch");
}

TEST(SheetCanvas, StretchMapsTheWholeBottomUpImageOntoTheRectangle) {
    // A 2 x 2 indexed image, rows bottom-up: the bottom row is 1 2, the top row 3 4.
    const uint8_t bits[] = {1, 2, 0, 0, 3, 4, 0, 0};  // stride 4
    uint32_t table[256] = {};
    table[1] = 0x110000;
    table[2] = 0x220000;
    table[3] = 0x330000;
    table[4] = 0x440000;
    SheetCanvas sheet;
    // reset makes a white 20 × 10 sheet; a zero width is refused further down.
    ASSERT_TRUE(sheet.reset(20, 10));
    // {4, 2, 6, 4} is x, y, width and height. Each source pixel covers 3 × 2 sheet pixels, so
    // columns 4 to 6 on rows 2 to 3 take the top row's first pixel, and drawn() reports the
    // exclusive right and bottom, 10 and 6.
    EXPECT_EQ(sheet.stretch_dib({4, 2, 6, 4}, {bits, 2, 2, 4}, 8, table), 2);
    EXPECT_EQ(sheet.pixel(4, 2), 0x330000u) << "top-left is the top row's first pixel";
    EXPECT_EQ(sheet.pixel(9, 2), 0x440000u);
    EXPECT_EQ(sheet.pixel(4, 5), 0x110000u) << "bottom-left";
    EXPECT_EQ(sheet.pixel(9, 5), 0x220000u);
    EXPECT_EQ(sheet.pixel(3, 2), 0xFFFFFFu) << "outside stays white";
    EXPECT_EQ(sheet.pixel(10, 5), 0xFFFFFFu);
    EXPECT_EQ(sheet.pixel(4, 6), 0xFFFFFFu);
    EXPECT_EQ(sheet.drawn(), (PrintRect{4, 2, 10, 6}));

    // Clipped at the sheet's edge, never written beyond it.
    EXPECT_EQ(sheet.stretch_dib({18, 8, 6, 4}, {bits, 2, 2, 4}, 8, table), 2);
    // Of the target 18 to 23 across and 8 to 11 down, only columns 18 to 19 and rows 8 to 9 exist,
    // all taken from the top row, so drawn() grows to the clipped edge 20, 10.
    EXPECT_EQ(sheet.pixel(19, 9), 0x330000u);
    EXPECT_EQ(sheet.drawn(), (PrintRect{4, 2, 20, 10}));

    // What the device answers for what it cannot draw.
    EXPECT_EQ(sheet.stretch_dib({0, 0, 5, 5}, {nullptr, 2, 2, 4}, 8, table), -1) << "no image (no layer loaded)";
    EXPECT_EQ(sheet.stretch_dib({0, 0, 5, 5}, {bits, 2, 2, 4}, 8, nullptr), -1) << "8 bits without a table";
    EXPECT_EQ(sheet.stretch_dib({0, 0, 5, 5}, {bits, 2, 2, 4}, 12, table), -1) << "unknown depth";
    EXPECT_EQ(sheet.stretch_dib({0, 0, 0, 5}, {bits, 2, 2, 4}, 8, table), -1) << "no width";
    SheetCanvas empty;
    EXPECT_EQ(empty.stretch_dib({0, 0, 5, 5}, {bits, 2, 2, 4}, 8, table), -1) << "no page started";
    EXPECT_FALSE(empty.reset(0, 10));
}

// Each test gets a unique folder from mkdtemp. HOME and XDG_CONFIG_HOME are saved here and put
// back in TearDown because the tests change them.
class PdfFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/huepad-pdf-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        const char* home = std::getenv("HOME");
        m_home = home ? home : "";
        const char* config = std::getenv("XDG_CONFIG_HOME");
        m_hadConfig = config != nullptr;
        if (config) m_config = config;
    }
    void TearDown() override {
        setenv("HOME", m_home.c_str(), 1);
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_dir);
    }
    // Writes text to a new .tmpN file in the test folder, numbered so that no two temporaries
    // share a name.
    fs::path Temp(const std::string& text) {
        const fs::path p = m_dir / (".tmp" + std::to_string(m_temps++));
        std::ofstream(p) << text;
        return p;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path m_dir;
    std::string m_home, m_config;
    bool m_hadConfig = false;
    int m_temps = 0;
};

TEST_F(PdfFileTest, NamesNeverReplaceAnOlderFile) {
    const fs::path out = m_dir / "out";
    fs::create_directories(out);
    // A file already named (2) belongs to someone else, and no placement may touch it.
    std::ofstream(out / "Huepad page x (2).pdf") << "made by someone else";
    std::vector<std::string> placed;
    for (const char* text : {"first", "second", "third"}) {
        const fs::path temp = Temp(text);
        const std::string path = PlaceWithoutOverwriting(temp, out, "Huepad page x");
        ASSERT_FALSE(path.empty()) << text;
        EXPECT_FALSE(fs::exists(temp)) << "the temporary name is gone";
        EXPECT_EQ(Read(path), text);
        placed.push_back(fs::path(path).filename());
    }
    // The first placement gets the plain name. The second would be (2), but that name is taken, so
    // it becomes (3), and the third becomes (4).
    EXPECT_EQ(placed,
              (std::vector<std::string>{"Huepad page x.pdf", "Huepad page x (3).pdf", "Huepad page x (4).pdf"}));
    EXPECT_EQ(Read(out / "Huepad page x (2).pdf"), "made by someone else");

    // A folder that is not there: nothing placed, the temporary file kept for the caller.
    const fs::path temp = Temp("kept");
    EXPECT_EQ(PlaceWithoutOverwriting(temp, m_dir / "missing", "Huepad page x"), "");
    EXPECT_TRUE(fs::exists(temp));
}

TEST_F(PdfFileTest, ThePicturesFolderComesFromTheUsersDirsElseHome) {
    const fs::path home = m_dir / "home";
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Bilder");
    fs::create_directories(m_dir / "elsewhere");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    struct Case {
        const char* name;
        std::string dirs;  // the user-dirs.dirs file; empty: none
        fs::path want;
    };
    // A value is used only if it is quoted, starts with $HOME or is absolute, and names an
    // existing folder. A missing folder, an unquoted value or a relative path each give home.
    const Case cases[] = {
        {"no file", "", home},
        {"relative to home", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home / "Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"" + (m_dir / "elsewhere").string() + "\"\n", m_dir / "elsewhere"},
        {"a folder that is not there", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home},
        {"not quoted", "XDG_PICTURES_DIR=$HOME/Bilder\n", home},
        {"relative path", "XDG_PICTURES_DIR=\"Bilder\"\n", home},
    };
    for (const Case& c : cases) {
        fs::remove(home / ".config" / "user-dirs.dirs");
        if (!c.dirs.empty()) std::ofstream(home / ".config" / "user-dirs.dirs") << c.dirs;
        EXPECT_EQ(PicturesFolder(), c.want.string()) << c.name;
    }
    // A FIFO, a folder or an endless device in the file's place: the home
    // folder, at once.
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        // Uses remove_all because the previous case may have left a folder in that place.
        fs::remove_all(home / ".config" / "user-dirs.dirs");
        ASSERT_TRUE(test::make_non_regular((home / ".config" / "user-dirs.dirs").string(), c.kind));
        test::finishes_within(10, c.name, [&] { EXPECT_EQ(PicturesFolder(), home.string()) << c.name; });
    }
    fs::remove_all(home / ".config" / "user-dirs.dirs");
    // XDG_CONFIG_HOME is where the file is looked for when set.
    fs::create_directories(m_dir / "config");
    std::ofstream(m_dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // With the copy under home gone, the Bilder answer can only come from the file under
    // XDG_CONFIG_HOME.
    fs::remove(home / ".config" / "user-dirs.dirs");
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    EXPECT_EQ(PicturesFolder(), (home / "Bilder").string());
}

TEST(PdfFileStem, SaysWhenThePageWasPrinted) {
    // tm_mon counts from 0, so 11 shows as 12 in the stem, and tm_year counts from 1900. tm_isdst
    // −1 lets mktime work out daylight saving. The expected stem holds when the time is formatted
    // in local time, the zone mktime read it in.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 12;
    t.tm_hour = 9;
    t.tm_min = 41;
    t.tm_isdst = -1;
    EXPECT_EQ(PdfFileStem(std::mktime(&t)), "Huepad page 2026-12-12 09-41");
}

}  // namespace
}  // namespace huepad
