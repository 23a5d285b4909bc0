#pragma once
// The program's 38 sound effects and how they are played.
//
//   1-34  a click fill starts (the index chosen by RandomNoRepeat(1, 34)), once
//   35    a click fill runs longer than 450 ms, looped until it ends
//   36    a whole-page fill runs longer than 450 ms, looped until it ends
//   37    a whole-page fill starts, once
//   38    a color or swatch button is pressed, once
//
// The effects are RIFF WAVE files waves/<n>.wav in the resource folder, read
// into memory once at start-up (LoadWaves) and kept for the whole run. One
// voice plays them: each play replaces the sound that is playing.
//
// Threads: everything here is for the UI thread; the voice is mixed on the
// audio thread (see WaveVoice). LoadWaves runs before the voice is attached
// to the mixer, because the voice plays straight from the loaded clips.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "sound/levelled_source.h"
#include "sound/wave_voice.h"

namespace huepad {

namespace audio {
class AudioMixer;
}

constexpr int kWaveCount = 38;

// One entry of the wave table: the whole RIFF image as read, and its samples.
struct WaveEffect {
    std::vector<uint8_t> image;
    std::optional<WaveClip> clip;  // none: missing or refused
};

class SoundEffects {
public:
    SoundEffects() = default;
    virtual ~SoundEffects();
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // Reads effects 1 to 38 from <resource_folder>/waves/<n>.wav. An effect
    // that is missing or damaged stays empty (playing it is silent) and is
    // logged. Returns the number of effects loaded. Refused (returns 0,
    // changes nothing) while the voice is attached to a mixer.
    int LoadWaves(const std::filesystem::path& resource_folder);

    // Sets entry `index` from a RIFF image in memory; false (entry emptied,
    // reason logged) when the index is not 1 to 38 or the image is refused.
    // Not while attached.
    bool SetWave(int index, std::vector<uint8_t> image);

    // Plays entry `index` once / over and over; returns at once. An index
    // outside 1 to 38 or an empty entry plays nothing: like any new play it
    // replaces the sound that is playing, here with silence, and is logged.
    void PlayWave(int index);
    void LoopWave(int index);
    // Stops whatever effect is sounding.
    void StopWave();

    bool has_wave(int index) const;
    const WaveEffect* wave(int index) const;

    // The voice, for the mixer. attach_to sets the voice to the mixer's rate
    // and attaches it at the effects' level (EffectsLevel(): with the effects
    // off nothing plays, and the volume scales what does); detach_from detaches it (after which the clips may be
    // replaced again). Detach before the mixer or this object goes away.
    WaveVoice& voice() { return m_voice; }
    void attach_to(audio::AudioMixer& mixer);
    void detach_from(audio::AudioMixer& mixer);

private:
    void play(int index, WaveMode mode, const char* operation);

    // Entry 0 stays empty: the effects are numbered from 1.
    std::array<WaveEffect, kWaveCount + 1> m_waveTable;
    WaveVoice m_voice;
    audio::LevelledSource m_levelled{m_voice, EffectsLevel()};
    bool m_attached = false;
};

// The program's one set of effects.
SoundEffects& GetSoundEffects();

// The effects of GetSoundEffects() by number.
void PlayWave(int index);
void LoopWave(int index);
void StopWave();

}  // namespace huepad
