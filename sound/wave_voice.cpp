#include "sound/wave_voice.h"

#include <algorithm>

namespace huepad {

// The request word keeps its two flags in the low bits of the clip's address.
static_assert(alignof(WaveClip) >= 4);

WaveVoice::WaveVoice(int output_rate) { set_output_rate(output_rate); }

void WaveVoice::set_output_rate(int output_rate) {
    m_output_rate = output_rate > 0 ? output_rate : 48000;
    m_fade_frames = std::max(1, m_output_rate * kFadeMilliseconds / 1000);
}

void WaveVoice::play(const WaveClip* clip, WaveMode mode) {
    uintptr_t word = reinterpret_cast<uintptr_t>(clip) | kPendingBit;
    if (mode == WaveMode::Loop) word |= kLoopBit;
    m_request.store(word, std::memory_order_release);
}

void WaveVoice::stop() { m_request.store(kPendingBit, std::memory_order_release); }

uint64_t WaveVoice::step_for(const WaveClip& clip) const {
    return (static_cast<uint64_t>(clip.sample_rate) << 32) / static_cast<uint64_t>(m_output_rate);
}

void WaveVoice::mix_into(float* out, int frames, int64_t /*stream_frame*/) {
    const uintptr_t request = m_request.exchange(0, std::memory_order_acquire);
    if (request != 0) {
        // What is sounding now fades out; a fade already running is dropped
        // (it is quieter than what replaces it in the fade slot).
        if (m_current.clip) {
            m_fading = m_current;
            m_fading.gain_step = -1.0f / static_cast<float>(m_fade_frames);
        }
        m_current = Playing{};
        const auto* clip = reinterpret_cast<const WaveClip*>(request & ~(kPendingBit | kLoopBit));
        if (clip && clip->frames() > 0 && clip->sample_rate > 0) {
            m_current.clip = clip;
            m_current.step = step_for(*clip);
            m_current.loop = (request & kLoopBit) != 0;
        }
    }
    if (frames <= 0 || !out) return;
    if (m_fading.clip && !render(m_fading, out, frames)) m_fading = Playing{};
    if (m_current.clip && !render(m_current, out, frames)) m_current = Playing{};
    m_sounding.store(m_current.clip || m_fading.clip, std::memory_order_relaxed);
}

bool WaveVoice::render(Playing& p, float* out, int frames) {
    const WaveClip& clip = *p.clip;
    const float* s = clip.samples.data();
    const uint64_t n = clip.frames();
    const uint64_t length = n << 32;
    const bool stereo = clip.channels == 2;
    const float fraction_scale = 1.0f / 4294967296.0f;
    for (int f = 0; f < frames; ++f) {
        if (p.position >= length) {
            if (!p.loop) return false;
            p.position %= length;
        }
        if (p.gain_step != 0.0f) {
            p.gain += p.gain_step;
            if (p.gain <= 0.0f) return false;
        }
        const uint64_t i = p.position >> 32;
        const float t = static_cast<float>(p.position & 0xFFFFFFFFu) * fraction_scale;
        // Between the last frame and the next: the first again when looping,
        // else the last held (the sound ends on its own last sample).
        const uint64_t j = i + 1 < n ? i + 1 : (p.loop ? 0 : i);
        float left, right;
        if (stereo) {
            left = s[2 * i] + (s[2 * j] - s[2 * i]) * t;
            right = s[2 * i + 1] + (s[2 * j + 1] - s[2 * i + 1]) * t;
        } else {
            left = right = s[i] + (s[j] - s[i]) * t;
        }
        out[2 * f] += left * p.gain;
        out[2 * f + 1] += right * p.gain;
        p.position += p.step;
    }
    if (p.position >= length && !p.loop) return false;
    return true;
}

}  // namespace huepad
