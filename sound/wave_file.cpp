#include "sound/wave_file.h"

#include <cstring>

#include "util/byte_order.h"

namespace huepad {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

std::optional<WaveFormat> refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<WaveFormat> ParseWave(const uint8_t* bytes, size_t size, std::string* why) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0) return refuse(why, "no RIFF header");
    if (std::memcmp(bytes + 8, "WAVE", 4) != 0) return refuse(why, "not a WAVE file");
    // The chunks end where the RIFF size says (bytes after it are ignored);
    // an image shorter than that was cut short, and a chunk that runs past
    // the end is damage. The size counts the "WAVE" tag, so it is at least 4.
    const uint64_t riff_end = uint64_t{load_le32(bytes + 4)} + 8;
    if (riff_end > size) return refuse(why, "RIFF size runs past the end");
    if (riff_end < 12) return refuse(why, "RIFF size too small");
    const size_t end = static_cast<size_t>(riff_end);

    // From here on 12 <= at <= end holds, so no difference below can wrap.
    bool have_format = false;
    WaveFormat format;
    uint16_t block_align = 0;
    size_t at = 12;
    while (end - at >= 8) {
        const uint8_t* chunk = bytes + at;
        const uint32_t chunk_size = load_le32(chunk + 4);
        const size_t body = at + 8;
        if (chunk_size > end - body)
            return refuse(
                why, std::memcmp(chunk, "data", 4) == 0 ? "data chunk runs past the end" : "chunk runs past the end");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (have_format) return refuse(why, "two format chunks");
            if (chunk_size < 16) return refuse(why, "format chunk too short");
            const uint8_t* f = bytes + body;
            if (load_le16(f) != kFormatPcm) return refuse(why, "not PCM");
            format.channels = load_le16(f + 2);
            const uint32_t rate = load_le32(f + 4);
            block_align = load_le16(f + 12);
            format.bits = load_le16(f + 14);
            if (format.channels != 1 && format.channels != 2) return refuse(why, "not one or two channels");
            if (format.bits != 8 && format.bits != 16) return refuse(why, "not 8 or 16 bits per sample");
            if (rate < kMinRate || rate > kMaxRate) return refuse(why, "sample rate out of range");
            format.sample_rate = static_cast<int>(rate);
            if (block_align != format.channels * format.bits / 8)
                return refuse(why, "block size does not match the format");
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) return refuse(why, "data chunk before the format chunk");
            format.data = bytes + body;
            format.frames = chunk_size / block_align;
            return format;
        }
        // Chunks are padded to an even length; a pad byte missing at the very
        // end of the file is no damage.
        const size_t left = end - body - chunk_size;
        if (left <= (chunk_size & 1u)) break;
        at = body + chunk_size + (chunk_size & 1u);
    }
    return refuse(why, have_format ? "no data chunk" : "no format chunk");
}

std::vector<float> DecodeWaveSamples(const WaveFormat& format) {
    const size_t count = format.frames * static_cast<size_t>(format.channels);
    std::vector<float> samples(count);
    if (!format.data) return {};
    if (format.bits == 8) {
        for (size_t i = 0; i < count; ++i) samples[i] = (static_cast<int>(format.data[i]) - 128) * (1.0f / 128.0f);
    } else {
        for (size_t i = 0; i < count; ++i)
            samples[i] = static_cast<int16_t>(load_le16(format.data + 2 * i)) * (1.0f / 32768.0f);
    }
    return samples;
}

}  // namespace huepad
