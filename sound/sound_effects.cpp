/*
 * Holds the effects 1 to kWaveCount and the one WaveVoice that plays them, wrapped in a
 * LevelledSource at the effects level. LoadWaves reads each file and hands it to SetWave, which
 * parses and decodes it; both are refused while attached, because the voice reads the clips on the
 * audio thread. Every play goes through play(), which stops the voice when effects are off or the
 * entry is empty. A static instance backs the free PlayWave, LoopWave and StopWave.
 */
#include "sound/sound_effects.h"

#include <string>

#include "util/diagnostics.h"
#include "sound/wave_file.h"
#include "util/regular_file.h"

namespace huepad {

namespace {
// No effect comes near this; a larger file is not one of ours.
constexpr uint64_t kMaxWaveFileBytes = 16u << 20;
}  // namespace

SoundEffects::~SoundEffects() = default;

int SoundEffects::LoadWaves(const std::filesystem::path& resource_folder) {
    if (m_attached) {
        Log("SoundEffects::LoadWaves : refused while playing");
        return 0;
    }
    int loaded = 0;
    for (int n = 1; n <= kWaveCount; ++n) {
        const std::filesystem::path path = resource_folder / "waves" / (std::to_string(n) + ".wav");
        std::vector<uint8_t> bytes;
        const FileReadResult read = ReadRegularFile(path, kMaxWaveFileBytes, bytes);
        if (read != FileReadResult::Ok) {
            // A failed read empties the entry too, so an effect from an earlier load does not
            // linger.
            m_waveTable[n] = WaveEffect{};
            Log("SoundEffects::LoadWaves : wave %i %s: %s", n, DescribeFileRead(read), path.c_str());
            continue;
        }
        if (SetWave(n, std::move(bytes))) ++loaded;
    }
    return loaded;
}

bool SoundEffects::SetWave(int index, std::vector<uint8_t> image) {
    if (index < 1 || index > kWaveCount || m_attached) {
        Log("SoundEffects::SetWave : wave %i not set", index);
        return false;
    }
    WaveEffect& entry = m_waveTable[index];
    // Emptied before parsing, so a refused image leaves the entry empty rather than keeping the
    // old clip.
    entry = WaveEffect{};
    std::string why;
    const std::optional<WaveFormat> format = ParseWave(image.data(), image.size(), &why);
    if (!format) {
        Log("SoundEffects::SetWave : wave %i refused: %s", index, why.c_str());
        return false;
    }
    WaveClip clip;
    clip.samples = DecodeWaveSamples(*format);
    clip.channels = format->channels;
    clip.sample_rate = format->sample_rate;
    entry.image = std::move(image);
    entry.clip = std::move(clip);
    return true;
}

bool SoundEffects::has_wave(int index) const { return wave(index) != nullptr; }

const WaveEffect* SoundEffects::wave(int index) const {
    if (index < 1 || index > kWaveCount || !m_waveTable[index].clip) return nullptr;
    return &m_waveTable[index];
}

void SoundEffects::play(int index, WaveMode mode, const char* operation) {
    // With the effects turned off nothing starts; like any play, it ends
    // what was sounding.
    if (!EffectsLevel().on()) {
        m_voice.stop();
        return;
    }
    const WaveEffect* entry = wave(index);
    if (!entry) {
        Log("%s : wave %i not loaded", operation, index);
        m_voice.stop();
        return;
    }
    // The voice keeps this pointer into m_waveTable; the entry cannot be replaced while attached.
    m_voice.play(&*entry->clip, mode);
}

void SoundEffects::PlayWave(int index) { play(index, WaveMode::Once, "PlayWave"); }
void SoundEffects::LoopWave(int index) { play(index, WaveMode::Loop, "LoopWave"); }
void SoundEffects::StopWave() { m_voice.stop(); }

void SoundEffects::attach_to(audio::AudioMixer& mixer) {
    // The rate is set before attaching, so the audio thread never mixes with a step or fade length
    // for another rate.
    m_voice.set_output_rate(mixer.sample_rate());
    m_attached = true;
    mixer.attach(&m_levelled);
}

void SoundEffects::detach_from(audio::AudioMixer& mixer) {
    // m_attached is cleared only after detach returns, when mix_into no longer runs, so the clips
    // may then be replaced.
    mixer.detach(&m_levelled);
    m_attached = false;
}

SoundEffects& GetSoundEffects() {
    static SoundEffects effects;
    return effects;
}

void PlayWave(int index) { GetSoundEffects().PlayWave(index); }
void LoopWave(int index) { GetSoundEffects().LoopWave(index); }
void StopWave() { GetSoundEffects().StopWave(); }

}  // namespace huepad
