// Fuzz target for the page file readers: any bytes, as a colour layer, a top
// layer and a solve layer. A layer that was accepted is drawn, saved into
// memory and read back, which must give the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/diagnostics.h"
#include "pages/load_pages.h"
#include "util/clock.h"
#include "util/surface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const bool quiet = [] {
        SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static std::vector<uint32_t> screen(1024 * 768);
    const SurfaceView view{screen.data(), 1024, 768, 1024};

    const std::span<const uint8_t> bytes(data, size);
    LoadPages store;
    store.InitPalette();
    MemorySource colour(bytes);
    if (store.LoadCOLFrom(colour, "fuzz")) {
        // The pixel buffer always covers width x height.
        const size_t count = static_cast<size_t>(store.width()) * static_cast<size_t>(store.height());
        volatile uint8_t last = store.colour_pixels()[count - 1];
        (void)last;
        store.PaintDib(view);
        const std::vector<uint8_t> saved = store.EncodeCOL();
        LoadPages again;
        MemorySource reread(saved);
        if (!again.LoadCOLFrom(reread, "fuzz saved") || again.EncodeCOL() != saved) std::abort();
        if (store.width() * store.height() <= 64 * 64) {
            // Small layers: run both fills over them too. The fill nobody
            // watches and the shown, breadth-first one must end alike.
            const int x = store.width() / 3, y = store.height() / 3;
            VirtualClock clock(0, 1);
            FillHooks watched;
            watched.clock = &clock;
            const FillStats a = store.FillAt(FillHooks{}, x, y, 17);
            const FillStats b = again.FillAt(watched, x, y, 17);
            const size_t n = static_cast<size_t>(store.width()) * static_cast<size_t>(store.height());
            if (a.taken != b.taken || a.frames != b.frames ||
                std::memcmp(store.colour_pixels(), again.colour_pixels(), n) != 0)
                std::abort();
            store.ClearPage(FillHooks{});
        }
    }
    MemorySource top(bytes);
    if (store.LoadTopFrom(top, "fuzz top")) store.PaintTopDib(view);
    MemorySource solve(bytes);
    if (store.LoadSolveFrom(solve, "fuzz solve")) store.PaintSolveDib(view, -7, 300);
    return 0;
}
