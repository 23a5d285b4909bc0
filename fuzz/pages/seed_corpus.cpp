/*
 * Builds named seed page files with the program's own encoders and returns them in a fixed order:
 * line art at two widths, an 8-bit indexed layer with a truncated and a mis-offset copy, true
 * colour at 24 and 32 bits, a copy patched to 16 bits, an empty file and a two-byte one.
 */
#include "fuzz/pages/seed_corpus.h"

#include "pages/page_file.h"

namespace huepad::fuzz {

namespace {
// Overwrites four existing bytes at `at` with v, least significant first (1000 becomes E8 03 00
// 00); it never grows the vector, so `at + 4` must lie within it.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> PageSeedCorpus() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    // Line art with a frame and a cross, at two widths (one not a multiple of 8).
    for (const int w : {28, 64}) {
        const int h = 20;
        std::vector<uint8_t> px(static_cast<size_t>(w) * h, 225);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || x == w / 2 || y == h / 2)
                    px[static_cast<size_t>(y) * w + x] = 0;
        seeds.emplace_back("line-art-" + std::to_string(w), EncodeLineArtFile(w, h, px));
    }
    {
        std::vector<uint8_t> px(16 * 8);
        // The product wraps to a byte, so pixel 7 gives 259 % 256 = 3 and the pixels spread over
        // the whole colour table.
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37);
        // A 16-byte row is already a multiple of four, so the 128 pixel bytes carry no row
        // padding.
        BitmapFileHeader bmf{BFTYPE, static_cast<uint32_t>(kColourLayerOffBits + px.size()), 1, 0, kColourLayerOffBits};
        MYBITMAPINFO info;
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = 8;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 8;
        info.bmiHeader.biSizeImage = static_cast<uint32_t>(px.size());
        for (int i = 0; i < 256; ++i) info.bmiColors[i] = RgbQuad{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
        auto file = EncodeColourLayerFile(bmf, info, px);
        seeds.emplace_back("indexed-16x8", file);
        auto cut = file;
        // Keeps only the first 1128 bytes, so the read runs out partway through the file.
        cut.resize(1078 + 50);
        seeds.emplace_back("indexed-cut", cut);
        auto odd = file;
        put32(odd, 10, 1000);     // pixels before the end of the colour table
        put32(odd, 34, 100000);  // biSizeImage far too big
        seeds.emplace_back("indexed-odd-offsets", odd);
    }
    for (const int bits : {24, 32}) {
        std::vector<uint32_t> rgb(9 * 5);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint32_t>(i * 0x030507);
        seeds.emplace_back("true-colour-" + std::to_string(bits), EncodeTrueColourFile(9, 5, bits, rgb));
    }
    {
        auto f = EncodeTrueColourFile(3, 3, 24, std::vector<uint32_t>(9, 0x123456));
        f[28] = 16;  // 16 bits per pixel
        seeds.emplace_back("true-colour-16", f);
    }
    seeds.emplace_back("empty", std::vector<uint8_t>{});
    seeds.emplace_back("magic-only", std::vector<uint8_t>{'H', 'U'});
    return seeds;
}

}  // namespace huepad::fuzz
