// Fuzz target for sound files: the input is installed as an effect's file in
// a resource folder of its own and loaded the way start-up loads the effects;
// an effect that is taken is played, looped and cut off through the voice.
// Whatever the reader accepts must lie inside the bytes, decode to the
// frames it announced and play as finite samples no louder than full scale.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz/common/scratch_files.h"
#include "sound/sound_effects.h"
#include "sound/wave_file.h"

namespace {

void MixAndCheck(huepad::WaveVoice& voice, int blocks) {
    static std::vector<float> out(2 * 512);
    for (int b = 0; b < blocks; ++b) {
        std::fill(out.begin(), out.end(), 0.0f);
        voice.mix_into(out.data(), 512, 0);
        // One clip plus the fade of the one before: at most twice full scale.
        for (const float v : out)
            if (!std::isfinite(v) || std::fabs(v) > 2.0001f) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad;
    static const std::filesystem::path waves = [] {
        std::filesystem::create_directories(fuzz::ScratchFolder() / "waves");
        return fuzz::ScratchFolder() / "waves";
    }();

    std::string why;
    const std::optional<WaveFormat> format = ParseWave(data, size, &why);
    if (format) {
        const size_t block = static_cast<size_t>(format->channels) * static_cast<size_t>(format->bits / 8);
        if (format->data < data || format->data > data + size ||
            format->frames > static_cast<size_t>(data + size - format->data) / block)
            std::abort();
        if (DecodeWaveSamples(*format).size() != format->frames * static_cast<size_t>(format->channels)) std::abort();
    } else if (why.empty()) {
        std::abort();
    }

    // Through the file reader, as effect 7.
    fuzz::WriteWholeFile(waves / "7.wav", data, size);
    SoundEffects effects;
    const int loaded = effects.LoadWaves(fuzz::ScratchFolder());
    // The loader may refuse more than the parser does (a clip too long for
    // an effect), never less.
    if (loaded != (effects.has_wave(7) ? 1 : 0) || (loaded && !format)) std::abort();
    if (!loaded) return 0;
    const WaveEffect* effect = effects.wave(7);
    if (!effect || !effect->clip || effect->clip->channels != format->channels ||
        effect->clip->sample_rate != format->sample_rate || effect->clip->frames() != format->frames)
        std::abort();

    WaveVoice& voice = effects.voice();
    voice.play(&*effect->clip, WaveMode::Once);
    MixAndCheck(voice, 2);
    voice.play(&*effect->clip, WaveMode::Loop);
    MixAndCheck(voice, 3);
    voice.stop();
    MixAndCheck(voice, 1);
    return 0;
}
