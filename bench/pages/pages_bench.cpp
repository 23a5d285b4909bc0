// The page store's hot paths: the click fill over a whole page (beside
// OpenCV's flood fill on the same image), the whole-page sweep, reading and
// writing page files, and drawing the colour layer onto the screen surface.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/diagnostics.h"
#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "util/bitmap_blit.h"
#include "util/clock.h"

#ifdef HUEPAD_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace huepad {
namespace {

constexpr int W = kPageWidth, H = kPageHeight;

// Line art like a real page: a frame, a few long strokes and short ones.
std::vector<uint8_t> picture_pixels() {
    std::vector<uint8_t> px(static_cast<size_t>(W) * H, 225);
    uint32_t s = 12345;
    auto next = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    for (int n = 0; n < 3000; ++n) {
        int x = static_cast<int>(next() % W), y = static_cast<int>(next() % H);
        const bool across = next() & 1;
        for (int k = 0; k < 12; ++k, across ? ++x : ++y)
            if (x < W && y < H) px[static_cast<size_t>(y) * W + x] = 0;
    }
    return px;
}

LoadPages& blank_page() {
    static LoadPages store;
    static const bool loaded = [] {
        const auto file = EncodeLineArtFile(W, H, std::vector<uint8_t>(static_cast<size_t>(W) * H, 225));
        MemorySource source(file);
        return store.LoadCOLFrom(source, "blank") == 1;
    }();
    (void)loaded;
    return store;
}

// The click fill on a region covering the whole page, as the generator and
// any fill that nobody watches run it (no clock, painter or pump). Successive
// runs alternate the code, so each run floods every pixel again, no reset.
void BM_FillAtWholePage(benchmark::State& state) {
    LoadPages& store = blank_page();
    int code = 1;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        const FillStats stats = store.FillAt(FillHooks{}, W / 2, H / 2, code);
        benchmark::DoNotOptimize(stats);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_FillAtWholePage)->Unit(benchmark::kMillisecond);

#ifdef HUEPAD_BENCH_OPENCV
void BM_OpenCvFloodFillWholePage(benchmark::State& state) {
    cv::Mat image(H, W, CV_8UC1, cv::Scalar(225));
    int code = 1;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        const int filled =
            cv::floodFill(image, cv::Point(W / 2, H / 2), cv::Scalar(code), nullptr, cv::Scalar(), cv::Scalar(), 4);
        benchmark::DoNotOptimize(filled);
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_OpenCvFloodFillWholePage)->Unit(benchmark::kMillisecond);
#endif

// The same flood in the breadth-first order a fill takes while it is shown
// (frames every 2501 pixels); a virtual clock, nothing drawn.
void BM_FillAtWholePageBreadthFirst(benchmark::State& state) {
    VirtualClock clock(0, 1);
    FillHooks hooks;
    hooks.clock = &clock;
    LoadPages& store = blank_page();
    int code = 1;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        benchmark::DoNotOptimize(store.FillAt(hooks, W / 2, H / 2, code));
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_FillAtWholePageBreadthFirst)->Unit(benchmark::kMillisecond);

// A real picture: the region around the centre is large and ragged.
struct PictureRegion {
    std::vector<uint8_t> top_down = picture_pixels();
    int seed_x = W / 2, seed_y = H / 2;
    PictureRegion() {
        while (top_down[static_cast<size_t>(seed_y) * W + seed_x] == 0) ++seed_x;
    }
};

void BM_FillAtPictureRegion(benchmark::State& state) {
    const PictureRegion picture;
    LoadPages store;
    const auto file = EncodeLineArtFile(W, H, picture.top_down);
    MemorySource source(file);
    store.LoadCOLFrom(source, "picture");
    int code = 1;
    uint32_t taken = 0;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        taken = store.FillAt(FillHooks{}, picture.seed_x, picture.seed_y, code).taken;
    }
    state.counters["region"] = taken - 1;
}
BENCHMARK(BM_FillAtPictureRegion)->Unit(benchmark::kMillisecond);

// The same region grown breadth-first, as a fill that is shown runs it.
void BM_FillAtPictureRegionBreadthFirst(benchmark::State& state) {
    const PictureRegion picture;
    LoadPages store;
    const auto file = EncodeLineArtFile(W, H, picture.top_down);
    MemorySource source(file);
    store.LoadCOLFrom(source, "picture");
    VirtualClock clock(0, 1);
    FillHooks hooks;
    hooks.clock = &clock;
    int code = 1;
    uint32_t taken = 0;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        taken = store.FillAt(hooks, picture.seed_x, picture.seed_y, code).taken;
    }
    state.counters["region"] = taken - 1;
}
BENCHMARK(BM_FillAtPictureRegionBreadthFirst)->Unit(benchmark::kMillisecond);

#ifdef HUEPAD_BENCH_OPENCV
void BM_OpenCvFloodFillPictureRegion(benchmark::State& state) {
    const PictureRegion picture;
    cv::Mat image(H, W, CV_8UC1);
    std::memcpy(image.data, picture.top_down.data(), picture.top_down.size());
    int code = 1, filled = 0;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        filled = cv::floodFill(image, cv::Point(picture.seed_x, picture.seed_y), cv::Scalar(code), nullptr,
                               cv::Scalar(), cv::Scalar(), 4);
    }
    state.counters["region"] = filled;
}
BENCHMARK(BM_OpenCvFloodFillPictureRegion)->Unit(benchmark::kMillisecond);
#endif

// The click fill as the program runs it, with a message pump that finds
// nothing pending: what the per-pixel look at the queue costs.
void BM_FillAtWholePageWithIdlePump(benchmark::State& state) {
    struct IdlePump final : MessagePump {
        bool PumpOne() override { return false; }
    } pump;
    FillHooks hooks;
    hooks.pump = &pump;
    LoadPages& store = blank_page();
    int code = 1;
    for (auto _ : state) {
        code = code == 1 ? 2 : 1;
        benchmark::DoNotOptimize(store.FillAt(hooks, W / 2, H / 2, code));
    }
}
BENCHMARK(BM_FillAtWholePageWithIdlePump)->Unit(benchmark::kMillisecond);

void BM_ClearPageSweep(benchmark::State& state) {
    LoadPages store;
    const auto file = EncodeLineArtFile(W, H, picture_pixels());
    MemorySource source(file);
    store.LoadCOLFrom(source, "picture");
    for (auto _ : state) benchmark::DoNotOptimize(store.ClearPage(FillHooks{}));
}
BENCHMARK(BM_ClearPageSweep)->Unit(benchmark::kMillisecond);

void BM_LoadOneBitPageFromMemory(benchmark::State& state) {
    const auto file = EncodeLineArtFile(W, H, picture_pixels());
    LoadPages store;
    for (auto _ : state) {
        MemorySource source(file);
        benchmark::DoNotOptimize(store.LoadCOLFrom(source, "page"));
    }
}
BENCHMARK(BM_LoadOneBitPageFromMemory)->Unit(benchmark::kMicrosecond);

std::string bench_dir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/huepad-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

// LoadCOL as the program calls it: the colour layer and the top layer, from
// files (in the page cache after the first run).
void BM_LoadCOLOneBitFiles(benchmark::State& state) {
    const std::string col = bench_dir() + "/p0006b.hpk", top = bench_dir() + "/p0006a.hpk";
    const auto col_bytes = EncodeLineArtFile(W, H, picture_pixels());
    const auto top_bytes = EncodeTrueColourFile(
        kTopWidth, kTopHeight, 24, std::vector<uint32_t>(static_cast<size_t>(kTopWidth) * kTopHeight, 0x336699));
    WriteFileAtomically(col, col_bytes);
    WriteFileAtomically(top, top_bytes);
    LoadPages store;
    for (auto _ : state) benchmark::DoNotOptimize(store.LoadCOL(col, top));
}
BENCHMARK(BM_LoadCOLOneBitFiles)->Unit(benchmark::kMicrosecond);

LoadPages& painted_page() {
    static LoadPages store;
    static const bool loaded = [] {
        const auto file = EncodeLineArtFile(W, H, picture_pixels());
        MemorySource source(file);
        store.LoadCOLFrom(source, "page");
        for (int k = 0; k < 200; ++k) {
            const int x = (k * 97) % W, y = (k * 53) % H;
            if (store.IsPointOnDIBFillLocation(x, y, 1 + k % 224)) store.FillAt(FillHooks{}, x, y, 1 + k % 224);
        }
        return true;
    }();
    (void)loaded;
    return store;
}

void BM_EncodeEightBitPage(benchmark::State& state) {
    LoadPages& store = painted_page();
    for (auto _ : state) benchmark::DoNotOptimize(store.EncodeCOL());
}
BENCHMARK(BM_EncodeEightBitPage)->Unit(benchmark::kMicrosecond);

// SaveBMP whole: encode, write a temporary, fsync, rename. The fsync is the
// disk's time, not ours; see the CPU time column.
void BM_SaveBMPFile(benchmark::State& state) {
    LoadPages& store = painted_page();
    const std::string path = bench_dir() + "/saved.hpk";
    for (auto _ : state) benchmark::DoNotOptimize(store.SaveBMP(path));
}
BENCHMARK(BM_SaveBMPFile)->Unit(benchmark::kMicrosecond);

// Drawing the colour layer, indexed to true colour, onto the screen surface:
// it runs on every frame of a fill.
void BM_DrawColourLayer(benchmark::State& state) {
    LoadPages& store = painted_page();
    std::vector<uint32_t> screen(1024 * 768);
    const SurfaceView view{screen.data(), 1024, 768, 1024};
    uint32_t table[256];
    ColourTableToRgb(store.bitmap_info(), table);
    const DibImage image{store.colour_pixels(), W, H, W};
    for (auto _ : state) {
        blit_indexed8(view, kColourLayerLeft, kColourLayerTop, image, table);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_DrawColourLayer)->Unit(benchmark::kMicrosecond);

// PaintDib whole: the top strip and the colour layer with its table.
void BM_PaintDib(benchmark::State& state) {
    LoadPages& store = painted_page();
    const auto top = EncodeTrueColourFile(kTopWidth, kTopHeight, 24,
                                          std::vector<uint32_t>(static_cast<size_t>(kTopWidth) * kTopHeight, 0x336699));
    MemorySource source(top);
    store.LoadTopFrom(source, "top");
    std::vector<uint32_t> screen(1024 * 768);
    const SurfaceView view{screen.data(), 1024, 768, 1024};
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.PaintDib(view));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintDib)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
