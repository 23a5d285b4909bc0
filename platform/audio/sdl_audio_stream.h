#pragma once
// The program's one audio output: an SDL audio device whose callback renders
// the SoftwareMixer. Music and sound effects attach their sources to mixer().
//
// Construct it once on the UI thread at start-up (before the sources that
// attach to it) and destroy it after they have detached. When no device
// opens (a machine without a sound card), it falls back to SDL's "dummy"
// driver, which runs the callback in real time into nothing; when even that
// fails it stays silent and the mixer is never rendered. Both are logged.
#include <string>

#include "platform/audio/software_mixer.h"

namespace huepad::audio {

class SdlAudioStream {
public:
    static constexpr int kSampleRate = 44100;
    // 512 frames (11.6 ms) per callback: short enough for the effects to
    // answer a click at once, long enough that the audio thread wakes
    // rarely. The music places its notes by their stamps, not by blocks.
    static constexpr int kBlockFrames = 512;

    // The end of the program's sound: a fade this long, then silence.
    static constexpr int kFadeOutMilliseconds = 30;
    // A device that stops taking blocks is waited for no longer than this.
    static constexpr int kFadeOutWaitMilliseconds = 250;

    SdlAudioStream();
    ~SdlAudioStream();
    SdlAudioStream(const SdlAudioStream&) = delete;
    SdlAudioStream& operator=(const SdlAudioStream&) = delete;

    AudioMixer& mixer() { return m_mixer; }
    // The SDL driver in use ("alsa", "pulseaudio", "dummy", ...), empty when
    // silent.
    const std::string& driver() const { return m_driver; }
    bool running() const { return m_device != 0; }
    int block_frames() const { return m_blockFrames; }

    // UI thread, at the end, before the music and the effects stop and
    // detach: fades whatever sounds out over kFadeOutMilliseconds and waits
    // until the device has been handed the silence after it, so the program
    // never ends on a wave cut off mid-way (a click), whichever way it ends.
    // The stream stays silent afterwards. Returns at once when silent.
    void fade_out();

private:
    bool open_device();

    SoftwareMixer m_mixer{kSampleRate};
    unsigned m_device = 0;
    bool m_audioInit = false;
    std::string m_driver;
    int m_blockFrames = kBlockFrames;
};

}  // namespace huepad::audio
