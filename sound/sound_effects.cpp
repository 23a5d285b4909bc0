#include "sound/sound_effects.h"

#include <algorithm>
#include <string>

#include "sound/wave_file.h"
#include "util/diagnostics.h"
#include "util/regular_file.h"

namespace huepad {

namespace {

// The largest file an effect within kMaxEffectMilliseconds can be: at the
// highest rate and width the reader takes (384 kHz, two channels of 16
// bits), with room for the header and chunks of other kinds.
constexpr uint64_t kMaxWaveFileBytes = 384000ull * 4 * kMaxEffectMilliseconds / 1000 + (64u << 10);

constexpr uint64_t kBytesPerSample = sizeof(float);

uint64_t HeldBy(const WaveEffect& effect) {
    return effect.image.size() + (effect.clip ? effect.clip->samples.size() * kBytesPerSample : 0);
}

}  // namespace

SoundEffects::~SoundEffects() = default;

int SoundEffects::LoadWaves(const std::filesystem::path& resource_folder) {
    if (m_attached) {
        Log("SoundEffects::LoadWaves : refused while playing");
        return 0;
    }
    for (WaveEffect& entry : m_waveTable) entry = WaveEffect{};
    int loaded = 0;
    for (int n = 1; n <= kWaveCount; ++n) {
        const std::filesystem::path path = resource_folder / "waves" / (std::to_string(n) + ".wav");
        // A file larger than what is left of the budget is not read at all.
        const uint64_t left = kWaveSetBudgetBytes - held_bytes();
        const uint64_t limit = std::min(kMaxWaveFileBytes, left);
        std::vector<uint8_t> bytes;
        const FileReadResult read = ReadRegularFile(path, limit, bytes);
        if (read == FileReadResult::TooLarge && limit < kMaxWaveFileBytes) {
            Log("SoundEffects::LoadWaves : wave %i refused: over what is left of the %llu MB for all effects: %s", n,
                static_cast<unsigned long long>(kWaveSetBudgetBytes >> 20), path.c_str());
            continue;
        }
        if (read != FileReadResult::Ok) {
            Log("SoundEffects::LoadWaves : wave %i %s: %s", n, DescribeFileRead(read), path.c_str());
            continue;
        }
        std::string why;
        if (!Accept(n, std::move(bytes), why)) {
            Log("SoundEffects::LoadWaves : wave %i refused: %s: %s", n, why.c_str(), path.c_str());
            continue;
        }
        ++loaded;
    }
    return loaded;
}

bool SoundEffects::SetWave(int index, std::vector<uint8_t> image) {
    if (index < 1 || index > kWaveCount || m_attached) {
        Log("SoundEffects::SetWave : wave %i not set", index);
        return false;
    }
    std::string why;
    if (!Accept(index, std::move(image), why)) {
        Log("SoundEffects::SetWave : wave %i refused: %s", index, why.c_str());
        return false;
    }
    return true;
}

bool SoundEffects::Accept(int index, std::vector<uint8_t> image, std::string& why) {
    WaveEffect& entry = m_waveTable[index];
    entry = WaveEffect{};
    const std::optional<WaveFormat> format = ParseWave(image.data(), image.size(), &why);
    if (!format) return false;
    // Both limits are checked on the header's word, before any sample is
    // decoded.
    if (format->frames * 1000 > static_cast<uint64_t>(kMaxEffectMilliseconds) * format->sample_rate) {
        why = "longer than " + std::to_string(kMaxEffectMilliseconds / 1000) + " s";
        return false;
    }
    const uint64_t samples = format->frames * static_cast<uint64_t>(format->channels);
    if (held_bytes() + image.size() + samples * kBytesPerSample > kWaveSetBudgetBytes) {
        why = "over what is left of the " + std::to_string(kWaveSetBudgetBytes >> 20) + " MB for all effects";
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

uint64_t SoundEffects::held_bytes() const {
    uint64_t held = 0;
    for (const WaveEffect& entry : m_waveTable) held += HeldBy(entry);
    return held;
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
    m_voice.play(&*entry->clip, mode);
}

void SoundEffects::PlayWave(int index) { play(index, WaveMode::Once, "PlayWave"); }
void SoundEffects::LoopWave(int index) { play(index, WaveMode::Loop, "LoopWave"); }
void SoundEffects::StopWave() { m_voice.stop(); }

void SoundEffects::attach_to(audio::AudioMixer& mixer) {
    m_voice.set_output_rate(mixer.sample_rate());
    m_attached = true;
    mixer.attach(&m_levelled);
}

void SoundEffects::detach_from(audio::AudioMixer& mixer) {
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
