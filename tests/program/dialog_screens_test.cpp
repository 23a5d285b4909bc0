// The four dialog screens and the ways out of the program, on the headless
// back end: each screen's answer for each button and key, where it shows and
// what it looks like (against the resource pictures), the solution picture of
// the page shown, a missing solution file, the closing screen keeping input
// from the main window, and termination requests during a fill, a clear, a
// dialog and a message box.
#include "dialogs/dialog_screens.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_template.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/window/termination.h"
#include "tests/program/program_fixture.h"
#include "ui/ids.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using testing::Describe;
using testing::Difference;

// The screens, where they show and their buttons, in screen pixels.
struct ScreenLook {
    // Name of the bitmap resource drawn over the whole of rect; ExpectedLook loads it by this
    // name.
    const char* background;
    // Where the screen shows, in screen pixels. The dialog screens are centred on the 1024 by 768
    // screen: About's 360 by 360 box gives left (1024 - 360) / 2 = 332 and top (768 - 360) / 2 =
    // 204.
    Rect rect;
    // One button: the resource name of its up picture and the button's rectangle on the screen.
    struct Face {
        const char* up;
        Rect rect;
    };
    // The buttons in the order the tests use them: for the question, index 0 is Yes and index 1 is
    // No.
    std::vector<Face> faces;
};
const ScreenLook kAboutLook{
    "AboutTextFrame", Rect::from_size(332, 204, 360, 360), {{"OKButtonUp", Rect::from_size(446, 500, 128, 50)}}};
// The question and the solution share the same 312 by 290 box, centred at (356, 239), but their
// buttons differ: two side by side here, one OK on the solution screen.
const ScreenLook kAskLook{
    "SolutionAreYouSureFrame",
    Rect::from_size(356, 239, 312, 290),
    {{"YesButtonUp", Rect::from_size(376, 465, 128, 50)}, {"NoButtonUp", Rect::from_size(520, 465, 128, 50)}}};
const ScreenLook kSolutionLook{
    "SolutionFrame", Rect::from_size(356, 239, 312, 290), {{"OKButtonUp", Rect::from_size(446, 465, 128, 50)}}};
// The closing screen covers the whole screen, so every click lands on it.
const ScreenLook kEndingLook{
    "EndingScrn", Rect::from_size(0, 0, 1024, 768), {{"QuitBtnUpEnd", Rect::from_size(450, 696, 124, 52)}}};

// The screen as it should look: its background with its buttons up on top.
Bitmap ExpectedLook(const ScreenLook& look) {
    // Full screen size, so the picture's coordinates equal screen coordinates; CompareLook relies
    // on this and passes the same left and top as source and destination.
    Bitmap expected(1024, 768);
    DeviceContext dc(expected);
    // Only look.rect is drawn. Pixels outside it keep the bitmap's initial contents, which no
    // comparison reads.
    dc.copy_from(look.rect.left, look.rect.top, LoadBitmapResource(look.background), 0, 0, look.rect.width(),
                 look.rect.height());
    // The faces go on after the background so they cover it, as the up buttons do on the screen.
    for (const auto& face : look.faces)
        dc.copy_from(face.rect.left, face.rect.top, LoadBitmapResource(face.up), 0, 0, face.rect.width(),
                     face.rect.height());
    return expected;
}

// Integer halves: the About OK button at (446, 500), 128 by 50, gives (510, 525).
Point Centre(const Rect& r) { return {r.left + r.width() / 2, r.top + r.height() / 2}; }

// A clock that reads the session's virtual clock and, at the read that
// arm() counts down to, runs its trip once, on the program's thread, in the
// middle of whatever the program is doing then (a fill reads the clock at
// every frame).
class TripClock final : public Clock {
public:
    explicit TripClock(Clock& inner) : m_inner(inner) {}
    // The trip fires at the reads-th call of now_ms after this call. With arm(3), the three reads
    // take m_reads from 3 to 2, 1 and 0, and the third runs the trip.
    void arm(int reads, std::function<void()> trip) {
        m_reads = reads;
        m_trip = std::move(trip);
    }
    uint32_t now_ms() override {
        const uint32_t t = m_inner.now_ms();
        m_last = t;
        // m_reads is -1 before arm and 0 after the trip, so the check fails in both cases. That
        // keeps the trip from running before arming or a second time.
        if (m_reads > 0 && --m_reads == 0) {
            m_tripped_at = t;
            m_trip();
        }
        return t;
    }
    // Also false before any arm, since m_reads starts at -1.
    bool tripped() const { return m_reads == 0; }
    uint32_t tripped_at() const { return m_tripped_at; }
    uint32_t last_read() const { return m_last; }

private:
    Clock& m_inner;
    // Below zero means unarmed.
    int m_reads = -1;
    std::function<void()> m_trip;
    uint32_t m_tripped_at = 0;
    uint32_t m_last = 0;
};

class DialogScreensTest : public testing::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Cleared here and in TearDown because a request left over from one test would end the
        // next test's program at its first check.
        clear_termination_request();
    }
    void TearDown() override {
        // The trip clock must not outlive its use by the program, nor the
        // program's clock inside it.
        if (m_trip) SetClock(m_session && !m_session->ended() ? &backend().clock() : nullptr);
        // The trip clock is reset only after the base tear-down, so it still exists while the
        // program shuts down.
        ProgramTest::TearDown();
        m_trip.reset();
        clear_termination_request();
    }

    // Runs one screen alone over a plain owner window; the program's exit
    // code is the screen's answer.
    void StartScreen(int kind, DialogProc proc) {
        // The lambda is the program's body on the headless back end. The screen gets a 1024 by 768
        // owner window of its own, not the program's main window.
        m_session = std::make_unique<HeadlessSession>([kind, proc](std::unique_ptr<HeadlessBackend> backend) {
            WindowSystem ws(std::move(backend));
            WindowSpec spec;
            spec.rect = Rect::from_size(0, 0, 1024, 768);
            spec.display = true;
            spec.background = 0x202020;
            // The owner only takes the default handling, so any answer comes from the dialog
            // procedure under test.
            spec.proc = [](Window& w, uint32_t m, WParam wp, LParam lp) { return default_window_proc(w, m, wp, lp); };
            const WindowHandle owner = ws.create_window(std::move(spec));
            ws.show_window(owner, SW_SHOW);
            // ShowTemplateDialog is modal and returns only when the screen closes. Its answer
            // becomes the session's exit code, which the tests read with exit_code().
            const int answer = ShowTemplateDialog(owner, kind, proc);
            return answer;
        });
        // Returns once the program is waiting for input with the screen up, so the checks that
        // follow see it drawn.
        m_session->wait_idle();
    }

    Difference CompareLook(const ScreenLook& look) {
        const Bitmap expected = ExpectedLook(look);
        // Only the screen's own rectangle is compared. The owner window around it is left out.
        return Compare(look.rect.left, look.rect.top, expected, look.rect.left, look.rect.top, look.rect.width(),
                       look.rect.height());
    }

    // The dialog window under the screen's centre, as the layer has it.
    Rect ShownDialogRect(const ScreenLook& look) {
        const Window* w = screen().find(screen().window_at(Centre(look.rect)));
        // An empty Rect when nothing is under the centre, so the caller's EXPECT_EQ fails instead
        // of dereferencing null.
        return w ? w->screen_rect() : Rect{};
    }

    TripClock& InstallTripClock() {
        // The trip clock reads the session's clock underneath. Installing it makes every program
        // clock read pass through the countdown.
        m_trip = std::make_unique<TripClock>(backend().clock());
        SetClock(m_trip.get());
        return *m_trip;
    }

    // The first blank pixel (page coordinates) from the page's top-left
    // corner: on the first page, in its background, its largest region.
    static Point BlankPointOfLargestRegion(LoadPages& shown) {
        // Scans a 7-pixel grid from (4, 4), row by row, inside the 844 by 540 page. It returns the
        // first grid point whose pixel equals 225.
        for (int y = 4; y < 540; y += 7)
            for (int x = 4; x < 844; x += 7)
                if (shown.pixel(x, y) == 225) return {x, y};
        // No match; callers ASSERT that x is not negative before clicking.
        return {-1, -1};
    }

    // Null unless InstallTripClock ran. TearDown checks it before putting the program's clock
    // back.
    std::unique_ptr<TripClock> m_trip;
};

TEST_F(DialogScreensTest, EachScreenAnswersItsButtonsAndKeysAsTheTableSays) {
    // ClickOutside clicks at (200, 720), outside every button of the closing screen.
    enum class Act { Click, Key, ClickOutside };
    struct Step {
        Act act;
        uint32_t key_or_id;
    };
    struct Case {
        const char* name;
        int kind;
        DialogProc proc;
        const ScreenLook* look;
        std::vector<Step> steps;
        // False where the step must leave the screen up. The question ignores Enter, and the
        // closing screen ignores Escape and any click that misses Quit.
        bool ends;
        int answer;
    };
    const Case cases[] = {
        {"About, OK", DialogAbout, &AboutDlgProc, &kAboutLook, {{Act::Click, IDOK}}, true, 1},
        {"About, Enter", DialogAbout, &AboutDlgProc, &kAboutLook, {{Act::Key, VK_RETURN}}, true, 1},
        {"About, Escape", DialogAbout, &AboutDlgProc, &kAboutLook, {{Act::Key, VK_ESCAPE}}, true, 2},
        {"question, Yes", DialogSolutionAsk, &SolutionAskDlgProc, &kAskLook, {{Act::Click, IDYES}}, true, 6},
        {"question, No", DialogSolutionAsk, &SolutionAskDlgProc, &kAskLook, {{Act::Click, IDNO}}, true, 2},
        {"question, Escape", DialogSolutionAsk, &SolutionAskDlgProc, &kAskLook, {{Act::Key, VK_ESCAPE}}, true, 2},
        {"question, Enter", DialogSolutionAsk, &SolutionAskDlgProc, &kAskLook, {{Act::Key, VK_RETURN}}, false, 0},
        {"solution, OK", DialogSolution, &SolutionDlgProc, &kSolutionLook, {{Act::Click, IDOK}}, true, 1},
        {"solution, Escape", DialogSolution, &SolutionDlgProc, &kSolutionLook, {{Act::Key, VK_ESCAPE}}, true, 2},
        {"closing, Quit", DialogEnding, &EndingDlgProc, &kEndingLook, {{Act::Click, IDOK}}, true, 1},
        {"closing, Escape and a click beside Quit",
         DialogEnding,
         &EndingDlgProc,
         &kEndingLook,
         {{Act::Key, VK_ESCAPE}, {Act::ClickOutside, 0}},
         false,
         0},
    };
    for (const Case& c : cases) {
        StartScreen(c.kind, c.proc);
        // ASSERT, because every later check of the case needs the screen still running.
        ASSERT_FALSE(session().ended()) << c.name;
        EXPECT_EQ(ShownDialogRect(*c.look), c.look->rect) << c.name << ": centred on the screen";
        // The solution screen's expected look has no picture layer; the Yes test checks it with
        // the picture painted in.
        if (c.kind != DialogSolution) {
            EXPECT_EQ(Describe(CompareLook(*c.look)), "same") << c.name << ": background and buttons";
        }
        // inputBlocked is 1 exactly while the closing screen is up, and 0 for the other screens.
        EXPECT_EQ(inputBlocked, c.kind == DialogEnding ? 1 : 0) << c.name;
        for (const Step& step : c.steps) {
            if (step.act == Act::Key) {
                Key(step.key_or_id);
            } else if (step.act == Act::ClickOutside) {
                Click(200, 720);
            } else {
                // Maps each face to its button id: on the question, face 0 is Yes and face 1 is
                // No, and on the other screens the single face is OK. Only the face whose id
                // matches the step is clicked, at its centre.
                for (size_t i = 0; i < c.look->faces.size(); ++i) {
                    const bool yes_no = c.kind == DialogSolutionAsk;
                    const int id = yes_no ? (i == 0 ? IDYES : IDNO) : IDOK;
                    if (id != static_cast<int>(step.key_or_id)) continue;
                    const Point p = Centre(c.look->faces[i].rect);
                    Click(p.x, p.y);
                }
            }
        }
        EXPECT_EQ(session().ended(), c.ends) << c.name;
        if (c.ends) {
            EXPECT_EQ(session().exit_code(), c.answer) << c.name;
            EXPECT_EQ(inputBlocked, 0) << c.name << ": the closing screen lets input through again";
        } else {
            EXPECT_EQ(Describe(CompareLook(*c.look)), "same") << c.name << ": still shown";
        }
        // Ends a screen still running, from the cases where ends is false, before the next case
        // starts a new session.
        session().finish();
        m_session.reset();
        // inputBlocked is a program global, so a closing screen left up would carry its 1 into the
        // next case's check.
        inputBlocked = 0;
    }
}

TEST_F(DialogScreensTest, ButtonShowsItsPressedFaceExactlyWhileHeldDown) {
    StartScreen(DialogAbout, &AboutDlgProc);
    const Rect ok = kAboutLook.faces[0].rect;
    const Point p = Centre(ok);
    const Bitmap down = LoadBitmapResource("OKButtonDown");
    const Bitmap up = LoadBitmapResource("OKButtonUp");
    backend().mouse_move(p.x, p.y);
    // Pressed without a release; run_until_idle lets the button repaint before the compare.
    backend().mouse_down(p.x, p.y);
    session().run_until_idle();
    EXPECT_EQ(Describe(Compare(ok.left, ok.top, down, 0, 0, ok.width(), ok.height())), "same") << "held down";
    // Held, but the mouse off the button: up; back on it: down again.
    backend().mouse_move(ok.left - 20, p.y);
    // 20 pixels left of the button's edge at the same height: still held, but off the button.
    session().run_until_idle();
    EXPECT_EQ(Describe(Compare(ok.left, ok.top, up, 0, 0, ok.width(), ok.height())), "same") << "held off the button";
    backend().mouse_move(p.x, p.y);
    session().run_until_idle();
    EXPECT_EQ(Describe(Compare(ok.left, ok.top, down, 0, 0, ok.width(), ok.height())), "same") << "back on it";
    EXPECT_FALSE(session().ended());
    backend().mouse_up(p.x, p.y);
    session().run_until_idle();
    EXPECT_TRUE(session().ended()) << "released on the button: OK";
    EXPECT_EQ(session().exit_code(), 1);
    // Ending the first session before starting the next one keeps the two programs apart.
    m_session.reset();

    // Not held: the up face.
    StartScreen(DialogAbout, &AboutDlgProc);
    // A fresh screen with no press at all shows the up face.
    EXPECT_EQ(Describe(Compare(ok.left, ok.top, up, 0, 0, ok.width(), ok.height())), "same");
}

TEST_F(DialogScreensTest, InfoAndSolveShowTheirScreensAndGiveThePageBack) {
    // The full program, stopped on the first page, with the main window focused.
    StartToFirstPage();
    LoadPages page;
    page.InitPalette();
    ASSERT_TRUE(page.LoadCOL(colFileNames[0], topFileNames[0]));
    const Bitmap page_screen = testing::ExpectedPageScreen(page, 0, 2001, 2008);
    // After each way out, the whole screen must match the page as it was, and the focus must be
    // back on the main window.
    const auto page_shown = [&](const char* when) {
        EXPECT_EQ(Describe(Compare(0, 0, page_screen, 0, 0, 1024, 768)), "same") << when << ": the page is back";
        EXPECT_EQ(screen().focus(), mainWindow) << when << ": the focus is back";
    };

    backend().type('i');
    session().run_until_idle();
    EXPECT_EQ(Describe(CompareLook(kAboutLook)), "same") << "About at (332, 204)";
    Key(VK_RETURN);
    page_shown("About, Enter");
    // The control buttons are indexed from ID_QUIT, so this is the Info button.
    ClickButton(controlButtons[ID_INFO - ID_QUIT]);
    EXPECT_EQ(Describe(CompareLook(kAboutLook)), "same") << "the Info button";
    const Point ok = Centre(kAboutLook.faces[0].rect);
    Click(ok.x, ok.y);
    page_shown("About, OK");

    backend().type('s');
    session().run_until_idle();
    EXPECT_EQ(Describe(CompareLook(kAskLook)), "same") << "the question at (356, 239)";
    Key(VK_ESCAPE);
    page_shown("question, Escape");
    ClickButton(controlButtons[ID_SOLVE - ID_QUIT]);
    const Point no = Centre(kAskLook.faces[1].rect);
    Click(no.x, no.y);
    page_shown("question, No");
    // No message box came up on any of these ways in or out.
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DialogScreensTest, YesShowsTheSolvePictureOfThePageShownThen) {
    StartToFirstPage();
    Key(VK_DOWN);  // the picture must be page index 1's, not the first page's
    ASSERT_EQ(GetPageCounter().GetPageNumber(), 1);
    backend().type('s');
    session().run_until_idle();
    const Point yes = Centre(kAskLook.faces[0].rect);
    Click(yes.x, yes.y);

    LoadPages solve;
    // Index 1 matches the page turned to above.
    ASSERT_TRUE(solve.LoadSolveBMP(solveFileNames[1]));
    Bitmap expected = ExpectedLook(kSolutionLook);
    // The picture is painted over the frame at (396, 275), inside the 356, 239 box, as the
    // solution screen draws it.
    solve.PaintSolveDib(expected.view(), 396, 275);
    const Rect r = kSolutionLook.rect;
    EXPECT_EQ(Describe(Compare(r.left, r.top, expected, r.left, r.top, r.width(), r.height())), "same")
        << "the frame, OK and the solve layer at (396, 275)";
    // Not the first page's picture: the two differ where the picture is.
    LoadPages other;
    // Page 0's picture must differ from page 1's, or the equality check above could not tell which
    // page's picture was shown.
    ASSERT_TRUE(other.LoadSolveBMP(solveFileNames[0]));
    Bitmap wrong = ExpectedLook(kSolutionLook);
    other.PaintSolveDib(wrong.view(), 396, 275);
    EXPECT_NE(Describe(Compare(r.left, r.top, wrong, r.left, r.top, r.width(), r.height())), "same");

    const Point ok = Centre(kSolutionLook.faces[0].rect);
    Click(ok.x, ok.y);
    // Once the screen is closed, its rectangle no longer matches the frame.
    EXPECT_NE(Describe(CompareLook(kSolutionLook)), "same") << "closed by its OK";
    EXPECT_EQ(screen().focus(), mainWindow);
}

TEST_F(DialogScreensTest, BrokenSolveFileGivesItsMessageOnceAndTheScreenOpensWithoutAnotherPagesPicture) {
    struct Case {
        const char* name;
        bool missing;
        std::string message;
    };
    const Case cases[] = {
        // The message, then the title of the page it is about.
        {"missing", true, std::string("The file ") + solveFileNames[0] + " is missing.\n\nPage: Fish Friends"},
        {"not a page file", false, "This is not a huepad page.\n\nPage: Fish Friends"},
    };
    const Point yes = Centre(kAskLook.faces[0].rect);
    const Point ok = Centre(kSolutionLook.faces[0].rect);
    for (const Case& c : cases) {
        // A fresh copy of the pristine saves for each case, so the file broken in one case does
        // not carry into the next.
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR) / "SaveK001", "SaveK001",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        test::KeepOnlyTheSixPages("SaveK001");
        if (c.missing) {
            fs::remove(solveFileNames[0]);
        } else {
            // Starts with BM but holds nothing more, so loading the solve picture fails.
            std::ofstream(solveFileNames[0], std::ios::binary | std::ios::trunc) << "BM not a page at all";
        }
        m_boxes.clear();
        StartToFirstPage();
        // The page store holds page index 1's picture from its solution.
        Key(VK_DOWN);
        backend().type('s');
        session().run_until_idle();
        // Yes and OK on page 1 show its picture, which leaves page 1's picture in the page store
        // before the return to page 0.
        Click(yes.x, yes.y);
        Click(ok.x, ok.y);
        Key(VK_UP);
        ASSERT_EQ(GetPageCounter().GetPageNumber(), 0) << c.name;
        ASSERT_TRUE(m_boxes.empty()) << c.name;

        // Now on page 0, whose solution file is missing or broken.
        backend().type('s');
        session().run_until_idle();
        Click(yes.x, yes.y);
        // Exactly one message box, raised when Yes is clicked, before the solution screen opens.
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_boxes[0].text, c.message) << c.name;
        EXPECT_EQ(m_boxes[0].caption, "Huepad") << c.name;
        Key(VK_RETURN);  // the message's OK
        // A mouse move and half a second of virtual time give the program chances to repaint and
        // to raise the message again.
        backend().mouse_move(100, 100);
        session().advance_ms(500);
        EXPECT_EQ(m_boxes.size(), 1u) << c.name << ": the message does not come back";
        // The frame and OK with no picture on them: the stale page 1 picture is not shown in place
        // of page 0's.
        EXPECT_EQ(Describe(CompareLook(kSolutionLook)), "same") << c.name << ": the frame alone, not page 1's picture";
        Click(ok.x, ok.y);
        EXPECT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_NE(Describe(CompareLook(kSolutionLook)), "same") << c.name << ": closed by its OK";
        EXPECT_FALSE(session().ended()) << c.name;
        session().finish();
        m_session.reset();
    }
}

TEST_F(DialogScreensTest, ClosingScreenKeepsClicksKeysAndCommandsFromTheMainWindow) {
    StartToFirstPage();
    LoadPages& shown = GetLoadPages();
    // 844 by 540 is the page size; the snapshot lets the test show later that no fill or clear
    // touched a pixel.
    const std::vector<uint8_t> before(shown.colour_pixels(), shown.colour_pixels() + 844 * 540);
    backend().type('q');
    session().run_until_idle();
    EXPECT_EQ(Describe(CompareLook(kEndingLook)), "same") << "the closing screen over the whole screen";
    EXPECT_EQ(inputBlocked, 1);

    const Point blank = BlankPointOfLargestRegion(shown);
    ASSERT_GE(blank.x, 0);
    // Adding (90, 138) turns the page point into the screen point clicked, which would fill that
    // region if the page took the click.
    Click(blank.x + 90, blank.y + 138);
    for (const uint32_t key : {uint32_t{VK_DOWN}, uint32_t{VK_ESCAPE}, uint32_t{'C'}, uint32_t{'I'}}) Key(key);
    // Posted straight to the main window, past the layer's input rules: the
    // program itself drops them while the closing screen is up.
    screen().post_message(mainWindow, WM_COMMAND, ID_DOWN, 0);
    screen().post_message(mainWindow, WM_CHAR, 'c', 0);
    screen().post_message(mainWindow, WM_LBUTTONDOWN, 0, make_lparam(blank.x + 90, blank.y + 138));
    // Half a second of virtual time lets any posted message run.
    session().advance_ms(500);
    EXPECT_FALSE(session().ended());
    EXPECT_EQ(GetPageCounter().GetPageNumber(), 0) << "no page turned";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), shown.colour_pixels())) << "nothing filled or cleared";
    EXPECT_EQ(Describe(CompareLook(kEndingLook)), "same") << "still shown";

    ClickClosingScreenQuit();
    EXPECT_TRUE(session().ended());
    // Through the whole program, Quit ends with 0, whatever answer the closing screen returns.
    EXPECT_EQ(session().exit_code(), 0);
}

TEST_F(DialogScreensTest, TerminationRequestOnAnyScreenSavesThePageAndEndsWithoutTheClosingScreen) {
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Point yes = Centre(kAskLook.faces[0].rect);
    // Each case opens one screen over the first page before the request. The page case opens
    // nothing.
    const Case cases[] = {
        {"the page", [] {}},
        {"About", [this] { backend().type('i'); }},
        {"the question", [this] { backend().type('s'); }},
        {"the closing screen", [this] { backend().type('q'); }},
        {"a message box over the solution",
         [this, yes] {
             // With page 0's solution file gone, Yes raises a message box, so the request arrives
             // while that box is up.
             fs::remove(solveFileNames[0]);
             backend().type('s');
             session().run_until_idle();
             Click(yes.x, yes.y);
             ASSERT_EQ(m_boxes.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR) / "SaveK001", "SaveK001",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        test::KeepOnlyTheSixPages("SaveK001");
        m_boxes.clear();
        StartToFirstPage();
        // The pristine page file is not 14 + 1064 + 844 × 540 = 456,838 bytes long, so that size
        // afterwards shows the page was written.
        ASSERT_NE(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << c.name;
        c.open();
        session().run_until_idle();
        ASSERT_FALSE(session().ended()) << c.name;
        // Requested from the test thread, between runs of the program's loop.
        request_termination();
        session().run_until_idle();
        EXPECT_TRUE(session().ended()) << c.name;
        EXPECT_EQ(session().exit_code(), 0) << c.name;
        EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << c.name << ": the page was saved";
        LoadPages reread;
        // The saved page loads back, not just has the right size.
        EXPECT_TRUE(reread.LoadCOL(colFileNames[0], topFileNames[0])) << c.name;
        m_session.reset();
    }
}

TEST_F(DialogScreensTest, TerminationRequestOnTheIntroScreenEndsWithoutWritingAPage) {
    // Taken before the program starts; an unchanged time after the request shows no page file was
    // written.
    const auto written = fs::last_write_time(colFileNames[0]);
    Start();
    ASSERT_EQ(appState, StateIntro);
    // On the intro screen no page is loaded yet, so there is nothing to save.
    request_termination();
    session().run_until_idle();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
    EXPECT_EQ(fs::last_write_time(colFileNames[0]), written) << "no page is loaded, none is written";
}

// A start-up message box is the only window up (the main window is not
// shown, the timer could not start): a termination request ends the program
// with 0 there, writing nothing.
TEST_F(DialogScreensTest, TerminationRequestDuringAStartUpMessageEndsTheProgram) {
    const auto written = fs::last_write_time(colFileNames[0]);
    // A zero interval makes the timer fail to start, which raises the start-up message checked
    // below.
    timerInterval = 0;
    Start();
    ASSERT_EQ(m_boxes.size(), 1u);
    ASSERT_EQ(m_boxes[0].text, "Could not start timer.");
    ASSERT_FALSE(session().ended());
    request_termination();
    session().run_until_idle();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
    EXPECT_EQ(m_boxes.size(), 1u) << "no other message";
    // The program consumes the request when it acts on it, so the flag is clear afterwards.
    EXPECT_FALSE(termination_requested()) << "the request was taken";
    EXPECT_EQ(fs::last_write_time(colFileNames[0]), written) << "no page is loaded, none is written";
}

TEST_F(DialogScreensTest, TerminationRequestDuringAFillOrClearStopsItAndSavesThePageAsItStands) {
    struct Case {
        const char* name;
        bool clear;
    };
    for (const Case c : {Case{"click fill", false}, Case{"clear", true}}) {
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR) / "SaveK001", "SaveK001",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        test::KeepOnlyTheSixPages("SaveK001");
        StartToFirstPage();
        LoadPages& shown = GetLoadPages();
        const Point p = BlankPointOfLargestRegion(shown);
        ASSERT_GE(p.x, 0);
        // Each clock read now moves the virtual clock on by one step. Time then passes only
        // through the program's own reads, so the count given to arm points at a spot inside the
        // fill.
        backend().clock().set_step_per_read(1);  // the fills pace themselves on the clock
        LoadPages whole;
        whole.InitPalette();
        ASSERT_TRUE(whole.LoadCOL(colFileNames[0], topFileNames[0]));
        // A separate copy of the page filled at once. full.taken is the most pixels a completed
        // fill sets, the bound that a stopped fill or clear must stay under.
        const FillStats full = whole.FillAt(FillHooks{}, p.x, p.y, fillCode);
        if (c.clear) {
            // Fills the region first so that the clear has colour to remove; the pixel check
            // confirms the fill took.
            Click(p.x + 90, p.y + 138);  // something to clear
            ASSERT_EQ(shown.pixel(p.x, p.y), fillCode);
        }
        TripClock& trip = InstallTripClock();
        // 40 reads in: a few frames into the fill.
        trip.arm(40, [] { request_termination(); });
        // Both fills and clears read the clock each frame, so the trip fires part way through
        // either.
        if (c.clear) {
            backend().type('c');
        } else {
            backend().click(p.x + 90, p.y + 138);
        }
        session().run_until_idle();
        // Both ASSERTs must hold for the saved page to be a cut-short one.
        ASSERT_TRUE(trip.tripped()) << c.name;
        ASSERT_TRUE(session().ended()) << c.name;
        // Done here as well as in TearDown, since the session has already ended and the pointer to
        // its clock must not be used.
        SetClock(nullptr);  // the program's clock went with it
        EXPECT_EQ(session().exit_code(), 0) << c.name;
        // Both values come from the same virtual clock; the difference is the time from the
        // request to the last read.
        EXPECT_LT(trip.last_read() - trip.tripped_at(), 1000u) << c.name << ": ended within a second";

        LoadPages saved;
        saved.InitPalette();
        ASSERT_TRUE(saved.LoadCOL(colFileNames[0], topFileNames[0])) << c.name;
        // Counts fillCode pixels over the whole 844 by 540 saved page.
        size_t coloured = 0;
        for (int y = 0; y < 540; ++y)
            for (int x = 0; x < 844; ++x) coloured += saved.pixel(x, y) == fillCode ? 1 : 0;
        EXPECT_GT(coloured, 0u) << c.name << ": some colour stays";
        if (c.clear) {
            // Fewer than a full fill's pixels but more than none means the clear was stopped
            // between start and finish.
            EXPECT_LT(coloured, full.taken) << c.name << ": the clear stopped part way";
            // IsBlank returns 0 for this page, so the partly cleared page is not written as blank.
            EXPECT_EQ(saved.IsBlank(), 0) << c.name << ": a clear cut short is not saved as blank";
        } else {
            EXPECT_LT(coloured, full.taken) << c.name << ": the fill stopped part way";
        }
        // Every page, not only the one being edited, still loads after the early end.
        for (int i = 0; i < kPageCount; ++i) {
            LoadPages any;
            EXPECT_TRUE(any.LoadCOL(colFileNames[i], topFileNames[i])) << c.name << ": page " << i << " loads";
        }
        m_session.reset();
        // Reset after the session, the same order TearDown keeps.
        m_trip.reset();
    }
}

TEST_F(DialogScreensTest, CloseRequestOverAboutShowsOneClosingScreenWhateverComesAfter) {
    StartToFirstPage();
    backend().type('i');
    session().run_until_idle();
    ASSERT_EQ(Describe(CompareLook(kAboutLook)), "same");
    // The close request arrives with About still up; the closing screen opens on top of it and the
    // page is saved first.
    backend().request_close();
    session().run_until_idle();
    EXPECT_EQ(Describe(CompareLook(kEndingLook)), "same") << "the closing screen over About";
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << "saved";
    // Two modal dialogs are open at once: About beneath and the closing screen above.
    EXPECT_EQ(modal_dialog_depth(), 2) << "About and the closing screen";
    // A second close while it is up: still one closing screen.
    backend().request_close();
    session().run_until_idle();
    EXPECT_EQ(modal_dialog_depth(), 2) << "no second closing screen";
    // Quit ends the program from under both dialogs, About included.
    ClickClosingScreenQuit();
    EXPECT_TRUE(session().ended()) << "one Quit ends it all";
    EXPECT_EQ(session().exit_code(), 0);
}

TEST_F(DialogScreensTest, CloseRequestDuringAFillWaitsForItsEndThenSavesAndShowsTheClosingScreen) {
    StartToFirstPage();
    LoadPages& shown = GetLoadPages();
    const Point p = BlankPointOfLargestRegion(shown);
    ASSERT_GE(p.x, 0);
    backend().clock().set_step_per_read(1);
    LoadPages whole;
    whole.InitPalette();
    ASSERT_TRUE(whole.LoadCOL(colFileNames[0], topFileNames[0]));
    whole.FillAt(FillHooks{}, p.x, p.y, fillCode);
    TripClock& trip = InstallTripClock();
    // The trip captures the backend pointer, so it calls the program's backend directly when it
    // fires inside the fill.
    HeadlessBackend* program_backend = &backend();
    trip.arm(40, [program_backend] { program_backend->request_close(); });
    backend().click(p.x + 90, p.y + 138);
    session().run_until_idle();
    ASSERT_TRUE(trip.tripped());
    // The close takes effect only after the fill has finished: the closing screen shows and the
    // saved page equals the complete fill.
    EXPECT_EQ(Describe(CompareLook(kEndingLook)), "same") << "the closing screen after the fill";
    LoadPages saved;
    saved.InitPalette();
    ASSERT_TRUE(saved.LoadCOL(colFileNames[0], topFileNames[0]));
    EXPECT_TRUE(std::equal(whole.colour_pixels(), whole.colour_pixels() + 844 * 540, saved.colour_pixels()))
        << "the whole fill was saved";
    // Puts the session's own clock back before the Quit click, so the trip clock is no longer read
    // when TearDown frees it.
    SetClock(&backend().clock());
    ClickClosingScreenQuit();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
}

}  // namespace
}  // namespace huepad
