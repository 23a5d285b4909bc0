// Fuzz target for the program's pictures: the input is written into a
// resource folder of its own as a named bitmap, a numbered bitmap, the cursor
// or the icon (chosen by its first byte) and read back through the same
// calls start-up makes. What comes out must be what the decoder made of the
// bytes, turned the way each taker wants it, or nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "fuzz/common/scratch_files.h"
#include "resources/catalogue.h"
#include "ui/resource_images.h"
#include "util/diagnostics.h"

namespace {

using huepad::resources::CatalogueEntry;
using huepad::resources::DecodedBitmap;

// A picture may be refused (left empty) for any reason of the reader's; one
// that is taken is the decoder's pixels without their alpha.
void CheckBitmap(huepad::Bitmap& bitmap, const std::optional<DecodedBitmap>& decoded) {
    if (bitmap.empty()) return;
    if (!decoded || bitmap.width() != decoded->width || bitmap.height() != decoded->height) std::abort();
    for (int y = 0; y < decoded->height; ++y)
        for (int x = 0; x < decoded->width; ++x)
            if (bitmap.pixel(x, y) != (decoded->pixels[static_cast<size_t>(y) * decoded->width + x] & 0x00FFFFFFu))
                std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const bool ready = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() / "bitmaps");
        resources::set_resource_folder(fuzz::ScratchFolder());
        return true;
    }();
    (void)ready;
    if (size < 1) return 0;
    const uint8_t which = data[0] % 4;
    const std::span<const uint8_t> bytes(data + 1, size - 1);

    const CatalogueEntry* entry = nullptr;
    switch (which) {
        case 0:
            entry = resources::find_bitmap("Titles");
            break;
        case 1:
            entry = resources::find_bitmap(101);
            break;
        case 2:
            entry = resources::find_cursor("EditCursor");
            break;
        default:
            entry = resources::find_icon("HPDIcon");
            break;
    }
    if (!entry) std::abort();
    const std::filesystem::path path = resources::path_of(*entry);
    fuzz::WriteWholeFile(path, bytes.data(), bytes.size());
    const std::optional<DecodedBitmap> decoded = resources::decode_bmp(bytes);

    switch (which) {
        case 0: {
            Bitmap bitmap = LoadBitmapResource("Titles");
            CheckBitmap(bitmap, decoded);
            break;
        }
        case 1: {
            Bitmap bitmap = LoadBitmapResource(101);
            CheckBitmap(bitmap, decoded);
            break;
        }
        case 2: {
            const Cursor cursor = LoadCursorResource("EditCursor");
            if (!cursor) break;
            const CursorShape* shape = cursor.shape();
            if (!decoded || !shape || shape->width != decoded->width || shape->height != decoded->height) std::abort();
            const size_t count = static_cast<size_t>(shape->width) * static_cast<size_t>(shape->height);
            if (shape->colours.size() != count || shape->opaque.size() != count) std::abort();
            if (shape->hot_spot.x < 0 || shape->hot_spot.x >= shape->width || shape->hot_spot.y < 0 ||
                shape->hot_spot.y >= shape->height)
                std::abort();
            break;
        }
        default: {
            const IconImage icon = LoadIconResource("HPDIcon");
            if (icon.argb.empty()) break;
            if (!decoded || icon.width != decoded->width || icon.height != decoded->height ||
                icon.argb.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height))
                std::abort();
            break;
        }
    }
    return 0;
}
