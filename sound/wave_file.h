#pragma once
// Reading RIFF WAVE images (whole files held in memory). Only uncompressed
// PCM is taken: 8-bit unsigned or 16-bit signed little-endian, one or two
// channels. Anything damaged or of another kind is refused with a reason;
// no input can make the reader read outside the bytes it is given.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace huepad {

// A view into the image: the samples stay where they are.
struct WaveFormat {
    int channels = 0;               // 1 or 2
    int sample_rate = 0;            // frames per second, 1000 to 384000
    int bits = 0;                   // 8 (unsigned) or 16 (signed)
    const uint8_t* data = nullptr;  // first frame, inside the image
    size_t frames = 0;              // whole frames in the data chunk
};

// Parses `size` bytes at `bytes`. On refusal returns none and, if `why` is
// given, a short reason ("no RIFF header", "data chunk runs past the end", ...).
std::optional<WaveFormat> ParseWave(const uint8_t* bytes, size_t size, std::string* why = nullptr);

// The samples as floats from -1 to just under 1, interleaved by channel:
// 8-bit (v - 128) / 128, 16-bit v / 32768.
std::vector<float> DecodeWaveSamples(const WaveFormat& format);

}  // namespace huepad
