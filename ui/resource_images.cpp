#include "ui/resource_images.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "resources/catalogue.h"
#include "util/diagnostics.h"

namespace huepad {
namespace {

// A picture that cannot be had leaves its place empty; the log says which
// file and why. One of another size than the catalogue gives is refused
// too: every place that shows a picture is made for its size, and the
// display may refuse one far larger (an icon of 2100 x 2100 is more than
// the X server takes in one request).
std::optional<resources::DecodedBitmap> DecodeBytes(const resources::CatalogueEntry& entry, const std::string& file,
                                                    const std::vector<uint8_t>& bytes) {
    std::optional<resources::DecodedBitmap> decoded = resources::decode_bmp(bytes);
    if (!decoded) {
        Log("LoadResource : %s is not a picture that can be read", file.c_str());
        return std::nullopt;
    }
    if (decoded->width != entry.width || decoded->height != entry.height) {
        Log("LoadResource : %s is %i x %i, not %i x %i", file.c_str(), decoded->width, decoded->height, entry.width,
            entry.height);
        return std::nullopt;
    }
    return decoded;
}

// A picture with words in the chosen language; nothing when that language
// has none of its own (quietly: a word spelt as in English keeps the
// English picture) or its file is not a sound picture (with a log line).
std::optional<resources::DecodedBitmap> DecodeInLanguage(const resources::CatalogueEntry& entry) {
    FileReadResult read = FileReadResult::Missing;
    const std::vector<uint8_t> bytes = resources::read_language_resource(entry, &read);
    if (read == FileReadResult::Missing) return std::nullopt;
    const std::string file = "lang/" + resources::picture_language() + "/" + entry.file;
    std::optional<resources::DecodedBitmap> decoded;
    if (read != FileReadResult::Ok)
        Log("LoadResource : %s %s", file.c_str(), DescribeFileRead(read));
    else
        decoded = DecodeBytes(entry, file, bytes);
    if (!decoded) Log("LoadResource : %s: the English picture instead", file.c_str());
    return decoded;
}

std::optional<resources::DecodedBitmap> Decode(const resources::CatalogueEntry* entry) {
    if (!entry) return std::nullopt;
    if (entry->words)
        if (std::optional<resources::DecodedBitmap> own = DecodeInLanguage(*entry)) return own;
    FileReadResult read = FileReadResult::Missing;
    const std::vector<uint8_t> bytes = resources::read_resource(*entry, &read);
    if (read != FileReadResult::Ok) {
        Log("LoadResource : %s %s", entry->file.c_str(), DescribeFileRead(read));
        return std::nullopt;
    }
    return DecodeBytes(*entry, entry->file, bytes);
}

Bitmap ToBitmap(const std::optional<resources::DecodedBitmap>& decoded) {
    if (!decoded || decoded->width <= 0 || decoded->height <= 0) return {};
    Bitmap bitmap(decoded->width, decoded->height);
    const SurfaceView view = bitmap.view();
    for (int y = 0; y < decoded->height; ++y) {
        const uint32_t* src = decoded->pixels.data() + static_cast<size_t>(y) * decoded->width;
        uint32_t* dst = view.row(y);
        for (int x = 0; x < decoded->width; ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
    return bitmap;
}

// Bitmaps decoded ahead, each for one taker; and the names the UI thread
// has asked for, which a late prefetch no longer keeps.
std::mutex g_prefetch_mutex;
std::map<std::string, Bitmap> g_prefetched;
std::set<std::string> g_asked;

}  // namespace

void PrefetchBitmapResources(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        {
            std::lock_guard lock(g_prefetch_mutex);
            if (g_asked.count(name)) continue;
        }
        Bitmap bitmap = ToBitmap(Decode(resources::find_bitmap(name)));
        std::lock_guard lock(g_prefetch_mutex);
        if (!g_asked.count(name)) g_prefetched.emplace(name, std::move(bitmap));
    }
}

Bitmap LoadBitmapResource(const char* name) {
    {
        std::lock_guard lock(g_prefetch_mutex);
        g_asked.insert(name);
        if (auto it = g_prefetched.find(name); it != g_prefetched.end()) {
            Bitmap bitmap = std::move(it->second);
            g_prefetched.erase(it);
            return bitmap;
        }
    }
    return ToBitmap(Decode(resources::find_bitmap(name)));
}
Bitmap LoadBitmapResource(int id) { return ToBitmap(Decode(resources::find_bitmap(id))); }

Cursor LoadCursorResource(const char* name) {
    const auto decoded = Decode(resources::find_cursor(name));
    if (!decoded) return {};
    CursorShape shape;
    shape.width = decoded->width;
    shape.height = decoded->height;
    shape.colours.reserve(decoded->pixels.size());
    shape.opaque.reserve(decoded->pixels.size());
    for (const uint32_t p : decoded->pixels) {
        shape.colours.push_back(p & 0x00FFFFFFu);
        shape.opaque.push_back((p >> 24) != 0 ? 1 : 0);
    }
    shape.hot_spot = {resources::kHotSpotX, resources::kHotSpotY};
    return Cursor::from_shape(std::move(shape));
}

IconImage LoadIconResource(const char* name) {
    const auto decoded = Decode(resources::find_icon(name));
    if (!decoded) return {};
    return IconImage{decoded->width, decoded->height, decoded->pixels};
}

}  // namespace huepad
