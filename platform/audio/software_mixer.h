#pragma once
// The mixer behind the program's one audio stream: sums every attached source
// into interleaved stereo float blocks. Platform-free; the SDL stream calls
// render() from its audio callback, the offline renderer from its own loop.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sound/audio_source.h"

namespace huepad::audio {

class SoftwareMixer final : public AudioMixer {
public:
    explicit SoftwareMixer(int sample_rate) : m_sampleRate(sample_rate) { m_sources.reserve(8); }

    int sample_rate() const override { return m_sampleRate; }
    // Thread: the UI thread. detach() waits for a render that is running, so
    // afterwards the source is not called again.
    void attach(AudioSource* source) override;
    void detach(AudioSource* source) override;

    // Thread: the one audio thread (or the offline loop). Writes `frames`
    // stereo frames into `out`: silence plus every source, in attach order.
    // Holds the source list's lock for the block; attach and detach are rare.
    void render(float* out, int frames);
    int64_t frames_rendered() const { return m_streamFrame; }

    // Any thread. From the next block rendered on, the whole output ramps
    // down to silence over `frames` frames and then stays silent (the
    // sources are no longer called). For the end of the stream: a device
    // that stops, or a source detached, in the middle of a sounding wave is
    // heard as a click. Only the first request counts.
    void fade_out(int frames);
    // True once a whole block has been rendered silent after the ramp, so
    // the ramp itself has been handed on.
    bool faded_out() const { return m_fadedOut.load(std::memory_order_acquire); }

private:
    const int m_sampleRate;
    std::mutex m_mutex;
    std::vector<AudioSource*> m_sources;
    int64_t m_streamFrame = 0;          // audio thread only
    std::atomic<int> m_fadeRequest{0};  // frames of the ramp; 0: none asked
    int m_fadeTotal = 0;                // audio thread: frames of the ramp once begun; 0: not begun
    int m_fadeLeft = 0;                 // audio thread: frames of the ramp still to go
    std::atomic<bool> m_fadedOut{false};
};

// Float samples to signed 16-bit, clipped to full scale.
void float_to_s16(const float* in, int16_t* out, size_t samples);

}  // namespace huepad::audio
