// Pages beyond the six: found in the page folder at start, turned through
// after the six, saved, filled and titled like them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "tests/program/expected_screen.h"
#include "tests/program/program_fixture.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

using testing::Describe;
using testing::ProgramTest;

using FurtherPagesTest = ProgramTest;

// Copies the three layers of table page `index` to further page `number`.
void CopyPage(int index, int number) {
    for (char layer : {'a', 'b', 'c'})
        fs::copy_file(RingFileName(index, layer), PageFileName(kPageFolder, number, layer),
                      fs::copy_options::overwrite_existing);
}

// A 196 x 40 title picture of one colour.
void WriteTitle(int number, uint32_t rgb) {
    const std::vector<uint32_t> pixels(196 * 40, rgb);
    const std::vector<uint8_t> bytes = EncodeTrueColourFile(196, 40, 24, pixels);
    ASSERT_TRUE(WriteFileAtomically(PageFileName(kPageFolder, number, 't'), bytes));
}

TEST_F(FurtherPagesTest, DownGoesRoundTheSixAndThreeFurtherPagesAndUpComesBack) {
    // Distinct pictures so each place of the ring shows which page it has.
    CopyPage(1, 100);
    CopyPage(3, 101);
    CopyPage(5, 102);
    WriteTitle(100, 0x2080C0);
    StartToFirstPage();
    ASSERT_EQ(RingSize(), 9);
    const Bitmap titles = LoadBitmapResource("Titles");
    struct Step {
        int index;
        int shows;  // the table page whose picture the place holds
    };
    const Step steps[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 1}, {7, 3}, {8, 5}, {0, 0}};
    for (const Step& s : steps) {
        Key(VK_DOWN);
        ASSERT_EQ(GetPageCounter().GetPageNumber(), s.index);
        LoadPages pages;
        pages.InitPalette();
        ASSERT_TRUE(pages.LoadCOL(colFileNames[s.shows], topFileNames[s.shows]));
        const Bitmap expected = testing::ExpectedPageScreen(pages, s.shows, 2001, 2008);
        EXPECT_EQ(Describe(Compare(90, 90, expected, 90, 90, 844, 588)), "same") << "index " << s.index;
    }
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 6);
    // Every page left was written back to its own file, the further ones too.
    for (int number : {100, 101, 102})
        EXPECT_EQ(fs::file_size(PageFileName(kPageFolder, number, 'b')), 14u + 1064u + 844u * 540u) << number;

    // Up from the first goes to the last further page; its title card is
    // empty (it has no title picture), while page 100 shows its own.
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageNumber(), 8);
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 102);
    EXPECT_EQ(Describe(Compare(414, 705, titles, 0, 40 * 50, 195, 40)), "same") << "the empty card";
    Key(VK_UP);
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageNumber(), 6);
    EXPECT_EQ(screen().screen_pixel(414 + 98, 705 + 20) & 0xFFFFFF, 0x2080C0u) << "page 100's own title";
}

TEST_F(FurtherPagesTest, ATitlePictureThatIsNotOneLeavesTheCardEmptyWithoutAMessage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::string words = "BM not a title";
    const std::vector<uint32_t> wide(300 * 40, 0x2080C0);
    std::vector<uint8_t> cut = EncodeTrueColourFile(196, 40, 24, std::vector<uint32_t>(196 * 40, 0x2080C0));
    cut.resize(60);
    const Case cases[] = {
        {"not a page file", std::vector<uint8_t>(words.begin(), words.end())},
        {"wider than the card", EncodeTrueColourFile(300, 40, 24, wide)},
        {"header claiming far more than the file holds", cut},
        {"empty", {}},
    };
    const Bitmap titles = LoadBitmapResource("Titles");
    for (const Case& c : cases) {
        CopyPage(1, 100);
        ASSERT_TRUE(WriteFileAtomically(PageFileName(kPageFolder, 100, 't'), c.bytes)) << c.name;
        StartToFirstPage();
        Key(VK_UP);
        ASSERT_EQ(GetPageCounter().GetPageFileNumber(), 100) << c.name;
        EXPECT_EQ(Describe(Compare(414, 705, titles, 0, 40 * 50, 195, 40)), "same") << c.name << ": the empty card";
        EXPECT_TRUE(m_boxes.empty()) << c.name << ": " << (m_boxes.empty() ? "" : m_boxes[0].text);
        backend().type('q');
        session().run_until_idle();
        ClickClosingScreenQuit();
        ASSERT_TRUE(session().ended()) << c.name;
        m_session.reset();
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }
}

TEST_F(FurtherPagesTest, AFurtherPageIsFilledAndKeptLikeTheSix) {
    CopyPage(0, 100);
    StartToFirstPage();
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageNumber(), 6);
    LoadPages& shown = GetLoadPages();
    int px = -1, py = -1;
    for (int y = 270; y < 540 && px < 0; y += 3)
        for (int x = 100; x < 744 && px < 0; x += 3)
            if (shown.pixel(x, y) == 225 && shown.pixel(x + 1, y) == 225 && shown.pixel(x, y + 1) == 225)
                px = x, py = y;
    ASSERT_GE(px, 0);
    ClickButton(colorButtons[3]);
    ClickButton(swatchButtons[7]);
    backend().clock().set_step_per_read(1);
    Click(px + 90, py + 138);
    ASSERT_EQ(shown.pixel(px, py), 92);
    // Quit keeps the colouring in the further page's own file.
    backend().type('q');
    session().run_until_idle();
    ClickClosingScreenQuit();
    ASSERT_TRUE(session().ended());
    LoadPages saved;
    saved.InitPalette();
    ASSERT_TRUE(saved.LoadCOL(PageFileName(kPageFolder, 100, 'b'), PageFileName(kPageFolder, 100, 'a')));
    EXPECT_EQ(saved.pixel(px, py), 92);
    LoadPages table_page;
    table_page.InitPalette();
    ASSERT_TRUE(table_page.LoadCOL(colFileNames[0], topFileNames[0]));
    EXPECT_EQ(table_page.pixel(px, py), 225) << "the page it was copied from is untouched";
}

TEST_F(FurtherPagesTest, SolveShowsTheFurtherPagesOwnFinishedPicture) {
    CopyPage(2, 100);
    // Its finished picture is another page's, so it is told apart from the
    // picture of the page whose line art it has.
    fs::copy_file(solveFileNames[4], PageFileName(kPageFolder, 100, 'c'), fs::copy_options::overwrite_existing);
    StartToFirstPage();
    Key(VK_UP);
    ASSERT_EQ(GetPageCounter().GetPageFileNumber(), 100);
    backend().type('s');
    session().run_until_idle();
    Click(376 + 64, 465 + 25);  // Yes
    // The solution screen draws the solve layer at (396, 275).
    auto shows = [&](const std::string& file) {
        LoadPages solve;
        if (!solve.LoadSolveBMP(file)) return false;
        Bitmap expected(1024, 768);
        solve.PaintSolveDib(expected.view(), 396, 275);
        const int w = solve.solve_info().biWidth, h = solve.solve_info().biHeight;
        return Describe(Compare(396, 275, expected, 396, 275, w, h)) == "same";
    };
    EXPECT_TRUE(shows(PageFileName(kPageFolder, 100, 'c')));
    EXPECT_FALSE(shows(solveFileNames[2]));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(FurtherPagesTest, DamagedAndHalfTherePagesAreSkipped) {
    CopyPage(1, 100);
    CopyPage(2, 101);
    CopyPage(3, 102);
    CopyPage(4, 103);
    CopyPage(5, 104);
    CopyPage(4, 99);  // below the further numbers: not part of the ring
    // 101: its colour layer is not a page; the ring has it, turning skips it.
    const std::string foreign = "BM not a page at all";
    ASSERT_TRUE(
        WriteFileAtomically(PageFileName(kPageFolder, 101, 'b'), std::vector<uint8_t>(foreign.begin(), foreign.end())));
    // 102: no solve layer; 103: its top layer is a link. Neither is in the ring.
    fs::remove(PageFileName(kPageFolder, 102, 'c'));
    fs::remove(PageFileName(kPageFolder, 103, 'a'));
    fs::create_symlink(fs::absolute(PageFileName(kPageFolder, 100, 'a')), PageFileName(kPageFolder, 103, 'a'));
    StartToFirstPage();
    ASSERT_EQ(RingSize(), 9);
    Key(VK_UP);
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 104);
    Key(VK_UP);
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 100) << "101 does not load and is passed over";
    Key(VK_DOWN);
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 104);
    Key(VK_DOWN);
    EXPECT_EQ(GetPageCounter().GetPageFileNumber(), 6);
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
}  // namespace huepad
