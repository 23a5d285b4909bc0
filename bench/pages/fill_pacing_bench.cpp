// What a fill costs the machine while it waits for its frames: the click fill
// over a whole page and the Clear sweep, paced on the real clock, painting
// each frame into a screen surface and looking at an idle message queue
// after every step, as the program runs them. Wall time is the animation the
// child sees (ideally one frame per millisecond tick); CPU time is what the
// waiting costs. Each runs twice in one go: waiting by reading the clock
// until the tick changes ("spin", how fills used to wait) and asleep until
// the next tick begins ("sleep").
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "util/clock.h"

namespace huepad {
namespace {

constexpr int W = kPageWidth, H = kPageHeight;

// The system clock, waiting the way any clock does by default: reading it
// until the deadline has come.
class SpinningClock final : public Clock {
public:
    uint32_t now_ms() override { return m_clock.now_ms(); }

private:
    SystemClock m_clock;
};

class SurfacePainter final : public PagePainter {
public:
    explicit SurfacePainter(LoadPages& store) : m_store(store), m_screen(1024 * 768) {}
    void PaintPage() override { m_store.PaintDib(SurfaceView{m_screen.data(), 1024, 768, 1024}); }

private:
    LoadPages& m_store;
    std::vector<uint32_t> m_screen;
};

struct IdlePump final : MessagePump {
    bool PumpOne() override { return false; }
};

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

enum Wait { kSpin = 0, kSleep = 1 };

template <typename Fill>
void run_paced(benchmark::State& state, Fill fill) {
    SpinningClock spinning;
    SystemClock sleeping;
    Clock* clock = state.range(0) == kSpin ? static_cast<Clock*>(&spinning) : &sleeping;
    LoadPages store;
    const auto file = EncodeLineArtFile(W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H, 225));
    MemorySource source(file);
    store.LoadCOLFrom(source, "blank");
    SurfacePainter painter(store);
    IdlePump pump;
    FillHooks hooks;
    hooks.clock = clock;
    hooks.painter = &painter;
    hooks.pump = &pump;
    double frames = 0, wall_ms = 0, cpu_ms = 0;
    int code = 1;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_ms();
        const FillStats stats = fill(store, hooks, code);
        cpu_ms += thread_cpu_ms() - cpu_start;
        wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames += stats.frames;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = frames / runs;
    state.counters["wall_ms"] = wall_ms / runs;
    state.counters["cpu_ms"] = cpu_ms / runs;
    // One frame per tick is the ideal pace: a fill of n frames takes n ms.
    state.counters["wall_per_ideal"] = wall_ms / frames;
    state.counters["cpu_share"] = cpu_ms / wall_ms;
}

void BM_PacedFillAtWholePage(benchmark::State& state) {
    run_paced(state, [](LoadPages& store, const FillHooks& hooks, int code) {
        return store.FillAt(hooks, W / 2, H / 2, code);
    });
}
BENCHMARK(BM_PacedFillAtWholePage)
    ->ArgName("wait")
    ->Arg(kSpin)
    ->Arg(kSleep)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PacedClearPage(benchmark::State& state) {
    run_paced(state, [](LoadPages& store, const FillHooks& hooks, int) {
        store.MarkPainted();
        return store.ClearPage(hooks);
    });
}
BENCHMARK(BM_PacedClearPage)->ArgName("wait")->Arg(kSpin)->Arg(kSleep)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
