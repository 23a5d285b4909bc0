#include "sound/sound_effects.h"

#include <cstdio>
#include <string>

#include "app/diagnostics.h"
#include "sound/wave_file.h"

namespace huepad {

namespace {
// No effect comes near this; a larger file is not one of ours.
constexpr std::uintmax_t kMaxWaveFileBytes = 16u << 20;

bool read_file(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "missing";
        return false;
    }
    if (size > kMaxWaveFileBytes) {
        why = "too large";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = "cannot be opened";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) {
        why = "cannot be read";
        return false;
    }
    return true;
}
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
        std::string why;
        if (!read_file(path, bytes, why)) {
            m_waveTable[n] = WaveEffect{};
            Log("SoundEffects::LoadWaves : wave %i %s: %s", n, why.c_str(), path.c_str());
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
    mixer.attach(&m_voice);
}

void SoundEffects::detach_from(audio::AudioMixer& mixer) {
    mixer.detach(&m_voice);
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
