// A click fill over a whole blank page (844 x 540, one region), paced and
// drawn as the program does it (real clock, a frame drawn into the window
// every 2501 pixels, one message pumped per pixel, the display given the
// latest screen at most once per refresh), on the real SDL back end: in a
// 1024 x 768 window shown 1 : 1 beside the same window full screen, where it
// is scaled to the display (smooth at 1920 x 1080). Run under
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bench/bench_fill_present
// The fill waits for the next millisecond at each frame, so it can take no
// less than its frame count in milliseconds; ms_per_frame is how far above
// that it runs, and scaled presenting should keep it within 1.3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window/window_system.h"
#include "util/bitmap_blit.h"
#include "util/clock.h"

namespace huepad {
namespace {

void BM_WholePageFillPresented(benchmark::State& state) {
    const bool full_screen = state.range(0) == 1;
    std::string error;
    std::unique_ptr<Backend> backend = create_sdl_backend(error);
    if (!backend) {
        for (auto _ : state) state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    WindowSystem ws(std::move(backend));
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

    LoadPages store;
    store.InitPalette();
    const auto file = EncodeLineArtFile(kPageWidth, kPageHeight,
                                        std::vector<uint8_t>(static_cast<size_t>(kPageWidth) * kPageHeight, 225));
    MemorySource source(file);
    if (store.LoadCOLFrom(source, "blank") != 1) state.SkipWithError("blank page did not load");

    struct Painter final : PagePainter {
        WindowSystem* ws;
        WindowHandle window;
        LoadPages* store;
        void PaintPage() override {
            uint32_t table[256];
            ColourTableToRgb(store->bitmap_info(), table);
            const DibImage image{store->colour_pixels(), store->width(), store->height(), store->width()};
            DeviceContext dc = ws->get_dc(window);
            dc.draw_with([&](const SurfaceView& view, Point origin) {
                blit_indexed8(view, 90 + origin.x, 138 + origin.y, image, table);
            });
        }
    } painter;
    painter.ws = &ws;
    painter.window = main;
    painter.store = &store;
    struct Pump final : MessagePump {
        WindowSystem* ws;
        bool PumpOne() override {
            Message m;
            if (!ws->peek_message(m, {}, 0, 0, PeekRemove::Remove)) return false;
            ws->translate_message(m);
            ws->dispatch_message(m);
            return true;
        }
    } pump;
    pump.ws = &ws;
    FillHooks hooks;
    hooks.clock = &GetClock();
    hooks.painter = &painter;
    hooks.pump = &pump;

    int code = 1;
    double total_ms = 0, total_frames = 0;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        const FillStats stats = store.FillAt(hooks, kPageWidth / 2, kPageHeight / 2, code);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        total_ms += ms;
        total_frames += stats.frames;
    }
    state.counters["frames"] = total_frames / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = total_frames > 0 ? total_ms / total_frames : 0;
    ws.show_window(main, SW_HIDE);
}
// 0: a 1024 x 768 window, shown 1 : 1; 1: full screen, scaled to the display.
BENCHMARK(BM_WholePageFillPresented)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
