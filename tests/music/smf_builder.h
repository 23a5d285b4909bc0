/*
 * Assembles Standard MIDI File bytes. header writes the MThd chunk with big-endian 16-bit fields,
 * and track wraps a body in an MTrk chunk whose size comes from be32. smf joins one header and one
 * chunk per body, taking the track count from the number of bodies. vlq encodes delta times, and
 * write_file saves the result to disk.
 */
#pragma once
// Builds Standard MIDI File bytes for tests, benchmarks and fuzz seeds.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace huepad::music::testing {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// Builds the value as big-endian groups of seven bits, with the high bit set on every byte except
// the last. For example, 1000 gives 0x87 0x68 and 3000 gives 0x97 0x38.
inline Bytes vlq(uint32_t value) {
    Bytes out{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

inline Bytes be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// The length defaults to the usual 6, and passing another value writes a different header size.
// The format, track count and division are each cut to 16 bits.
inline Bytes header(int format, int tracks, int division, uint32_t length = 6) {
    Bytes out{'M', 'T', 'h', 'd'};
    append(out, be32(length));
    const uint16_t f = static_cast<uint16_t>(format), t = static_cast<uint16_t>(tracks),
                   d = static_cast<uint16_t>(division);
    for (uint16_t v : {f, t, d}) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

inline Bytes track(const Bytes& body) {
    Bytes out{'M', 'T', 'r', 'k'};
    append(out, be32(static_cast<uint32_t>(body.size())));
    append(out, body);
    return out;
}

inline Bytes smf(int format, int division, std::initializer_list<Bytes> bodies) {
    Bytes out = header(format, static_cast<int>(bodies.size()), division);
    for (const Bytes& b : bodies) append(out, track(b));
    return out;
}

// A zero delta followed by the end-of-track meta event.
inline const Bytes kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};

inline bool write_file(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector's data() may be null, which fwrite must not be given.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace huepad::music::testing
