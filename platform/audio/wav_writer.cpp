/*
 * Streams 16-bit PCM into a RIFF WAVE file. open writes a 44-byte header whose two size fields
 * stay zero. write_float appends converted blocks while counting data bytes, peak and clipped
 * samples. close seeks back to fill in the sizes. Any failed write leaves m_ok false until the
 * next open.
 */
#include "platform/audio/wav_writer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/software_mixer.h"

namespace huepad::audio {

namespace {
// Writes the low 16 bits of v least significant byte first, as every RIFF field is stored.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}
}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& path, int sample_rate, int channels) {
    close();
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_channels = channels;
    m_dataBytes = 0;
    m_peak = 0;
    m_clipped = 0;
    uint8_t header[44] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);  // PCM
    put16(header + 22, static_cast<uint32_t>(channels));
    put32(header + 24, static_cast<uint32_t>(sample_rate));
    // Byte rate and block align assume 2 bytes per sample: 44100 Hz stereo gives 176400 bytes per
    // second and 4 bytes per frame.
    put32(header + 28, static_cast<uint32_t>(sample_rate * channels * 2));
    put16(header + 32, static_cast<uint32_t>(channels * 2));
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    m_ok = std::fwrite(header, 1, sizeof header, m_file) == sizeof header;
    return m_ok;
}

bool WavWriter::write_float(const float* interleaved, size_t frames) {
    if (!m_file) return false;
    const size_t samples = frames * static_cast<size_t>(m_channels);
    std::vector<int16_t> pcm(samples);
    float_to_s16(interleaved, pcm.data(), samples);
    for (size_t i = 0; i < samples; ++i) {
        if (std::fabs(interleaved[i]) >= 1.0f) ++m_clipped;
        const int a = pcm[i] < 0 ? -static_cast<int>(pcm[i]) : pcm[i];
        // Negating -32768 gives 32768, so the peak is capped at 32767.
        if (a > m_peak) m_peak = a > 32767 ? 32767 : a;
    }
    // WAVE data are little-endian, as this machine is.
    std::vector<uint8_t> bytes(samples * 2);
    for (size_t i = 0; i < samples; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(pcm[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) m_ok = false;
    m_dataBytes += samples * 2;
    return m_ok;
}

bool WavWriter::close() {
    if (!m_file) return m_ok;
    uint8_t size[4];
    // The RIFF size counts everything after its own 8 bytes, which is 36 header bytes plus the
    // data, so 1000 stereo frames (4000 bytes) give 4036.
    put32(size, static_cast<uint32_t>(36 + m_dataBytes));
    if (std::fseek(m_file, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, m_file) != 4) m_ok = false;
    put32(size, static_cast<uint32_t>(m_dataBytes));
    if (std::fseek(m_file, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, m_file) != 4) m_ok = false;
    if (std::fclose(m_file) != 0) m_ok = false;
    m_file = nullptr;
    return m_ok;
}

}  // namespace huepad::audio
