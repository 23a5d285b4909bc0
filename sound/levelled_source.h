#pragma once
// An audio source played at an AudioLevel: what `inner` adds is scaled by
// the level's gain before it joins the mix. A change of the level glides
// over one block rather than jumping, so turning a sound down never clicks.
// The inner source is still called at gain 0: whatever it keeps time with
// (the synthesizer's queue of messages) runs on as before.
#include <array>

#include "sound/audio_source.h"
#include "util/audio_level.h"

namespace huepad::audio {

class LevelledSource final : public AudioSource {
public:
    // Neither is owned; both outlive this.
    LevelledSource(AudioSource& inner, const AudioLevel& level) : m_inner(inner), m_level(level) {}

    // Audio thread; neither blocks nor allocates.
    void mix_into(float* out, int frames, int64_t stream_frame) override;

private:
    static constexpr int kChunkFrames = 512;
    AudioSource& m_inner;
    const AudioLevel& m_level;
    float m_applied = -1.0f;  // the gain of the last frame mixed; -1 before the first
    std::array<float, 2 * kChunkFrames> m_scratch{};
};

}  // namespace huepad::audio
