#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "music/midimessages.h"
#include "tests/music/music_fakes.h"
#include "tests/music/smf_builder.h"
#include "util/audio_level.h"

namespace huepad::music {
namespace {

using testing::append;
using testing::Bytes;
using testing::kEndOfTrack;
using testing::smf;
using testing::vlq;
using Sent = std::vector<std::pair<uint64_t, uint32_t>>;

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

const Bytes kNoteAt10 = {0x0A, 0x90, 0x3C, 0x40};

class Sequencer : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::path(::testing::TempDir()) / ("huepad_seq_" + std::to_string(::getpid()) + ".mid"))
                   .string();
        seq.SetPlatform(MusicPlatform{&ports, &timer, &sleeper});
        seq.User_Opendevice(nullptr);
        log.clear();
    }
    void TearDown() override {
        seq.SetPlatform(MusicPlatform{});
        std::filesystem::remove(path);
    }
    void play(const Bytes& bytes) {
        ASSERT_TRUE(testing::write_file(path, bytes));
        ASSERT_EQ(seq.PlayMidiFile(path.c_str()), 1);
    }

    VirtualTimer timer;
    testing::DeviceLog log{&timer};
    testing::FakePorts ports{log, {}};
    testing::CountingSleeper sleeper{log};
    MIDIMESSAGES seq;
    std::string path;
};

TEST_F(Sequencer, DeltaZeroEventsGoOutInTheFirstCallbackUnchanged) {
    play(smf(0, 96,
             {cat({{0x00, 0x90, 0x3C, 0x40, 0x00, 0x8F, 0x3C, 0x00, 0x00, 0xA1, 0x3C, 0x11, 0x00, 0xB2, 0x07, 0x64},
                   {0x00, 0xC3, 0x05, 0x00, 0xD4, 0x22, 0x00, 0xE5, 0x00, 0x40, 0x00, 0x3D, 0x41},
                   {0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x60, 0x80, 0x3C, 0x40},
                   kEndOfTrack})}));
    EXPECT_TRUE(log.messages().empty()) << "nothing is sent before the first callback";
    timer.advance_ms(1);
    const Sent expected = {{1, 0x403C90}, {1, 0x003C8F}, {1, 0x113CA1}, {1, 0x6407B2},
                           {1, 0x05C3},   {1, 0x22D4},   {1, 0x4000E5}, {1, 0x413DE5}};
    EXPECT_EQ(log.messages(), expected);
}

TEST_F(Sequencer, EventsFallDueByTheStepFormula) {
    struct Case {
        const char* name;
        int division;
        Bytes prefix;  // events at tick 0 before the note
        uint32_t delta;
        uint64_t callback;  // the first k with d - (k - 1) * step <= 0
    };
    const Case cases[] = {
        {"division 500: one tick per ms", 500, {}, 250, 251},
        {"division 480: 0.96 ticks per ms", 480, {}, 100, 106},
        {"division 96: 0.192 ticks per ms", 96, {}, 50, 262},
        {"tempo 250000 doubles the step", 500, {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, 250, 126},
        {"tempo 1000000 halves it", 500, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, 100, 201},
    };
    for (const Case& c : cases) {
        log.clear();
        play(smf(0, c.division, {cat({c.prefix, vlq(c.delta), {0x90, 0x3C, 0x40}, kEndOfTrack})}));
        timer.advance_ms(static_cast<uint32_t>(c.callback - 1));
        EXPECT_TRUE(log.messages().empty()) << "case: " << c.name << " (too early)";
        timer.advance_ms(1);
        EXPECT_EQ(log.messages(), (Sent{{timer.now_ms(), 0x403C90}})) << "case: " << c.name;
        seq.CloseDevice();
        seq.User_Opendevice(nullptr);
    }
}

TEST_F(Sequencer, TellsTheTimerHowManyCallsWillFindNothingDue) {
    // One tick per call; the next events are 100 and 40 ticks away: the 40th
    // call from now sends, the 39 before it cannot; two are kept in hand
    // against rounding.
    play(smf(1, 500,
             {cat({{0x00, 0x90, 0x3C, 0x40}, vlq(100), {0x80, 0x3C, 0x40}, kEndOfTrack}),
              cat({vlq(40), {0x90, 0x40, 0x40}, kEndOfTrack})}));
    timer.advance_ms(1);
    EXPECT_EQ(timer.last_quiet_hint(), 38u);
    timer.advance_ms(39);
    EXPECT_EQ(log.messages().size(), 1u);
    timer.advance_ms(1);
    EXPECT_EQ(log.messages().size(), 2u) << "the 40th call sends the note";
}

TEST_F(Sequencer, TempoInTheFirstTrackChangesTheStepForTheSecondInTheSameCallback) {
    // Track 0 switches to 2 ticks per ms in callback 6. Track 1's note at 20
    // ticks: 4 callbacks of 1 tick, then 2 per callback from callback 6 on,
    // so due in callback 13 (14 if the change waited a callback).
    play(smf(1, 500,
             {cat({{0x05, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}, vlq(1000), {0xFF, 0x2F, 0x00}}),
              cat({{0x14, 0x90, 0x3C, 0x40}, kEndOfTrack})}));
    timer.advance_ms(12);
    EXPECT_TRUE(log.messages().empty());
    timer.advance_ms(1);
    EXPECT_EQ(log.messages(), (Sent{{13, 0x403C90}}));
}

TEST_F(Sequencer, EndOfSongResetsReloadsFromDiskAndRestartsUnderANewTimer) {
    // 1010 ticks of 1 ms: a song longer than the shortest loop.
    play(smf(0, 500, {cat({{0x00, 0x90, 0x3C, 0x40, 0x87, 0x72, 0xFF, 0x2F, 0x00}})}));
    timer.advance_ms(5);
    // The next loop must come from the file as it is now.
    ASSERT_TRUE(
        testing::write_file(path, smf(0, 500, {cat({{0x00, 0x90, 0x40, 0x50, 0x87, 0x72, 0xFF, 0x2F, 0x00}})})));
    timer.advance_ms(1007);
    std::vector<std::string> seen;
    for (const auto& e : log.entries()) seen.push_back(std::to_string(e.time_ms) + " " + e.what);
    const std::vector<std::string> expected = {"1 msg", "1011 reset", "1011 sleep 10", "1012 msg"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(log.messages().back().second, 0x504090u);
    EXPECT_EQ(timer.live_timers(), 1u);
    EXPECT_EQ(timer.begin_count(), 2);
    EXPECT_EQ(timer.end_count(), 1);
}

// A song of no length is read and started again once a second, not in every
// callback, and the timer may sleep through the calls between.
TEST_F(Sequencer, ASongWithNoTracksRestartsOnceASecond) {
    play(testing::header(1, 0, 96));
    timer.advance_ms(999);
    EXPECT_EQ(log.count("reset"), 0);
    EXPECT_EQ(timer.last_quiet_hint(), 1u) << "the calls before the restart are quiet";
    timer.advance_ms(4001);
    EXPECT_EQ(log.count("reset"), 5) << "restarted at 1000, 2000, 3000, 4000 and 5000 ms";
    EXPECT_EQ(timer.begin_count(), 6);
    EXPECT_EQ(timer.live_timers(), 1u);
    EXPECT_LE(timer.wake_ups(), 5u * 8u) << "a few wake-ups a second";
}

// Three seconds of silence between two notes: the timer is told the calls
// between are quiet, and a stretch of quiet calls is not lengthened by the
// hints made inside it, so its thread wakes a few times a second, not every
// millisecond.
TEST_F(Sequencer, ALongSilenceLetsTheTimerSleep) {
    // 3000 ticks of 1 ms: 0x97 0x38.
    play(smf(0, 500, {cat({{0x00, 0x90, 0x3C, 0x40, 0x97, 0x38, 0x80, 0x3C, 0x00}, kEndOfTrack})}));
    timer.advance_ms(3001);
    EXPECT_EQ(log.messages(), (Sent{{1, 0x403C90}, {3001, 0x3C80}}));
    EXPECT_LE(timer.wake_ups(), 20u) << "of " << timer.calls() << " calls";
}

TEST_F(Sequencer, WithNoDeviceOpenTheSongStillRunsAndLoops) {
    seq.CloseDevice();
    ports.set_opens(false);
    seq.User_Opendevice(nullptr);
    EXPECT_EQ(seq.objFile.hMidiOut.load(), nullptr);
    play(smf(0, 500, {cat({kNoteAt10, kEndOfTrack})}));
    timer.advance_ms(3500);
    EXPECT_EQ(timer.begin_count(), 4) << "restarted at 1000, 2000 and 3000: a song shorter than a second waits";
    EXPECT_EQ(timer.live_timers(), 1u);
    EXPECT_EQ(log.count("sleep 10"), 3);
}

TEST_F(Sequencer, AFailedLoadChangesNothing) {
    play(smf(0, 500, {cat({kNoteAt10, kEndOfTrack})}));
    timer.advance_ms(5);
    const std::string bad = path + ".bad";
    ASSERT_TRUE(testing::write_file(bad, {'M', 'T', 'h', 'd'}));
    EXPECT_EQ(seq.PlayMidiFile(bad.c_str()), 0);
    std::filesystem::remove(bad);
    EXPECT_EQ(seq.m_musicFilePath, path.c_str());
    timer.advance_ms(6);
    EXPECT_EQ(log.messages(), (Sent{{11, 0x403C90}})) << "the song played on, on time";
}

TEST_F(Sequencer, AReloadThatFailsLeavesTheSongSilent) {
    play(smf(0, 500, {cat({kNoteAt10, {0x0A, 0xFF, 0x2F, 0x00}})}));
    std::filesystem::remove(path);
    timer.advance_ms(1040);
    EXPECT_EQ(log.messages(), (Sent{{11, 0x403C90}}));
    EXPECT_EQ(timer.live_timers(), 0u);
    EXPECT_EQ(seq.objFile.timer_running, 1) << "silent, not stopped";
    EXPECT_EQ(timer.end_count(), 0);
    seq.StopPlayback(seq.objFile);
    EXPECT_EQ(timer.end_count(), 1) << "the next stop still ends the timer period";
    EXPECT_EQ(log.count("reset"), 1);
}

TEST_F(Sequencer, MalformedEventsStayInTheirTrackAndKeepTime) {
    Bytes long_meta{0x00, 0xFF, 0x20, 200};
    long_meta.resize(long_meta.size() + 200, 0x7F);
    struct Case {
        const char* name;
        Bytes track;
        Sent expected;  // over 1014 ms: each song is shorter than a second and starts again at 1000
    };
    const Case cases[] = {
        {"tempo of length 2 is skipped",
         cat({{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}, kNoteAt10, kEndOfTrack}),
         {{11, 0x403C90}, {1011, 0x403C90}}},
        {"tempo of length 4 is skipped",
         cat({{0x00, 0xFF, 0x51, 0x04, 0x03, 0xD0, 0x90, 0x00}, kNoteAt10, kEndOfTrack}),
         {{11, 0x403C90}, {1011, 0x403C90}}},
        {"tempo 0 is ignored",
         cat({{0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, kNoteAt10, kEndOfTrack}),
         {{11, 0x403C90}, {1011, 0x403C90}}},
        {"one-byte meta length of 200", cat({long_meta, kNoteAt10, kEndOfTrack}), {{11, 0x403C90}, {1011, 0x403C90}}},
        {"track ends right after 0xFF 0x2F",
         {0x00, 0x90, 0x3C, 0x40, 0x0A, 0xFF, 0x2F},
         {{1, 0x403C90}, {1001, 0x403C90}}},
        {"no status before the first data byte",
         cat({{0x00, 0x3C, 0x40}, kNoteAt10, kEndOfTrack}),
         {{1, 0x403C00}, {11, 0x403C90}, {1001, 0x403C00}, {1011, 0x403C90}}},
    };
    for (const Case& c : cases) {
        seq.CloseDevice();
        seq.User_Opendevice(nullptr);
        log.clear();
        const uint64_t start = timer.now_ms();
        play(smf(0, 500, {c.track}));
        timer.advance_ms(1014);
        Sent sent = log.messages();
        for (auto& m : sent) m.first -= start;
        EXPECT_EQ(sent, c.expected) << "case: " << c.name;
    }
}

TEST(DispatchEvent, NeverReadsOutsideAnUnvalidatedTrack) {
    const Bytes cases[] = {
        {0xFF},
        {0xFF, 0x51},
        {0xFF, 0x51, 0x03, 0x07},
        {0xFF, 0x01, 0x85},
        {0xFF, 0x01, 0x05, 0x41},
        {0xF0},
        {0xF0, 0x8F, 0xFF},
        {0xF0, 0x7F, 0x00},
        {0x90},
        {0x90, 0x3C},
        {0xC0},
        {0x3C},
        {0xFF, 0x20, 0xC8, 0x01},
        {0xFF, 0x2F},
        {},
    };
    for (const Bytes& bytes : cases) {
        MIDIMESSAGES seq;
        seq.objFile.track_count = 1;
        seq.objFile.tracks.reset(new MIDI_TRACK[1]());
        MIDI_TRACK& t = seq.objFile.tracks[0];
        t.length = static_cast<uint32_t>(bytes.size());
        // Exactly the bytes, so a sanitizer sees any read beyond them.
        t.data.reset(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), t.data.get());
        int steps = 0;
        while (!seq.DispatchEvent(seq.objFile, 0) && ++steps < 10) {
        }
        EXPECT_EQ(t.ended, 1) << "bytes: " << bytes.size();
        EXPECT_LE(t.read_position, t.length);
    }
}

}  // namespace
}  // namespace huepad::music

namespace huepad::music {
namespace {

// With the music off the song runs on silently: nothing reaches the device,
// and once the music is on again the next note comes at the time it would
// have had anyway, after what the device missed (the programs it was set to).
TEST_F(Sequencer, MusicOffSendsNothingAndKeepsTheSongsTime) {
    const Bytes song = smf(0, 500, {cat({{0x0A, 0x90, 0x3C, 0x40}, vlq(190), {0x90, 0x3E, 0x40}, kEndOfTrack})});
    const uint64_t first_start = timer.now_ms();
    play(song);
    timer.advance_ms(300);
    const Sent heard = log.messages();
    ASSERT_EQ(heard.size(), 2u);
    seq.StopPlayback(seq.objFile);

    log.clear();
    const uint64_t start = timer.now_ms();
    MusicLevel().set(false, 100);
    play(song);
    timer.advance_ms(100);
    EXPECT_TRUE(log.messages().empty()) << "the first note is not sent";
    EXPECT_GE(log.count("reset"), 1) << "the device silenced";
    MusicLevel().set(true, 100);
    timer.advance_ms(200);
    const Sent sent = log.messages();
    ASSERT_EQ(sent.size(), 17u) << "16 program changes caught up, then the note";
    EXPECT_EQ(sent.back().second, heard.back().second);
    EXPECT_EQ(sent.back().first - start, heard.back().first - first_start) << "the note at its own time";
}

}  // namespace
}  // namespace huepad::music
