// From exec to the first frame on the screen, under an X server (run it under
// `xvfb-run -a -s '-screen 0 1024x768x24'`): the program's intro screen, and
// Debian's tuxpaint measured the same way, right after it, when it is
// installed (not a dependency of the project). Each run
// starts the program afresh, watches two rows of the screen until they
// change (and, for this program, until they show the intro screen), and
// ends it. Also the resident memory on the first page with the music
// playing.
//
// The intro screen is painted and handed to the display before the music
// device's opening pauses (16 channels x 10 ms) run, so they are not part of
// the intro figure. Compare the two medians of one run: the program's intro
// should come in at most 0.7 x tuxpaint's first frame.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program/x11_rows.h"
#include "resources/catalogue.h"
#include "tests/program/expected_screen.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRowA = 300;  // through the dots and the intro picture, clear of the OK button
constexpr int kRowB = 500;
constexpr int kWidth = 1024;

struct Workdir {
    Workdir() {
        char pattern[] = "/tmp/huepad-startup-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR), path, fs::copy_options::recursive);
        fs::create_directories(path / "run");
        fs::permissions(path / "run", fs::perms::owner_all);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
    }
    ~Workdir() { fs::remove_all(path); }
    fs::path path;
};

Workdir& workdir() {
    static Workdir w;
    return w;
}

// One connection to the X server for the whole run.
x11::ScreenRows& Screen() {
    static x11::ScreenRows screen;
    return screen;
}

pid_t Launch(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workdir().path.c_str()) != 0) _exit(127);
        setenv("XDG_RUNTIME_DIR", (workdir().path / "run").c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::vector<uint32_t> Row(const Bitmap& b, int y) {
    std::vector<uint32_t> r(kWidth);
    for (int x = 0; x < kWidth; ++x) r[static_cast<size_t>(x)] = b.pixel(x, y);
    return r;
}

// Runs `argv` once: seconds to the first change of the two rows, and to the
// rows showing `a` and `b` (when given). Negative when it never came.
struct Times {
    double first_change = -1;
    double shown = -1;
};
Times MeasureOnce(x11::ScreenRows& screen, const std::vector<std::string>& argv, const std::vector<uint32_t>* a,
                  const std::vector<uint32_t>* b) {
    // The screen as it is without the program (wait for the last run's window to go).
    std::vector<uint32_t> before_a = screen.row(kRowA, kWidth), before_b = screen.row(kRowB, kWidth);
    Times t;
    const auto start = Clock::now();
    const pid_t pid = Launch(argv);
    const auto limit = start + std::chrono::seconds(15);
    while (Clock::now() < limit) {
        const auto ra = screen.row(kRowA, kWidth), rb = screen.row(kRowB, kWidth);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (t.first_change < 0 && (ra != before_a || rb != before_b)) t.first_change = s;
        if (a && ra == *a && rb == *b) {
            t.shown = s;
            break;
        }
        if (!a && t.first_change >= 0) break;
        // A short rest between looks keeps the watcher from taking the
        // program's processor time.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Stop(pid);
    // Let the X server repaint what the window covered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return t;
}

constexpr const char* kTuxpaint = "/usr/bin/tuxpaint";

// Each repetition starts the program and then tuxpaint (when installed), one
// right after the other, so both see the same load on a shared machine;
// tuxpaint_ms and ratio (the program's time over tuxpaint's) are counted
// per repetition and their medians read beside the program's.
void BM_ExecToIntroFrame(benchmark::State& state) {
    x11::ScreenRows& screen = Screen();
    if (!screen.ok()) {
        for (auto _ : state) state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    workdir();
    const bool tuxpaint = fs::exists(kTuxpaint);
    const Bitmap intro = testing::ExpectedIntroScreen();
    const auto a = Row(intro, kRowA), b = Row(intro, kRowB);
    for (auto _ : state) {
        const Times t = MeasureOnce(screen, {HUEPAD_EXE}, &a, &b);
        // A run whose intro never showed counts as the whole wait, and is counted.
        const double shown = t.shown < 0 ? 15.0 : t.shown;
        state.counters["runs_without_intro"] = t.shown < 0 ? 1 : 0;
        state.SetIterationTime(shown);
        state.counters["first_change_ms"] = t.first_change * 1000;
        if (tuxpaint) {
            const Times tux = MeasureOnce(screen, {kTuxpaint, "--nosound", "--nolockfile"}, nullptr, nullptr);
            const double first = tux.first_change < 0 ? 15.0 : tux.first_change;
            state.counters["tuxpaint_ms"] = first * 1000;
            state.counters["ratio"] = shown / first;
        }
    }
}
BENCHMARK(BM_ExecToIntroFrame)->Iterations(1)->Repetitions(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resident memory once the first page shows and the music has played a while.
void BM_ResidentMemoryOnFirstPage(benchmark::State& state) {
    x11::ScreenRows& screen = Screen();
    if (!screen.ok()) {
        for (auto _ : state) state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    workdir();
    const Bitmap intro = testing::ExpectedIntroScreen();
    const auto a = Row(intro, kRowA), b = Row(intro, kRowB);
    for (auto _ : state) {
        const pid_t pid = Launch({HUEPAD_EXE});
        const auto limit = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < limit && !(screen.row(kRowA, kWidth) == a && screen.row(kRowB, kWidth) == b))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::system("xdotool key Return") != 0) state.SkipWithError("xdotool failed");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        long rss_kb = 0;
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) rss_kb = std::stol(line.substr(6));
        Stop(pid);
        state.counters["rss_MB"] = static_cast<double>(rss_kb) / 1024.0;
        state.SetIterationTime(1);
    }
}
BENCHMARK(BM_ResidentMemoryOnFirstPage)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
