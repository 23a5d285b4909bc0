// The music's and the effects' levels: what a MIDI device is sent with the
// music off, on again, and at a lower volume, and how the audio of a source
// is scaled.
#include <gtest/gtest.h>

#include <vector>

#include "music/levelled_output.h"
#include "sound/levelled_source.h"
#include "tests/music/music_fakes.h"

namespace huepad {
namespace {

using music::LevelledMidiOutput;
using music::VolumeBy;
using music::testing::DeviceLog;
using music::testing::RecordingOutput;

constexpr uint32_t Msg(int status, int d1, int d2 = 0) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(d1) << 8 | static_cast<uint32_t>(d2) << 16;
}

std::vector<std::string> Seen(const DeviceLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) {
        char text[16];
        std::snprintf(text, sizeof text, "%06X", e.message);
        out.push_back(e.what == "msg" ? text : e.what);
    }
    return out;
}

TEST(LevelledMidiOutput, MusicOffSendsNothingButTheResetAndOnAgainRestoresTheDevice) {
    DeviceLog log;
    AudioLevel level;
    LevelledMidiOutput out(std::make_unique<RecordingOutput>(log, 0), level, VolumeBy::Audio);
    out.short_message(Msg(0xC1, 5));        // program 5 on channel 2
    out.short_message(Msg(0x91, 60, 100));  // a note sounds
    level.set(false, 100);
    out.short_message(Msg(0x81, 60, 0));       // the first message after: the device is silenced, nothing sent
    out.short_message(Msg(0xC1, 9));           // missed while off: program 9
    out.short_message(Msg(0xB1, 10, 20));      // pan
    out.short_message(Msg(0xE1, 0x00, 0x50));  // pitch bend
    out.short_message(Msg(0x91, 64, 90));      // notes are not sent
    out.reset();                               // the sequencer's stop still reaches the device
    EXPECT_EQ(Seen(log), (std::vector<std::string>{"0005C1", "643C91", "reset", "reset"}));
    log.clear();
    level.set(true, 100);
    out.short_message(Msg(0x91, 67, 80));
    // What was missed first, then the note: the device is as if it had heard it all.
    EXPECT_EQ(Seen(log), (std::vector<std::string>{"0009C1", "140AB1", "5000E1", "504391"}));
}

TEST(LevelledMidiOutput, AnOutsideDeviceGetsItsVolumeThroughChannelVolume) {
    DeviceLog log;
    AudioLevel level;
    level.set(true, 50);
    LevelledMidiOutput out(std::make_unique<RecordingOutput>(log, 0), level, VolumeBy::ChannelVolume);
    out.short_message(Msg(0xC0, 0));
    auto seen = Seen(log);
    ASSERT_EQ(seen.size(), 17u);
    // Every channel at half its default of 100, before the first message.
    EXPECT_EQ(seen[0], "3207B0");
    EXPECT_EQ(seen[15], "3207BF");
    EXPECT_EQ(seen[16], "0000C0");
    log.clear();
    out.short_message(Msg(0xB3, 7, 80));  // the song's own channel volume, scaled
    EXPECT_EQ(Seen(log), (std::vector<std::string>{"2807B3"}));
    log.clear();
    level.set(true, 100);
    out.short_message(Msg(0x93, 60, 1));
    seen = Seen(log);
    ASSERT_EQ(seen.size(), 17u);
    EXPECT_EQ(seen[3], "5007B3") << "the song's 80 back at full volume";
    EXPECT_EQ(seen[4], "6407B4") << "the default elsewhere";
}

TEST(LevelledMidiOutput, TheBuiltInSynthesizerKeepsTheSongsChannelVolume) {
    DeviceLog log;
    AudioLevel level;
    level.set(true, 30);
    LevelledMidiOutput out(std::make_unique<RecordingOutput>(log, -1), level, VolumeBy::Audio);
    out.short_message(Msg(0xB0, 7, 90));
    level.set(true, 60);
    out.short_message(Msg(0x90, 60, 90));
    EXPECT_EQ(Seen(log), (std::vector<std::string>{"5A07B0", "5A3C90"}));
}

// Adds a constant to every sample and counts the frames it was asked for.
class ConstantSource final : public audio::AudioSource {
public:
    void mix_into(float* out, int frames, int64_t) override {
        for (int i = 0; i < 2 * frames; ++i) out[i] += 0.5f;
        asked += frames;
    }
    int64_t asked = 0;
};

TEST(LevelledSource, ScalesByTheGainAndGlidesToANewOne) {
    ConstantSource source;
    AudioLevel level;
    level.set(true, 40);
    audio::LevelledSource levelled(source, level);
    std::vector<float> block(2 * 1000, 0.25f);
    levelled.mix_into(block.data(), 1000, 0);
    for (float v : block) ASSERT_FLOAT_EQ(v, 0.25f + 0.5f * 0.4f);
    // Off: silence, while the source still runs (its clock goes on).
    level.set(false, 40);
    std::fill(block.begin(), block.end(), 0.0f);
    levelled.mix_into(block.data(), 1000, 1000);
    EXPECT_FLOAT_EQ(block[0], 0.5f * 0.4f * (1.0f - 1.0f / 1000));  // the glide down begins
    EXPECT_FLOAT_EQ(block[2 * 999], 0.0f);
    for (size_t i = 2; i < block.size(); i += 2) ASSERT_LE(block[i], block[i - 2]);
    std::fill(block.begin(), block.end(), 0.0f);
    levelled.mix_into(block.data(), 1000, 2000);
    for (float v : block) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(source.asked, 3000);
}

}  // namespace
}  // namespace huepad
