/*
 * Tests the wave sound effects. Clips are stored per index by SetWave or LoadWaves, and each is
 * played once or looped on a single voice. mix_into adds interleaved stereo frames into a buffer
 * at the voice's output rate. The tests check levels, resampling, fades on replace and stop,
 * refused indexes, unreadable files, attachment to a mixer, and calls from a UI thread while
 * another thread mixes. Global operator new is replaced to count allocations made while a thread's
 * flag is set, which the fixture sets only around mix_into.
 */
#include "sound/sound_effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>
#include <vector>

#include "tests/common/hostile_files.h"
#include "tests/sound/wave_fixture.h"

// Counts heap allocations made on a thread while it is inside mix_into. The
// replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// thread_local, so only allocations on the thread that set the flag are counted; the atomic total
// can be read from any thread.
thread_local bool g_counting = false;
std::atomic<int> g_allocations{0};
}  // namespace
void* operator new(std::size_t size) {
    if (g_counting) g_allocations.fetch_add(1);
    // malloc(0) may return null, so a zero-byte request is raised to one byte instead of throwing
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms of delete release what the malloc-based new returned; the sized form is replaced too,
// so no delete reaches the default allocator.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace huepad {
namespace {

using test::make_wav;

// Frames per mix call in most tests.
constexpr int kBlock = 256;

class SoundEffectsTest : public ::testing::Test {
protected:
    // Mixes `frames` stereo frames starting from silence (or `bed`).
    std::vector<float> mix(int frames, float bed = 0.0f) {
        // Two floats per frame, left then right, all starting at `bed`; mix_into adds to them
        // rather than overwriting them.
        std::vector<float> out(static_cast<size_t>(frames) * 2, bed);
        // Counting is on only around mix_into, so the vector allocated above and any setup are not
        // counted.
        g_counting = true;
        m_effects.voice().mix_into(out.data(), frames, m_stream);
        g_counting = false;
        // Each call continues the stream position where the previous one ended.
        m_stream += frames;
        return out;
    }
    void set(int index, const std::vector<uint8_t>& image) { ASSERT_TRUE(m_effects.SetWave(index, image)); }

    SoundEffects m_effects;
    int64_t m_stream = 0;
};

std::vector<int> constant(int value, int count) { return std::vector<int>(static_cast<size_t>(count), value); }

// 8-bit samples are unsigned around 128: 160 gives (160-128)/128 = 0.25, and 255 gives 127/128.
// 16-bit samples are divided by 32768: 16384 gives 0.5. The mono level must appear on both
// channels. 4000 wave frames at 22050 outlast a 256-frame block at 48000.
TEST_F(SoundEffectsTest, LevelsOf8And16BitWavesComeOutOnBothChannels) {
    struct Case {
        const char* name;
        int bits;
        int stored;
        float level;
    };
    const Case cases[] = {
        {"8-bit top", 8, 255, 127.0f / 128.0f},
        {"8-bit bottom", 8, 0, -1.0f},
        {"8-bit centre", 8, 128, 0.0f},
        {"8-bit quarter", 8, 160, 0.25f},
        {"16-bit half", 16, 16384, 0.5f},
        {"16-bit bottom", 16, -32768, -1.0f},
        {"16-bit small", 16, -3, -3.0f / 32768.0f},
    };
    for (const Case& c : cases) {
        SoundEffects effects;
        ASSERT_TRUE(effects.SetWave(5, make_wav(c.bits, constant(c.stored, 4000))));
        effects.voice().set_output_rate(48000);
        effects.PlayWave(5);
        std::vector<float> out(kBlock * 2, 0.0f);
        effects.voice().mix_into(out.data(), kBlock, 0);
        for (int f = 0; f < kBlock; ++f) {
            ASSERT_FLOAT_EQ(out[2 * f], c.level) << c.name << " frame " << f;
            ASSERT_FLOAT_EQ(out[2 * f + 1], c.level) << c.name << " frame " << f;
        }
    }
}

TEST_F(SoundEffectsTest, OncePlaysToItsEndThenSilence) {
    m_effects.voice().set_output_rate(22050);  // one output frame per wave frame
    std::vector<int> ramp;
    for (int i = 0; i < 300; ++i) ramp.push_back(i * 100 - 15000);
    set(1, make_wav(16, ramp));
    m_effects.PlayWave(1);
    const std::vector<float> out = mix(2 * kBlock);
    for (int f = 0; f < 300; ++f) ASSERT_FLOAT_EQ(out[2 * f], ramp[f] / 32768.0f) << "frame " << f;
    // Past the 300 wave frames the remaining 212 output frames are exactly zero and the voice no
    // longer sounds: a once-play ends with no tail.
    for (int f = 300; f < 2 * kBlock; ++f) ASSERT_EQ(out[2 * f], 0.0f) << "frame " << f;
    EXPECT_FALSE(m_effects.voice().sounding());
    for (float v : mix(kBlock)) ASSERT_EQ(v, 0.0f);
}

TEST_F(SoundEffectsTest, LoopKeepsGoingAcrossManyBlocks) {
    m_effects.voice().set_output_rate(22050);
    const std::vector<int> pattern = {0, 40, 80, 120, 160, 200, 240};  // 7 frames: never lines up with a block
    set(35, make_wav(8, pattern));
    m_effects.LoopWave(35);
    int64_t frame = 0;
    for (int block = 0; block < 40; ++block) {
        const std::vector<float> out = mix(kBlock);
        for (int f = 0; f < kBlock; ++f, ++frame)
            ASSERT_FLOAT_EQ(out[2 * f], (pattern[frame % 7] - 128) / 128.0f) << "frame " << frame;
        ASSERT_TRUE(m_effects.voice().sounding()) << "block " << block;
    }
}

TEST_F(SoundEffectsTest, ResamplesTheWaveRateToTheOutputRate) {
    // 22050 to 44100: every other output frame is a wave frame, the ones
    // between lie half-way.
    m_effects.voice().set_output_rate(44100);
    set(2, make_wav(16, {0, 8192, 16384, -16384, 0}));
    m_effects.PlayWave(2);
    const std::vector<float> out = mix(12);
    // The wave levels are 0, 0.25, 0.5, -0.5, 0, on even output frames. Odd frames take midpoints:
    // 0.125, 0.375, then 0 between 0.5 and -0.5. After output frame 8 comes silence.
    const float expected[] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.0f, -0.5f, -0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int f = 0; f < 12; ++f) EXPECT_NEAR(out[2 * f], expected[f], 1e-6f) << "frame " << f;

    // 22050 to 48000: a second of wave lasts a second of output.
    SoundEffects effects;
    ASSERT_TRUE(effects.SetWave(3, make_wav(8, constant(255, 22050))));
    effects.voice().set_output_rate(48000);
    effects.PlayWave(3);
    std::vector<float> second(2 * 48100, 0.0f);
    effects.voice().mix_into(second.data(), 48100, 0);
    int sounding = 0;
    for (int f = 0; f < 48100; ++f) sounding += second[2 * f] != 0.0f;
    // 22050 wave frames last one second, that is 48000 output frames; the slack of 3 allows for
    // rounding at the clip's end.
    EXPECT_NEAR(sounding, 48000, 3);
}

TEST_F(SoundEffectsTest, ANewPlayReplacesTheSoundWithAShortFade) {
    const int rate = 48000;
    // The fade length in output frames, at this rate.
    const int fade = rate * WaveVoice::kFadeMilliseconds / 1000;
    m_effects.voice().set_output_rate(rate);
    set(35, make_wav(16, constant(16384, 100)));   // +0.5, looped
    set(7, make_wav(16, constant(-8192, 22050)));  // -0.25, once
    m_effects.LoopWave(35);
    // Three blocks so the loop is well under way before it is replaced.
    mix(3 * kBlock);

    m_effects.PlayWave(7);
    const std::vector<float> out = mix(2 * fade);
    // The new sound starts at once; the old one fades out under it.
    EXPECT_GT(out[0], 0.2f);
    for (int f = 1; f < fade; ++f) ASSERT_LT(out[2 * f], out[2 * f - 2]) << "fading at frame " << f;
    for (int f = fade; f < 2 * fade; ++f) ASSERT_FLOAT_EQ(out[2 * f], -0.25f) << "frame " << f;
    // No step bigger than the fade's own slope: no click.
    for (int f = 1; f < 2 * fade; ++f) ASSERT_LE(std::fabs(out[2 * f] - out[2 * f - 2]), 0.5f / fade * 1.01f);
}

TEST_F(SoundEffectsTest, StopFadesOutAndSilences) {
    const int rate = 44100;
    const int fade = rate * WaveVoice::kFadeMilliseconds / 1000;
    m_effects.voice().set_output_rate(rate);
    set(36, make_wav(8, constant(255, 50)));
    m_effects.LoopWave(36);
    mix(kBlock);
    m_effects.StopWave();
    const std::vector<float> out = mix(kBlock);
    // The looped 255 starts at 127/128, so the first frame after stop is still near full level.
    EXPECT_GT(out[0], 0.9f);
    for (int f = 1; f < fade; ++f) ASSERT_LE(out[2 * f], out[2 * f - 2]) << "frame " << f;
    for (int f = fade; f < kBlock; ++f) ASSERT_EQ(out[2 * f], 0.0f) << "frame " << f;
    EXPECT_FALSE(m_effects.voice().sounding());
    // Stopping when nothing plays changes nothing.
    m_effects.StopWave();
    for (float v : mix(kBlock)) ASSERT_EQ(v, 0.0f);
}

TEST_F(SoundEffectsTest, PlayingTheSameEffectAgainRestartsIt) {
    m_effects.voice().set_output_rate(22050);
    std::vector<int> ramp;
    for (int i = 0; i < 1000; ++i) ramp.push_back(i * 30);
    set(38, make_wav(16, ramp));
    m_effects.PlayWave(38);
    mix(kBlock);
    // Playing the same index again starts it over from wave frame 0, while the first play, then at
    // frame 256, fades out.
    m_effects.PlayWave(38);
    const std::vector<float> out = mix(kBlock);
    // Frame 200 onwards: the fade of the first play is over, the restart is at frame 200 of the wave.
    EXPECT_FLOAT_EQ(out[2 * 200], ramp[200] / 32768.0f);
}

TEST_F(SoundEffectsTest, MixesOnTopOfWhatIsAlreadyInTheStream) {
    m_effects.voice().set_output_rate(22050);
    set(4, make_wav(16, constant(8192, 1000)));
    m_effects.PlayWave(4);
    // 0.125 already in the buffer plus 8192/32768 = 0.25 gives 0.375, on every sample of both
    // channels.
    for (float v : mix(kBlock, 0.125f)) ASSERT_FLOAT_EQ(v, 0.375f);
}

TEST_F(SoundEffectsTest, MissingOrWrongEffectsPlayNothing) {
    m_effects.voice().set_output_rate(22050);
    set(35, make_wav(16, constant(8192, 100)));
    // Indexes 0 and 39 are refused, and so is an image of just "RIFF", which leaves index 6
    // without a wave.
    EXPECT_FALSE(m_effects.SetWave(0, make_wav(8, {1})));
    EXPECT_FALSE(m_effects.SetWave(39, make_wav(8, {1})));
    EXPECT_FALSE(m_effects.SetWave(6, {'R', 'I', 'F', 'F'}));
    EXPECT_FALSE(m_effects.has_wave(6));
    // For each bad index: playing it silences the running loop once the fade block has passed, and
    // looping it starts nothing.
    for (int index : {0, -1, 6, 39, 1000}) {
        m_effects.LoopWave(35);
        mix(kBlock);
        m_effects.PlayWave(index);  // replaces the loop with nothing
        mix(kBlock);
        for (float v : mix(kBlock)) ASSERT_EQ(v, 0.0f) << "index " << index;
        m_effects.LoopWave(index);
        for (float v : mix(kBlock)) ASSERT_EQ(v, 0.0f) << "index " << index;
    }
}

TEST_F(SoundEffectsTest, EmptyWavesNeitherSoundNorHang) {
    m_effects.voice().set_output_rate(48000);
    set(9, make_wav(8, {}));
    // A loop of zero frames must return from mix_into rather than spin looking for a frame, and it
    // reports nothing sounding.
    m_effects.LoopWave(9);
    for (float v : mix(kBlock)) ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(m_effects.voice().sounding());
}

TEST_F(SoundEffectsTest, MixingAllocatesNothing) {
    m_effects.voice().set_output_rate(48000);
    set(35, make_wav(16, constant(100, 1000)));
    set(2, make_wav(8, constant(200, 1000)));
    // The counter itself works.
    g_allocations = 0;
    g_counting = true;
    // Shows that the replaced new counts allocations made on this thread while the flag is set.
    auto* probe = new std::vector<int>(3);
    g_counting = false;
    delete probe;
    ASSERT_GE(g_allocations.load(), 1);

    // Covers starting a loop, replacing it during its fade, and stopping.
    g_allocations = 0;
    m_effects.LoopWave(35);
    mix(kBlock);
    m_effects.PlayWave(2);
    mix(kBlock);
    m_effects.StopWave();
    mix(kBlock);
    EXPECT_EQ(g_allocations.load(), 0);
}

TEST_F(SoundEffectsTest, PlaysFromTheUiThreadWhileTheAudioThreadMixes) {
    m_effects.voice().set_output_rate(48000);
    set(35, make_wav(16, constant(16384, 500)));
    set(1, make_wav(8, constant(255, 9000)));
    std::atomic<bool> done{false};
    std::atomic<bool> bad{false};
    // Mixes blocks until `done`, clearing the buffer each time so that only the effects' own
    // output is checked.
    std::thread audio([&] {
        std::vector<float> out(kBlock * 2);
        int64_t stream = 0;
        while (!done.load()) {
            std::fill(out.begin(), out.end(), 0.0f);
            m_effects.voice().mix_into(out.data(), kBlock, stream);
            stream += kBlock;
            // The test is written as a negation so that a NaN also counts as bad.
            for (float v : out)
                if (!(v >= -1.0f && v <= 2.0f)) bad = true;  // two sounds at most, during a fade
        }
    });
    // Cycles loop, play and stop 20000 times while the audio thread mixes, so calls land at every
    // point of a block and of a fade.
    for (int i = 0; i < 20000; ++i) {
        switch (i % 3) {
            case 0:
                m_effects.LoopWave(35);
                break;
            case 1:
                m_effects.PlayWave(1);
                break;
            default:
                m_effects.StopWave();
                break;
        }
    }
    done = true;
    audio.join();
    EXPECT_FALSE(bad.load());
}

// Reports a rate of 44100 and remembers the one source attached; detach clears it only for that
// same source.
class FakeMixer final : public audio::AudioMixer {
public:
    int sample_rate() const override { return 44100; }
    void attach(audio::AudioSource* s) override { attached = s; }
    void detach(audio::AudioSource* s) override {
        if (attached == s) attached = nullptr;
    }
    audio::AudioSource* attached = nullptr;
};

// LoadWaves reads waves/<index>.wav from the folder and returns how many clips it loaded: 3 here.
// The damaged file, the empty file, the FIFO and the endless device are all skipped, within ten
// seconds.
TEST(SoundEffectsFiles, LoadsWavesFromTheResourceFolder) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("huepad-waves-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "waves");
    auto write = [&](int id, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / "waves" / (std::to_string(id) + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write(1, make_wav(16, constant(1000, 100)));
    write(34, make_wav(8, constant(130, 100)));
    write(38, make_wav(8, constant(130, 100)));
    write(2, {'R', 'I', 'F', 'F', 0, 0});  // damaged
    write(3, {});                          // empty file
    ASSERT_TRUE(test::make_non_regular((dir / "waves" / "4.wav").string(), test::NonRegular::Fifo));
    ASSERT_TRUE(test::make_non_regular((dir / "waves" / "5.wav").string(), test::NonRegular::EndlessDevice));

    SoundEffects effects;
    test::finishes_within(10, "LoadWaves", [&] { EXPECT_EQ(effects.LoadWaves(dir), 3); });
    for (int n = 0; n <= 39; ++n) EXPECT_EQ(effects.has_wave(n), n == 1 || n == 34 || n == 38) << "wave " << n;
    // The whole image is kept, header and all.
    ASSERT_NE(effects.wave(1), nullptr);
    EXPECT_EQ(effects.wave(1)->image, make_wav(16, constant(1000, 100)));

    // Attached to a mixer: the voice runs at its rate, is what the mixer
    // hears (at the effects' level, here full), and the clips stay put.
    FakeMixer mixer;
    effects.attach_to(mixer);
    ASSERT_NE(mixer.attached, nullptr);
    EXPECT_EQ(effects.voice().output_rate(), 44100);
    effects.PlayWave(1);
    std::vector<float> heard(2 * 64, 0.0f), reference(2 * 64, 0.0f);
    // What the mixer pulls must equal a lone WaveVoice at 44100 playing the same clip once. This
    // shows that attaching set the rate and the effects' level is full.
    mixer.attached->mix_into(heard.data(), 64, 0);
    WaveVoice alone(44100);
    alone.play(&*effects.wave(1)->clip, WaveMode::Once);
    alone.mix_into(reference.data(), 64, 0);
    EXPECT_EQ(heard, reference);
    EXPECT_NE(heard[0], 0.0f);
    // While attached, LoadWaves loads nothing and SetWave refuses, and the loaded clips stay in
    // place.
    EXPECT_EQ(effects.LoadWaves(dir), 0);
    EXPECT_FALSE(effects.SetWave(5, make_wav(8, {1})));
    EXPECT_TRUE(effects.has_wave(1));
    effects.detach_from(mixer);
    EXPECT_EQ(mixer.attached, nullptr);

    // A folder without waves leaves every effect empty.
    EXPECT_EQ(effects.LoadWaves(dir / "nowhere"), 0);
    EXPECT_FALSE(effects.has_wave(1));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace huepad
