// A click fill over a whole blank page (844 x 540, one region) and the Clear
// of it, paced and drawn as the program does them (real clock, the program's
// PaintPage at every frame, one message pumped per pixel, the display given
// the latest screen at most once per refresh), on the real SDL back end: in
// a 1024 x 768 window shown 1 : 1 beside the same window full screen, where
// it is scaled to the display (smooth at 1920 x 1080). Run under
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bench/bench_fill_present
// The fill waits for the next millisecond at each frame, so it can take no
// less than its frame count in milliseconds; ms_per_frame is how far above
// that it runs. cpu_ms is the process's CPU time (all its threads) per fill,
// x_cpu_ms the X server's over the same fill (when it is found), presents the
// frames the display was handed and display_ms_per_present the display
// thread's own CPU time per such frame.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window/window_system.h"
#include "ui/commands.h"
#include "util/bitmap_blit.h"
#include "util/clock.h"

namespace huepad {
namespace {

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The X server of $DISPLAY (an Xvfb or Xorg whose arguments name the display).
int XServerPid() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return -1;
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    int found = -1;
    while (dirent* e = readdir(proc)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (cmd.find("Xvfb") == std::string::npos && cmd.find("Xorg") == std::string::npos) continue;
        for (size_t at = 0; at < cmd.size(); at = cmd.find('\0', at) + 1) {
            if (std::strcmp(cmd.c_str() + at, display) == 0) found = pid;
            if (cmd.find('\0', at) == std::string::npos) break;
        }
        if (found > 0) break;
    }
    closedir(proc);
    return found;
}

// utime + stime of a process in milliseconds.
double ProcessCpuMsOf(int pid) {
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) !=
        2)
        return 0;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU time of this process's thread named `name`, in milliseconds (from
// the scheduler's own nanosecond count); 0 when there is none.
double ThreadCpuMs(const char* name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    double ms = 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(dir + "/comm");
        std::string thread_name;
        std::getline(comm, thread_name);
        if (thread_name != name) continue;
        std::ifstream sched(dir + "/schedstat");
        double ns = 0;
        sched >> ns;
        ms = ns / 1e6;
        break;
    }
    closedir(tasks);
    return ms;
}

// The SDL back end, counting the frames it takes.
class CountingBackend final : public Backend {
public:
    explicit CountingBackend(std::unique_ptr<Backend> inner) : m_inner(std::move(inner)) {}
    int64_t frames = 0;

    bool open_display(const std::string& title) override { return m_inner->open_display(title); }
    void set_title(const std::string& title) override { m_inner->set_title(title); }
    void show_display(bool visible) override { m_inner->show_display(visible); }
    void set_icon(const IconImage& icon) override { m_inner->set_icon(icon); }
    bool enter_fullscreen(std::string& failed_step) override { return m_inner->enter_fullscreen(failed_step); }
    void leave_fullscreen() override { m_inner->leave_fullscreen(); }
    void raise_display() override { m_inner->raise_display(); }
    void set_margin_art(const MarginArt& art) override { m_inner->set_margin_art(art); }
    void poll_events(std::vector<InputEvent>& out) override { m_inner->poll_events(out); }
    bool has_pending_events() const override { return m_inner->has_pending_events(); }
    void wait_events(uint32_t timeout_ms) override { m_inner->wait_events(timeout_ms); }
    void sleep_ms(uint32_t ms) override { m_inner->sleep_ms(ms); }
    bool present(const SurfaceView& screen, const ScreenDamage& changed, bool force) override {
        const bool taken = m_inner->present(screen, changed, force);
        frames += taken ? 1 : 0;
        return taken;
    }
    bool present_due(uint32_t now_ms) override { return m_inner->present_due(now_ms); }
    uint32_t next_present_ms(uint32_t now_ms) override { return m_inner->next_present_ms(now_ms); }
    bool set_wake_flag(WakeFlag* flag) override { return m_inner->set_wake_flag(flag); }
    void wake_at(uint32_t due_ms) override { m_inner->wake_at(due_ms); }
    void set_cursor(const Cursor& cursor) override { m_inner->set_cursor(cursor); }

private:
    std::unique_ptr<Backend> m_inner;
};

// Long enough for the display thread to show a frame it was just handed.
constexpr auto kDisplaySettles = std::chrono::milliseconds(30);

// 0: the click fill; 1: Clear.
void FillOrClear(benchmark::State& state, bool clear) {
    const bool full_screen = state.range(0) == 1;
    std::string error;
    std::unique_ptr<Backend> backend = create_sdl_backend(error);
    if (!backend) {
        for (auto _ : state) state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    auto counting = std::make_unique<CountingBackend>(std::move(backend));
    CountingBackend& frames_taken = *counting;
    WindowSystem ws(std::move(counting));
    WindowSpec spec;
    spec.rect = Rect::from_size(0, 0, kScreenWidth, kScreenHeight);
    spec.display = true;
    spec.visible = false;
    spec.proc = [](Window& w, uint32_t m, WParam wp, LParam lp) { return default_window_proc(w, m, wp, lp); };
    const WindowHandle main = ws.create_window(std::move(spec));
    std::string failed;
    if (full_screen && !ws.enter_fullscreen(failed)) state.SkipWithError(("no full screen: " + failed).c_str());
    ws.show_window(main, SW_SHOW);
    // Let the window settle on the display (mapped, full screen, first frames).
    Message msg;
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < settle) {
        while (ws.peek_message(msg, {}, 0, 0, PeekRemove::Remove)) ws.dispatch_message(msg);
        ws.present(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    LoadPages& store = GetLoadPages();
    store.InitPalette();
    const auto file = EncodeLineArtFile(kPageWidth, kPageHeight,
                                        std::vector<uint8_t>(static_cast<size_t>(kPageWidth) * kPageHeight, 225));
    MemorySource source(file);
    if (store.LoadCOLFrom(source, "blank") != 1) state.SkipWithError("blank page did not load");

    // The program's own painter of the page.
    struct Painter final : PagePainter {
        WindowHandle window;
        void PaintPage() override { huepad::PaintPage(window); }
        void PaintFrame() override {
            if (window_system().frame_due()) huepad::PaintPage(window);
        }
    } painter;
    painter.window = main;
    struct Pump final : MessagePump {
        WindowSystem* ws;
        bool PumpOne() override {
            Message m;
            if (!ws->peek_message(m, {}, 0, 0, PeekRemove::Remove)) return false;
            ws->translate_message(m);
            ws->dispatch_message(m);
            return true;
        }
        const WakeFlag* PendingFlag() override { return ws->pending_flag(); }
        uint32_t WaitForFrame(Clock&, uint32_t earliest_ms, uint32_t latest_ms) override {
            return ws->wait_for_frame(earliest_ms, latest_ms);
        }
    } pump;
    pump.ws = &ws;
    FillHooks hooks;
    hooks.clock = &GetClock();
    hooks.painter = &painter;
    hooks.pump = &pump;

    const int x_server = XServerPid();
    int code = 1;
    double total_ms = 0, total_frames = 0, total_cpu = 0, total_x = 0, total_display = 0, total_presented = 0;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        if (clear) {
            state.PauseTiming();
            store.FillAt(FillHooks{}, kPageWidth / 2, kPageHeight / 2, code);
            huepad::PaintPage(main);
            ws.present(true);
            // The display thread shows that frame before the Clear starts,
            // so its work is not counted as the Clear's.
            std::this_thread::sleep_for(kDisplaySettles);
            state.ResumeTiming();
        }
        // Read last, so reading the others is not counted.
        const double x_cpu = ProcessCpuMsOf(x_server);
        const double display_cpu = ThreadCpuMs("huepad-display");
        const int64_t presented = frames_taken.frames;
        const double cpu = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        const FillStats stats =
            clear ? store.ClearPage(hooks) : store.FillAt(hooks, kPageWidth / 2, kPageHeight / 2, code);
        // What the program does next: it goes idle and the last frame shows.
        ws.present(true);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The CPU counted includes the display thread showing that last
        // frame, which it finishes after the present returns.
        std::this_thread::sleep_for(kDisplaySettles);
        total_cpu += ProcessCpuMs() - cpu;
        total_x += ProcessCpuMsOf(x_server) - x_cpu;
        total_display += ThreadCpuMs("huepad-display") - display_cpu;
        total_presented += static_cast<double>(frames_taken.frames - presented);
        state.SetIterationTime(ms / 1000);
        total_ms += ms;
        total_frames += stats.frames;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frames"] = total_frames / n;
    state.counters["ms_per_frame"] = total_frames > 0 ? total_ms / total_frames : 0;
    state.counters["cpu_ms"] = total_cpu / n;
    state.counters["x_cpu_ms"] = total_x / n;
    // The display thread's own CPU time per frame it was handed.
    state.counters["presents"] = total_presented / n;
    state.counters["display_ms_per_present"] = total_presented > 0 ? total_display / total_presented : 0;
    ws.show_window(main, SW_HIDE);
}

void BM_WholePageFillPresented(benchmark::State& state) { FillOrClear(state, false); }
void BM_ClearPresented(benchmark::State& state) { FillOrClear(state, true); }

// 0: a 1024 x 768 window, shown 1 : 1; 1: full screen, scaled to the display.
BENCHMARK(BM_WholePageFillPresented)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearPresented)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
