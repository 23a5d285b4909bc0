#pragma once
// How loud a part of the program's sound is meant to be: on or off and a
// volume of 0 to 100, a linear scale of the amplitude. Set on the UI thread,
// read on the audio and music threads; each field is one atomic word.
#include <atomic>

namespace huepad {

class AudioLevel {
public:
    void set(bool on, int volume) {
        m_volume.store(volume < 0 ? 0 : volume > 100 ? 100 : volume, std::memory_order_relaxed);
        m_on.store(on, std::memory_order_relaxed);
    }
    bool on() const { return m_on.load(std::memory_order_relaxed); }
    int volume() const { return m_volume.load(std::memory_order_relaxed); }
    // The factor the samples are multiplied by.
    float gain() const { return on() ? static_cast<float>(volume()) / 100.0f : 0.0f; }

private:
    std::atomic<bool> m_on{true};
    std::atomic<int> m_volume{100};
};

// The program's two levels: the music and the sound effects.
inline AudioLevel& MusicLevel() {
    static AudioLevel level;
    return level;
}
inline AudioLevel& EffectsLevel() {
    static AudioLevel level;
    return level;
}

}  // namespace huepad
