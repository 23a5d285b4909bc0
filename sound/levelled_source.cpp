/*
 * Scales what the inner source adds by the level's gain, mixing it in chunks of at most
 * kChunkFrames through a scratch buffer and gliding the gain across each block.
 */
#include "sound/levelled_source.h"

#include <algorithm>

namespace huepad::audio {

void LevelledSource::mix_into(float* out, int frames, int64_t stream_frame) {
    const float target = m_level.gain();
    if (m_applied < 0.0f) m_applied = target;
    const float start = m_applied;
    int done = 0;
    while (done < frames) {
        const int n = std::min(kChunkFrames, frames - done);
        std::fill(m_scratch.begin(), m_scratch.begin() + 2 * n, 0.0f);
        m_inner.mix_into(m_scratch.data(), n, stream_frame + done);
        float* dest = out + 2 * static_cast<size_t>(done);
        for (int f = 0; f < n; ++f) {
            // The ramp counts across the whole block, not the chunk: start 0, target 1 and frames
            // 4 give gains 0.25, 0.5, 0.75 and 1.
            const float gain = start == target ? target
                                               : start + (target - start) * static_cast<float>(done + f + 1) /
                                                             static_cast<float>(frames);
            dest[2 * f] += m_scratch[2 * f] * gain;
            dest[2 * f + 1] += m_scratch[2 * f + 1] * gain;
        }
        done += n;
    }
    m_applied = target;
}

}  // namespace huepad::audio
