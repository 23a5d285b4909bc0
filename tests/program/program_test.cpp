// The whole program on the headless back end, driven like a child would: the
// intro screen, the ways to the first page, the buttons and their faces, the
// selection with its click sound, the cursor over the page, and the ways the
// start can fail. The screen is checked pixel by pixel against the resource
// pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "dialogs/drawbrdr.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/audio/software_mixer.h"
#include "platform/headless/headless_session.h"
#include "platform/window/dialog.h"
#include "resources/catalogue.h"
#include "sound/sound_effects.h"
#include "tests/common/hostile_files.h"
#include "tests/program/expected_screen.h"
#include "app/exit_codes.h"
#include "tests/program/program_fixture.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

using testing::Describe;
using testing::Difference;
using testing::InRect;
using testing::ProgramTest;

// Starts the program without a key, so it stays on the intro screen, then checks the window's
// state and every pixel of the 1024 x 768 screen: dot tiles, picture, OK button and the picture's
// shadow.
TEST_F(ProgramTest, IntroScreenShowsDotsPictureShadowAndOkButtonOnly) {
    Start();
    EXPECT_EQ(appState, StateIntro);
    EXPECT_TRUE(backend().display_visible());
    EXPECT_EQ(backend().display_title(), "Huepad K");
    EXPECT_TRUE(backend().fullscreen());
    EXPECT_EQ(backend().icon().width, 32) << "the window icon HPDIcon";
    EXPECT_TRUE(screen().is_window(startButton.hWnd));
    // On the intro only the start button has a window; every control button's handle is still
    // empty.
    for (const ButtonSlot& slot : controlButtons) EXPECT_FALSE(slot.hWnd) << "control button " << slot.id;

    const Bitmap dots = LoadBitmapResource("DotPattern");
    const Bitmap picture = LoadBitmapResource("IntroScr");
    const Bitmap ok = LoadBitmapResource("OKButtonUp");
    // The dots and the picture are asserted to have loaded, since comparing against an empty
    // bitmap would make the pixel checks below meaningless.
    ASSERT_FALSE(dots.empty());
    ASSERT_FALSE(picture.empty());
    // The dot tile everywhere outside the picture and its shadow.
    const auto covered = [](int x, int y) {
        // The picture is 460 x 468 at (282, 150), so it ends at x 742 and y 618; each shadow band
        // is 8 pixels wide and sits 8 pixels down and to the right of it (right band 742..750 by
        // 158..622, bottom band 290..746 by 618..626).
        const bool picture = x >= 282 && x < 742 && y >= 150 && y < 618;
        const bool right_shadow = x >= 742 && x < 750 && y >= 158 && y < 622;
        const bool bottom_shadow = x >= 290 && x < 746 && y >= 618 && y < 626;
        return picture || right_shadow || bottom_shadow;
    };
    // 128 x 96 = 12,288 tiles of 8 x 8, each compared with the dot pattern from its origin; ASSERT
    // stops at the first wrong tile, so a broken background reports one tile instead of thousands.
    for (int ty = 0; ty < 768; ty += 8)
        for (int tx = 0; tx < 1024; tx += 8)
            ASSERT_EQ(Describe(Compare(tx, ty, dots, 0, 0, 8, 8, covered)), "same")
                << "dot tile at " << tx << ", " << ty;
    // The start button's rectangle is skipped here because the button is drawn over the picture
    // and is checked against its own face just below.
    EXPECT_EQ(
        Describe(Compare(282, 150, picture, 0, 0, 460, 468, [](int x, int y) { return InRect(x, y, startButton); })),
        "same")
        << "the intro picture";
    EXPECT_EQ(Describe(CompareButton(startButton, ok, 0, 0)), "same") << "the OK button";
    // Shadow: 58 tiles down the right side, 57 along the bottom (drawn
    // last, over the foot of the right side).
    const auto bottom_band = [](int, int y) { return y >= 618; };
    // The right band runs y = 158, 166, ..., 614, which is (614 - 158) / 8 + 1 = 58 tiles; the
    // last tile reaches y 622, and its rows from 618 down are skipped because the bottom band is
    // drawn over them.
    for (int y = 158; y <= 614; y += 8)
        EXPECT_EQ(Describe(Compare(742, y, dots, 0, 0, 8, 8, bottom_band)), "same") << "y " << y;
    // x = 290, 298, ..., 738 gives (738 - 290) / 8 + 1 = 57 tiles, the last ending at x 746.
    for (int x = 290; x <= 738; x += 8) EXPECT_EQ(Describe(Compare(x, 618, dots, 0, 0, 8, 8)), "same") << "x " << x;
}

TEST_F(ProgramTest, FirstPageShowsBorderStripPageTitleAndAllButtonsExactly) {
    StartToFirstPage();
    EXPECT_FALSE(startButton.hWnd) << "the start button is gone";
    const Window* main = screen().find(mainWindow);
    ASSERT_NE(main, nullptr);
    // Counts only the direct children of the main window whose kind is Button; 43 is every button
    // the play screen makes.
    int buttons = 0;
    for (const auto& child : main->children()) buttons += child->kind() == WindowKind::Button ? 1 : 0;
    EXPECT_EQ(buttons, 43);

    // The expected screen, built from the resource pictures and the page files.
    Bitmap expected(1024, 768);
    {
        // The reference screen is drawn in the order the program draws it (border, page, title
        // strip, then the button faces over them), so a difference shows which layer is wrong.
        DeviceContext dc(expected);
        DrawBorder(dc);
        LoadPages pages;
        pages.InitPalette();
        ASSERT_TRUE(pages.LoadCOL(colFileNames[0], topFileNames[0]));
        pages.PaintDib(expected.view());
        const Bitmap titles = LoadBitmapResource("Titles");
        // The Titles bitmap stacks 40-pixel rows, one per page number: pageNumbers[0] selects the
        // row, so a page number of 3 would read rows 120..159.
        dc.copy_from(414, 705, titles, 0, 40 * pageNumbers[0], 196, 40);
        for (int i = 0; i < kControlCount; ++i) {
            const ButtonSlot& s = controlButtons[i];
            dc.copy_from(s.x, s.y, LoadBitmapResource(controlFaceUpNames[i]), 0, 0, s.width, s.height);
        }
        // Colour faces are resources 91 + (id - 2000); the selected colour, 2001 at the start,
        // shows the face's lower half.
        for (const ButtonSlot& s : colorButtons)
            dc.copy_from(s.x, s.y, LoadBitmapResource(91 + s.id - 2000), 0, s.id == 2001 ? s.height : 0, s.width,
                         s.height);
        // Swatch faces are resources 101 + 28 per colour + (id - 2008); with colour 2001 selected
        // the base is 28, so swatch 2008 is resource 129, shown from its right half because it is
        // selected.
        for (const ButtonSlot& s : swatchButtons)
            dc.copy_from(s.x, s.y, LoadBitmapResource(101 + 28 + s.id - 2008), s.id == 2008 ? s.width : 0, 0, s.width,
                         s.height);
    }
    EXPECT_EQ(Describe(Compare(0, 0, expected, 0, 0, 1024, 768)), "same");
    // And the pieces against the resources themselves.
    EXPECT_EQ(screen().screen_pixel(0, 0), LoadBitmapResource("TopBottomBorder").pixel(0, 0));
    EXPECT_EQ(screen().screen_pixel(0, 678), LoadBitmapResource("TopBottomBorder").pixel(0, 90));
    EXPECT_EQ(screen().screen_pixel(0, 90), LoadBitmapResource("LeftRightBorder").pixel(0, 0));
    EXPECT_EQ(screen().screen_pixel(934, 90), LoadBitmapResource("LeftRightBorder").pixel(90, 0));
    EXPECT_EQ(Describe(CompareButton(controlButtons[0], LoadBitmapResource("QuitBtn"), 0, 0)), "same");
    EXPECT_EQ(backend().shown_cursor(), editCursor) << "the edit cursor once the page is loaded";
}

TEST_F(ProgramTest, EveryWayOutOfTheIntroLeadsToTheFirstPageAndMakesPrinterFile) {
    struct Case {
        const char* name;
        bool click;
        uint32_t key;
    };
    // Enter, Space and a click on the OK button; each case must leave the intro and write
    // printer.dta.
    const Case cases[] = {{"Enter", false, VK_RETURN}, {"Space", false, VK_SPACE}, {"OK button", true, 0}};
    for (const Case& c : cases) {
        // Removing printer.dta before each start means the file checked below can only have been
        // written by this case.
        fs::remove("printer.dta");
        Start();
        ASSERT_EQ(appState, StateIntro) << c.name;
        if (c.click)
            ClickButton(startButton);
        else
            Key(c.key);
        EXPECT_EQ(appState, StatePlaying) << c.name;
        EXPECT_TRUE(screen().is_window(controlButtons[0].hWnd)) << c.name;
        std::ifstream printer("printer.dta", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(printer)), std::istreambuf_iterator<char>());
        // A new printer file holds exactly four zero bytes.
        EXPECT_EQ(bytes, std::vector<char>(4, 0)) << c.name << ": printer.dta holds one 32-bit 0";
        // Each case finishes and drops its program before the next Start, so the cases share no
        // running session and TearDown then finds none.
        session().finish();
        m_session.reset();
    }
}

TEST_F(ProgramTest, OtherKeysAndClicksDoNotLeaveTheIntro) {
    Start();
    // None of these keys, nor a click away from the OK button, leaves the intro, and printer.dta
    // is not made while the intro stays up.
    for (uint32_t vk : {uint32_t{VK_UP}, uint32_t{VK_NEXT}, uint32_t{'Q'}, uint32_t{'C'}}) Key(vk);
    Click(100, 100);
    EXPECT_EQ(appState, StateIntro);
    EXPECT_FALSE(fs::exists("printer.dta"));
}

TEST_F(ProgramTest, ExistingPrinterFileIsReadNotRewritten) {
    {
        // The word is written in the machine's own byte order, the same way the test elsewhere
        // expects a 32-bit 0.
        std::ofstream out("printer.dta", std::ios::binary);
        const int32_t word = 7;
        out.write(reinterpret_cast<const char*>(&word), sizeof word);
    }
    StartToFirstPage();
    // The stored 7 is read into printerSetting and the file keeps its four bytes, so it was not
    // rewritten larger.
    EXPECT_EQ(printerSetting, 7);
    EXPECT_EQ(fs::file_size("printer.dta"), 4u);
}

// A FIFO, a device or a folder where "printer.dta", the song or the first
// page's colour layer should be: the start neither hangs nor touches them;
// the page is skipped as a missing one and the printer word stays 0.
TEST_F(ProgramTest, NonRegularFilesInPlaceOfPrinterFileSongAndPageAreMissingFiles) {
    // Each non-regular kind replaces three paths at once: the printer file, the song and the first
    // page's colour layer.
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        const std::string page = colFileNames[0];
        fs::remove("printer.dta");
        fs::remove_all("HPDK.mid");
        // remove_all is used because an earlier case may have left a folder at these paths.
        fs::remove_all(page);
        for (const std::string& path : {std::string("printer.dta"), std::string("HPDK.mid"), page})
            ASSERT_TRUE(test::make_non_regular(path, c.kind)) << c.name << " " << path;
        // finishes_within bounds the start by a limit of 60, so a read that blocks on a FIFO fails
        // the test instead of hanging it.
        test::finishes_within(60, c.name, [&] { StartToFirstPage(); });
        EXPECT_EQ(printerSetting, 0) << c.name;
        // The first page is index 0; being skipped leaves the counter on index 1.
        EXPECT_EQ(GetPageCounter().GetPageNumber(), 1) << c.name << ": the first page was skipped";
        EXPECT_TRUE(fs::is_fifo(page) || fs::is_directory(page) || fs::is_symlink(page)) << c.name << ": left alone";
        // symlink_status looks at the path itself, so a link left in place is not followed to its
        // target.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status("printer.dta"))) << c.name << ": left alone";
        test::finishes_within(60, c.name, [&] { session().finish(); });
        m_session.reset();
        for (const std::string& path : {std::string("printer.dta"), std::string("HPDK.mid"), page})
            fs::remove_all(path);
        while (GetPageCounter().GetPageNumber() != 0) ++GetPageCounter();
    }
}

// A picture of the resource folder that cannot be had (missing, not a
// regular file, not a picture) leaves its place empty, never waits, and the
// log names the file and why: with no line the buttons just stay dark.
TEST_F(ProgramTest, ResourcePictureThatCannotBeHadIsEmptyAndLogged) {
    // Resource 101 is the first swatch face of the first colour in the numbering used above.
    const resources::CatalogueEntry* entry = resources::find_bitmap(101);
    ASSERT_NE(entry, nullptr);
    const fs::path folder = m_dir / "res";
    const fs::path file = folder / entry->file;
    struct Case {
        const char* name;
        std::function<bool()> make;
        std::string why;
    };
    // Each case makes one kind of unusable file and names the reason the log must give; "missing"
    // makes nothing, since the folder is recreated empty before every case.
    const Case cases[] = {
        {"missing", [] { return true; }, "missing"},
        {"FIFO", [&] { return test::make_non_regular(file, test::NonRegular::Fifo); }, "not a regular file"},
        {"folder", [&] { return test::make_non_regular(file, test::NonRegular::Folder); }, "not a regular file"},
        {"link to /dev/zero", [&] { return test::make_non_regular(file, test::NonRegular::EndlessDevice); },
         "not a regular file"},
        {"not a picture",
         [&] {
             std::ofstream(file) << "hello";
             return true;
         },
         "is not a picture that can be read"},
    };
    // Resources are read from a scratch folder during these cases and pointed back at the real
    // folder at the end.
    resources::set_resource_folder(folder);
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(c.make()) << c.name;
        // The log is removed and logging enabled just around the load, so the text read below
        // comes from this load alone.
        fs::remove("log.txt");
        logEnabled = 1;
        Bitmap picture;
        test::finishes_within(10, c.name, [&] { picture = LoadBitmapResource(101); });
        logEnabled = 0;
        EXPECT_TRUE(picture.empty()) << c.name;
        std::ifstream in("log.txt");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The expected line is "LoadResource : ", the catalogue's file name, a space, then the
        // case's reason.
        EXPECT_NE(log.find("LoadResource : " + entry->file + " " + c.why), std::string::npos) << c.name << "\n" << log;
    }
    resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
}

// A "printer.dta" that is a link to nowhere is left so: following it would
// make a file wherever the link points.
TEST_F(ProgramTest, DanglingPrinterFileLinkMakesNothing) {
    // The link points at a file inside the working folder that does not exist.
    fs::create_symlink(m_dir / "elsewhere.dta", "printer.dta");
    StartToFirstPage();
    EXPECT_EQ(printerSetting, 0);
    // The link's target still does not exist and the link is still a link: the program neither
    // followed it nor replaced it.
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere.dta"));
    EXPECT_TRUE(fs::is_symlink("printer.dta"));
}

// A clicked button does not keep the keyboard: the next key, with the mouse
// still where it clicked, reaches the main window.
TEST_F(ProgramTest, KeyAfterAButtonClickReachesTheMainWindow) {
    StartToFirstPage();
    // Colour, swatch and control buttons; the colour button comes twice, so a click on an already
    // selected colour is covered too.
    const ButtonSlot* buttons[] = {&colorButtons[3], &swatchButtons[5], &controlButtons[2], &colorButtons[3]};
    int32_t page = GetPageCounter().GetPageNumber();
    for (const ButtonSlot* slot : buttons) {
        ClickButton(*slot);
        EXPECT_EQ(screen().focus(), mainWindow) << "button " << slot->id;
        Key(VK_NEXT);
        // Page Down moves one step round the ring of kPageCount pages, so from index 0 the four
        // presses expect 1, 2, 3 and 4.
        page = (page + 1) % kPageCount;
        EXPECT_EQ(GetPageCounter().GetPageNumber(), page) << "Page Down after a click on button " << slot->id;
    }
}

TEST_F(ProgramTest, ChoosingColorThenSwatchSelectsBothRedrawsAndClicks) {
    StartToFirstPage();
    ExpectSelectionShown(2001, 2008);

    ClickButton(colorButtons[3]);
    EXPECT_EQ(selectedColor, 2003);
    // colorBase steps by 28 per colour, 28 x (2003 - 2000) = 84, the same step
    // ExpectSelectionShown uses for the swatch faces.
    EXPECT_EQ(colorBase, 84);
    ExpectSelectionShown(2003, 2008);

    ClickButton(swatchButtons[7]);
    EXPECT_EQ(selectedSwatch, 2015);
    EXPECT_EQ(fillCode, 92);
    ExpectSelectionShown(2003, 2015);

    // The click sound: effect 38 from its start, on the one voice.
    const WaveEffect* click = GetSoundEffects().wave(38);
    ASSERT_TRUE(click && click->clip);
    // Both buffers hold 1024 stereo frames, two floats each.
    std::vector<float> heard(2 * 1024), reference(2 * 1024, 0.0f);
    m_mixer.render(heard.data(), 1024);
    WaveVoice voice(44100);
    // A fresh voice playing the click once from its first sample; exact equality with what the
    // mixer produced means the click started at its beginning and nothing else sounded.
    voice.play(&*click->clip, WaveMode::Once);
    voice.mix_into(reference.data(), 1024, 0);
    EXPECT_EQ(heard, reference);
    float peak = 0;
    for (float s : heard) peak = std::max(peak, std::abs(s));
    // Both buffers could be silent and still equal; the peak check rules that out.
    EXPECT_GT(peak, 0.01f);
}

TEST_F(ProgramTest, EditCursorShowsExactlyOverThePage) {
    Start();
    backend().mouse_move(500, 400);
    session().run_until_idle();
    EXPECT_EQ(backend().shown_cursor(), arrowCursor) << "the intro screen keeps the arrow";
    Key(VK_RETURN);
    struct Case {
        int x, y;
        bool edit;
    };
    // The page covers x 90..933 and y 138..677: the corners are inside, one pixel past each edge
    // is outside, (500, 100) lies in the strip above and (345, 720) in the button area below.
    const Case cases[] = {
        {90, 138, true},   {933, 677, true},  {500, 400, true},  {89, 138, false},  {90, 137, false},
        {934, 677, false}, {933, 678, false}, {500, 100, false}, {345, 720, false},
    };
    for (const Case& c : cases) {
        backend().mouse_move(c.x, c.y);
        session().run_until_idle();
        EXPECT_EQ(backend().shown_cursor() == editCursor, c.edit) << "at " << c.x << ", " << c.y;
        // lastCursorPos follows every move, in or out of the page.
        EXPECT_EQ(lastCursorPos, (Point{c.x, c.y})) << "at " << c.x << ", " << c.y;
    }
    // Over a button the cursor of the main window shows: the arrow, once
    // the mouse has left the page over the border.
    backend().mouse_move(500, 400);
    backend().mouse_move(500, 85);
    backend().mouse_move(controlButtons[0].x + 5, controlButtons[0].y + 5);
    session().run_until_idle();
    EXPECT_EQ(backend().shown_cursor(), arrowCursor);
}

TEST_F(ProgramTest, ArrowOverEveryDialogAndBoxAndTheCrayonAgainOverThePageAfter) {
    // Page index 1 without its strip: turning to it brings a message box.
    fs::remove(topFileNames[1]);
    StartToFirstPage();
    // (150, 600) lies on the page beside every dialog but the closing screen, so the cursor there
    // is checked with the dialog up and after it closes.
    const Point on_page{150, 600};  // beside every dialog but the closing screen
    struct Case {
        const char* name;
        std::function<void()> open;
        Point inside;  // a point of the dialog
        uint32_t close_key;
        bool back_on_page;  // false: the closing screen, which ends the program
    };
    const Case cases[] = {
        {"About", [&] { backend().type('i'); }, {512, 300}, VK_ESCAPE, true},
        {"the solution question", [&] { backend().type('s'); }, {512, 300}, VK_ESCAPE, true},
        {"the solution",
         [&] {
             backend().type('s');
             session().run_until_idle();
             // A point 64 right and 25 down of (376, 465), on the Yes button of the solution
             // question.
             Click(376 + 64, 465 + 25);  // Yes
         },
         {512, 300},
         VK_ESCAPE,
         true},
        {"a message box", [&] { backend().key(VK_DOWN); }, {512, 384}, VK_RETURN, true},
        {"the settings screen", [&] { backend().key('S', true, true); }, {512, 384}, VK_ESCAPE, true},
        {"the closing screen", [&] { backend().type('q'); }, {512, 300}, 0, false},
    };
    for (const Case& c : cases) {
        m_boxes.clear();
        backend().mouse_move(on_page.x, on_page.y);
        session().run_until_idle();
        ASSERT_EQ(backend().shown_cursor(), editCursor) << c.name << ": over the page before";
        c.open();
        session().run_until_idle();
        // Each case opens exactly one modal dialog before the cursor is checked.
        ASSERT_EQ(modal_dialog_depth(), 1) << c.name << " is up";
        EXPECT_EQ(backend().shown_cursor(), arrowCursor) << c.name << ": the mouse has not moved";
        backend().mouse_move(c.inside.x, c.inside.y);
        session().run_until_idle();
        EXPECT_EQ(backend().shown_cursor(), arrowCursor) << c.name << ": over it";
        backend().mouse_move(on_page.x, on_page.y);
        session().run_until_idle();
        EXPECT_EQ(backend().shown_cursor(), arrowCursor) << c.name << ": over the page beneath it";
        // The closing screen has no key to close it; the loop ends there with the program still
        // running.
        if (!c.back_on_page) break;
        Key(c.close_key);
        ASSERT_EQ(modal_dialog_depth(), 0) << c.name << " is gone";
        EXPECT_EQ(backend().shown_cursor(), editCursor) << c.name << ": gone, the mouse still over the page";
    }
    ASSERT_FALSE(session().ended());
    // m_boxes is cleared at the top of each case, so this counts only what the closing screen's
    // case recorded.
    EXPECT_EQ(m_boxes.size(), 0u) << "only the closing screen since the box";
}

TEST_F(ProgramTest, MissingFirstStripShowsTheStripsEmptyBackgroundAndTheBoxNamesThePage) {
    fs::remove(topFileNames[0]);
    Start();
    Key(VK_RETURN);
    ASSERT_EQ(m_boxes.size(), 1u);
    // The box names the missing strip file and the page's title.
    EXPECT_EQ(m_boxes[0].text, std::string("The file ") + topFileNames[0] + " is missing.\n\nPage: Fish Friends");
    Key(VK_RETURN);  // the box's OK
    ASSERT_EQ(appState, StatePlaying);
    ASSERT_EQ(modal_dialog_depth(), 0);
    int off = 0;
    Point first{-1, -1};
    // Every pixel of the strip area must be the empty strip colour; the first stray one is kept
    // for the failure message.
    for (int y = kTopLayerTop; y < kTopLayerTop + kTopHeight; ++y)
        for (int x = kTopLayerLeft; x < kTopLayerLeft + kTopWidth; ++x)
            if (screen().screen_pixel(x, y) != kEmptyStripColour && off++ == 0) first = {x, y};
    EXPECT_EQ(off, 0) << "strip pixels not its empty background, the first at " << first.x << ", " << first.y << ": "
                      << std::hex << screen().screen_pixel(first.x, first.y);
    // The page itself is there, below the strip.
    LoadPages pages;
    pages.InitPalette();
    // Index 1's strip stands in only so LoadCOL succeeds; the comparison below covers the page
    // area alone (844 x 540 at (90, 138)), so the strip does not affect it.
    ASSERT_TRUE(pages.LoadCOL(colFileNames[0], topFileNames[1]));
    const Bitmap expected = testing::ExpectedPageScreen(pages, 0, 2001, 2008);
    EXPECT_EQ(Describe(Compare(90, 138, expected, 90, 138, 844, 540)), "same");
}

TEST_F(ProgramTest, NoLastErrorIsLoggedAfterDialogsOrASuccessfulSaveOnClose) {
    // Logging is switched on for the whole test and back off when log_on is destroyed, even if an
    // ASSERT leaves the test early.
    struct LogOn {
        LogOn() { logEnabled = 1; }
        ~LogOn() { logEnabled = 0; }
    } log_on;
    StartToFirstPage();
    // The log is removed after the start, so it holds only the dialogs, the fill and the closing.
    fs::remove(m_dir / "log.txt");
    backend().type('i');
    session().run_until_idle();
    Key(VK_ESCAPE);
    backend().type('s');
    session().run_until_idle();
    Click(376 + 64, 465 + 25);  // Yes
    Key(VK_ESCAPE);
    // A fill marks the page coloured, so quitting writes it back and logs the save looked for
    // below.
    Click(500, 400);  // a fill, so the page is saved on the way out
    backend().type('q');
    session().run_until_idle();
    ClickClosingScreenQuit();
    ASSERT_TRUE(session().ended());
    std::ifstream in(m_dir / "log.txt");
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(log.find("LoadPages::SaveBMP " + std::string(colFileNames[0])), std::string::npos) << log;
    EXPECT_EQ(log.find("LogLastError"), std::string::npos) << log;
}

TEST_F(ProgramTest, MissingFirstPageIsSkippedForTheNextOfTheRing) {
    fs::remove(colFileNames[0]);
    StartToFirstPage();
    EXPECT_EQ(GetPageCounter().GetPageNumber(), 1);
    const Bitmap titles = LoadBitmapResource("Titles");
    // The Down button covers the title's last column.
    EXPECT_EQ(Describe(Compare(414, 705, titles, 0, 40 * pageNumbers[1], 195, 40)), "same") << "the title of index 1";
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ProgramTest, NoPageLoadsShowsTheMessageAndEndsWithoutWritingAPage) {
    for (int i = 0; i < kPageCount; ++i) fs::remove(colFileNames[i]);
    std::vector<std::pair<fs::path, fs::file_time_type>> before;
    // The path and write time of every entry of SaveK001 are recorded, so any file written or made
    // during the run shows up as a difference.
    for (const auto& e : fs::directory_iterator("SaveK001")) before.emplace_back(e.path(), e.last_write_time());

    Start();
    Key(VK_RETURN);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "All of the huepad pages are missing or damaged. The program is unusable.");
    EXPECT_EQ(m_boxes[0].caption, "Huepad");
    EXPECT_FALSE(session().ended()) << "the message waits for its OK";
    EXPECT_FALSE(controlButtons[0].hWnd) << "no play buttons without a page";
    backend().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), kExitNoPages);
    std::vector<std::pair<fs::path, fs::file_time_type>> after;
    for (const auto& e : fs::directory_iterator("SaveK001")) after.emplace_back(e.path(), e.last_write_time());
    // directory_iterator gives no fixed order, so both lists are sorted before comparing.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after) << "no page file written or made";
}

TEST_F(ProgramTest, TimerThatCannotStartEndsTheProgramAfterItsMessage) {
    // An interval of 0 makes the timer fail to start; TearDown sets it back to 50.
    timerInterval = 0;
    Start();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Could not start timer.");
    EXPECT_EQ(m_boxes[0].caption, "Start Up");
    EXPECT_EQ(m_boxes[0].flags, 0x30u);
    backend().key(VK_RETURN);
    session().run_until_idle();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), kExitFailed);
    // The program ended before any painting, so appState never moved past StateFirstPaint.
    EXPECT_EQ(appState, StateFirstPaint) << "nothing was painted";
}

// The margins of a larger display continue the border: the art is the
// border's outermost 16 columns, and the border itself repeats every 16
// pixels across (where nothing stands on its background; its first two
// columns lack the edge of a dot the screen cuts off) and every 32 down, but
// for its slow gradient (a few levels; a dot out of step differs by dozens).
TEST_F(ProgramTest, MarginArtContinuesTheBorderWithoutASeam) {
    // The border bitmaps are loaded into the globals by hand, since this test starts no program.
    topBottomBorder = LoadBitmapResource("TopBottomBorder");
    leftRightBorder = LoadBitmapResource("LeftRightBorder");
    const MarginArt art = BorderMarginArt();
    ASSERT_TRUE(art.usable());
    Bitmap border(1024, 768);
    DeviceContext dc(border);
    DrawBorder(dc);
    // Two colours are near when each of their three low bytes differs by at most 8; the top byte
    // is ignored.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < art.width; ++x) {
            // The art must equal the border's own leftmost art.width columns, with the top byte
            // masked off.
            ASSERT_EQ(art.pixels[static_cast<size_t>(y) * art.width + x], border.pixel(x, y) & 0xFFFFFF)
                << x << ", " << y;
            // Across, only the top 72 rows are compared, and from column 2 on: column x against
            // column x + art.width.
            if (y < 72 && x >= 2) {
                ASSERT_TRUE(near(border.pixel(x, y), border.pixel(x + art.width, y)))
                    << "across at " << x << ", " << y << ": " << std::hex << border.pixel(x, y) << " "
                    << border.pixel(x + art.width, y) << std::dec;
            }
            // Down, the top edge_rows rows are compared with the rows edge_rows below them and the
            // bottom ones with the rows edge_rows above.
            if (y < art.edge_rows || y >= 768 - art.edge_rows) {
                const int other = y < art.edge_rows ? y + art.edge_rows : y - art.edge_rows;
                ASSERT_TRUE(near(border.pixel(x, y), border.pixel(x, other))) << "down at " << x << ", " << y;
            }
        }
    // Without the border bitmaps there is no art, and the margins stay black.
    topBottomBorder = Bitmap();
    EXPECT_FALSE(BorderMarginArt().usable());
    leftRightBorder = Bitmap();
}

TEST_F(ProgramTest, DisplayThatCannotGoFullScreenIsLoggedAndTheProgramRunsOn) {
    logEnabled = 1;
    // A session of the test's own, so the back end can be told to fail going full screen before
    // the program starts.
    m_session = std::make_unique<HeadlessSession>([this](std::unique_ptr<HeadlessBackend> backend) {
        backend->set_fullscreen_failure("SDL_SetWindowFullscreen: no such mode");
        ProgramOptions options;
        options.mixer = &m_mixer;
        return RunProgram(std::move(backend), options);
    });
    m_session->wait_idle();
    logEnabled = 0;
    EXPECT_EQ(appState, StateIntro) << "the program runs on";
    EXPECT_FALSE(backend().fullscreen());
    std::ifstream log("log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The failure is logged under SetDisplayMode and the log names no SCREEN_WIDTH.
    EXPECT_NE(text.find(":  SetDisplayMode\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("SCREEN_WIDTH"), std::string::npos) << text;
}

TEST_F(ProgramTest, ClearKeyBlanksAColouredPageOnceAndThenDoesNothing) {
    StartToFirstPage();
    LoadPages& shown = GetLoadPages();
    int px = -1, py = -1;
    // Searches every third pixel of the middle rows for two neighbouring blank (225) pixels, a
    // spot that a click fills.
    for (int y = 270; y < 540 && px < 0; y += 3)
        for (int x = 100; x < 744 && px < 0; x += 3)
            if (shown.pixel(x, y) == 225 && shown.pixel(x + 1, y) == 225) px = x, py = y;
    ASSERT_GE(px, 0);
    // Each clock read advances the test's clock by one, so a fill that waits on the clock moves
    // on.
    backend().clock().set_step_per_read(1);  // the fills pace themselves on the clock
    // Page coordinates become screen ones by adding the page's origin (90, 138).
    Click(px + 90, py + 138);
    ASSERT_EQ(shown.pixel(px, py), fillCode);

    backend().type('c');
    session().run_until_idle();
    EXPECT_EQ(shown.pixel(px, py), 225) << "cleared";
    EXPECT_NE(shown.IsBlank(), 0);
    LoadPages blank;
    blank.InitPalette();
    ASSERT_TRUE(blank.LoadCOL(colFileNames[0], topFileNames[0]));
    // 844 x 540 = 455,760 codes, compared with the page loaded afresh from its file.
    EXPECT_TRUE(std::equal(blank.colour_pixels(), blank.colour_pixels() + 844 * 540, shown.colour_pixels()));

    // The second C: nothing to clear, no sound.
    std::vector<float> sink(2 * 4096);
    // Renders blocks of 4096 frames, at most 200, until the clear's sound stops; the first block
    // is always rendered.
    for (int i = 0; i < 200 && (i == 0 || GetSoundEffects().voice().sounding()); ++i) m_mixer.render(sink.data(), 4096);
    backend().type('c');
    session().run_until_idle();
    std::vector<float> heard(2 * 2048);
    m_mixer.render(heard.data(), 2048);
    // After the second C the largest sample is 0: nothing sounded.
    EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 0.0f);
}

TEST_F(ProgramTest, CloseRequestFromTheSystemSavesThePageThenShowsTheClosingScreen) {
    StartToFirstPage();
    const auto size = fs::file_size(colFileNames[0]);
    // The 8-bit form is 14 + 1064 + 455,760 = 456,838 bytes; the pristine file has another size,
    // so reaching this size proves a save.
    ASSERT_NE(size, 14u + 1064u + 844u * 540u) << "the pristine page is in its 1-bit form";
    backend().request_close();
    session().run_until_idle();
    EXPECT_FALSE(session().ended()) << "the closing screen waits for its Quit button";
    // The closing screen blocks input while it waits for Quit.
    EXPECT_EQ(inputBlocked, 1);
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << "saved before the closing screen";
    ClickClosingScreenQuit();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
}

TEST_F(ProgramTest, LaterCopyRestoresAndRaisesTheMinimizedWindow) {
    // A private runtime folder, owner-only, becomes XDG_RUNTIME_DIR for the single-instance guard;
    // the old value is put back at the end.
    const fs::path run = m_dir / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = old_runtime ? old_runtime : "";
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    char name[64];
    BuildMutexName(name);
    // The test takes the guard first and hands it to the program, which publishes its main window
    // through it.
    SingleInstanceGuard first;
    ASSERT_TRUE(first.TryAcquire(name));
    m_session = std::make_unique<HeadlessSession>([this, &first](std::unique_ptr<HeadlessBackend> backend) {
        ProgramOptions options;
        options.mixer = &m_mixer;
        options.guard = &first;
        return RunProgram(std::move(backend), options);
    });
    m_session->wait_idle();
    EXPECT_EQ(first.SharedMainWindow(), mainWindow.value) << "the window is published";

    backend().minimize();
    session().run_until_idle();
    ASSERT_TRUE(screen().is_minimized(mainWindow));
    const int raises = backend().raises();

    SingleInstanceGuard second;
    // A second guard with the same name fails to acquire; the run below lets the program act on
    // that second copy's request.
    EXPECT_FALSE(second.TryAcquire(name)) << "a later copy is not the first";
    session().run_until_idle();
    EXPECT_FALSE(screen().is_minimized(mainWindow)) << "restored";
    // The raise count grew, so the window was brought to the front as well as restored.
    EXPECT_GT(backend().raises(), raises) << "brought to the front";
    EXPECT_TRUE(screen().is_enabled(mainWindow));

    EXPECT_EQ(session().finish(), 0);
    m_session.reset();
    if (old_runtime)
        setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(ProgramTest, QuitKeySavesThePageThenEndsThroughTheClosingScreen) {
    StartToFirstPage();
    const auto size_before = fs::file_size(colFileNames[0]);
    backend().type('q');
    session().run_until_idle();
    // The page is written back in its 8-bit form before the closing screen shows.
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u)
        << "written back in its 8-bit form, was " << size_before;
    ClickClosingScreenQuit();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
}

TEST_F(ProgramTest, QuitLetterEndsTheProgramInEitherCase) {
    // 'q' and 'Q' each start a fresh program, bring up the closing screen and end with exit code 0
    // after Quit.
    for (const char letter : {'q', 'Q'}) {
        StartToFirstPage();
        backend().type(letter);
        session().run_until_idle();
        EXPECT_FALSE(session().ended()) << letter << ": the closing screen is up";
        ClickClosingScreenQuit();
        EXPECT_TRUE(session().ended()) << letter;
        EXPECT_EQ(session().exit_code(), 0) << letter;
        m_session.reset();
    }
}

TEST_F(ProgramTest, PageKeysTurnTheRingAndKeepTheColouringOfThePageLeft) {
    StartToFirstPage();
    struct Case {
        const char* name;
        uint32_t key;
        int index;
    };
    // Up from index 0 wraps to index 5 and Down from 5 wraps back to 0.
    const Case cases[] = {
        {"Down", VK_DOWN, 1},     {"Page Down", VK_NEXT, 2},       {"Up", VK_UP, 1},
        {"Page Up", VK_PRIOR, 0}, {"Up from the first", VK_UP, 5}, {"Down from the last", VK_DOWN, 0},
    };
    const Bitmap titles = LoadBitmapResource("Titles");
    for (const Case& c : cases) {
        Key(c.key);
        ASSERT_EQ(GetPageCounter().GetPageNumber(), c.index) << c.name;
        LoadPages pages;
        pages.InitPalette();
        ASSERT_TRUE(pages.LoadCOL(colFileNames[c.index], topFileNames[c.index])) << c.name;
        const Bitmap expected = testing::ExpectedPageScreen(pages, c.index, 2001, 2008);
        // 844 x 588 from (90, 90) covers the 48-row strip and the 540-row page below it.
        EXPECT_EQ(Describe(Compare(90, 90, expected, 90, 90, 844, 588)), "same") << c.name << ": strip and page";
        EXPECT_EQ(Describe(Compare(414, 705, titles, 0, 40 * pageNumbers[c.index], 195, 40)), "same")
            << c.name << ": title";
    }
    // Every page left was written back in its 8-bit form.
    for (int index : {0, 1, 2, 5})
        EXPECT_EQ(fs::file_size(colFileNames[index]), 14u + 1064u + 844u * 540u) << "index " << index;
}

TEST_F(ProgramTest, ClickOnThePageFillsItsRegionWithTheSelectionAndClickOnALineDoesNothing) {
    StartToFirstPage();
    ClickButton(colorButtons[3]);
    ClickButton(swatchButtons[7]);
    // Let the buttons' click sound play out.
    std::vector<float> sink(2 * 4096);
    // Renders until the buttons' click sound stops, so the silence checked after the click on a
    // line is the program's and not the leftover click.
    for (int i = 0; i < 100 && (i == 0 || GetSoundEffects().voice().sounding()); ++i) m_mixer.render(sink.data(), 4096);
    ASSERT_FALSE(GetSoundEffects().voice().sounding());

    LoadPages& shown = GetLoadPages();
    int px = -1, py = -1, lx = -1, ly = -1;
    // A blank spot must have blank codes all over the 5 x 5 square around it, so the click lands
    // well inside a region.
    for (int y = 270; y < 540 && px < 0; y += 3)
        for (int x = 100; x < 744 && px < 0; x += 3) {
            bool blank = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) blank = blank && shown.pixel(x + dx, y + dy) == 225;
            if (blank) px = x, py = y;
        }
    // The first line pixel (code 0) on row 300.
    for (int x = 0; x < 844 && lx < 0; ++x)
        if (shown.pixel(x, 300) == 0) lx = x, ly = 300;
    ASSERT_GE(px, 0);
    ASSERT_GE(lx, 0);

    // A click on a line: nothing changes, nothing sounds.
    const std::vector<uint8_t> before(shown.colour_pixels(), shown.colour_pixels() + 844 * 540);
    // A click on a line leaves every code of the page as it was.
    Click(lx + 90, ly + 138);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), shown.colour_pixels()));
    std::vector<float> heard(2 * 2048);
    m_mixer.render(heard.data(), 2048);
    EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 0.0f) << "no sound for a click on a line";

    // A click in a blank region: the region takes code 92, the screen shows it.
    LoadPages expected;
    expected.InitPalette();
    ASSERT_TRUE(expected.LoadCOL(colFileNames[0], topFileNames[0]));
    // The expected page is a fresh load filled at the same spot with code 92 and default hooks;
    // the program's fill must give exactly the same codes.
    expected.FillAt(FillHooks{}, px, py, 92);
    backend().clock().set_step_per_read(1);  // the fill paces itself on the clock
    Click(px + 90, py + 138);
    EXPECT_EQ(shown.pixel(px, py), 92);
    EXPECT_TRUE(std::equal(expected.colour_pixels(), expected.colour_pixels() + 844 * 540, shown.colour_pixels()));
    const Bitmap screen_expected = testing::ExpectedPageScreen(expected, 0, 2003, 2015);
    EXPECT_EQ(Describe(Compare(90, 138, screen_expected, 90, 138, 844, 540)), "same");
    EXPECT_EQ(shown.IsBlank(), 0) << "marked painted";
    // The main window is enabled again once the fill has finished.
    EXPECT_TRUE(screen().is_enabled(mainWindow)) << "enabled again after the fill";
}

}  // namespace
}  // namespace huepad
