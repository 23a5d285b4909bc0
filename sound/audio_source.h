#pragma once
// The program has one audio output stream. Music (the built-in synthesizer)
// and sound effects are AudioSources mixed into it by an AudioMixer; the SDL
// back end drives the mixer from its audio callback, a file writer drives it
// offline. This header is platform-free.
#include <cstdint>

namespace huepad::audio {

// Something that adds sound into the output stream.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` interleaved stereo float frames (L, R) at the mixer's
    // sample rate into `out`, which already holds what other sources added.
    // `stream_frame` is the stream position of out[0] in frames since the
    // stream opened, so a source can place an event at an exact sample.
    // Called on the audio thread: must not block or allocate.
    virtual void mix_into(float* out, int frames, int64_t stream_frame) = 0;
};

// Owns nothing it is given: sources stay owned by their callers.
class AudioMixer {
public:
    virtual ~AudioMixer() = default;
    virtual int sample_rate() const = 0;
    // Thread: the UI thread. After detach returns, mix_into of that source is
    // not running and will not be called again.
    virtual void attach(AudioSource* source) = 0;
    virtual void detach(AudioSource* source) = 0;
};

}  // namespace huepad::audio
