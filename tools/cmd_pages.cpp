// huepad-tool page-info, page-fill, page-clear: look at and change page files
// the way the program does, from the command line.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "tools/tool_command.h"
#include "util/clock.h"
#include "util/random.h"

namespace huepad::tool {
namespace {

// Accepts only a whole decimal number in int range: "12x" fails because end stops at 'x', and ""
// fails because end equals text. errno is cleared first because strtol sets it on overflow but
// never resets it.
bool parse_int(const char* text, int& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Exit codes: 2 for wrong usage, 1 when FILE cannot be opened or is not a page, 0 after printing
// the header fields.
int run_page_info(int argc, char** args) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: huepad-tool page-info FILE\n");
        return 2;
    }
    FileSource file(args[0]);
    if (!file.is_open()) {
        std::fprintf(stderr, "%s: cannot open\n", args[0]);
        return 1;
    }
    // Zeroed so that headers decoded from a short read see zeros past the bytes actually read.
    uint8_t bytes[kFileHeaderSize + kInfoHeaderSize] = {};
    const size_t got = file.read_at(0, bytes, sizeof bytes);
    const BitmapFileHeader bmf = DecodeFileHeader(bytes);
    const BitmapInfoHeader bih = DecodeInfoHeader(bytes + kFileHeaderSize);
    const char* problem = nullptr;
    // The checks run in this order so each field is judged only once enough bytes were read for
    // it; for example, a 10-byte file stops at "file header cut short" before its magic is looked
    // at.
    if (got < kFileHeaderSize)
        problem = "file header cut short";
    else if (bmf.bfType != BFTYPE)
        problem = "wrong magic (not \"HU\")";
    else if (got < sizeof bytes)
        problem = "info header cut short";
    else if (bih.biWidth <= 0 || bih.biWidth > kMaxLayerWidth)
        problem = "width outside 1..1024";
    else if (bih.biHeight <= 0 || bih.biHeight > kMaxLayerHeight)
        problem = "height outside 1..768";
    if (problem) {
        std::fprintf(stderr, "%s: not a page: %s\n", args[0], problem);
        return 1;
    }
    std::printf("magic=HU width=%d height=%d bits=%u offbits=%u size=%u imagesize=%u blank=%u\n",
                static_cast<int>(bih.biWidth), static_cast<int>(bih.biHeight), unsigned{bih.biBitCount},
                unsigned{bmf.bfOffBits}, unsigned{bmf.bfSize}, unsigned{bih.biSizeImage}, unsigned{bmf.bfReserved1});
    return 0;
}

// Reads IN as a colour layer the way LoadCOL does (the top layer is not
// needed here). Prints why on failure.
bool load_colour_layer(LoadPages& store, const char* path) {
    // Opens the file first so that a missing file gets its own message, apart from a file
    // LoadCOLFrom rejects.
    FileSource file(path);
    if (!file.is_open()) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return false;
    }
    if (!store.LoadCOLFrom(file, path)) {
        std::fprintf(stderr, "%s: not a page (run with HUEPAD_LOG=1 for the reason in log.txt)\n", path);
        return false;
    }
    return true;
}

// SaveBMP writes whatever the store now holds, so callers set the page's mark before calling this.
bool save(LoadPages& store, const char* path) {
    if (store.SaveBMP(path)) return true;
    std::fprintf(stderr, "%s: cannot write\n", path);
    return false;
}

// Exit codes: 2 for bad arguments, 1 when IN cannot be read or OUT cannot be written, 3 when the
// point is refused, 0 after printing the fill's counts.
int run_page_fill(int argc, char** args) {
    int x = 0, y = 0, code = 0;
    if (argc != 5 || !parse_int(args[2], x) || !parse_int(args[3], y) || !parse_int(args[4], code)) {
        std::fprintf(stderr, "usage: huepad-tool page-fill IN OUT X Y CODE\n");
        return 2;
    }
    LoadPages store;
    store.InitPalette();
    if (!load_colour_layer(store, args[0])) return 1;
    // Refusal is checked before any fill or write, so a refused point leaves OUT untouched.
    if (!store.IsPointOnDIBFillLocation(x, y, code)) {
        std::printf("refused\n");
        return 3;
    }
    // A clock that moves one millisecond per reading: the frame pacing runs
    // exactly as in the program without waiting for real time.
    VirtualClock clock(0, 1);
    FillHooks hooks;
    hooks.clock = &clock;
    hooks.random_no_repeat = [](int lo, int hi) { return RandomNoRepeat(lo, hi); };
    const FillStats stats = store.FillAt(hooks, x, y, code);
    // Set after the fill and before save, so the written file carries the painted mark.
    store.MarkPainted();
    if (!save(store, args[1])) return 1;
    std::printf("taken=%u frames=%u\n", stats.taken, stats.frames);
    return 0;
}

// Same steps as page-fill without a point or a random source: clears the whole page, marks it
// blank, then writes OUT.
int run_page_clear(int argc, char** args) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: huepad-tool page-clear IN OUT\n");
        return 2;
    }
    LoadPages store;
    store.InitPalette();
    if (!load_colour_layer(store, args[0])) return 1;
    VirtualClock clock(0, 1);
    FillHooks hooks;
    hooks.clock = &clock;
    const FillStats stats = store.ClearPage(hooks);
    store.MarkBlank();
    if (!save(store, args[1])) return 1;
    std::printf("taken=%u frames=%u\n", stats.taken, stats.frames);
    return 0;
}

// Each registration pairs a command name, its usage text and its handler.
const ToolCommandRegistration info_reg{{"page-info", "FILE", &run_page_info}};
const ToolCommandRegistration fill_reg{{"page-fill", "IN OUT X Y CODE", &run_page_fill}};
const ToolCommandRegistration clear_reg{{"page-clear", "IN OUT", &run_page_clear}};

}  // namespace
}  // namespace huepad::tool
