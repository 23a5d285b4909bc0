// Drawing the page: the 844 x 540 indexed colour layer (and its 844 x 48
// strip) into the screen surface through the main window's device context,
// as every fill frame and page turn does; into an off-screen image, as the
// full repaint does; and the full repaint itself (border, page, title, copy).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "dialogs/drawbrdr.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"
#include "resources/catalogue.h"
#include "ui/buttons.h"
#include "ui/commands.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"

namespace huepad {
namespace {

// The main window on the headless back end with the first page loaded.
struct Scene {
    Scene() {
        std::filesystem::current_path(HUEPAD_PRISTINE_DIR);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
        system = std::make_unique<WindowSystem>(std::make_unique<HeadlessBackend>());
        WindowSpec spec;
        spec.rect = Rect::from_size(0, 0, 1024, 768);
        spec.display = true;
        spec.visible = true;
        spec.proc = [](Window& w, uint32_t m, WParam wp, LParam lp) { return default_window_proc(w, m, wp, lp); };
        window = system->create_window(std::move(spec));
        GetLoadPages().InitPalette();
        loaded = GetLoadPages().LoadCOL(colFileNames[0], topFileNames[0]) != 0;
        topBottomBorder = LoadBitmapResource("TopBottomBorder");
        leftRightBorder = LoadBitmapResource("LeftRightBorder");
        hbmTitles = LoadBitmapResource("Titles");
    }
    std::unique_ptr<WindowSystem> system;
    WindowHandle window;
    bool loaded = false;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_PaintPageIntoScreen(benchmark::State& state) {
    Scene& s = scene();
    if (!s.loaded) state.SkipWithError("no page");
    for (auto _ : state) benchmark::DoNotOptimize(PaintPage(s.window));
    state.SetItemsProcessed(state.iterations() * (844 * 540 + 844 * 48));
}
BENCHMARK(BM_PaintPageIntoScreen)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_PaintDibIntoOffscreen(benchmark::State& state) {
    Scene& s = scene();
    if (!s.loaded) state.SkipWithError("no page");
    Bitmap offscreen(1024, 768);
    for (auto _ : state) benchmark::DoNotOptimize(GetLoadPages().PaintDib(offscreen.view()));
    state.SetItemsProcessed(state.iterations() * (844 * 540 + 844 * 48));
}
BENCHMARK(BM_PaintDibIntoOffscreen)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// What a full repaint of the page screen draws before the buttons draw
// themselves: border, page and title composed off-screen, one copy out.
void BM_FullRepaintComposition(benchmark::State& state) {
    Scene& s = scene();
    if (!s.loaded) state.SkipWithError("no page");
    for (auto _ : state) {
        DeviceContext dc = s.system->get_dc(s.window);
        OffscreenDC offscreen(dc, 1024, 768);
        DrawBorder(offscreen.MemoryDC());
        GetLoadPages().PaintDib(offscreen.MemoryDC().surface());
        DrawTitle(offscreen.MemoryDC());
        offscreen.BlitTo(dc, 0, 0);
    }
}
BENCHMARK(BM_FullRepaintComposition)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
