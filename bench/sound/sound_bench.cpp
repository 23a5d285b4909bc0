// Cost of the effect voice per audio block of 256 stereo frames at 48 kHz
// (5.3 ms of sound), beside the cheapest possible mix: adding a block that is
// already at the output rate.
#include <benchmark/benchmark.h>

#include <vector>

#include "sound/sound_effects.h"
#include "tests/sound/wave_fixture.h"

namespace {

constexpr int kBlock = 256;

// A mono 22050 Hz image of `frames` samples of a sawtooth.
std::vector<uint8_t> make_wav(int bits, int frames) {
    std::vector<int> samples;
    for (int i = 0; i < frames; ++i) {
        const int v = (i * 37) % 200;
        samples.push_back(bits == 8 ? 28 + v : (v - 100) * 300);
    }
    return huepad::test::make_wav(bits, samples);
}

struct Setup {
    Setup() {
        effects.SetWave(5, make_wav(8, 10000));
        effects.SetWave(35, make_wav(16, 1100));
        effects.voice().set_output_rate(48000);
    }
    huepad::SoundEffects effects;
    std::vector<float> out = std::vector<float>(kBlock * 2, 0.0f);
    int64_t stream = 0;
    void mix() {
        effects.voice().mix_into(out.data(), kBlock, stream);
        stream += kBlock;
        benchmark::DoNotOptimize(out.data());
    }
};

void BM_AddPrecomputedBlock(benchmark::State& state) {
    std::vector<float> src(kBlock * 2, 0.25f), out(kBlock * 2, 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < kBlock * 2; ++i) out[i] += src[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AddPrecomputedBlock);

void BM_VoiceSilent(benchmark::State& state) {
    Setup s;
    for (auto _ : state) s.mix();
}
BENCHMARK(BM_VoiceSilent);

void BM_VoiceLooped16Bit(benchmark::State& state) {
    Setup s;
    s.effects.LoopWave(35);
    for (auto _ : state) s.mix();
}
BENCHMARK(BM_VoiceLooped16Bit);

// A fill start sound replaced every block: the new sound plus the fade of the
// old one, the most the voice ever mixes at once.
void BM_VoiceReplacedEveryBlock(benchmark::State& state) {
    Setup s;
    s.effects.PlayWave(5);
    for (auto _ : state) {
        s.effects.PlayWave(5);
        s.mix();
    }
}
BENCHMARK(BM_VoiceReplacedEveryBlock);

}  // namespace

BENCHMARK_MAIN();
