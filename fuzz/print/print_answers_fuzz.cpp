// Fuzz target for what the print service answers about a printer: its
// default sheet (size and unprintable margins, any 32-bit values), its
// resolution (per inch or per centimetre) and the turn the job gives the
// sheet. From these the program takes the printable area and places the
// strip and the page on it; both must stay on the sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "print/print_layout.h"
#include "print/print_service.h"

namespace {

constexpr int32_t kMaxDpi = 300;

struct Reader {
    const uint8_t* p;
    size_t left;
    int32_t next() {
        int32_t v = 0;
        const size_t n = left < sizeof v ? left : sizeof v;
        std::memcpy(&v, p, n);
        p += n;
        left -= n;
        return v;
    }
};

// Hundredths of a millimetre to device pixels, rounded down, never below 0.
int64_t Pixels(int64_t hundredths_mm, int32_t dpi) { return hundredths_mm <= 0 ? 0 : hundredths_mm * dpi / 2540; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    Reader in{data + 1, size - 1};
    PrintSettings settings;
    settings.media.name = "fuzz";
    settings.media.width = in.next();
    settings.media.length = in.next();
    settings.media.left = in.next();
    settings.media.right = in.next();
    settings.media.top = in.next();
    settings.media.bottom = in.next();
    const int32_t resolution = in.next();
    settings.dpi = DpiFromAnswer(resolution, (flags & 1) != 0, kMaxDpi, 300);
    settings.landscape = (flags & 2) != 0;
    if (settings.dpi < 1 || settings.dpi > kMaxDpi) std::abort();

    // The printable area lies on the sheet.
    const PrintableArea area = PrintableAreaOf(settings);
    const int64_t sheet_w = Pixels(settings.media.width, settings.dpi);
    const int64_t sheet_h = Pixels(settings.media.length, settings.dpi);
    const int64_t across = settings.landscape ? area.height : area.width;
    const int64_t down = settings.landscape ? area.width : area.height;
    if (across < 0 || down < 0 || across > sheet_w || down > sheet_h) std::abort();

    PrintRect page = kUnscaledPageRect;
    PrintRect top = kUnscaledTopRect;
    const bool placed = BitmapSizing(page, top, area.width, area.height);
    if (placed != (area.width > 0 && area.height > 0)) std::abort();
    if (!placed) return 0;
    // Side by side, the full width of the picture, inside the sheet.
    if (page.left != top.left || page.right != top.right || page.left < 0 ||
        int64_t{page.left} + page.right > area.width || page.right < 0)
        std::abort();
    // The strip right above the page, both of no negative height.
    if (top.bottom < 0 || page.bottom < 0 || int64_t{top.top} + top.bottom != page.top) std::abort();
    // A picture that fits the sheet's height is on it.
    const int64_t height = int64_t{top.bottom} + page.bottom;
    if (height <= area.height && (top.top < 0 || int64_t{page.top} + page.bottom > area.height)) std::abort();
    return 0;
}
