/*
 * Builds, once, a fixed table of every bitmap, wave, icon and cursor, with its size, depth, sample
 * range and relative file. Look-ups by kind and name or id search this table linearly. A
 * process-wide folder, guarded by a mutex and either found from the executable's location or set
 * explicitly, turns entries into paths. Each read caps the file size per entry, and pictures with
 * words may be read from a language subfolder instead. decode_bmp turns uncompressed 24- or 32-bit
 * BMP bytes into top-down 0xAARRGGBB pixels.
 */
#include "resources/catalogue.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "util/byte_order.h"
#include "util/regular_file.h"
#include "util/translation.h"

namespace huepad::resources {
namespace {

// A named bitmap's catalogue name, which is also its file's base name, and its pixel size.
struct NamedSize {
    const char* name;
    int width;
    int height;
    bool words = false;  // has words, so a version in each language
};

// Named bitmaps, as the code asks for them.
constexpr NamedSize kNamedBitmaps[] = {
    {"TopBottomBorder", 1024, 180},
    {"LeftRightBorder", 180, 588},
    {"Titles", 196, 2040, true},
    {"QuitBtn", 128, 50, true},
    {"QuitBtnDn", 128, 50, true},
    {"PrintBtn", 64, 60},
    {"PrintBtnDn", 64, 60},
    {"ClearBtn", 64, 60},
    {"ClearBtnDn", 64, 60},
    {"InfoBtn", 64, 60},
    {"InfoBtnDn", 64, 60},
    {"UpBtn", 64, 60},
    {"UpBtnDn", 64, 60},
    {"DownBtn", 64, 60},
    {"DownBtnDn", 64, 60},
    {"SolveBtn", 64, 60},
    {"SolveBtnDn", 64, 60},
    {"AboutTextFrame", 360, 360, true},
    {"OKButtonUp", 128, 50, true},
    {"OKButtonDown", 128, 50, true},
    {"EndingScrn", 1024, 768, true},
    {"QuitBtnUpEnd", 124, 52, true},
    {"QuitBtnDnEnd", 124, 52, true},
    {"SolutionAreYouSureFrame", 312, 290, true},
    {"YesButtonUp", 128, 50, true},
    {"YesButtonDown", 128, 50, true},
    {"NoButtonUp", 128, 50, true},
    {"NoButtonDown", 128, 50, true},
    {"SolutionFrame", 312, 290, true},
    {"DotPattern", 8, 8},
    {"IntroScr", 460, 468, true},
};

// Sample counts at 22050 Hz from seconds.
constexpr int samples(double seconds) { return static_cast<int>(seconds * kWaveRate + 0.5); }

// The order here is the order catalogue() returns. Named entries get id 0 and numbered ones a null
// name; the two find functions rely on this to keep names and ids apart.
std::vector<CatalogueEntry> build_catalogue() {
    std::vector<CatalogueEntry> all;
    for (const NamedSize& b : kNamedBitmaps) {
        // Every bitmap is listed as 24 bits with no sample range.
        all.push_back({ResourceKind::Bitmap, b.name, 0, b.width, b.height, 24, 0, 0,
                       std::string("bitmaps/") + b.name + ".bmp", b.words});
    }
    for (int id = 91; id <= 98; ++id) {
        all.push_back({ResourceKind::Bitmap, nullptr, id, 60, 130, 24, 0, 0, "bitmaps/" + std::to_string(id) + ".bmp"});
    }
    for (int id = 101; id <= 324; ++id) {
        all.push_back({ResourceKind::Bitmap, nullptr, id, 128, 64, 24, 0, 0, "bitmaps/" + std::to_string(id) + ".bmp"});
    }
    // Waves have no pixel size; their length bounds are in samples instead.
    for (int id = 1; id <= 38; ++id) {
        // Fill sounds 5-34 are clips of 0.42-0.47 s; "about" a length is taken as within 5 %.
        double lo = 0, hi = 0;
        // The branches are tried in order, so ids 5-34 take the fixed clip range first. The id <=
        // 36 branch then covers only 35 and 36, and id 38 falls to the last branch. For ids 1-4,
        // 0.4275 s to 0.4725 s gives 9426 to 10419 samples.
        if (id >= 5 && id <= 34) {
            lo = 0.42, hi = 0.47;
        } else if (id <= 4) {
            lo = 0.45 * 0.95, hi = 0.45 * 1.05;
        } else if (id <= 36) {
            lo = 0.05 * 0.95, hi = 0.05 * 1.05;
        } else if (id == 37) {
            lo = 0.41 * 0.95, hi = 0.41 * 1.05;
        } else {
            lo = 0.10 * 0.95, hi = 0.10 * 1.05;
        }
        // Only the fill sounds are 8-bit; every other wave is 16-bit.
        const int bits = (id >= 5 && id <= 34) ? 8 : 16;
        all.push_back({ResourceKind::Wave, nullptr, id, 0, 0, bits, samples(lo), samples(hi),
                       "waves/" + std::to_string(id) + ".wav"});
    }
    all.push_back({ResourceKind::Icon, "HPDIcon", 0, 32, 32, 32, 0, 0, "HPDIcon.bmp"});
    all.push_back({ResourceKind::Cursor, "EditCursor", 0, 32, 32, 32, 0, 0, "EditCursor.bmp"});
    return all;
}

// The function-local static is built once, on the first call, with thread-safe initialisation. It
// never changes afterwards, so pointers from the find functions stay valid for the program's life.
const std::vector<CatalogueEntry>& entries() {
    static const std::vector<CatalogueEntry> all = build_catalogue();
    return all;
}

// Compares byte by byte, ignoring case; lengths must match, so "QuitBtn" never matches
// "QuitBtnDn". The cast to unsigned char keeps bytes above 127 from reaching tolower as negative
// values.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

const CatalogueEntry* find_named(ResourceKind kind, std::string_view name) {
    for (const CatalogueEntry& e : entries()) {
        // Numbered entries are skipped by their null name, so a name look-up never lands on one.
        if (e.kind == kind && e.name != nullptr && same_name(e.name, name)) return &e;
    }
    return nullptr;
}

const CatalogueEntry* find_numbered(ResourceKind kind, int id) {
    for (const CatalogueEntry& e : entries()) {
        // Named entries are skipped by their non-null name, so id 0 finds nothing.
        if (e.kind == kind && e.name == nullptr && e.id == id) return &e;
    }
    return nullptr;
}

// Shared folder state, read and written only under g_folder_mutex. g_folder_known stays true once
// set, even when the search found nothing.
std::mutex g_folder_mutex;
bool g_folder_known = false;
std::filesystem::path g_folder;

std::filesystem::path executable_dir() {
    std::error_code ec;
    // Resolves the Linux /proc/self/exe link to the running program's path; on failure the result
    // is an empty path.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
}

}  // namespace

std::span<const CatalogueEntry> catalogue() { return entries(); }

const CatalogueEntry* find_bitmap(std::string_view name) { return find_named(ResourceKind::Bitmap, name); }
const CatalogueEntry* find_bitmap(int id) { return find_numbered(ResourceKind::Bitmap, id); }
const CatalogueEntry* find_wave(int id) { return find_numbered(ResourceKind::Wave, id); }
const CatalogueEntry* find_icon(std::string_view name) { return find_named(ResourceKind::Icon, name); }
const CatalogueEntry* find_cursor(std::string_view name) { return find_named(ResourceKind::Cursor, name); }

std::optional<std::filesystem::path> locate_resource_folder(const std::filesystem::path& exe_dir) {
    std::error_code ec;
    const std::filesystem::path beside = exe_dir / "resources";
    // is_directory with an error code returns false instead of throwing on a path it cannot
    // examine.
    if (std::filesystem::is_directory(beside, ec)) return beside;
    // Installed: the program lies in <prefix>/libexec/huepad-k (or, in older
    // layouts, <prefix>/bin), the resources in <prefix>/share/huepad-k.
    const std::filesystem::path prefix =
        exe_dir.filename() == "huepad-k" && exe_dir.parent_path().filename() == "libexec"
            ? exe_dir.parent_path().parent_path()
            : exe_dir.parent_path();
    // For /usr/libexec/huepad-k the prefix is /usr, and for /usr/bin it is also /usr; both give
    // /usr/share/huepad-k/resources.
    const std::filesystem::path shared = prefix / "share" / "huepad-k" / "resources";
    if (std::filesystem::is_directory(shared, ec)) return shared;
    return std::nullopt;
}

std::filesystem::path resource_folder() {
    std::lock_guard lock(g_folder_mutex);
    // The flag is set before the search, so a failed search is not repeated; g_folder then stays
    // empty.
    if (!g_folder_known) {
        g_folder_known = true;
        if (auto found = locate_resource_folder(executable_dir())) g_folder = *found;
    }
    return g_folder;
}

void set_resource_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_folder_mutex);
    // Marking the folder known means resource_folder never searches next to the executable
    // afterwards.
    g_folder = folder;
    g_folder_known = true;
}

// With no folder found, this yields only the relative file path.
std::filesystem::path path_of(const CatalogueEntry& entry) { return resource_folder() / entry.file; }

uint64_t max_file_bytes(const CatalogueEntry& entry) {
    // The largest resource is a 1024 x 768 picture of 32 bits: a file many
    // times that is not one of ours.
    constexpr uint64_t kMaxResourceBytes = 64u << 20;
    // Waves have no width or height, so they get the flat cap.
    if (entry.width <= 0 || entry.height <= 0) return kMaxResourceBytes;
    // A picture of its size in the widest form the reader takes (32 bits a
    // pixel, rows padded to 4 bytes, which 32 bits always are), with room
    // for the longest headers and a colour table.
    constexpr uint64_t kHeaderRoom = 64u << 10;
    // For a 1024 x 768 entry this allows 4 x 1024 x 768 + 65536 = 3211264 bytes; the product is
    // computed in 64 bits.
    return uint64_t{4} * static_cast<uint64_t>(entry.width) * static_cast<uint64_t>(entry.height) + kHeaderRoom;
}

std::string picture_language() { return CurrentLanguage(); }

std::optional<std::filesystem::path> language_path_of(const CatalogueEntry& entry) {
    const std::string language = picture_language();
    // Only pictures with words have language versions; English or an empty language means the base
    // files.
    if (!entry.words || language.empty() || language == "en") return std::nullopt;
    const std::filesystem::path folder = resource_folder();
    if (folder.empty()) return std::nullopt;
    return folder / "lang" / language / entry.file;
}

std::vector<uint8_t> read_language_resource(const CatalogueEntry& entry, FileReadResult* how) {
    // Starting at Missing makes the result read as missing whenever no language picture applies.
    if (how) *how = FileReadResult::Missing;
    const std::optional<std::filesystem::path> path = language_path_of(entry);
    if (!path) return {};
    std::vector<uint8_t> bytes;
    const FileReadResult result = ReadRegularFile(*path, max_file_bytes(entry), bytes);
    if (how) *how = result;
    return bytes;
}

std::string title_file_to_show(int number, const std::string& page_file) {
    const std::string language = picture_language();
    const std::filesystem::path folder = resource_folder();
    // Numbers outside 0-9999 would not fit four digits. For example, 7 gives p0007t.hpk, which
    // fits in name with its terminator.
    if (language.empty() || language == "en" || folder.empty() || number < 0 || number > 9999) return page_file;
    char name[16];
    std::snprintf(name, sizeof name, "p%04dt.hpk", number);
    const std::filesystem::path own = folder / "lang" / language / "titles" / name;
    std::error_code ec;
    // is_regular_file with an error code returns false rather than throwing.
    if (!std::filesystem::is_regular_file(own, ec)) return page_file;
    // A title picture is at most 196 x 40 pixels of 32 bits: anything much
    // larger is not the shipped one.
    constexpr uint64_t kMaxTitleBytes = 64u << 10;
    std::vector<uint8_t> shown, shipped;
    // The translated title is used only when the page folder's file is byte for byte the shipped
    // English one, so a replaced title is kept. Any read failure also keeps page_file.
    if (ReadRegularFile(page_file, kMaxTitleBytes, shown) != FileReadResult::Ok ||
        ReadRegularFile(folder / "titles" / name, kMaxTitleBytes, shipped) != FileReadResult::Ok || shown != shipped)
        return page_file;
    return own.string();
}

std::vector<uint8_t> read_resource(const CatalogueEntry& entry, FileReadResult* how) {
    const std::filesystem::path folder = resource_folder();
    if (how) *how = FileReadResult::Missing;
    if (folder.empty()) return {};
    std::vector<uint8_t> bytes;
    const FileReadResult result = ReadRegularFile(folder / entry.file, max_file_bytes(entry), bytes);
    if (how) *how = result;
    return bytes;
}

std::optional<DecodedBitmap> decode_bmp(std::span<const uint8_t> bytes) {
    // 54 bytes is the 14-byte file header plus the 40-byte info header. The fields below are read
    // at their fixed little-endian offsets in those headers.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const uint32_t offset = load_le32(bytes.data() + 10);
    const uint32_t header_size = load_le32(bytes.data() + 14);
    const int32_t width = static_cast<int32_t>(load_le32(bytes.data() + 18));
    const int32_t height = static_cast<int32_t>(load_le32(bytes.data() + 22));
    const uint16_t bits = load_le16(bytes.data() + 28);
    const uint32_t compression = load_le32(bytes.data() + 30);
    // Only the uncompressed 24- and 32-bit forms with at least a 40-byte info header are taken.
    if (header_size < 40 || compression != 0 || (bits != 24 && bits != 32)) return std::nullopt;
    // A negative height, meaning a top-down BMP, is rejected too. The 16384 limit keeps the stride
    // and pixel-count products far from overflow.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
    // Rows are padded to 4 bytes: width 5 at 24 bits is 15 bytes, stored as 16, while width 196
    // gives 588, already aligned.
    const size_t stride = (static_cast<size_t>(width) * bits / 8 + 3) / 4 * 4;
    // Testing the offset first keeps the subtraction from wrapping; then every row must lie inside
    // the data.
    if (offset > bytes.size() || bytes.size() - offset < stride * static_cast<size_t>(height)) return std::nullopt;
    DecodedBitmap out;
    out.width = width;
    out.height = height;
    out.bits = bits;
    out.pixels.resize(static_cast<size_t>(width) * height);
    const size_t step = bits / 8;
    for (int y = 0; y < height; ++y) {
        // The BMP is stored bottom-up, so output row y comes from stored row height - 1 - y.
        const uint8_t* row = bytes.data() + offset + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + step * x;
            // BMP stores blue, green, red and then alpha; 24-bit pixels are made fully opaque.
            const uint32_t alpha = bits == 32 ? p[3] : 0xFF;
            out.pixels[static_cast<size_t>(y) * width + x] =
                alpha << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        }
    }
    return out;
}

}  // namespace huepad::resources
