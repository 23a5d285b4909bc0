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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (AudioSource* source : m_sources) source->mix_into(out, frames, m_streamFrame);
    }
    m_streamFrame += frames;
}

void float_to_s16(const float* in, int16_t* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        const float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

}  // namespace huepad::audio
