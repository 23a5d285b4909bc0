// X errors that are not the display going: the server refusing a request
// the program can do without is logged and ignored, where Xlib's own
// handler would end the process with 1. Runs under xvfb-run; each case runs
// in a child process, whose exit code says how it went.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/x11_connection.h"
#include "platform/window/termination.h"
#include "util/diagnostics.h"

// Last: Xlib's macros (None, Bool, Status) would break the test library's
// own names.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

namespace huepad {
namespace {

namespace fs = std::filesystem;

constexpr int kWentOn = 42;

class X11ErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        char pattern[] = "/tmp/huepad-x11-errors-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The child's exit code (128 + signal when one ended it).
    int RunInChild(const std::function<int()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            fs::current_path(m_dir);
            logEnabled = 1;
            _exit(body());
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string ReadLog() const {
        std::ifstream in(m_dir / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
};

TEST_F(X11ErrorsTest, ARequestOnAWindowThatIsNotThereIsLoggedAndIgnored) {
    const int code = RunInChild([] {
        InstallX11ErrorHandlers();
        Display* display = XOpenDisplay(nullptr);
        if (!display) return 2;
        // An id no client has: the server answers BadWindow.
        XMapWindow(display, 0x1FFFFFF);
        XSync(display, False);
        XChangeProperty(display, 0x1FFFFFF, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>("x"), 1);
        XSync(display, False);
        const bool counted = IgnoredX11Errors() == 2;
        // Not taken for the display going.
        const bool running = !termination_requested();
        XCloseDisplay(display);
        return counted && running ? kWentOn : 3;
    });
    EXPECT_EQ(code, kWentOn);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("display: X error 3 (BadWindow"), std::string::npos) << log;
    EXPECT_NE(log.find("ignored"), std::string::npos) << log;
    EXPECT_EQ(log.find("the program ends"), std::string::npos) << log;
}

// The icon of a damaged resource folder reached the display as 2100 x 2100:
// more than the server takes in one request (BadLength).
TEST_F(X11ErrorsTest, AnIconTooLargeForTheServerLeavesTheDisplayRunning) {
    const int code = RunInChild([] {
        std::string error;
        std::unique_ptr<Backend> backend = create_sdl_backend(error);
        if (!backend) return 2;
        if (!backend->open_display("x11 errors")) return 3;
        backend->show_display(true);
        constexpr int kSide = 2100;
        backend->set_icon(IconImage{kSide, kSide, std::vector<uint32_t>(size_t{kSide} * kSide, 0xFF3366CCu)});
        // The error comes back while the display thread reads what the
        // server sent; without a handler of ours Xlib ends the process then.
        // The limit only keeps a broken run from hanging.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<InputEvent> events;
        while (IgnoredX11Errors() == 0 && std::chrono::steady_clock::now() < give_up) {
            backend->wait_events(20);
            backend->poll_events(events);
        }
        if (IgnoredX11Errors() == 0) return 4;
        // And the display still answers.
        backend->set_title("still here");
        std::string failed;
        backend->enter_fullscreen(failed);
        backend.reset();
        return termination_requested() ? 5 : kWentOn;
    });
    EXPECT_EQ(code, kWentOn) << "1 is Xlib's own handler ending the process";
    const std::string log = ReadLog();
    EXPECT_NE(log.find("display: X error 16 (BadLength"), std::string::npos) << log;
}

}  // namespace
}  // namespace huepad
