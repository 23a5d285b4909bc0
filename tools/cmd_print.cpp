// huepad-tool print-layout XPAGE YPAGE: where the strip and the page go on a
// sheet with that printable area, in device pixels.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "print/print_layout.h"
#include "tools/tool_command.h"

namespace huepad::tool {
namespace {

// A printable area beyond this is no printer's; it also keeps every product
// of the layout inside 32 bits.
constexpr long kMaxPrintableSide = 1000000;

bool parse_side(const char* text, int32_t& value) {
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v <= 0 || v > kMaxPrintableSide) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int run_print_layout(int argc, char** args) {
    int32_t x_page = 0;
    int32_t y_page = 0;
    if (argc != 2) {
        std::fprintf(stderr, "print-layout: expected XPAGE YPAGE (printable width and height in pixels)\n");
        return 2;
    }
    if (!parse_side(args[0], x_page) || !parse_side(args[1], y_page)) {
        std::fprintf(stderr, "print-layout: XPAGE and YPAGE must be whole numbers from 1 to %ld, got '%s' '%s'\n",
                     kMaxPrintableSide, args[0], args[1]);
        return 2;
    }
    PrintRect page = kUnscaledPageRect;
    PrintRect top = kUnscaledTopRect;
    if (!BitmapSizing(page, top, x_page, y_page)) {
        std::fprintf(stderr, "print-layout: no layout for %d x %d\n", x_page, y_page);
        return 2;
    }
    std::printf("top %d %d %d %d\n", top.left, top.top, top.right, top.bottom);
    std::printf("page %d %d %d %d\n", page.left, page.top, page.right, page.bottom);
    return 0;
}

ToolCommandRegistration reg{{"print-layout", "XPAGE YPAGE", &run_print_layout}};

}  // namespace
}  // namespace huepad::tool
