#pragma once
// Uncompressed bottom-up BMP files of one colour, of any size, for tests
// that put a picture of the wrong size where a resource is looked for.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace huepad::test {

// `bits` 24 or 32; `bgra` the pixel as stored (blue first; alpha used at 32).
inline std::vector<uint8_t> make_bmp(int width, int height, int bits, uint32_t bgra = 0xFF2080C0u) {
    const uint32_t stride = (static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) / 8 + 3) / 4 * 4;
    const uint32_t pixels = stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> b;
    b.reserve(54 + pixels);
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    b.push_back('B');
    b.push_back('M');
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(width), 4);
    put(static_cast<uint32_t>(height), 4);
    put(1, 2);
    put(static_cast<uint32_t>(bits), 2);
    put(0, 4);  // BI_RGB
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < width; ++x, row += static_cast<uint32_t>(bits) / 8) put(bgra, bits / 8);
        for (; row < stride; ++row) b.push_back(0);
    }
    return b;
}

inline void write_bmp(const std::filesystem::path& path, int width, int height, int bits, uint32_t bgra = 0xFF2080C0u) {
    const std::vector<uint8_t> bytes = make_bmp(width, height, bits, bgra);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A resource folder at `folder` whose bitmaps, waves and cursor are links to
// those of `real` and whose icon is a file of its own (to be written by the
// caller).
inline void link_resource_folder(const std::filesystem::path& folder, const std::filesystem::path& real) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"bitmaps", "waves", "EditCursor.bmp"})
        std::filesystem::create_symlink(std::filesystem::absolute(real) / name, folder / name);
}

}  // namespace huepad::test
