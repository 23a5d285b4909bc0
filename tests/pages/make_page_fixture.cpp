// Writes the page the tool test works on: 844 x 540 line art, 1 bit per
// pixel, with lines every 100 columns and every 90 rows and along the right
// and bottom edges, so the cell at the top left holds 99 x 89 blank pixels.
#include <cstdio>
#include <fstream>
#include <vector>

#include "pages/page_file.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int w = huepad::kPageWidth, h = huepad::kPageHeight;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool line = x % 100 == 0 || y % 90 == 0 || x == w - 1 || y == h - 1;
            px[static_cast<size_t>(y) * w + x] = line ? 0 : 225;
        }
    const auto file = huepad::EncodeLineArtFile(w, h, px);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
