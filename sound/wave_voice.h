#pragma once
// The one voice of the sound effects: plays a decoded wave once or looped into
// the program's audio stream; each new play replaces the sound that is
// playing, and a sound cut off by a new play or a stop fades out over a few
// milliseconds so it does not click.
//
// Threads: play and stop come from the UI thread, mix_into from the audio
// thread. The UI thread hands its latest request over in one atomic word; the
// audio thread takes it at the start of its next block. mix_into neither
// blocks nor allocates.
#include <atomic>
#include <cstdint>
#include <vector>

#include "sound/audio_source.h"

namespace huepad {

// A decoded effect: float samples interleaved by channel at its own rate.
// Immutable once made; must outlive every voice that may be playing it.
struct alignas(8) WaveClip {
    std::vector<float> samples;
    int channels = 1;
    int sample_rate = 22050;
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

enum class WaveMode { Once, Loop };

class WaveVoice final : public audio::AudioSource {
public:
    // A cut-off sound fades out over this long.
    static constexpr int kFadeMilliseconds = 4;

    explicit WaveVoice(int output_rate = 48000);

    // The mixer's rate. Set before the voice is attached to a mixer.
    void set_output_rate(int output_rate);
    int output_rate() const { return m_output_rate; }

    // UI thread. `clip` null stops. Returns at once; the change is heard from
    // the next block the audio thread mixes.
    void play(const WaveClip* clip, WaveMode mode);
    void stop();

    // Audio thread.
    void mix_into(float* out, int frames, int64_t stream_frame) override;

    // Whether a sound (or the fade of one) was sounding at the end of the last
    // block mixed; for tests and diagnostics.
    bool sounding() const { return m_sounding.load(std::memory_order_relaxed); }

private:
    struct Playing {
        const WaveClip* clip = nullptr;
        uint64_t position = 0;  // in clip frames, 32 fraction bits
        uint64_t step = 0;      // clip frames per output frame, 32 fraction bits
        bool loop = false;
        float gain = 1.0f;
        float gain_step = 0.0f;  // per output frame; negative while fading
    };

    // Adds `frames` of `p` into `out`; returns false once it has ended.
    static bool render(Playing& p, float* out, int frames);
    uint64_t step_for(const WaveClip& clip) const;

    int m_output_rate;
    int m_fade_frames;

    // Request word: clip pointer | kLoopBit | kPendingBit, 0 when none waits.
    static constexpr uintptr_t kPendingBit = 1;
    static constexpr uintptr_t kLoopBit = 2;
    std::atomic<uintptr_t> m_request{0};

    // Audio thread only.
    Playing m_current;
    Playing m_fading;
    std::atomic<bool> m_sounding{false};
};

}  // namespace huepad
