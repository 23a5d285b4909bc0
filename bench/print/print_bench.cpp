// Printing a fully coloured page at 300 dpi with the real print service:
// from the confirmed dialog (start of the document) to the PDF saved as a
// file, and to the job handed to CUPS (when a default printer is there),
// with the time of each step and the size of the PDF; and the peak memory
// of a print to a PDF file by paper size, side by side.
//
//   bench_print                      (run from anywhere; needs the build's pages)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/print/cups_print_service.h"
#include "print/print_image.h"
#include "print/print_layout.h"
#include "print/sheet_canvas.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first page with every region coloured, each with the next colour.
LoadPages& ColouredPage() {
    static LoadPages pages;
    static bool ready = false;
    if (!ready) {
        pages.InitPalette();
        const fs::path dir = HUEPAD_PRISTINE_DIR;
        ready = pages.LoadCOL((dir / colFileNames[0]).string(), (dir / topFileNames[0]).string()) != 0;
        int code = 1;
        for (int y = 0; ready && y < pages.height(); ++y)
            for (int x = 0; x < pages.width(); ++x)
                if (pages.pixel(x, y) == 225) {
                    pages.FillAt(FillHooks{}, x, y, code);
                    code = code % 224 + 1;
                }
    }
    return pages;
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One document through the device, as the print job makes it; the step
// times go into the counters (averaged over the iterations).
void PrintOnce(benchmark::State& state, PrintDevice& device, double& draw, double& page, double& doc) {
    LoadPages& pages = ColouredPage();
    const auto t0 = Clock::now();
    if (device.start_doc("Huepad: Printing") <= 0 || device.start_page() <= 0) {
        state.SkipWithError(device.last_error().c_str());
        return;
    }
    PrintRect pg = kUnscaledPageRect, top = kUnscaledTopRect;
    const PrintableArea area = device.printable_area();
    BitmapSizing(pg, top, area.width, area.height);
    pages.PrintTopDib(device, pg, top);
    pages.PrintPicDib(device, pg, top);
    const auto t1 = Clock::now();
    if (device.end_page() <= 0) {
        state.SkipWithError(device.last_error().c_str());
        return;
    }
    const auto t2 = Clock::now();
    if (device.end_doc() <= 0) {
        state.SkipWithError(device.last_error().c_str());
        return;
    }
    const auto t3 = Clock::now();
    draw += Ms(t0, t1);
    page += Ms(t1, t2);
    doc += Ms(t2, t3);
}

void ReportSteps(benchmark::State& state, double draw, double page, double doc) {
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = draw / n;
    state.counters["pdf_ms"] = page / n;
    state.counters["hand_over_ms"] = doc / n;
}

void BM_PrintToPdfFile(benchmark::State& state) {
    char pattern[] = "/tmp/huepad-bench-print-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    auto service = CreateCupsPrintService();
    PrintSettings settings = service->pdf_file_settings(dir.string());
    settings.media = {"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};
    settings.landscape = true;
    double draw = 0, page = 0, doc = 0;
    uintmax_t bytes = 0;
    for (auto _ : state) {
        auto device = service->create_device(settings);
        PrintOnce(state, *device, draw, page, doc);
        const std::string saved = device->saved_file();
        state.PauseTiming();
        if (!saved.empty()) {
            bytes = fs::file_size(saved);
            fs::remove(saved);
        }
        state.ResumeTiming();
    }
    ReportSteps(state, draw, page, doc);
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    fs::remove_all(dir);
}
BENCHMARK(BM_PrintToPdfFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peak memory of one print to a PDF file, by paper size: the resident
// set's high-water mark, reset before each print (clear_refs 5), less what
// was resident before it. The sheet's images are placed at their own size,
// so an A0 sheet should cost about what a Letter one does.
long StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
}

bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct Paper {
    const char* name;
    PrintMedia media;
};
const Paper kPapers[] = {
    {"Letter", {"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0}},
    {"A4", {"iso_a4_210x297mm", 21000, 29700, 0, 0, 0, 0}},
    {"A3", {"iso_a3_297x420mm", 29700, 42000, 0, 0, 0, 0}},
    {"A0", {"iso_a0_841x1189mm", 84100, 118900, 0, 0, 0, 0}},
    {"2A0", {"iso_2a0_1189x1682mm", 118900, 168200, 0, 0, 0, 0}},
};

void BM_PrintToPdfFilePeakMemory(benchmark::State& state) {
    const Paper& paper = kPapers[state.range(0)];
    state.SetLabel(paper.name);
    char pattern[] = "/tmp/huepad-bench-print-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    ColouredPage();  // made once, outside the measure
    auto service = CreateCupsPrintService();
    PrintSettings settings = service->pdf_file_settings(dir.string());
    settings.media = paper.media;
    settings.landscape = true;
    double draw = 0, page = 0, doc = 0, peak_mb = 0;
    {
        // Once unmeasured: the libraries' first-use set-up is not the sheet's.
        auto device = service->create_device(settings);
        double d = 0, p = 0, e = 0;
        PrintOnce(state, *device, d, p, e);
        if (!device->saved_file().empty()) fs::remove(device->saved_file());
    }
    for (auto _ : state) {
        state.PauseTiming();
        const long before = StatusKb("VmRSS:");
        if (!ResetPeak() || before < 0) {
            state.SkipWithError("cannot reset the peak of the resident set");
            break;
        }
        state.ResumeTiming();
        {
            auto device = service->create_device(settings);
            PrintOnce(state, *device, draw, page, doc);
            const std::string saved = device->saved_file();
            if (!saved.empty()) fs::remove(saved);
        }
        peak_mb = std::max(peak_mb, static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0);
    }
    ReportSteps(state, draw, page, doc);
    state.counters["peak_mb"] = peak_mb;
    fs::remove_all(dir);
}
BENCHMARK(BM_PrintToPdfFilePeakMemory)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick beside it: the same strip and page drawn into a raster of
// the whole printable area at 300 dpi (how the sheet was made before), no
// PDF written; its peak grows with the paper.
void BM_SheetRasterPeakMemory(benchmark::State& state) {
    const Paper& paper = kPapers[state.range(0)];
    state.SetLabel(paper.name);
    LoadPages& pages = ColouredPage();
    PrintSettings settings;
    settings.media = paper.media;
    settings.landscape = true;
    double peak_mb = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        if (!ResetPeak() || before < 0) {
            state.SkipWithError("cannot reset the peak of the resident set");
            break;
        }
        {
            const PrintableArea area = PrintableAreaOf(settings);
            SheetCanvas sheet;
            if (!sheet.reset(area.width, area.height)) {
                state.SkipWithError("no room for the raster");
                break;
            }
            PrintRect pg = kUnscaledPageRect, top = kUnscaledTopRect;
            BitmapSizing(pg, top, area.width, area.height);
            const BitmapInfoHeader& ti = pages.top_info();
            sheet.stretch_dib(
                top, {pages.top_pixels().data(), ti.biWidth, ti.biHeight, dib_stride(ti.biWidth, ti.biBitCount)},
                ti.biBitCount, nullptr);
            benchmark::DoNotOptimize(sheet.pixels_at(0, 0));
        }
        peak_mb = std::max(peak_mb, static_cast<double>(StatusKb("VmHWM:") - before) / 1024.0);
    }
    state.counters["peak_mb"] = peak_mb;
}
BENCHMARK(BM_SheetRasterPeakMemory)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintToDefaultPrinter(benchmark::State& state) {
    auto service = CreateCupsPrintService();
    std::optional<PrintSettings> settings = service->default_settings();
    if (!settings) {
        state.SkipWithError("no default printer (start cupsd and add one)");
        return;
    }
    settings->landscape = true;
    double draw = 0, page = 0, doc = 0;
    for (auto _ : state) {
        auto device = service->create_device(*settings);
        PrintOnce(state, *device, draw, page, doc);
    }
    ReportSteps(state, draw, page, doc);
}
BENCHMARK(BM_PrintToDefaultPrinter)->Unit(benchmark::kMillisecond)->Iterations(3);

// The stretch copy of the print image (856 x 546) onto its rectangle of a
// Letter sheet at 300 dpi, beside the same mapping worked out with a
// division per pixel (how a first version did it), as the yardstick.
void StretchPerPixelDivision(const SurfaceView& src, const SurfaceView& dst, const PrintRect& d) {
    for (int64_t y = d.top; y < d.top + d.bottom; ++y) {
        const uint32_t* in = src.row(static_cast<int>((y - d.top) * src.height / d.bottom));
        uint32_t* out = dst.row(static_cast<int>(y));
        for (int64_t x = d.left; x < d.left + d.right; ++x) out[x] = in[(x - d.left) * src.width / d.right];
    }
}

template <bool kColumnTable>
void BM_StretchPrintImage(benchmark::State& state) {
    std::vector<uint32_t> image(856 * 546), sheet(3300 * 2550, 0xFFFFFF);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 2654435761u);
    const SurfaceView src{image.data(), 856, 546, 856}, dst{sheet.data(), 3300, 2550, 3300};
    const PrintRect page{412, 553, 2475, 1583};
    for (auto _ : state) {
        if (kColumnTable)
            StretchToRect(src, dst, page);
        else
            StretchPerPixelDivision(src, dst, page);
        benchmark::DoNotOptimize(sheet.data());
    }
}
BENCHMARK(BM_StretchPrintImage<true>)->Name("BM_StretchPrintImage/column_table")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchPrintImage<false>)->Name("BM_StretchPrintImage/per_pixel_division")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace huepad

BENCHMARK_MAIN();
