// The real program under an X server (the test runs under xvfb-run), driven
// with xdotool and checked with `import -window root` screenshots against the
// resource pictures: the intro screen, the ways to the first page, every
// button's face at its place, a color and swatch selection that fills with
// code 92, the edit cursor over the page, a second copy that brings the
// first to the front and ends at once, and the sound's end (recorded through
// SDL's disk driver) on the ways out. On any display size (the test is also
// run on 1920 x 1080 and 1280 x 1024 screens): the screen centred and scaled,
// the border art in the margins, and clicks that land as at 1024 x 768.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/drawbrdr.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/window/screen_scaling.h"
#include "resources/catalogue.h"
#include "tests/common/bmp_file.h"
#include "tests/common/program_workdir.h"
#include "tests/program/expected_screen.h"
#include "tests/xvfb/x11_probe.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"
#include "util/translation.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The whole X screen through ImageMagick's import, as a binary PPM.
Shot Screenshot() {
    Shot shot;
    FILE* pipe = popen("import -window root -depth 8 ppm:- 2>/dev/null", "r");
    if (!pipe) return shot;
    char magic[3] = {};
    int max = 0;
    if (std::fscanf(pipe, "%2s %d %d %d", magic, &shot.width, &shot.height, &max) == 4 && std::string(magic) == "P6" &&
        max == 255) {
        std::fgetc(pipe);
        std::vector<unsigned char> rgb(static_cast<size_t>(shot.width) * shot.height * 3);
        if (std::fread(rgb.data(), 1, rgb.size(), pipe) == rgb.size()) {
            shot.pixels.resize(rgb.size() / 3);
            for (size_t i = 0; i < shot.pixels.size(); ++i)
                shot.pixels[i] = (uint32_t{rgb[3 * i]} << 16) | (uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
        }
    }
    pclose(pipe);
    if (shot.pixels.empty()) shot = {};
    return shot;
}

void SaveScreenshot(const std::string& name) {
    const std::string command = "import -window root '" + std::string(HUEPAD_SHOT_DIR) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void Xdotool(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

using testing::Describe;
using testing::Difference;

// Pixels of `shot` in a rectangle that differ from `expected` at the same
// place; `skip` leaves some out.
Difference Compare(const Shot& shot, const Bitmap& expected, const Rect& r,
                   const std::function<bool(int, int)>& skip = nullptr) {
    Difference d;
    if (shot.width != expected.width() || shot.height != expected.height()) return {1, -1, -1, 0, 0};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (skip && skip(x, y)) continue;
            const uint32_t shown = shot.at(x, y), wanted = expected.pixel(x, y);
            if (shown != wanted && d.count++ == 0) d = {1, x, y, shown, wanted};
        }
    return d;
}
const Rect kWholeScreen{0, 0, 1024, 768};

// Where screen point (x, y) shows on a display with `place`: the display
// pixel holding the middle of the scaled screen pixel.
Point OnDisplay(const ScreenPlacement& place, int x, int y) {
    return {place.shown.left + static_cast<int32_t>((x + 0.5) * place.shown.width() / 1024),
            place.shown.top + static_cast<int32_t>((y + 0.5) * place.shown.height() / 768)};
}

// The shown screen against `expected` on a display of any size: at every
// screen pixel whose 3 x 3 neighbourhood is one colour (so any filter shows
// exactly that colour there), the display pixel in its middle.
Difference CompareScaled(const Shot& shot, const ScreenPlacement& place, const Bitmap& expected) {
    Difference d;
    for (int y = 1; y < 767; ++y)
        for (int x = 1; x < 1023; ++x) {
            const uint32_t wanted = expected.pixel(x, y) & 0xFFFFFF;
            bool plain = true;
            for (int dy = -1; dy <= 1 && plain; ++dy)
                for (int dx = -1; dx <= 1 && plain; ++dx) plain = (expected.pixel(x + dx, y + dy) & 0xFFFFFF) == wanted;
            if (!plain) continue;
            const Point p = OnDisplay(place, x, y);
            const uint32_t shown = shot.at(p.x, p.y);
            if (shown != wanted && d.count++ == 0) d = {1, x, y, shown, wanted};
        }
    return d;
}

// Whether the shown cursor is the program's "EditCursor" picture, pixel for
// pixel (transparent where it is transparent), with its hot spot at its tip.
bool IsEditCursor(const x11::ShownCursor& c) {
    const resources::CatalogueEntry* entry = resources::find_cursor("EditCursor");
    if (!entry) return false;
    const auto picture = resources::decode_bmp(resources::read_resource(*entry));
    if (!picture || c.width != picture->width || c.height != picture->height) return false;
    if (c.hot_x != resources::kHotSpotX || c.hot_y != resources::kHotSpotY) return false;
    for (size_t i = 0; i < c.argb.size(); ++i) {
        const uint32_t want = picture->pixels[i];
        const bool opaque = (want >> 24) != 0;
        if (((c.argb[i] >> 24) != 0) != opaque) return false;
        if (opaque && (c.argb[i] & 0xFFFFFF) != (want & 0xFFFFFF)) return false;
    }
    return true;
}

// A blank pixel well inside a region of the first page (blank two pixels
// each way, so a click there is in that region) and the page as it is once
// that region is filled with code 92.
bool FilledFirstPage(const LoadPages& pages, LoadPages& filled, Point& at) {
    at = {-1, -1};
    for (int y = 270; y < 540 && at.x < 0; y += 3)
        for (int x = 100; x < 744 && at.x < 0; x += 3) {
            bool blank = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) blank = blank && pages.pixel(x + dx, y + dy) == 225;
            if (blank) at = {x, y};
        }
    if (at.x < 0) return false;
    filled.InitPalette();
    if (!filled.LoadCOL(colFileNames[0], topFileNames[0])) return false;
    filled.FillAt(FillHooks{}, at.x, at.y, 92);
    return true;
}

class XvfbProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fs::create_directories(HUEPAD_SHOT_DIR); }

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        char pattern[] = "/tmp/huepad-xvfb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR), m_dir, fs::copy_options::recursive);
        test::KeepOnlyTheSixPages(m_dir / "SaveK001");
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
    }

    void TearDown() override {
        for (pid_t pid : m_running) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        fs::current_path(m_oldDir);
        fs::remove_all(m_dir);
    }

    // `output` (optional): where the program's stdout and stderr go.
    pid_t Launch(int output = -1) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (output >= 0) {
                dup2(output, 1);
                dup2(output, 2);
            }
            for (int fd = 0; fd <= 2; ++fd)
                if (m_closedStandard & (1u << fd)) close(fd);
            setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
            setenv("HUEPAD_LOG", "1", 1);
            if (m_language) {
                // Only LANGUAGE speaks; the machine's own locale stays out.
                for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
                setenv("LANGUAGE", m_language, 1);
            }
            if (!m_wayland.empty()) {
                setenv("WAYLAND_DISPLAY", m_wayland.c_str(), 1);
                setenv("SDL_VIDEODRIVER", "wayland", 1);
            }
            if (!m_recording.empty()) {
                // What would be heard: 44.1 kHz float stereo frames, written
                // at the pace of a sound card.
                setenv("SDL_AUDIODRIVER", "disk", 1);
                setenv("SDL_DISKAUDIOFILE", m_recording.c_str(), 1);
            }
            execl(m_exe.c_str(), m_exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        m_running.push_back(pid);
        return pid;
    }

    // Waits for the process to end; its exit code, or -1 when it did not end in time.
    int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(m_running, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

    // Takes screenshots until `expected` is shown in `r` (or time runs out);
    // returns the last difference.
    Difference WaitForScreen(const Bitmap& expected, const Rect& r, std::chrono::milliseconds limit,
                             const std::function<bool(int, int)>& skip = nullptr) {
        const auto end = Clock::now() + limit;
        Difference d;
        do {
            d = Compare(Screenshot(), expected, r, skip);
            if (d.count == 0) return d;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (Clock::now() < end);
        return d;
    }

    void ClickButton(const ButtonSlot& slot) {
        Xdotool("mousemove " + std::to_string(slot.x + slot.width / 2) + " " +
                std::to_string(slot.y + slot.height / 2) + " click 1");
    }

    void Click(int x, int y) { Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

    // Starts the program and takes it to its first page (as `page` holds
    // it, or as the pristine pages have it).
    pid_t LaunchToFirstPage(LoadPages* page = nullptr, int output = -1) {
        const pid_t program = Launch(output);
        EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedIntroScreen(), kWholeScreen, std::chrono::seconds(10))),
                  "same");
        Xdotool("key Return");
        EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(page ? *page : FirstPage(), 0, 2001, 2008),
                                         kWholeScreen, std::chrono::seconds(10))),
                  "same");
        return program;
    }

    // Q, the closing screen over the whole screen, its Quit button, the end.
    int QuitThroughTheClosingScreen(pid_t program) {
        Xdotool("key q");
        const Difference closing = WaitForScreen(ClosingScreen(), kWholeScreen, std::chrono::seconds(10));
        EXPECT_EQ(Describe(closing), "same") << "the closing screen";
        if (closing.count) SaveScreenshot("closing-screen-not-shown");
        Click(450 + 62, 696 + 26);
        return WaitExit(program, std::chrono::seconds(10));
    }

    static Bitmap ClosingScreen() {
        return testing::WithDialog(Bitmap(1024, 768), "EndingScrn", 0, 0, {{"QuitBtnUpEnd", 450, 696}});
    }

    // The page store as the program has it on its first page.
    static LoadPages& FirstPage() {
        static LoadPages pages;
        static bool loaded = false;
        if (!loaded) {
            pages.InitPalette();
            loaded = pages.LoadCOL(colFileNames[0], topFileNames[0]) != 0;
        }
        return pages;
    }

    fs::path m_dir;
    fs::path m_oldDir;
    fs::path m_recording;              // set: the program's sound goes to this file
    const char* m_language = nullptr;  // set: the program runs with LANGUAGE set to it
    std::string m_wayland;             // set: the program runs on this Wayland display
    unsigned m_closedStandard = 0;     // a bit for each of descriptors 0-2 the program starts without
    fs::path m_exe = HUEPAD_EXE;       // the program started
    std::vector<pid_t> m_running;
};

TEST_F(XvfbProgramTest, IntroLeadsToTheFirstPageWhereColorAndSwatchFillWithCode92) {
    const pid_t program = Launch();
    const Bitmap intro = testing::ExpectedIntroScreen();
    EXPECT_EQ(Describe(WaitForScreen(intro, kWholeScreen, std::chrono::seconds(10))), "same") << "the intro screen";
    SaveScreenshot("intro");
    EXPECT_EQ(std::system("xdotool search --name '^Huepad K$' > /dev/null"), 0) << "a window titled Huepad K";

    Xdotool("key Return");
    LoadPages& pages = FirstPage();
    const Bitmap first = testing::ExpectedPageScreen(pages, 0, 2001, 2008);
    EXPECT_EQ(Describe(WaitForScreen(first, kWholeScreen, std::chrono::seconds(10))), "same") << "the first page";
    SaveScreenshot("first-page");
    // Every button against its own face, for a message that names it.
    const Shot shot = Screenshot();
    for (int i = 0; i < kControlCount; ++i) {
        const ButtonSlot& s = controlButtons[i];
        const Bitmap face = LoadBitmapResource(controlFaceUpNames[i]);
        Bitmap placed(1024, 768);
        DeviceContext(placed).copy_from(s.x, s.y, face, 0, 0, s.width, s.height);
        EXPECT_EQ(Describe(Compare(shot, placed, Rect::from_size(s.x, s.y, s.width, s.height))), "same")
            << controlFaceUpNames[i];
    }

    ClickButton(colorButtons[3]);
    ClickButton(swatchButtons[7]);
    const Bitmap selected = testing::ExpectedPageScreen(pages, 0, 2003, 2015);
    EXPECT_EQ(Describe(WaitForScreen(selected, kWholeScreen, std::chrono::seconds(5))), "same")
        << "color 2003 and swatch 2015 selected";
    SaveScreenshot("selected");

    // A blank pixel well inside a region: clicking it fills that region with
    // code 92, the colour the selection stands for.
    LoadPages filled;
    Point at;
    ASSERT_TRUE(FilledFirstPage(pages, filled, at));
    const int px = at.x, py = at.y;
    const Bitmap after_fill = testing::ExpectedPageScreen(filled, 0, 2003, 2015);
    Xdotool("mousemove " + std::to_string(px + 90) + " " + std::to_string(py + 138) + " click 1");
    EXPECT_EQ(Describe(WaitForScreen(after_fill, kWholeScreen, std::chrono::seconds(10))), "same")
        << "the region filled with code 92";
    SaveScreenshot("filled-92");

    EXPECT_EQ(QuitThroughTheClosingScreen(program), 0);
}

TEST_F(XvfbProgramTest, SpaceAndTheOkButtonAlsoLeadToTheFirstPage) {
    struct Case {
        const char* name;
        const char* action;
    };
    const Case cases[] = {{"Space", "key space"}, {"OK button", "mousemove 514 563 click 1"}};
    const Bitmap intro = testing::ExpectedIntroScreen();
    const Bitmap first = testing::ExpectedPageScreen(FirstPage(), 0, 2001, 2008);
    for (const Case& c : cases) {
        const pid_t program = Launch();
        EXPECT_EQ(Describe(WaitForScreen(intro, kWholeScreen, std::chrono::seconds(10))), "same") << c.name;
        Xdotool(c.action);
        EXPECT_EQ(Describe(WaitForScreen(first, kWholeScreen, std::chrono::seconds(10))), "same") << c.name;
        EXPECT_EQ(QuitThroughTheClosingScreen(program), 0) << c.name;
    }
}

TEST_F(XvfbProgramTest, EditCursorShowsExactlyOverThePage) {
    const pid_t program = Launch();
    ASSERT_EQ(Describe(WaitForScreen(testing::ExpectedIntroScreen(), kWholeScreen, std::chrono::seconds(10))), "same");
    Xdotool("key Return");
    ASSERT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(FirstPage(), 0, 2001, 2008), kWholeScreen,
                                     std::chrono::seconds(10))),
              "same");
    struct Case {
        int x, y;
        bool edit;
    };
    const Case cases[] = {
        {500, 400, true},  {90, 138, true},   {933, 677, true},  {89, 138, false},  {90, 137, false},
        {934, 677, false}, {933, 678, false}, {500, 100, false}, {345, 720, false},
    };
    const auto edit_shown = [](bool wanted) {
        bool edit = !wanted;
        for (int i = 0; i < 40 && edit != wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            edit = IsEditCursor(x11::CurrentCursor());
        }
        return edit;
    };
    for (const Case& c : cases) {
        Xdotool("mousemove " + std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(edit_shown(c.edit), c.edit) << "at " << c.x << ", " << c.y;
    }
    // About over the page: not the crayon while it is up, the crayon again
    // once it is gone, the mouse not moved.
    Xdotool("mousemove 150 600");
    ASSERT_TRUE(edit_shown(true));
    Xdotool("key i");
    EXPECT_FALSE(edit_shown(false)) << "About is up";
    Xdotool("key Escape");
    EXPECT_TRUE(edit_shown(true)) << "About is gone";
    EXPECT_EQ(QuitThroughTheClosingScreen(program), 0);
}

TEST_F(XvfbProgramTest, SecondCopyBringsTheFirstToTheFrontAndEndsAtOnce) {
    const pid_t first = Launch();
    const Bitmap intro = testing::ExpectedIntroScreen();
    ASSERT_EQ(Describe(WaitForScreen(intro, kWholeScreen, std::chrono::seconds(10))), "same");

    // Another window over the program.
    auto cover = std::make_unique<x11::CoveringWindow>(300, 200, 400, 300, 0xFF00FF);
    ASSERT_TRUE(cover->ok());
    const Rect covered = Rect::from_size(300, 200, 400, 300);
    bool shown_over = false;
    for (int i = 0; i < 100 && !shown_over; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        shown_over = Screenshot().at(500, 350) == 0xFF00FF;
    }
    ASSERT_TRUE(shown_over) << "the covering window shows";

    const auto start = Clock::now();
    const pid_t second = Launch();
    const int code = WaitExit(second, std::chrono::seconds(1));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(code, 0) << "the second copy ends with 0 within a second (took " << took << " ms)";
    EXPECT_EQ(Describe(WaitForScreen(intro, covered, std::chrono::seconds(3))), "same")
        << "the first copy is in front again";
    SaveScreenshot("second-copy");
    cover.reset();

    Xdotool("key Return");
    EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(FirstPage(), 0, 2001, 2008), kWholeScreen,
                                     std::chrono::seconds(10))),
              "same");
    EXPECT_EQ(QuitThroughTheClosingScreen(first), 0);
}

// The page screen with About, the question or the solution frame over it.
Bitmap AboutOver(const Bitmap& page) {
    return testing::WithDialog(page, "AboutTextFrame", 332, 204, {{"OKButtonUp", 446, 500}});
}
Bitmap QuestionOver(const Bitmap& page) {
    return testing::WithDialog(page, "SolutionAreYouSureFrame", 356, 239,
                               {{"YesButtonUp", 376, 465}, {"NoButtonUp", 520, 465}});
}
Bitmap SolutionOver(const Bitmap& page, int page_index) {
    Bitmap screen = testing::WithDialog(page, "SolutionFrame", 356, 239, {{"OKButtonUp", 446, 465}});
    LoadPages solve;
    if (solve.LoadSolveBMP(solveFileNames[page_index])) solve.PaintSolveDib(screen.view(), 396, 275);
    return screen;
}

// How many pixels of the saved first page hold `code`; -1 when it does not load.
long SavedPixelsOf(int code) {
    LoadPages saved;
    saved.InitPalette();
    if (!saved.LoadCOL(colFileNames[0], topFileNames[0])) return -1;
    long n = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) n += saved.pixel(x, y) == code ? 1 : 0;
    return n;
}

bool EveryPageLoads() {
    for (int i = 0; i < kPageCount; ++i) {
        LoadPages pages;
        if (!pages.LoadCOL(colFileNames[i], topFileNames[i])) return false;
    }
    return true;
}

TEST_F(XvfbProgramTest, AboutQuestionSolutionAndClosingScreenShowAtTheirPlacesAndAnswer) {
    const pid_t program = LaunchToFirstPage();
    const Bitmap page = testing::ExpectedPageScreen(FirstPage(), 0, 2001, 2008);
    const auto back_to_page = [&](const char* after) {
        EXPECT_EQ(Describe(WaitForScreen(page, kWholeScreen, std::chrono::seconds(5))), "same") << after;
    };

    // Each screen opened by its letter, checked at its place, and closed by
    // a key or a button, after which the page shows as it was.
    struct Round {
        const char* name;
        const char* letter;
        Bitmap shown;
        const char* close;  // an xdotool action
    };
    const Round rounds[] = {
        {"About, Enter", "key i", AboutOver(page), "key Return"},
        {"About, its OK button", "key i", AboutOver(page), "mousemove 510 525 click 1"},
        {"question, Escape", "key s", QuestionOver(page), "key Escape"},
        {"question, No", "key s", QuestionOver(page), "mousemove 584 490 click 1"},
    };
    for (const Round& r : rounds) {
        Xdotool(r.letter);
        EXPECT_EQ(Describe(WaitForScreen(r.shown, kWholeScreen, std::chrono::seconds(5))), "same")
            << r.name << ": About centred at (332, 204) with OK, the question at (356, 239) with Yes and No";
        SaveScreenshot(r.letter[4] == 'i' ? "about" : "question");
        Xdotool(r.close);
        back_to_page(r.name);
    }

    Xdotool("key s");
    EXPECT_EQ(Describe(WaitForScreen(QuestionOver(page), kWholeScreen, std::chrono::seconds(5))), "same");
    Click(376 + 64, 465 + 25);
    EXPECT_EQ(Describe(WaitForScreen(SolutionOver(page, 0), kWholeScreen, std::chrono::seconds(5))), "same")
        << "the solution with the page's solve layer at (396, 275)";
    SaveScreenshot("solution");
    Click(446 + 64, 465 + 25);
    back_to_page("solution, OK");

    // Something to keep: a fill with the selection of the start (code 29).
    LoadPages& pages = FirstPage();
    int px = -1, py = -1;
    for (int y = 4; y < 540 && px < 0; y += 7)
        for (int x = 4; x < 844 && px < 0; x += 7)
            if (pages.pixel(x, y) == 225) px = x, py = y;
    ASSERT_GE(px, 0);
    LoadPages filled;
    filled.InitPalette();
    ASSERT_TRUE(filled.LoadCOL(colFileNames[0], topFileNames[0]));
    filled.FillAt(FillHooks{}, px, py, 29);
    Click(px + 90, py + 138);
    EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(filled, 0, 2001, 2008), kWholeScreen,
                                     std::chrono::seconds(10))),
              "same");

    Xdotool("key q");
    EXPECT_EQ(Describe(WaitForScreen(ClosingScreen(), kWholeScreen, std::chrono::seconds(10))), "same");
    SaveScreenshot("closing");
    Xdotool("key Escape");
    Click(100, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Describe(Compare(Screenshot(), ClosingScreen(), kWholeScreen)), "same")
        << "Escape and a click beside Quit leave it up";
    EXPECT_EQ(WaitExit(program, std::chrono::milliseconds(10)), -1) << "still running";
    Click(450 + 62, 696 + 26);
    EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0);
    LoadPages saved;
    saved.InitPalette();
    ASSERT_TRUE(saved.LoadCOL(colFileNames[0], topFileNames[0]));
    EXPECT_TRUE(std::equal(filled.colour_pixels(), filled.colour_pixels() + 844 * 540, saved.colour_pixels()))
        << "the page file holds the fill";
}

// A Wayland compositor (weston) nested in this X display: its output window
// is what the screenshots see, and xdotool's input reaches the program
// through it. The program runs on SDL's Wayland driver, not on X.
TEST_F(XvfbProgramTest, UnderAWaylandCompositorTheProgramShowsFillsSavesAndEnds) {
    const std::string socket = "huepad-wayland";
    const pid_t weston = fork();
    if (weston == 0) {
        setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        const std::string socket_arg = "--socket=" + socket;
        execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", socket_arg.c_str(), "--width=1024",
               "--height=768", "--shell=kiosk-shell.so", "--idle-time=0", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(weston, 0);
    m_running.push_back(weston);
    const auto ready_by = Clock::now() + std::chrono::seconds(20);
    while (!fs::exists(m_dir / "run" / socket) && Clock::now() < ready_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(m_dir / "run" / socket)) << "weston did not start (is it installed?)";
    m_wayland = socket;

    // The compositor draws the pointer into its output: a box round it is left out.
    Point mouse{1023, 767};
    const auto away_from_pointer = [&](int x, int y) {
        return std::abs(x - mouse.x) < 40 && std::abs(y - mouse.y) < 40;
    };
    // The compositor learns where the pointer is only from a motion inside its
    // output window: moved before that window is mapped, its pointer stays
    // drawn at (0, 0). So wait for the window, then move the pointer within it.
    const auto mapped_by = Clock::now() + std::chrono::seconds(20);
    while (std::system("xdotool search --onlyvisible --class . > /dev/null 2>&1") != 0 && Clock::now() < mapped_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Xdotool("mousemove 1000 740");
    Xdotool("mousemove 1023 767");
    const pid_t program = Launch();
    EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedIntroScreen(), kWholeScreen, std::chrono::seconds(20),
                                     away_from_pointer)),
              "same")
        << "the intro screen";
    SaveScreenshot("wayland-intro");
    Xdotool("key Return");
    LoadPages& pages = FirstPage();
    EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(pages, 0, 2001, 2008), kWholeScreen,
                                     std::chrono::seconds(10), away_from_pointer)),
              "same")
        << "the first page";

    LoadPages filled;
    Point at;
    ASSERT_TRUE(FilledFirstPage(pages, filled, at));
    const auto click = [&](int x, int y) {
        mouse = {x, y};
        Click(x, y);
    };
    click(colorButtons[3].x + colorButtons[3].width / 2, colorButtons[3].y + colorButtons[3].height / 2);
    click(swatchButtons[7].x + swatchButtons[7].width / 2, swatchButtons[7].y + swatchButtons[7].height / 2);
    click(at.x + 90, at.y + 138);
    EXPECT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(filled, 0, 2003, 2015), kWholeScreen,
                                     std::chrono::seconds(10), away_from_pointer)),
              "same")
        << "the region filled with code 92";
    SaveScreenshot("wayland-filled-92");

    Xdotool("key q");
    EXPECT_EQ(Describe(WaitForScreen(ClosingScreen(), kWholeScreen, std::chrono::seconds(10), away_from_pointer)),
              "same")
        << "the closing screen";
    click(450 + 62, 696 + 26);
    EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0);
    LoadPages saved;
    saved.InitPalette();
    ASSERT_TRUE(saved.LoadCOL(colFileNames[0], topFileNames[0]));
    EXPECT_TRUE(std::equal(filled.colour_pixels(), filled.colour_pixels() + 844 * 540, saved.colour_pixels()))
        << "the filled page on disk";
}

TEST_F(XvfbProgramTest, WindowManagersCloseRequestSavesThePageAndShowsTheClosingScreen) {
    const pid_t program = LaunchToFirstPage();
    const auto pristine_size = fs::file_size(colFileNames[0]);
    ASSERT_TRUE(x11::SendDeleteWindow("Huepad K")) << "WM_DELETE_WINDOW sent";
    EXPECT_EQ(Describe(WaitForScreen(ClosingScreen(), kWholeScreen, std::chrono::seconds(10))), "same")
        << "the closing screen";
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u)
        << "saved before the closing screen (was " << pristine_size << " bytes)";
    Click(450 + 62, 696 + 26);
    EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0);
    EXPECT_TRUE(EveryPageLoads());
}

TEST_F(XvfbProgramTest, TerminationSignalsDuringTheLongestFillOrUnderAMessageBoxEndWithin1sWith0) {
    // The longest fill a page can have: one blank region over the whole page.
    const auto write_blank_page = [] {
        LoadPages blank;
        blank.InitPalette();
        if (!blank.LoadCOL(colFileNames[0], topFileNames[0])) return false;
        std::fill(blank.colour_pixels(), blank.colour_pixels() + 844 * 540, uint8_t{225});
        return blank.SaveBMP(colFileNames[0]) != 0;
    };
    ASSERT_TRUE(write_blank_page());
    LoadPages whole_page;
    whole_page.InitPalette();
    ASSERT_TRUE(whole_page.LoadCOL(colFileNames[0], topFileNames[0]));
    const Bitmap page = testing::ExpectedPageScreen(whole_page, 0, 2001, 2008);
    LoadPages coloured_page;
    coloured_page.InitPalette();
    ASSERT_TRUE(coloured_page.LoadCOL(colFileNames[0], topFileNames[0]));
    coloured_page.FillAt(FillHooks{}, 410, 262, 29);

    struct Case {
        const char* name;
        int signal_number;
        std::function<void()> open;
        bool whole_fill_saved;
    };
    const Case cases[] = {
        {"SIGTERM during the fill", SIGTERM,
         [&] {
             Click(500, 400);
             std::this_thread::sleep_for(std::chrono::milliseconds(60));
         },
         false},
        {"SIGINT after the fill", SIGINT,
         [&] {
             Click(500, 400);
             ASSERT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(coloured_page, 0, 2001, 2008), kWholeScreen,
                                              std::chrono::seconds(10))),
                       "same");
         },
         true},
        {"SIGHUP under a message box", SIGHUP,
         [&] {
             // A fill that only this SIGTERM's save can keep, then the
             // solution of a page whose solve file is missing.
             Click(500, 400);
             ASSERT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(coloured_page, 0, 2001, 2008), kWholeScreen,
                                              std::chrono::seconds(10))),
                       "same");
             fs::remove(solveFileNames[0]);
             Xdotool("key s");
             std::this_thread::sleep_for(std::chrono::milliseconds(500));
             Click(376 + 64, 465 + 25);
             std::this_thread::sleep_for(std::chrono::seconds(1));
             EXPECT_NE(Describe(Compare(Screenshot(), QuestionOver(page), kWholeScreen)), "same")
                 << "the question has gone: the message box is up";
         },
         true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write_blank_page()) << c.name;
        const pid_t program = LaunchToFirstPage(&whole_page);
        c.open();
        const auto start = Clock::now();
        kill(program, c.signal_number);
        const int code = WaitExit(program, std::chrono::seconds(1));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(code, 0) << c.name << ": ended with 0 within a second (took " << took << " ms)";
        EXPECT_TRUE(EveryPageLoads()) << c.name;
        const long coloured = SavedPixelsOf(29);
        std::printf("%s: ended %lld ms after it, %ld of %d pixels coloured in the saved page\n", c.name,
                    static_cast<long long>(took), coloured, 844 * 540);
        if (c.whole_fill_saved) {
            EXPECT_EQ(coloured, 844 * 540) << c.name << ": the page was saved";
        } else {
            EXPECT_GT(coloured, 0) << c.name << ": the page was saved as it stood";
        }
    }
}

// A program that stops its stream in the middle of a sounding wave ends with
// a click. The ways out that leave the music playing to the very end (a
// termination signal; the window manager's close, whose closing screen has
// the music under it) fade it out first.
TEST_F(XvfbProgramTest, WaysOutWithTheMusicPlayingEndTheSoundWithAFadeNotACut) {
    struct Case {
        const char* name;
        std::function<int(pid_t)> end;
    };
    const Case cases[] = {
        {"SIGTERM",
         [&](pid_t program) {
             kill(program, SIGTERM);
             return WaitExit(program, std::chrono::seconds(2));
         }},
        {"the window manager's close, then the closing screen's Quit",
         [&](pid_t program) {
             EXPECT_TRUE(x11::SendDeleteWindow("Huepad K"));
             EXPECT_EQ(Describe(WaitForScreen(ClosingScreen(), kWholeScreen, std::chrono::seconds(10))), "same");
             Click(450 + 62, 696 + 26);
             return WaitExit(program, std::chrono::seconds(10));
         }},
    };
    for (const Case& c : cases) {
        m_recording = m_dir / "heard.raw";
        fs::remove(m_recording);
        const pid_t program = LaunchToFirstPage();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the music well under way
        EXPECT_EQ(c.end(program), 0) << c.name;
        std::vector<float> heard(fs::file_size(m_recording) / sizeof(float));
        FILE* file = std::fopen(m_recording.c_str(), "rb");
        ASSERT_NE(file, nullptr) << c.name;
        ASSERT_EQ(std::fread(heard.data(), sizeof(float), heard.size(), file), heard.size()) << c.name;
        std::fclose(file);
        // Interleaved stereo: the last sample that is not silence, and the
        // loudest within the last 4 frames up to it and within the 100 ms
        // before the last 30 ms.
        size_t end = heard.size();
        while (end > 0 && heard[end - 1] == 0.0f) --end;
        constexpr size_t kFrame = 2, kMs = 44 * kFrame;
        ASSERT_GT(end, 200 * kMs) << c.name << ": the recording has sound";
        const auto peak = [&](size_t from, size_t to) {
            float p = 0.0f;
            for (size_t i = from; i < to; ++i) p = std::max(p, std::fabs(heard[i]));
            return p;
        };
        const float playing = peak(end - 130 * kMs, end - 30 * kMs);
        const float last = peak(end - 4 * kFrame, end);
        std::printf("%s: peak %.4f just before the end, %.5f over its last 4 frames\n", c.name, playing, last);
        EXPECT_GT(playing, 0.01f) << c.name << ": the music was playing";
        EXPECT_LT(last, 0.004f) << c.name << ": the sound fades to silence, not cut off at " << last;
    }
    m_recording.clear();
}

// The display going from under the program, after a fill: the X server
// closing its connection (as at logout, when the server ends, or with xkill)
// or another client destroying its window. Xlib's own answer to either ends
// the process at once with 1, losing the fill; the program keeps the page
// and ends with 0 instead.
TEST_F(XvfbProgramTest, DisplayGoneFromUnderTheProgramKeepsThePageAndEndsWith0) {
    LoadPages coloured_page;
    coloured_page.InitPalette();
    ASSERT_TRUE(coloured_page.LoadCOL(colFileNames[0], topFileNames[0]));
    coloured_page.FillAt(FillHooks{}, 410, 262, 29);
    long coloured = 0;
    for (int y = 0; y < coloured_page.height(); ++y)
        for (int x = 0; x < coloured_page.width(); ++x) coloured += coloured_page.pixel(x, y) == 29 ? 1 : 0;
    ASSERT_GT(coloured, 0);
    struct Case {
        const char* name;
        bool (*act)(const char* title);
    };
    const Case cases[] = {
        {"connection closed by the X server", &x11::KillClientOf},
        {"window destroyed by another client", &x11::DestroyWindowNamed},
    };
    for (const Case& c : cases) {
        fs::copy_file(fs::path(HUEPAD_PRISTINE_DIR) / colFileNames[0], colFileNames[0],
                      fs::copy_options::overwrite_existing);
        const pid_t program = LaunchToFirstPage();
        Click(500, 400);
        ASSERT_EQ(Describe(WaitForScreen(testing::ExpectedPageScreen(coloured_page, 0, 2001, 2008), kWholeScreen,
                                         std::chrono::seconds(10))),
                  "same")
            << c.name;
        ASSERT_TRUE(c.act("Huepad K")) << c.name;
        const auto start = Clock::now();
        const int code = WaitExit(program, std::chrono::seconds(5));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(code, 0) << c.name << " (took " << took << " ms)";
        EXPECT_TRUE(EveryPageLoads()) << c.name;
        EXPECT_EQ(SavedPixelsOf(29), coloured) << c.name << ": the fill was saved";
        std::printf("%s: ended %lld ms after it\n", c.name, static_cast<long long>(took));
    }
}

// Standard output and error on a pipe nobody reads any more (a terminal's
// pipe closed, a log service gone): the warnings the libraries print on the
// way (no JACK server, ...) must not kill the program with SIGPIPE.
TEST_F(XvfbProgramTest, OutputToAReaderThatHasGoneDoesNotEndTheProgram) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    close(pipe_fds[0]);
    const pid_t program = LaunchToFirstPage(nullptr, pipe_fds[1]);
    close(pipe_fds[1]);
    Click(500, 400);
    EXPECT_EQ(QuitThroughTheClosingScreen(program), 0);
    EXPECT_TRUE(EveryPageLoads());
}

// Started with standard output and error closed (or only one of them, or
// input too), as a launcher or a desktop session may: the program runs and
// ends as ever, with 0, leaving the lock free for the next start, and no
// library's warning lands in a file of the program's (the lock file holds
// its four-byte cell and nothing else).
TEST_F(XvfbProgramTest, ClosedStandardDescriptorsNeitherHangTheEndNorFillTheLockFile) {
    struct Case {
        const char* name;
        unsigned closed;
    };
    const Case cases[] = {
        {"output and error closed", 6},
        {"error closed", 4},
        {"all three closed", 7},
    };
    const fs::path run = m_dir / "run";
    for (const Case& c : cases) {
        m_closedStandard = c.closed;
        // Each start after the first also shows that the one before left the
        // lock: a copy that finds it held ends at once and shows nothing.
        const pid_t program = LaunchToFirstPage();
        const int code = QuitThroughTheClosingScreen(program);
        EXPECT_EQ(code, 0) << c.name << (code == -1 ? ": did not end" : "");
        if (code == -1) SaveScreenshot("closed-descriptors-no-end");
        for (const fs::directory_entry& e : fs::directory_iterator(run)) {
            if (e.path().extension() != ".lock") continue;
            EXPECT_EQ(fs::file_size(e.path()), 4u) << c.name << ": " << e.path();
        }
        EXPECT_TRUE(EveryPageLoads()) << c.name;
    }
    m_closedStandard = 0;
    const pid_t again = LaunchToFirstPage();
    EXPECT_EQ(QuitThroughTheClosingScreen(again), 0) << "a start with every descriptor open";
}

// A resource folder whose icon is 2100 x 2100: more than the X server takes
// in one request. The program refuses the picture for its size and starts
// without an icon, instead of being ended by Xlib before the intro.
TEST_F(XvfbProgramTest, AnIconFarLargerThanItsSizeIsRefusedAndTheProgramStarts) {
    const fs::path install = m_dir / "install";
    fs::create_directories(install);
    fs::copy_file(HUEPAD_EXE, install / "huepad");
    fs::permissions(install / "huepad", fs::perms::owner_all);
    test::link_resource_folder(install / "resources", HUEPAD_RESOURCE_DIR);
    test::write_bmp(install / "resources" / "HPDIcon.bmp", 2100, 2100, 32);
    m_exe = install / "huepad";
    const pid_t program = LaunchToFirstPage();
    EXPECT_EQ(QuitThroughTheClosingScreen(program), 0);
    std::ifstream in(m_dir / "log.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("LoadResource : HPDIcon.bmp too large"), std::string::npos) << log;
    EXPECT_EQ(log.find("X error"), std::string::npos) << log;
    m_exe = HUEPAD_EXE;
}

// On whatever display the test runs on: the intro and the first page shown
// centred at the largest size that fits, the margins showing the border art
// continued outwards (not black), a colour, a swatch and a page region
// clicked where they show, and the same fill on screen and in the saved page
// as at 1024 x 768.
TEST_F(XvfbProgramTest, AnyDisplaySizeShowsTheScreenCentredAndClicksLandAsAt1024x768) {
    const Shot empty = Screenshot();
    ASSERT_GT(empty.width, 0);
    const ScreenPlacement place = place_screen(empty.width, empty.height);
    const std::string size = std::to_string(empty.width) + "x" + std::to_string(empty.height);
    const pid_t program = Launch();

    auto wait_scaled = [&](const Bitmap& expected, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        Difference d;
        do {
            d = CompareScaled(Screenshot(), place, expected);
            if (d.count == 0) return d;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (Clock::now() < end);
        return d;
    };
    EXPECT_EQ(Describe(wait_scaled(testing::ExpectedIntroScreen(), std::chrono::seconds(10))), "same")
        << "intro at " << size;

    // The margins: the border's art at the screen's scale, as far as the display goes.
    topBottomBorder = LoadBitmapResource("TopBottomBorder");
    leftRightBorder = LoadBitmapResource("LeftRightBorder");
    const MarginArt art = BorderMarginArt();
    ASSERT_TRUE(art.usable());
    std::vector<uint32_t> margins(static_cast<size_t>(empty.width) * empty.height, 0);
    paint_margins(place, art, margins.data(), empty.width, empty.height, empty.width);
    Xdotool("key Return");
    LoadPages& pages = FirstPage();
    EXPECT_EQ(Describe(wait_scaled(testing::ExpectedPageScreen(pages, 0, 2001, 2008), std::chrono::seconds(10))),
              "same")
        << "first page at " << size;
    SaveScreenshot("first-page-" + size);
    const Shot shot = Screenshot();
    int differ = 0, black = 0, margin = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (place.shown.contains({x, y})) continue;
            ++margin;
            const uint32_t got = shot.at(x, y);
            differ += got != margins[static_cast<size_t>(y) * shot.width + x];
            black += got == 0;
        }
    EXPECT_EQ(differ, 0) << "margin pixels other than the border art at " << size << " (of " << margin << ")";
    EXPECT_EQ(black, 0) << "black margin pixels at " << size;

    // Colour family 3, swatch 7, then the region: clicked in the middle of
    // where each shows.
    auto click = [&](int x, int y) {
        const Point p = OnDisplay(place, x, y);
        Xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    };
    click(colorButtons[3].x + colorButtons[3].width / 2, colorButtons[3].y + colorButtons[3].height / 2);
    click(swatchButtons[7].x + swatchButtons[7].width / 2, swatchButtons[7].y + swatchButtons[7].height / 2);
    EXPECT_EQ(Describe(wait_scaled(testing::ExpectedPageScreen(pages, 0, 2003, 2015), std::chrono::seconds(5))), "same")
        << "color 2003 and swatch 2015 selected at " << size;
    // The same region as at 1024 x 768.
    LoadPages filled;
    Point at;
    ASSERT_TRUE(FilledFirstPage(pages, filled, at));
    const int px = at.x, py = at.y;
    click(px + 90, py + 138);
    EXPECT_EQ(Describe(wait_scaled(testing::ExpectedPageScreen(filled, 0, 2003, 2015), std::chrono::seconds(10))),
              "same")
        << "the region filled with code 92 at " << size;
    SaveScreenshot("filled-92-" + size);
    // Q, the closing screen scaled like the rest, and its Quit button clicked where it shows.
    Xdotool("key q");
    EXPECT_EQ(Describe(wait_scaled(ClosingScreen(), std::chrono::seconds(10))), "same")
        << "the closing screen at " << size;
    click(450 + 62, 696 + 26);
    EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0);

    // Shown (and scaled) by the X server (Xvfb has shared memory and RENDER)
    // unless told to leave it to the program.
    std::ifstream in(m_dir / "log.txt");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* server = std::getenv("HUEPAD_SERVER_SCALING");
    const bool by_server = !(server && std::string(server) == "0");
    EXPECT_EQ(log.find("display: the screen is shared with the X server") != std::string::npos, by_server) << size;
    EXPECT_EQ(log.find("X error"), std::string::npos) << log;

    // The page as saved: exactly the fill of that region.
    LoadPages saved;
    saved.InitPalette();
    ASSERT_TRUE(saved.LoadCOL(colFileNames[0], topFileNames[0]));
    int wrong = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 844; ++x) wrong += saved.pixel(x, y) != filled.pixel(x, y);
    EXPECT_EQ(wrong, 0) << "page pixels saved other than the fill at " << size;
}

// The program in a language: its intro, first page, the Solve question, the
// About box and the closing screen, each waited for as the pictures of that
// language compose it (LoadBitmapResource in the language of this process).
struct LanguageScreens {
    Shot intro, page, question, about, closing;
};

// Where the pictures hold words on each screen: the greeting, the Quit face
// and the title card, the question with Yes and No (over the page), the
// About box's words, the farewell and the closing screen's Quit face.
const Rect kGreeting = Rect::from_size(282 + 30, 150 + 288, 400, 92);
const Rect kQuitFace = Rect::from_size(13, 20, 128, 50);
const Rect kTitleCard = Rect::from_size(414, 705, 196, 40);
const Rect kQuestion = Rect::from_size(356 + 20, 239 + 146, 272, 76);
const Rect kYesNo = Rect::from_size(376, 465, 272, 50);
const Rect kAboutWords = Rect::from_size(332 + 20, 204 + 237, 320, 50);
const Rect kFarewell = Rect::from_size(42, 256, 940, 236);
const Rect kClosingQuit = Rect::from_size(450, 696, 124, 52);

bool Inside(const std::vector<Rect>& areas, int x, int y) {
    for (const Rect& r : areas)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

TEST_F(XvfbProgramTest, PicturesSpeakTheChosenLanguageAtTheirWordsAndNowhereElse) {
    const fs::path locale = fs::path(HUEPAD_RESOURCE_DIR).parent_path() / "locale";
    auto screens_in = [&](const char* language) {
        LanguageScreens shots;
        // This process composes the expected screens in the same language.
        LoadTranslations({locale}, {language});
        m_language = language;
        const std::string name = std::string("lang-") + language;
        const Bitmap page = testing::ExpectedPageScreen(FirstPage(), 0, 2001, 2008);
        const auto shown = [&](const Bitmap& expected, const char* what, Shot& shot) {
            EXPECT_EQ(Describe(WaitForScreen(expected, kWholeScreen, std::chrono::seconds(10))), "same")
                << language << ": " << what;
            shot = Screenshot();
            SaveScreenshot(name + "-" + what);
        };
        const pid_t program = Launch();
        shown(testing::ExpectedIntroScreen(), "intro", shots.intro);
        Xdotool("key Return");
        shown(page, "page", shots.page);
        Xdotool("key s");
        shown(QuestionOver(page), "question", shots.question);
        Xdotool("key Escape");
        shown(page, "page-again", shots.page);
        Xdotool("key i");
        shown(AboutOver(page), "about", shots.about);
        Xdotool("key Escape");
        shown(page, "page-again", shots.page);
        Xdotool("key q");
        shown(ClosingScreen(), "closing", shots.closing);
        Click(450 + 62, 696 + 26);
        EXPECT_EQ(WaitExit(program, std::chrono::seconds(10)), 0) << language;
        ResetTranslations();
        return shots;
    };
    const LanguageScreens english = screens_in("en");
    ASSERT_FALSE(english.closing.pixels.empty());
    struct Screen {
        const char* name;
        const Shot LanguageScreens::*shot;
        std::vector<Rect> words;
    };
    const Screen screens[] = {
        {"intro", &LanguageScreens::intro, {kGreeting}},
        {"page", &LanguageScreens::page, {kQuitFace, kTitleCard}},
        {"question", &LanguageScreens::question, {kQuitFace, kTitleCard, kQuestion, kYesNo}},
        {"about", &LanguageScreens::about, {kQuitFace, kTitleCard, kAboutWords}},
        {"closing", &LanguageScreens::closing, {kFarewell, kClosingQuit}},
    };
    for (const char* language : {"de", "fr"}) {
        const LanguageScreens other = screens_in(language);
        for (const Screen& s : screens) {
            const Shot& a = english.*s.shot;
            const Shot& b = other.*s.shot;
            ASSERT_EQ(a.pixels.size(), b.pixels.size()) << language << " " << s.name;
            // Each area with words shows other words; nothing else changes.
            std::vector<int> inside(s.words.size(), 0);
            int outside = 0;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    if (a.at(x, y) == b.at(x, y)) continue;
                    bool counted = false;
                    for (size_t i = 0; i < s.words.size() && !counted; ++i)
                        if (Inside({s.words[i]}, x, y)) {
                            ++inside[i];
                            counted = true;
                        }
                    if (!counted) ++outside;
                }
            for (size_t i = 0; i < s.words.size(); ++i)
                EXPECT_GT(inside[i], 40) << language << " " << s.name << ": words area " << i << " is English";
            EXPECT_EQ(outside, 0) << language << " " << s.name << ": changed outside the words";
        }
    }
    // A language the program has no words for is English, to the pixel.
    const LanguageScreens unknown = screens_in("xx");
    for (const Screen& s : screens)
        EXPECT_TRUE((english.*s.shot).pixels == (unknown.*s.shot).pixels) << "xx " << s.name << " is not English";
}

// With every page gone, opening the first page shows a message box over the
// intro screen. Its words follow LANGUAGE; an unknown language is English.
TEST_F(XvfbProgramTest, MessageBoxSpeaksTheChosenLanguageAndNothingElseChanges) {
    fs::remove_all(m_dir / "SaveK001");
    const fs::path locale = fs::path(HUEPAD_RESOURCE_DIR).parent_path() / "locale";
    auto box_shown = [&](const char* language) {
        m_language = language;
        // The intro greets in that language too.
        LoadTranslations({locale}, {language});
        const Bitmap intro = testing::ExpectedIntroScreen();
        ResetTranslations();
        const pid_t program = Launch();
        EXPECT_EQ(Describe(WaitForScreen(intro, kWholeScreen, std::chrono::seconds(10))), "same") << language;
        Xdotool("key Return");
        // The box is up once the screen differs from the intro and holds still.
        Shot last;
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Shot now = Screenshot();
            if (Compare(now, intro, kWholeScreen).count > 0 && now.pixels == last.pixels) break;
            last = std::move(now);
        }
        SaveScreenshot(std::string("message-box-") + language);
        kill(program, SIGKILL);
        WaitExit(program, std::chrono::seconds(10));
        return last;
    };
    const Shot english = box_shown("en");
    const Shot unknown = box_shown("xx_YY");
    const Shot german = box_shown("de");
    ASSERT_FALSE(english.pixels.empty());
    ASSERT_EQ(german.pixels.size(), english.pixels.size());
    EXPECT_GT(Compare(english, testing::ExpectedIntroScreen(), kWholeScreen).count, 1000) << "no box shown";
    EXPECT_TRUE(unknown.pixels == english.pixels) << "an unknown language is not English";
    // German differs from English in the box's words and nowhere outside the
    // box's band across the middle of the screen, but for the intro's
    // greeting.
    int inside = 0, outside = 0;
    for (int y = 0; y < english.height; ++y)
        for (int x = 0; x < english.width; ++x) {
            if (english.at(x, y) == german.at(x, y) || Inside({kGreeting}, x, y)) continue;
            (y >= 250 && y < 520 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 200) << "the German box shows the English words";
    EXPECT_EQ(outside, 0) << "more than the box changed";
}

}  // namespace
}  // namespace huepad
