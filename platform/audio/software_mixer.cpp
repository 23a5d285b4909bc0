#include "platform/audio/software_mixer.h"

#include <algorithm>
#include <cmath>

namespace huepad::audio {

void SoftwareMixer::attach(AudioSource* source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end()) m_sources.push_back(source);
}

void SoftwareMixer::detach(AudioSource* source) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_sources, source);
}

void SoftwareMixer::render(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    if (m_fadeTotal == 0) {
        const int ramp = m_fadeRequest.load(std::memory_order_acquire);
        if (ramp > 0) m_fadeTotal = m_fadeLeft = ramp;
    }
    const bool fading = m_fadeTotal > 0;
    if (fading && m_fadeLeft == 0) {
        // The ramp ended in an earlier block: silence from here on.
        m_fadedOut.store(true, std::memory_order_release);
        m_streamFrame += frames;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (AudioSource* source : m_sources) source->mix_into(out, frames, m_streamFrame);
    }
    if (fading) {
        // A straight line from full level to zero: each frame is quieter by
        // 1/ramp of full scale, far too little a step to be heard.
        const float scale = 1.0f / static_cast<float>(m_fadeTotal);
        for (int f = 0; f < frames; ++f) {
            const float gain = static_cast<float>(m_fadeLeft) * scale;
            if (m_fadeLeft > 0) --m_fadeLeft;
            out[2 * f] *= gain;
            out[2 * f + 1] *= gain;
        }
    }
    m_streamFrame += frames;
}

void SoftwareMixer::fade_out(int frames) {
    int none = 0;
    m_fadeRequest.compare_exchange_strong(none, std::max(frames, 1), std::memory_order_acq_rel);
}

void float_to_s16(const float* in, int16_t* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        const float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

}  // namespace huepad::audio
