// The window layer's drawing costs: the 844 x 540 indexed page into the
// screen surface through the main window's context (whose clip is cut by the
// 43 buttons around the page), beside the same blit onto a bare surface; the
// full-screen composition copied to the window; and, when a display is there
// (run under xvfb-run), what presenting costs the program (the hand-over to
// the display thread) beside what the display thread spends on it; and a
// frame of the screen scaled to 1920 x 1080 beside one at 1024 x 768, only
// the changed part beside the whole screen.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window/screen_scaling.h"
#include "platform/window/window_system.h"
#include "util/bitmap_blit.h"

namespace huepad {
namespace {

constexpr int kPageWidth = 844;
constexpr int kPageHeight = 540;

struct Page {
    std::vector<uint8_t> bits;
    uint32_t table[256];
    DibImage image;
    Page() : bits(static_cast<size_t>(dib_stride(kPageWidth, 8)) * kPageHeight) {
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>((i * 7) % 226);
        for (int i = 0; i < 256; ++i) table[i] = static_cast<uint32_t>(i * 0x010203);
        image = DibImage{bits.data(), kPageWidth, kPageHeight, dib_stride(kPageWidth, 8)};
    }
};

// The program's screen: a full-screen window with its buttons round the page.
struct Screen {
    std::unique_ptr<WindowSystem> system;
    WindowHandle main;
    Screen() {
        system = std::make_unique<WindowSystem>(std::make_unique<HeadlessBackend>());
        WindowSpec s;
        s.rect = {0, 0, kScreenWidth, kScreenHeight};
        s.display = true;
        s.proc = default_window_proc;
        main = system->create_window(std::move(s));
        auto button = [&](int id, int x, int y, int w, int h) {
            WindowSpec b;
            b.kind = WindowKind::Button;
            b.parent = main;
            b.id = id;
            b.rect = Rect::from_size(x, y, w, h);
            b.visible = true;
            system->create_window(std::move(b));
        };
        const int control[7][4] = {{13, 20, 128, 50}, {885, 15, 64, 60},  {447, 15, 64, 60}, {513, 15, 64, 60},
                                   {951, 15, 64, 60}, {350, 694, 64, 60}, {609, 694, 64, 60}};
        for (int i = 0; i < 7; ++i) button(1001 + i, control[i][0], control[i][1], control[i][2], control[i][3]);
        const int cx[8] = {154, 228, 302, 376, 589, 663, 737, 811};
        for (int i = 0; i < 8; ++i) button(2000 + i, cx[i], 9, 60, 65);
        int id = 2008;
        for (int i = 0; i < 10; ++i) button(id++, 15, 109 + 65 * i, 64, 64);
        for (int x : {80, 145, 210, 275, 689, 754, 819, 884, 949}) button(id++, x, 694, 64, 64);
        for (int i = 0; i < 9; ++i) button(id++, 949, 629 - 65 * i, 64, 64);
        system->show_window(main, SW_SHOW);
    }
};

void BM_PageIntoWindow(benchmark::State& state) {
    Page page;
    Screen screen;
    for (auto _ : state) {
        DeviceContext dc = screen.system->get_dc(screen.main);
        dc.draw_with([&](const SurfaceView& view, Point origin) {
            blit_indexed8(view, 90 + origin.x, 138 + origin.y, page.image, page.table);
        });
        benchmark::DoNotOptimize(screen.system->screen_pixel(100, 140));
    }
}
BENCHMARK(BM_PageIntoWindow)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_PageOntoBareSurface(benchmark::State& state) {
    Page page;
    std::vector<uint32_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    const SurfaceView view{pixels.data(), kScreenWidth, kScreenHeight, kScreenWidth};
    for (auto _ : state) {
        blit_indexed8(view, 90, 138, page.image, page.table);
        benchmark::DoNotOptimize(pixels[1000]);
    }
}
BENCHMARK(BM_PageOntoBareSurface)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The paint of a full screen: a fresh 1024 x 768 off-screen bitmap, the page
// into it, then one copy to the window (cut round the buttons).
void BM_FullScreenCompositionToWindow(benchmark::State& state) {
    Page page;
    Screen screen;
    for (auto _ : state) {
        Bitmap off(kScreenWidth, kScreenHeight);
        DeviceContext odc(off);
        odc.draw_with([&](const SurfaceView& view, Point origin) {
            blit_indexed8(view, 90 + origin.x, 138 + origin.y, page.image, page.table);
        });
        DeviceContext dc = screen.system->get_dc(screen.main);
        dc.copy_from(0, 0, kScreenWidth, kScreenHeight, odc, 0, 0);
        benchmark::DoNotOptimize(screen.system->screen_pixel(100, 140));
    }
}
BENCHMARK(BM_FullScreenCompositionToWindow)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// What the program waits for when it presents: handing the screen to the
// back end's display thread (skipped without a display; run under xvfb-run).
void BM_PresentHandover(benchmark::State& state) {
    std::string error;
    auto backend = create_sdl_backend(error);
    if (!backend || !backend->open_display("Huepad K bench")) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    backend->show_display(true);
    std::vector<uint32_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x336699);
    const SurfaceView view{pixels.data(), kScreenWidth, kScreenHeight, kScreenWidth};
    std::vector<InputEvent> events;
    ScreenDamage whole(kScreenHeight);
    whole.add_all(kScreenWidth, kScreenHeight);
    uint32_t n = 0;
    int64_t handed = 0;
    for (auto _ : state) {
        // Untimed: let the display thread finish the last frame first.
        state.PauseTiming();
        backend->wait_events(50);
        events.clear();
        backend->poll_events(events);
        pixels[n++ % pixels.size()] ^= 0xFFFFFF;
        state.ResumeTiming();
        handed += backend->present(view, whole, true) ? 1 : 0;
    }
    state.counters["handed_over"] = benchmark::Counter(static_cast<double>(handed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentHandover)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the display thread spends on one present of the whole 1024 x 768
// screen. Argument 0: a copy into the window's own framebuffer and its update
// (what the back end does); 1: the same through SDL's OpenGL renderer
// (texture upload, copy, present), side by side.
void BM_DisplayThreadPresent(benchmark::State& state) {
    const bool opengl = state.range(0) == 1;
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, opengl ? "1" : "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("Huepad K bench", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_SHOWN);
    std::vector<uint32_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x336699);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kScreenWidth, kScreenHeight, 32,
                                                             kScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (window && opengl) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (renderer) {
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                        kScreenHeight);
        }
    }
    if (!window || !source || (opengl && !texture)) {
        state.SkipWithError("no window or renderer");
    } else {
        uint32_t n = 0;
        for (auto _ : state) {
            pixels[n++ % pixels.size()] ^= 0xFFFFFF;
            if (opengl) {
                SDL_UpdateTexture(texture, nullptr, pixels.data(), kScreenWidth * 4);
                SDL_RenderClear(renderer);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
            } else {
                SDL_BlitSurface(source, nullptr, SDL_GetWindowSurface(window), nullptr);
                SDL_UpdateWindowSurface(window);
            }
            SDL_PumpEvents();
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (source) SDL_FreeSurface(source);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_DisplayThreadPresent)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The screen's scaling on the display thread: what one frame costs at
// 1024 x 768 (a copy) and at 1920 x 1080 (smooth, 1.406). Argument 0: the
// display (0: 1024 x 768, 1: 1920 x 1080); 1: what changed (0: a band of a
// fill, 844 x 12 of the page; 1: the whole page); 2: 0 only the display
// pixels showing the change, 1 the whole screen, as when everything is drawn
// again. Pure arithmetic, no display needed.
constexpr Rect kFillBand = Rect::from_size(90, 400, 844, 12);
constexpr Rect kWholePage = Rect::from_size(90, 138, 844, 540);

void BM_ScaleFrame(benchmark::State& state) {
    const int32_t w = state.range(0) ? 1920 : kScreenWidth;
    const int32_t h = state.range(0) ? 1080 : kScreenHeight;
    const Rect changed = state.range(1) ? kWholePage : kFillBand;
    ScreenScaler scaler(place_screen(w, h));
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    std::vector<uint32_t> display(static_cast<size_t>(w) * h);
    const Rect area = state.range(2) ? scaler.placement().shown : scaler.area_of(changed);
    for (auto _ : state) {
        screen[static_cast<size_t>(changed.top) * kScreenWidth + changed.left] ^= 0xFFFFFF;
        scaler.scale(screen.data(), kScreenWidth, display.data(), w, {0, 0}, area);
        benchmark::DoNotOptimize(display.data());
    }
    state.counters["display_pixels"] = static_cast<double>(area.width()) * area.height();
}
BENCHMARK(BM_ScaleFrame)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One presented frame as the display thread makes it, into a window of the
// display's size with its own framebuffer: the changed part scaled into the
// window surface and only that part of the window updated (skipped without a
// display; run under xvfb-run with a screen of at least 1920 x 1080).
// Arguments as for BM_ScaleFrame.
void BM_ScaledFramePresent(benchmark::State& state) {
    const int32_t w = state.range(0) ? 1920 : kScreenWidth;
    const int32_t h = state.range(0) ? 1080 : kScreenHeight;
    const Rect changed = state.range(1) ? kWholePage : kFillBand;
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("Huepad K bench", 0, 0, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS);
    SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    std::vector<uint32_t> screen(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(screen.data(), kScreenWidth, kScreenHeight, 32,
                                                             kScreenWidth * 4, SDL_PIXELFORMAT_RGB888);
    if (!target || !source || target->w != w || target->h != h || target->format->format != SDL_PIXELFORMAT_RGB888) {
        state.SkipWithError("no window of that size with 32-bit pixels");
    } else {
        ScreenScaler scaler(place_screen(w, h));
        const ScreenPlacement& place = scaler.placement();
        const Rect area = state.range(2) ? place.shown : scaler.area_of(changed);
        for (auto _ : state) {
            screen[static_cast<size_t>(changed.top) * kScreenWidth + changed.left] ^= 0xFFFFFF;
            if (place.filter == ScaleFilter::Copy) {
                SDL_Rect src{area.left - place.shown.left, area.top - place.shown.top, area.width(), area.height()};
                SDL_Rect dst{area.left, area.top, area.width(), area.height()};
                SDL_BlitSurface(source, &src, target, &dst);
            } else {
                scaler.scale(screen.data(), kScreenWidth, static_cast<uint32_t*>(target->pixels), target->pitch / 4,
                             {0, 0}, area);
            }
            const SDL_Rect shown{area.left, area.top, area.width(), area.height()};
            SDL_UpdateWindowSurfaceRects(window, &shown, 1);
            SDL_PumpEvents();
        }
    }
    if (source) SDL_FreeSurface(source);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_ScaledFramePresent)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
