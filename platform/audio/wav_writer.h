#pragma once
// Writes a RIFF WAVE file of signed 16-bit PCM, streamed block by block: the
// sizes in its header are filled in by close().
#include <cstdint>
#include <cstdio>
#include <string>

namespace huepad::audio {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();  // closes
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False when the file cannot be created.
    bool open(const std::string& path, int sample_rate, int channels);
    // Interleaved float frames, clipped to full scale.
    bool write_float(const float* interleaved, size_t frames);
    // Patches the header; false when anything failed to be written.
    bool close();

    // The largest absolute sample written so far, 0 to 32767 (clipped
    // samples count as 32767).
    int peak() const { return m_peak; }
    size_t clipped_samples() const { return m_clipped; }

private:
    std::FILE* m_file = nullptr;
    int m_channels = 0;
    uint64_t m_dataBytes = 0;
    bool m_ok = false;
    int m_peak = 0;
    size_t m_clipped = 0;
};

}  // namespace huepad::audio
