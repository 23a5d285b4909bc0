#pragma once
// The program's resources: every bitmap, wave, the icon and the cursor, with
// its name or id, kind and size, and where its file lies at run time.
//
// Storage. The resources are files in one folder, the resource folder:
//   bitmaps/<Name>.bmp   named bitmaps, the name spelled as in the catalogue
//   bitmaps/<id>.bmp     numbered bitmaps (91-98 color buttons, 101-324 swatches)
//   waves/<id>.wav       wave effects 1-38
//   HPDIcon.bmp          the icon
//   EditCursor.bmp       the cursor
//   lang/<language>/bitmaps/<Name>.bmp   a picture with words in another
//                        language ("de", "pt_BR"), where it differs from the
//                        English one
//   titles/pNNNNt.hpk    the second book's titles as shipped (English page
//                        files, which the launcher copies into the page folder)
//   lang/<language>/titles/pNNNNt.hpk   those titles in another language
// Bitmaps are uncompressed 24-bit bottom-up BMP files (40-byte info header,
// no colour table, rows padded to 4 bytes). Waves are whole RIFF WAVE images
// (PCM mono 22050 Hz, 8 or 16 bits), to be played from memory as they are.
// The icon is a 32 x 32 BMP of 32 bits per pixel, BI_RGB, bottom-up, each
// pixel blue, green, red, alpha (alpha 0 transparent, 255 opaque).
// The cursor is a 32 x 32 BMP of the same form using only two colours, black
// and white, each pixel either opaque (alpha 255) or fully transparent
// (alpha 0); its hot spot is the top-left pixel (0, 0), the tip of the crayon.
//
// Where the folder is: next to the executable as <exe dir>/resources (the
// build tree: build/huepad and build/resources), else the installed share
// folder <exe dir>/../share/huepad-k/resources (<prefix>/bin/huepad and
// <prefix>/share/huepad-k/resources). Tests and tools may set it explicitly.
//
// Pictures with words (button faces, dialogs, the intro and closing
// screens, the titles) are read in the language whose catalogue the
// program's texts come from (CurrentLanguage, util/translation.h), each one
// falling back to the English picture where that language has none; the
// pictures without words are one set for every language.
//
// Threads: the catalogue is constant data; set_resource_folder and
// resource_folder are meant for the UI thread at start-up; the language is
// chosen before any other thread starts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/regular_file.h"

namespace huepad::resources {

enum class ResourceKind { Bitmap, Wave, Icon, Cursor };

struct CatalogueEntry {
    ResourceKind kind;
    const char* name;  // as the code looks it up; nullptr for numbered resources
    int id;            // 0 for named resources
    int width;         // pixels (bitmaps, icon, cursor); 0 for waves
    int height;
    int bits;         // bits per pixel (24 bitmaps, 32 icon and cursor) or bits per sample (waves)
    int min_samples;  // waves: the length range in samples at 22050 Hz; 0 otherwise
    int max_samples;
    std::string file;    // path inside the resource folder, e.g. "bitmaps/QuitBtn.bmp"
    bool words = false;  // a picture with words: drawn in each language
};

inline constexpr int kWaveRate = 22050;
inline constexpr int kHotSpotX = 0;  // the cursor's hot spot
inline constexpr int kHotSpotY = 0;

// Every resource, named bitmaps first, then numbered bitmaps by id, waves by
// id, the icon and the cursor.
std::span<const CatalogueEntry> catalogue();

// Look-ups; nullptr when there is no such resource. Names compare
// case-insensitively ("quitbtn" finds "QuitBtn").
const CatalogueEntry* find_bitmap(std::string_view name);
const CatalogueEntry* find_bitmap(int id);
const CatalogueEntry* find_wave(int id);
const CatalogueEntry* find_icon(std::string_view name);    // "HPDIcon"
const CatalogueEntry* find_cursor(std::string_view name);  // "EditCursor"

// The resource folder for an executable in exe_dir: exe_dir/resources when it
// is a folder, else <prefix>/share/huepad-k/resources when that is one, the
// prefix being exe_dir/../.. for <prefix>/libexec/huepad-k and exe_dir/..
// otherwise; nothing otherwise.
std::optional<std::filesystem::path> locate_resource_folder(const std::filesystem::path& exe_dir);

// The folder used by path_of and read_resource: the one set explicitly, else
// the one located next to the running executable (found once, on first use).
// Empty when none was found.
std::filesystem::path resource_folder();
void set_resource_folder(const std::filesystem::path& folder);

std::filesystem::path path_of(const CatalogueEntry& entry);

// The most bytes a file of this resource may have: for a picture, one of
// its size in the widest form the reader takes, with room for headers; a
// larger file is not read.
uint64_t max_file_bytes(const CatalogueEntry& entry);

// The whole file of a resource; empty when it cannot be read (or is larger
// than max_file_bytes). `how`
// (optional) gets what the read came to, Missing when no resource folder
// was found. This is the English picture of one with words.
std::vector<uint8_t> read_resource(const CatalogueEntry& entry, FileReadResult* how = nullptr);

// The language the pictures with words are read in: the loaded catalogue's
// ("de", "pt_BR"), or "en".
std::string picture_language();
// Where the picture of `entry` in the chosen language lies,
// lang/<language>/<file> in the resource folder; nothing for a resource
// without words, in English, or with no resource folder.
std::optional<std::filesystem::path> language_path_of(const CatalogueEntry& entry);
// The whole file of that picture, read like read_resource; Missing when
// there is none (the English picture is the one to show then).
std::vector<uint8_t> read_language_resource(const CatalogueEntry& entry, FileReadResult* how = nullptr);

// The title picture to show for further page `number` whose own title file
// (in the page folder) is `page_file`: the chosen language's title when
// page_file still holds the English title as shipped, else page_file itself
// (a parent's own title at that number stays theirs).
std::string title_file_to_show(int number, const std::string& page_file);

// A decoded BMP: pixels top row first as 0xAARRGGBB (alpha 0xFF for 24-bit).
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    int bits = 0;  // 24 or 32
    std::vector<uint32_t> pixels;
};

// Decodes an uncompressed bottom-up BMP of 24 or 32 bits per pixel; nothing
// for any other form or for truncated data.
std::optional<DecodedBitmap> decode_bmp(std::span<const uint8_t> bytes);

}  // namespace huepad::resources
