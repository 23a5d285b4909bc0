/*
 * Tests the audio path piece by piece and then as a whole: a software mixer that sums attached
 * sources into interleaved stereo float blocks and can fade out, a WAV writer that turns floats
 * into clipped 16-bit samples, and a built-in synthesizer that places posted messages by their
 * clock stamps. Test doubles give the mixer a fixed level and drive the synth's clock by frame
 * number. The fixture sets the clock to each block's first stream frame before it mixes. The last
 * test runs the sequencer on its timer thread, posting to the synth while another thread renders
 * the mixer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "music/midimessages.h"
#include "music/timers.h"
#include "platform/audio/software_mixer.h"
#include "platform/audio/wav_writer.h"
#include "platform/midi/builtin_synth.h"

namespace huepad {
namespace {

// Adds a fixed value to every interleaved sample and records the stream frame of each call, so a
// test can check both the sum and which blocks the source was asked for.
class ConstantSource final : public audio::AudioSource {
public:
    explicit ConstantSource(float value) : m_value(value) {}
    void mix_into(float* out, int frames, int64_t stream_frame) override {
        // It adds rather than assigns; the first mixer check shows the mixer clears the buffer
        // itself before sources accumulate.
        for (int i = 0; i < 2 * frames; ++i) out[i] += m_value;
        positions.push_back(stream_frame);
    }
    std::vector<int64_t> positions;

private:
    float m_value;
};

// Trace: a plus b gives 0.25 - 0.5 = -0.25 on every sample, and only a's 0.25 remains after b is
// detached. The silent first render still advances the stream, so a is first called at 64 and then
// at 128, and the total is 64 + 64 + 32 = 160.
TEST(SoftwareMixer, SumsItsSourcesAndCountsStreamFrames) {
    audio::SoftwareMixer mixer(44100);
    ConstantSource a(0.25f), b(-0.5f);
    std::vector<float> out(2 * 64, 9.0f);
    mixer.render(out.data(), 64);
    EXPECT_EQ(out[0], 0.0f) << "silence with no source";
    mixer.attach(&a);
    mixer.attach(&b);
    // If a were added twice the sum would be 0.0, not -0.25.
    mixer.attach(&a);  // once only
    mixer.render(out.data(), 64);
    EXPECT_EQ(out[0], -0.25f);
    EXPECT_EQ(out[127], -0.25f);
    mixer.detach(&b);
    mixer.render(out.data(), 32);
    EXPECT_EQ(out[63], 0.25f);
    EXPECT_EQ(a.positions, (std::vector<int64_t>{64, 128}));
    EXPECT_EQ(b.positions, (std::vector<int64_t>{64}));
    EXPECT_EQ(mixer.frames_rendered(), 160);
}

// The end of the stream: whatever sounds ramps down to silence instead of
// stopping mid-wave, wherever the request falls and however the blocks run.
TEST(SoftwareMixer, FadeOutRampsToSilenceWithoutAStepAndStaysSilent) {
    struct Case {
        const char* name;
        int ramp;           // frames
        int block;          // frames per render
        int blocks_before;  // rendered before the request
    };
    // 1323 frames in 512-frame blocks ends inside the third block, 1024 ends exactly after two
    // blocks, 0 blocks before puts the request ahead of any render, and a ramp of 1 is the
    // shortest.
    const Case cases[] = {
        {"a ramp inside one block", 300, 512, 2},
        {"a ramp over several blocks", 1323, 512, 1},
        {"a ramp that ends on a block's end", 1024, 512, 3},
        {"asked before the first block", 700, 256, 0},
        {"a ramp of one frame", 1, 64, 1},
    };
    for (const Case& c : cases) {
        audio::SoftwareMixer mixer(44100);
        ConstantSource loud(0.75f);
        mixer.attach(&loud);
        std::vector<float> out(2 * static_cast<size_t>(c.block));
        for (int i = 0; i < c.blocks_before; ++i) mixer.render(out.data(), c.block);
        mixer.fade_out(c.ramp);
        // The step bound below uses only c.ramp, so a longer second request must not stretch or
        // restart the first ramp.
        mixer.fade_out(5 * c.ramp);  // a second request changes nothing
        std::vector<float> heard;    // left channel from the request on
        int blocks = 0;
        // The 100-block cap stops the loop if the mixer never reports faded.
        while (!mixer.faded_out() && blocks < 100) {
            mixer.render(out.data(), c.block);
            for (int f = 0; f < c.block; ++f) {
                EXPECT_EQ(out[2 * f], out[2 * f + 1]) << c.name;
                heard.push_back(out[2 * f]);
            }
            ++blocks;
        }
        ASSERT_TRUE(mixer.faded_out()) << c.name;
        ASSERT_GE(heard.size(), static_cast<size_t>(c.ramp)) << c.name;
        EXPECT_FLOAT_EQ(heard[0], 0.75f) << c.name << ": the ramp starts at full level";
        // The starting value covers any drop before the first heard frame; it is 0 when the ramp
        // starts at full level.
        float largest_step = 0.75f - heard[0];
        for (size_t i = 1; i < heard.size(); ++i) largest_step = std::max(largest_step, heard[i - 1] - heard[i]);
        // No drop may exceed a linear ramp's slope, e.g. 0.75 / 300 = 0.0025 per frame in the
        // first case, plus 1e-6 for float rounding.
        EXPECT_LE(largest_step, 0.75f / static_cast<float>(c.ramp) + 1e-6f) << c.name << ": no step";
        for (size_t i = static_cast<size_t>(c.ramp); i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0.0f) << c.name << ": silent after the ramp, frame " << i;
        EXPECT_GE(heard.size(), static_cast<size_t>(c.ramp + c.block))
            << c.name << ": a whole silent block follows the ramp before it counts as faded";
        // Once faded, a render must still write silence but must no longer call the source, so its
        // position count stays the same.
        const size_t calls = loud.positions.size();
        mixer.render(out.data(), c.block);
        EXPECT_EQ(out[0], 0.0f) << c.name;
        EXPECT_EQ(loud.positions.size(), calls) << c.name << ": the sources rest once silent";
    }
}

// -1.5 clips to -32767 and 1.0 reaches 32767, and both count as clipped, so the peak is 32767 with
// two clipped samples. 0.5 and 0.25 map to 16384 and 8192.
TEST(WavWriter, WritesSixteenBitStereoAndClips) {
    const std::string path = ::testing::TempDir() + "/huepad_wav_" + std::to_string(::getpid()) + ".wav";
    audio::WavWriter wav;
    ASSERT_TRUE(wav.open(path, 44100, 2));
    const float frames[] = {0.0f, 0.5f, -1.5f, 1.0f, 0.25f, -0.25f};
    ASSERT_TRUE(wav.write_float(frames, 3));
    EXPECT_EQ(wav.peak(), 32767);
    EXPECT_EQ(wav.clipped_samples(), 2u);
    ASSERT_TRUE(wav.close());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // A 44-byte header plus 3 frames × 2 channels × 2 bytes = 12 data bytes.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    // The header fields are little-endian, so the lambdas rebuild them from the low byte up.
    auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24; };
    auto s16 = [&](size_t at) { return static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 12 data bytes.
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32(24), 44100u);
    // Byte rate = 44100 frames × 2 channels × 2 bytes.
    EXPECT_EQ(u32(28), 44100u * 4);
    EXPECT_EQ(u32(40), 12u);
    const int16_t expected[] = {0, 16384, -32767, 32767, 8192, -8192};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s16(44 + 2 * i), expected[i]) << "sample " << i;
}

// A clock the test sets by hand. at_frame rounds frame / 44100 s up to whole nanoseconds; for
// example, frame 1 gives (1e9 + 44099) / 44100 = 22676 ns, so a stamp never falls before its
// frame.
class ManualClock final : public midi::StampClock {
public:
    int64_t now_ns() override { return ns; }
    void at_frame(int64_t frame) { ns = (frame * 1000000000 + 44099) / 44100; }
    int64_t ns = 0;
};

// First sample (frame index within `out`) louder than the noise floor.
int first_sound(const std::vector<float>& out) {
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 1e-4f) return static_cast<int>(i / 2);
    return -1;
}

double energy(const std::vector<float>& out, size_t from_frame, size_t to_frame) {
    double e = 0;
    // Sums squared samples over both channels of frames from_frame up to, but not including,
    // to_frame.
    for (size_t i = 2 * from_frame; i < 2 * to_frame; ++i) e += double(out[i]) * out[i];
    return e;
}

class Synth : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string font = midi::BuiltInSynth::find_soundfont();
        ASSERT_FALSE(font.empty()) << "the TimGM6mb SoundFont is installed with the program's dependencies";
        ASSERT_TRUE(synth.load_soundfont(font));
        ASSERT_TRUE(synth.ready());
        render(kBlock);  // anchors the stream to the clock
    }
    // Renders the next block with the clock at its first frame.
    std::vector<float> render(int frames) {
        // The clock is set before mixing so the synth reads the block's first frame as "now".
        clock.at_frame(stream);
        std::vector<float> out(2 * frames, 0.0f);
        synth.mix_into(out.data(), frames, stream);
        stream += frames;
        return out;
    }
    static constexpr int kBlock = 4096;
    ManualClock clock;
    midi::BuiltInSynth synth{44100, 0, &clock};
    int64_t stream = 0;
};

TEST_F(Synth, AMessageSoundsAtTheSampleOfItsStamp) {
    // SetUp already rendered frames 0 to kBlock, so this stamp lies 904 frames into the block
    // rendered next.
    clock.at_frame(kBlock + 904);
    synth.post_short(0x7F3C90);
    const std::vector<float> out = render(kBlock);
    const int at = first_sound(out);
    // FluidSynth starts a voice at its next 64-frame step, and the sample's
    // attack takes a few more frames to rise above the floor.
    EXPECT_GE(at, 904);
    EXPECT_LT(at, 904 + 64 + 32);
}

// The blocks rendered here start at kBlock, 2·kBlock and 3·kBlock. The first stamp is already
// past, so that note starts near the first block's start. The second stamp, 3·kBlock + 100, falls
// 100 frames into the third block.
TEST_F(Synth, LateMessagesSoundAtOnceAndEarlyOnesWait) {
    clock.at_frame(0);
    synth.post_short(0x7F3C90);  // stamped before this block
    clock.at_frame(3 * kBlock + 100);
    synth.post_short(0x7F4090);  // two blocks ahead
    std::vector<float> out = render(kBlock);
    EXPECT_LT(first_sound(out), 64 + 8);
    // Measuring only each block's second half compares the settled level, not the attack.
    const double one_note = energy(out, kBlock / 2, kBlock);
    out = render(kBlock);
    const double still_one = energy(out, kBlock / 2, kBlock);
    out = render(kBlock);
    const double two_notes = energy(out, kBlock / 2, kBlock);
    EXPECT_GT(two_notes, still_one * 1.3) << "the second note came in its own block";
    EXPECT_GT(one_note, 0.0);
}

TEST_F(Synth, WordsWithoutAStatusAreDroppedAndResetSilences) {
    // A word without a status must leave the block wholly silent.
    synth.post_short(0x7F3C10);
    EXPECT_EQ(first_sound(render(kBlock)), -1);
    clock.at_frame(stream);
    synth.post_short(0x7F3C90);
    synth.post_short(0x7F4090);
    std::vector<float> out = render(kBlock);
    const double playing = energy(out, 0, kBlock);
    clock.at_frame(stream);
    synth.post_reset();
    // Forty blocks give the released notes time to die away before the energy is compared.
    for (int i = 0; i < 40; ++i) out = render(kBlock);
    EXPECT_LT(energy(out, 0, kBlock), playing / 1000) << "notes released after the reset";
}

// After close(), later messages are ignored, and the reset sent on close lets the first note fade
// below 1e-3.
TEST_F(Synth, TheMapperOutputPostsAndClosesWithAReset) {
    std::unique_ptr<music::MidiOutput> out = synth.open_output();
    clock.at_frame(stream);
    out->short_message(0x7F3C90);
    EXPECT_GE(first_sound(render(kBlock)), 0);
    out->close();
    out->short_message(0x7F4090);  // closed: nothing more
    std::vector<float> last;
    for (int i = 0; i < 40; ++i) last = render(kBlock);
    EXPECT_LT(energy(last, 0, kBlock), 1e-3);
}

// The whole path with its real threads: the sequencer on the timer thread
// posting to the synthesizer while an audio thread renders the mixer.
TEST(SynthOnThreads, TheSequencerFeedsTheSynthWhileAnotherThreadRenders) {
    const std::string path = ::testing::TempDir() + "/huepad_threads_" + std::to_string(::getpid()) + ".mid";
    {
        const uint8_t song[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,   0,    1,
                                0x01, 0xF4, 'M',  'T',  'r',  'k',  0,    0,    0,    12,  0x00, 0x90,
                                0x3C, 0x60, 0x14, 0x80, 0x3C, 0x40, 0x05, 0xFF, 0x2F, 0x00};
        // Writes the song bytes to a temporary file for the sequencer to play.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(song), sizeof song);
    }
    midi::BuiltInSynth synth(44100, 512);
    ASSERT_TRUE(synth.load_soundfont(midi::BuiltInSynth::find_soundfont()));
    audio::SoftwareMixer mixer(44100);
    mixer.attach(&synth);
    std::atomic<bool> stop{false};
    std::atomic<double> loudest{0.0};
    // Renders 256-frame blocks about every 2 ms and keeps the loudest absolute sample seen.
    std::thread audio_thread([&] {
        std::vector<float> block(2 * 256);
        while (!stop) {
            mixer.render(block.data(), 256);
            for (float v : block) loudest = std::max<double>(loudest, std::fabs(v));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    music::ThreadTimer timer;
    music::ThreadSleeper sleeper;
    // Reports no device ports, yet open hands back the synth's own output for any id, so the
    // sequencer's device is always the synth.
    class SynthPorts final : public music::MidiOutputPorts {
    public:
        explicit SynthPorts(midi::BuiltInSynth& s) : m_synth(s) {}
        uint32_t count() override { return 0; }
        bool product_name(uint32_t, std::string&) override { return false; }
        std::unique_ptr<music::MidiOutput> open(int32_t) override { return m_synth.open_output(); }

    private:
        midi::BuiltInSynth& m_synth;
    } ports(synth);
    music::MIDIMESSAGES sequencer;
    sequencer.SetPlatform(music::MusicPlatform{&ports, &timer, &sleeper});
    sequencer.User_Opendevice(nullptr);
    // Each round must start playback; 120 ms covers several 25 ms loops of the sequencer.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(sequencer.PlayMidiFile(path.c_str()), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));  // several loops of 25 ms
    }
    // An empty platform replaces the real one before the audio thread is stopped and the synth is
    // detached.
    sequencer.SetPlatform(music::MusicPlatform{});
    stop = true;
    audio_thread.join();
    mixer.detach(&synth);
    std::filesystem::remove(path);
    // Sound reached the mixer output, and the synth dropped none of the messages posted to it.
    EXPECT_GT(loudest.load(), 0.01);
    EXPECT_EQ(synth.dropped_messages(), 0u);
}

}  // namespace
}  // namespace huepad
