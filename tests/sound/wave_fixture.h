/*
 * Builds little-endian RIFF WAVE byte images for tests. put16, put32 and put_tag append raw
 * fields. fmt_body and sample_bytes make the bodies of the format and data chunks. riff wraps any
 * chunks under a RIFF header whose size is filled in last. make_wav joins a PCM format chunk and a
 * data chunk for the common case.
 */
#pragma once
// Small RIFF WAVE images built in the tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace huepad::test {

// Appends the low 16 bits of v, low byte first; any higher bits are dropped.
inline void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four bytes of tag, so the tag needs at least four characters.
inline void put_tag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

inline std::vector<uint8_t> fmt_body(int channels, int rate, int bits, int format_tag = 1, int block = -1) {
    std::vector<uint8_t> f;
    // A negative block derives the alignment from the format: 2 channels of 16 bits give 4 bytes
    // per frame. A block of 0 or more is written as given, so a test can make a mismatched header.
    const int align = block >= 0 ? block : channels * bits / 8;
    put16(f, static_cast<uint32_t>(format_tag));
    put16(f, static_cast<uint32_t>(channels));
    put32(f, static_cast<uint32_t>(rate));
    // The byte rate is rate times alignment: 22050 x 2 = 44100 for mono 16-bit.
    put32(f, static_cast<uint32_t>(rate * align));
    put16(f, static_cast<uint32_t>(align));
    put16(f, static_cast<uint32_t>(bits));
    return f;
}

// Sample values as stored: 0-255 for 8 bits, -32768..32767 for 16 bits.
inline std::vector<uint8_t> sample_bytes(int bits, const std::vector<int>& samples) {
    std::vector<uint8_t> d;
    for (int s : samples) {
        // 8-bit samples are stored unsigned and cut to their low byte. 16-bit ones pass through
        // int16_t, so -1 is stored as FF FF.
        if (bits == 8)
            d.push_back(static_cast<uint8_t>(s));
        else
            put16(d, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    return d;
}

struct Chunk {
    std::string tag;
    std::vector<uint8_t> body;
};

// A RIFF image of the given chunks, each padded to an even length.
inline std::vector<uint8_t> riff(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> b;
    put_tag(b, "RIFF");
    // This is a placeholder for the RIFF size, patched once the whole image is built.
    put32(b, 0);
    put_tag(b, "WAVE");
    for (const Chunk& c : chunks) {
        put_tag(b, c.tag.c_str());
        put32(b, static_cast<uint32_t>(c.body.size()));
        for (uint8_t v : c.body) b.push_back(v);
        // The pad byte is left out of the chunk's own size field but counts in the RIFF size.
        if (c.body.size() & 1) b.push_back(0);
    }
    // The RIFF size leaves out the 8 bytes of the "RIFF" tag and this size field.
    const uint32_t size = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(&b[4], &size, 4);  // little-endian host
    return b;
}

inline std::vector<uint8_t> make_wav(int bits, const std::vector<int>& samples, int rate = 22050, int channels = 1) {
    return riff({{"fmt ", fmt_body(channels, rate, bits)}, {"data", sample_bytes(bits, samples)}});
}

}  // namespace huepad::test
