#pragma once
// Small page files and helpers built in the tests themselves.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "util/diagnostics.h"
#include "pages/page_file.h"

namespace huepad::test {

// A fresh directory that is the working directory while the object lives
// (the log and relative page names land there), removed afterwards.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/huepad-pages-XXXXXX";
        m_path = mkdtemp(pattern);
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
    }
    ~TempDir() {
        std::filesystem::current_path(m_old);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_old;
};

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Line art, top row first: `line(x, y)` true draws a line pixel (0).
inline std::vector<uint8_t> line_art_pixels(int width, int height, const std::function<bool(int, int)>& line) {
    std::vector<uint8_t> px(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px[static_cast<size_t>(y) * width + x] = line(x, y) ? 0 : 225;
    return px;
}

inline std::vector<uint8_t> line_art_file(int width, int height, const std::function<bool(int, int)>& line) {
    return EncodeLineArtFile(width, height, line_art_pixels(width, height, line));
}

// An 8-bit colour layer in its saved form. The colour table has entry i =
// (blue i, green 255 - i, red 7, reserved 0) so it is told apart from the
// program palette; pixels_bottom_up is width x height bytes.
inline std::vector<uint8_t> indexed_file(int width, int height, const std::vector<uint8_t>& pixels_bottom_up,
                                         uint16_t blank = 0) {
    BitmapFileHeader bmf;
    bmf.bfType = BFTYPE;
    bmf.bfOffBits = kColourLayerOffBits;
    bmf.bfSize = kColourLayerOffBits + static_cast<uint32_t>(pixels_bottom_up.size());
    bmf.bfReserved1 = blank;
    MYBITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biSizeImage = static_cast<uint32_t>(width * height);
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = RgbQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
    return EncodeColourLayerFile(bmf, info, pixels_bottom_up);
}

// Little-endian patches of a file image.
inline void put16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t get16(const std::vector<uint8_t>& f, size_t at) { return static_cast<uint16_t>(f[at] | (f[at + 1] << 8)); }
inline uint32_t get32(const std::vector<uint8_t>& f, size_t at) {
    return uint32_t{f[at]} | (uint32_t{f[at + 1]} << 8) | (uint32_t{f[at + 2]} << 16) | (uint32_t{f[at + 3]} << 24);
}

// Header offsets.
constexpr size_t kOffType = 0, kOffSize = 2, kOffReserved1 = 6, kOffOffBits = 10, kOffBiSize = 14, kOffWidth = 18,
                 kOffHeight = 22, kOffBitCount = 28, kOffSizeImage = 34;

// Records every message box instead of showing it.
struct BoxRecorder {
    struct Box {
        std::string text, caption;
        unsigned flags;
    };
    std::vector<Box> boxes;
    BoxRecorder() {
        SetMessageBoxHandler([this](const std::string& t, const std::string& c, unsigned f) {
            boxes.push_back({t, c, f});
            return IDOK;
        });
    }
    ~BoxRecorder() { SetMessageBoxHandler(nullptr); }
};

// Turns the log on for the object's life (into log.txt of the working
// directory).
struct LogOn {
    LogOn() { logEnabled = 1; }
    ~LogOn() { logEnabled = 0; }
};

}  // namespace huepad::test
