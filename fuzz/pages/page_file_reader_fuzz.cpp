// Fuzz target for the page readers through the file reader the program uses:
// the input is written to a page file and read as a colour, top and solve
// layer by name. A file must read exactly as the same bytes in memory do, and
// a rejected file must leave the layer that was loaded before untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/common/scratch_files.h"
#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "util/diagnostics.h"

namespace {

// A small whole page, loaded before each input so a rejection has something
// to keep.
std::vector<uint8_t> KnownPage() {
    const int w = 8, h = 4;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h, 225);
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(x)] = 0;
    return huepad::EncodeLineArtFile(w, h, px);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const bool quiet = [] {
        SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
        return true;
    }();
    (void)quiet;
    static const std::vector<uint8_t> known = KnownPage();
    static const std::string page = (fuzz::ScratchFolder() / "SaveK001b.bmp").string();
    static const std::string top = (fuzz::ScratchFolder() / "SaveK001a.bmp").string();
    static const std::string missing = (fuzz::ScratchFolder() / "none.bmp").string();

    LoadPages store;
    store.InitPalette();
    MemorySource known_source(known);
    if (!store.LoadCOLFrom(known_source, "known")) std::abort();
    const std::vector<uint8_t> before = store.EncodeCOL();

    fuzz::WriteWholeFile(page, data, size);
    const int from_file = store.LoadCOL(page, missing);

    LoadPages memory;
    memory.InitPalette();
    MemorySource bytes({data, size});
    const int from_memory = memory.LoadCOLFrom(bytes, "memory");
    if (from_file != from_memory) std::abort();
    if (from_file) {
        if (store.EncodeCOL() != memory.EncodeCOL()) std::abort();
    } else if (store.EncodeCOL() != before) {
        std::abort();
    }

    // The same bytes as the strip above the page and as the finished picture.
    fuzz::WriteWholeFile(top, data, size);
    MemorySource top_bytes({data, size});
    const int top_from_file = store.LoadTopBMP(top);
    if (top_from_file != memory.LoadTopFrom(top_bytes, "memory top")) std::abort();
    if (top_from_file && store.top_pixels() != memory.top_pixels()) std::abort();
    MemorySource solve_bytes({data, size});
    const int solve_from_file = store.LoadSolveBMP(top);
    if (solve_from_file != memory.LoadSolveFrom(solve_bytes, "memory solve")) std::abort();
    if (solve_from_file && store.solve_pixels() != memory.solve_pixels()) std::abort();
    return 0;
}
