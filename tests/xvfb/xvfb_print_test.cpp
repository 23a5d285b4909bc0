// Printing with the real program under an X server (the test runs under
// xvfb-run) and the machine's real print service: cupsd with a PDF printer
// as the default destination (the ctest fixture print_service_setup starts
// and adds them). P and Enter, and the Print button with the dialog's Print
// button, each hand one job to CUPS; the PDF that comes out is rendered with
// pdftoppm and checked at the rectangles BitmapSizing gives. P then Escape,
// and the dialog's Cancel, print nothing. With no print service at all the
// page is saved as a PDF file in the user's folder and a message says where.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "print/print_layout.h"
#include "resources/catalogue.h"
#include "tests/common/program_workdir.h"
#include "ui/buttons.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An RGB picture read from a binary PPM stream (import, pdftoppm).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (uint32_t{rgb[i]} << 16) | (uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
    }
    bool white(int x, int y) const { return (at(x, y) & 0xF0F0F0) == 0xF0F0F0; }
    bool dark(int x, int y) const {
        const uint32_t c = at(x, y);
        return ((c >> 16) & 0xFF) < 64 && ((c >> 8) & 0xFF) < 64 && (c & 0xFF) < 64;
    }
};

Picture ReadPpm(const std::string& command) {
    Picture p;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return p;
    char magic[3] = {};
    int max = 0;
    if (std::fscanf(pipe, "%2s %d %d %d", magic, &p.width, &p.height, &max) == 4 && std::string(magic) == "P6" &&
        max == 255) {
        std::fgetc(pipe);
        p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
        if (std::fread(p.rgb.data(), 1, p.rgb.size(), pipe) != p.rgb.size()) p = {};
    } else {
        p = {};
    }
    pclose(pipe);
    return p;
}

Picture Screenshot() { return ReadPpm("import -window root -depth 8 ppm:- 2>/dev/null"); }

std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

void Xdotool(const std::string& args) {
    const std::string command = "xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The job's sheet as the log gives it: printable area and the two
// rectangles after BitmapSizing.
struct SheetLayout {
    int32_t xPage = 0, yPage = 0;
    PrintRect top, page;
};

class XvfbPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        char pattern[] = "/tmp/huepad-xvfb-print-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR), m_dir, fs::copy_options::recursive);
        test::KeepOnlyTheSixPages(m_dir / "SaveK001");
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all);
        fs::create_directories(m_dir / "home");
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
    }

    void TearDown() override {
        if (m_program > 0) {
            kill(m_program, SIGKILL);
            waitpid(m_program, nullptr, 0);
        }
        fs::remove_all(m_dir);
    }

    // Starts the program in the test's folder and goes on to the first page.
    void LaunchToFirstPage(const char* cups_server = nullptr) {
        m_program = fork();
        if (m_program == 0) {
            if (chdir(m_dir.c_str()) != 0) _exit(127);
            setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
            setenv("HUEPAD_LOG", "1", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (cups_server) {
                // The saved PDF goes to this home; printing to cups-pdf
                // lands in the job owner's own home whatever this says.
                setenv("HOME", (m_dir / "home").c_str(), 1);
                unsetenv("XDG_CONFIG_HOME");
                setenv("CUPS_SERVER", cups_server, 1);
            }
            execl(HUEPAD_EXE, HUEPAD_EXE, static_cast<char*>(nullptr));
            _exit(127);
        }
        // The intro screen is up once the window was shown and activated.
        ASSERT_TRUE(WaitForLog("WM_ACTIVATEAPP", 10s)) << Log();
        std::this_thread::sleep_for(500ms);
        Xdotool("key Return");
        // The play buttons are made with the first page; the Print button's
        // face then shows at its place.
        ASSERT_TRUE(WaitFor([&] { return PageShown(); }, 10s)) << "the first page";
        m_pageShot = Screenshot();
    }

    bool PageShown() {
        const Picture s = Screenshot();
        // The Print button's face (not the intro screen) and no dialog over
        // the page's centre, compared with the program's own page pixels.
        if (s.width != 1024) return false;
        LoadPages& pages = FirstPage();
        int same = 0;
        for (int y = 150; y < 530; y += 40)
            for (int x = 100; x < 800; x += 50) {
                const uint8_t v = pages.pixel(x, y);
                const bool blank_shown = s.at(x + 90, y + 138) == 0xEFEFEF;
                same += (v == 225) == blank_shown;
            }
        return same == 10 * 14 && s.at(917, 45) != s.at(512, 384);
    }

    template <typename Check>
    bool WaitFor(Check check, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        do {
            if (check()) return true;
            std::this_thread::sleep_for(50ms);
        } while (Clock::now() < end);
        return false;
    }

    std::string Log() { return ReadFile(m_dir / "log.txt"); }
    bool WaitForLog(const std::string& pattern, std::chrono::milliseconds limit) {
        const std::regex re(pattern);
        return WaitFor([&] { return std::regex_search(Log(), re); }, limit);
    }
    int CountInLog(const std::string& text) {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    // The job handed to CUPS: waits for it to complete and returns its PDF.
    fs::path CompletedJobPdf() {
        std::smatch m;
        const std::string log = Log();
        if (!std::regex_search(log, m, std::regex("CupsDevice: job ([0-9]+) on [^ ]+ handed over"))) return {};
        const std::string id = m[1];
        const std::regex done("(^|\n)[^ ]+-" + id + " ");
        if (!WaitFor([&] { return std::regex_search(Output("lpstat -W completed -o 2>/dev/null"), done); }, 30s))
            return {};
        const passwd* pw = getpwuid(getuid());
        const fs::path out = fs::path(pw ? pw->pw_dir : "/root") / "PDF";
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            if (e.path().filename().string().find("job_" + id + ".pdf") != std::string::npos) return e.path();
        return {};
    }

    SheetLayout LayoutFromLog() {
        SheetLayout l;
        const std::string log = Log();
        std::smatch m;
        if (std::regex_search(log, m, std::regex("GetDeviceCaps : xPage ([0-9]+)  yPage ([0-9]+)"))) {
            l.xPage = std::stoi(m[1]);
            l.yPage = std::stoi(m[2]);
        }
        l.page = kUnscaledPageRect;
        l.top = kUnscaledTopRect;
        BitmapSizing(l.page, l.top, l.xPage, l.yPage);
        return l;
    }

    // The sheet as printed: the PDF rendered at 100 dpi, one page, checked
    // in landscape coordinates of the job's device pixels (300 dpi).
    void ExpectPrintedSheet(const fs::path& pdf) {
        ASSERT_FALSE(pdf.empty()) << "no PDF came out";
        const std::string info = Output("pdfinfo " + Quoted(pdf));
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        const Picture p = ReadPpm("pdftoppm -r 100 " + Quoted(pdf));
        ASSERT_GT(p.width, 0);
        const SheetLayout l = LayoutFromLog();
        ASSERT_GT(l.xPage, 0);
        // The landscape sheet may come back as portrait with the drawing
        // turned a quarter left; either way map device (x, y) to rendered.
        const bool turned = p.width < p.height;
        const double s = 100.0 / 300.0;
        auto X = [&](double x, double y) { return static_cast<int>(turned ? y * s : x * s); };
        auto Y = [&](double x, double y) { return static_cast<int>(turned ? (l.xPage - x) * s : y * s); };
        auto dark = [&](double x, double y) { return p.dark(X(x, y), Y(x, y)); };
        auto white = [&](double x, double y) { return p.white(X(x, y), Y(x, y)); };
        // Walks from (x, y) in steps of (dx, dy) device pixels until `is`
        // holds; returns the device coordinate along the walk (or -1).
        auto edge = [&](double x, double y, double dx, double dy, auto is) {
            for (int i = 0; i < 4000; ++i, x += dx, y += dy)
                if (is(x, y)) return dx != 0 ? x : y;
            return -1.0;
        };
        const double tolerance = 2 / s;  // two rendered pixels
        const PrintRect& pg = l.page;
        const PrintRect& tp = l.top;
        const double midY = pg.top + pg.bottom / 2.0, midX = pg.left + pg.right / 2.0;
        // Black frame on the left, right and bottom, at the page rectangle.
        EXPECT_NEAR(edge(pg.left - 60, midY, 1, 0, dark), pg.left, tolerance) << "left frame";
        EXPECT_NEAR(edge(pg.left + pg.right + 60, midY, -1, 0, dark), pg.left + pg.right - 1, tolerance)
            << "right frame";
        EXPECT_NEAR(edge(midX, pg.top + pg.bottom + 60, 0, -1, dark), pg.top + pg.bottom - 1, tolerance)
            << "bottom frame";
        const double frame = 6.0 * pg.right / 856;
        EXPECT_TRUE(dark(pg.left + frame / 2, midY) && dark(pg.left + pg.right - frame / 2, midY) &&
                    dark(midX, pg.top + pg.bottom - frame / 2))
            << "the frame is solid";
        // The strip on top, its first row at the top rectangle.
        auto not_white = [&](double x, double y) { return !white(x, y); };
        EXPECT_NEAR(edge(midX, tp.top - 60, 0, 1, not_white), tp.top, tolerance) << "top of the strip";
        // The strip is the page's top layer: its flat areas print in their colours.
        std::vector<uint32_t> screen(1024 * 768, 0);
        FirstPage().PaintTopDib({screen.data(), 1024, 768, 1024});
        auto strip = [&](int sx, int sy) { return screen[static_cast<size_t>(90 + sy) * 1024 + 90 + sx]; };
        int flat = 0, off = 0;
        for (int sy = 4; sy < 44; sy += 5)
            for (int sx = 4; sx < 840; sx += 23) {
                bool uniform = true;
                for (int d = -3; d <= 3 && uniform; ++d)
                    uniform = strip(sx + d, sy) == strip(sx, sy) && strip(sx, sy + d) == strip(sx, sy);
                if (!uniform) continue;
                ++flat;
                const uint32_t want = strip(sx, sy);
                const double dx = tp.left + (sx + 0.5) * tp.right / 844.0, dy = tp.top + (sy + 0.5) * tp.bottom / 48.0;
                const uint32_t got = p.at(X(dx, dy), Y(dx, dy));
                for (int shift : {16, 8, 0})
                    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
                        24) {
                        ++off;
                        break;
                    }
            }
        EXPECT_GT(flat, 20);
        EXPECT_EQ(off, 0) << "strip pixels printed in another colour";
        // Outside the picture the sheet is white.
        EXPECT_TRUE(white(pg.left - 20, midY) && white(pg.left + pg.right + 20, midY) &&
                    white(midX, pg.top + pg.bottom + 20) && white(midX, tp.top - 20));
        // Blank (light grey on the screen) prints white: every blank pixel
        // of the page well inside a blank area.
        LoadPages& pages = FirstPage();
        int blank = 0, wrong = 0;
        for (int y = 10; y < 530; y += 13)
            for (int x = 10; x < 834; x += 17) {
                bool inside = true;
                for (int d = -3; d <= 3 && inside; ++d)
                    inside = pages.pixel(x + d, y) == 225 && pages.pixel(x, y + d) == 225;
                if (!inside) continue;
                ++blank;
                const double dx = pg.left + (x + 6.5) * pg.right / 856.0;
                const double dy = pg.top + (y + 0.5) * pg.bottom / 546.0;
                if (!white(dx, dy)) ++wrong;
            }
        EXPECT_GT(blank, 200);
        EXPECT_EQ(wrong, 0) << "blank pixels that did not print white";
    }

    static LoadPages& FirstPage() {
        static LoadPages pages;
        static bool loaded = false;
        if (!loaded) {
            pages.InitPalette();
            loaded = pages.LoadCOL((fs::path(HUEPAD_PRISTINE_DIR) / colFileNames[0]).string(),
                                   (fs::path(HUEPAD_PRISTINE_DIR) / topFileNames[0]).string()) != 0;
        }
        return pages;
    }

    // The dialog's buttons: Print and Cancel at its bottom right. The dialog
    // is centred and grows by one row per destination (at most 8).
    static Point DialogButton(bool cancel, int destinations) {
        const int rows = std::max(1, std::min(destinations, 8));
        const int height = 94 + rows * 40 + (rows - 1) * 6 + 76;
        const int top = (768 - height) / 2;
        const int x = cancel ? 232 + 560 - 20 - 60 : 232 + 560 - 20 - 120 - 12 - 60;
        return {x, top + height - 20 - 18};
    }
    static int Destinations() {
        const std::string out = Output("lpstat -e 2>/dev/null");
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }

    void ExpectScreenAndPageUnchanged() {
        ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb == m_pageShot.rgb; }, 5s))
            << "the screen after printing is the screen before";
        EXPECT_EQ(ReadFile(m_dir / colFileNames[0]), ReadFile(fs::path(HUEPAD_PRISTINE_DIR) / colFileNames[0]));
    }

    fs::path m_dir;
    pid_t m_program = -1;
    Picture m_pageShot;
};

TEST_F(XvfbPrintTest, PAndEnterPrintOneLandscapePageThroughCups) {
    LaunchToFirstPage();
    Xdotool("key p");
    ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb != m_pageShot.rgb; }, 5s)) << "the print dialog shows";
    Xdotool("key Return");
    ASSERT_TRUE(WaitForLog("CupsDevice: job [0-9]+ on [^ ]+ handed over|error trying to print", 30s));
    EXPECT_EQ(CountInLog("handed over"), 1) << Log();
    ExpectPrintedSheet(CompletedJobPdf());
    ExpectScreenAndPageUnchanged();
}

TEST_F(XvfbPrintTest, ThePrintButtonAndTheDialogsPrintButtonPrintOnePage) {
    LaunchToFirstPage();
    const ButtonSlot& print = controlButtons[1];
    Xdotool("mousemove " + std::to_string(print.x + print.width / 2) + " " +
            std::to_string(print.y + print.height / 2) + " click 1");
    ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb != m_pageShot.rgb; }, 5s)) << "the print dialog shows";
    std::this_thread::sleep_for(300ms);
    const Point ok = DialogButton(false, Destinations());
    Xdotool("mousemove " + std::to_string(ok.x) + " " + std::to_string(ok.y) + " click 1");
    ASSERT_TRUE(WaitForLog("CupsDevice: job [0-9]+ on [^ ]+ handed over|error trying to print", 30s));
    EXPECT_EQ(CountInLog("handed over"), 1) << Log();
    ExpectPrintedSheet(CompletedJobPdf());
}

TEST_F(XvfbPrintTest, EscapeAndCancelPrintNothingAndLeaveTheWindowUsable) {
    LaunchToFirstPage();
    Xdotool("key p");
    ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb != m_pageShot.rgb; }, 5s)) << "the print dialog shows";
    Xdotool("key Escape");
    ExpectScreenAndPageUnchanged();
    Xdotool("key p");
    ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb != m_pageShot.rgb; }, 5s)) << "the dialog shows again";
    std::this_thread::sleep_for(300ms);
    const Point cancel = DialogButton(true, Destinations());
    Xdotool("mousemove " + std::to_string(cancel.x) + " " + std::to_string(cancel.y) + " click 1");
    // The pointer moved over the dialog; the page shows again once it is gone.
    Xdotool("mousemove 5 760");
    ExpectScreenAndPageUnchanged();
    EXPECT_EQ(CountInLog("CPrinter::CPrinter: Unable to get a printer DC"), 2);
    EXPECT_EQ(CountInLog("CupsDevice: job"), 0);
    // Still usable: Quit shows the closing screen, whose Quit button ends the program.
    Xdotool("key q");
    std::this_thread::sleep_for(500ms);
    Xdotool("mousemove 512 722 click 1");
    EXPECT_TRUE(WaitFor(
        [&] {
            int status = 0;
            if (waitpid(m_program, &status, WNOHANG) != m_program) return false;
            m_program = -1;
            return true;
        },
        10s));
}

TEST_F(XvfbPrintTest, WithNoPrintServiceThePageIsSavedAsAPdfInTheUsersFolder) {
    LaunchToFirstPage((m_dir / "no-such-cupsd.sock").c_str());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Xdotool("key p");
        ASSERT_TRUE(WaitFor([&] { return Screenshot().rgb != m_pageShot.rgb; }, 5s)) << "the print dialog shows";
        Xdotool("key Return");
        ASSERT_TRUE(WaitFor([&] { return CountInLog("CPrinter::CPrinter: saved") == round; }, 20s)) << Log();
        // The message says where the file went; Enter closes it.
        std::this_thread::sleep_for(300ms);
        Xdotool("key Return");
        ExpectScreenAndPageUnchanged();
    }
    std::vector<fs::path> saved;
    for (const auto& e : fs::directory_iterator(m_dir / "home")) saved.push_back(e.path());
    ASSERT_EQ(saved.size(), 2u) << "two files, the second beside the first";
    for (const fs::path& pdf : saved) {
        EXPECT_EQ(pdf.extension(), ".pdf");
        EXPECT_NE(pdf.filename().string().find("Huepad page"), std::string::npos);
        const std::string info = Output("pdfinfo " + Quoted(pdf));
        EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
        EXPECT_NE(Log().find("saved " + pdf.string()), std::string::npos);
    }
    ExpectPrintedSheet(saved.front());
}

}  // namespace
}  // namespace huepad
