// Songs made to hurt: one of no length (no tracks), and one of 20,000 note
// pairs at a single instant (format 0, division 1). Played on the virtual
// timer, they must neither reload back to back nor keep the timer awake, and
// through the real synthesizer they must neither overflow its queue nor
// flood stderr or the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "music/midimessages.h"
#include "music/timers.h"
#include "platform/audio/software_mixer.h"
#include "platform/midi/builtin_synth.h"
#include "platform/midi/synth_messages.h"
#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using testing::Bytes;

Bytes notes_at_one_instant(int pairs) {
    Bytes body;
    for (int i = 0; i < pairs; ++i) {
        const uint8_t key = static_cast<uint8_t>(36 + i % 60);
        testing::append(body, {0x00, 0x90, key, 0x64, 0x00, 0x80, key, 0x00});
    }
    testing::append(body, testing::kEndOfTrack);
    Bytes song = testing::header(0, 1, 1);
    testing::append(song, testing::track(body));
    return song;
}

std::string temp_song(const Bytes& bytes) {
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / ("huepad_hostile_" + std::to_string(::getpid()) + ".mid"))
            .string();
    EXPECT_TRUE(testing::write_file(path, bytes));
    return path;
}

// An output that only counts, so 20,000 notes a load stay cheap to record.
class CountingPorts final : public MidiOutputPorts {
public:
    uint64_t messages = 0, resets = 0;
    uint32_t count() override { return 0; }
    bool product_name(uint32_t, std::string&) override { return false; }
    std::unique_ptr<MidiOutput> open(int32_t) override { return std::make_unique<Output>(*this); }

private:
    struct Output final : MidiOutput {
        explicit Output(CountingPorts& ports) : m_ports(ports) {}
        void short_message(uint32_t) override { ++m_ports.messages; }
        void reset() override { ++m_ports.resets; }
        void close() override {}
        CountingPorts& m_ports;
    };
};

class NoSleep final : public Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

// Over ten virtual seconds a song of no length is read and started once a
// second, and between starts the timer is told it may sleep: the real
// timer then wakes a few times a second instead of a thousand.
TEST(HostileSong, SongsOfNoLengthRestartOnceASecondAndLetTheTimerSleep) {
    struct Case {
        const char* name;
        Bytes song;
        uint64_t messages_per_start;
    };
    const Case cases[] = {
        {"no tracks", testing::header(1, 0, 96), 0},
        {"20,000 note pairs at one instant", notes_at_one_instant(20000), 40000},
    };
    for (const Case& c : cases) {
        VirtualTimer timer;
        CountingPorts ports;
        NoSleep no_sleep;
        MIDIMESSAGES seq;
        seq.SetPlatform(MusicPlatform{&ports, &timer, &no_sleep});
        seq.User_Opendevice(nullptr);
        ports.messages = 0;  // the program changes of the opening
        const std::string path = temp_song(c.song);
        ASSERT_EQ(seq.PlayMidiFile(path.c_str()), 1) << c.name;
        constexpr uint32_t kSeconds = 10;
        timer.advance_ms(kSeconds * 1000);
        const double starts_per_second = static_cast<double>(timer.begin_count()) / kSeconds;
        const double wake_ups_per_second = static_cast<double>(timer.wake_ups()) / kSeconds;
        std::printf("%s: %.1f starts/s, %.1f timer wake-ups/s, %.1f callbacks/s, %.0f messages/s\n", c.name,
                    starts_per_second, wake_ups_per_second, static_cast<double>(timer.calls()) / kSeconds,
                    static_cast<double>(ports.messages) / kSeconds);
        EXPECT_GE(timer.begin_count(), static_cast<int>(kSeconds)) << c.name << ": it still loops";
        EXPECT_LE(timer.begin_count(), static_cast<int>(kSeconds) + 1) << c.name;
        EXPECT_EQ(ports.messages, c.messages_per_start * kSeconds) << c.name << ": one burst a second";
        EXPECT_LE(wake_ups_per_second, 10.0) << c.name;
        EXPECT_EQ(timer.live_timers(), 1u) << c.name;
        seq.SetPlatform(MusicPlatform{});
        std::filesystem::remove(path);
    }
}

// Stamps on the virtual timer's time, as the offline renderer does.
class TimerClock final : public midi::StampClock {
public:
    explicit TimerClock(const VirtualTimer& timer) : m_timer(timer) {}
    int64_t now_ns() override { return static_cast<int64_t>(m_timer.now_ms()) * 1000000; }

private:
    const VirtualTimer& m_timer;
};

class SynthPorts final : public MidiOutputPorts {
public:
    explicit SynthPorts(midi::BuiltInSynth& synth) : m_synth(synth) {}
    uint32_t count() override { return 0; }
    bool product_name(uint32_t, std::string&) override { return false; }
    std::unique_ptr<MidiOutput> open(int32_t) override { return m_synth.open_output(); }

private:
    midi::BuiltInSynth& m_synth;
};

// What the process writes to stderr while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        m_path = std::filesystem::path(::testing::TempDir()) / ("huepad_stderr_" + std::to_string(::getpid()));
        m_saved = ::dup(2);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() {
        restore();
        std::filesystem::remove(m_path);
    }
    uintmax_t bytes() {
        restore();
        return std::filesystem::file_size(m_path);
    }

private:
    void restore() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    std::filesystem::path m_path;
    int m_saved = -1;
};

// The hostile song through the real synthesizer, in lockstep with the
// virtual timer: each load's burst is cut to what the synthesizer's queue
// holds, with one log line; it is fed to FluidSynth a step at a time so its
// own queue never overflows; FluidSynth's complaints go to the log, at most
// five lines a virtual second, and nothing reaches stderr.
TEST(HostileSong, SynthesizerTakesTheBurstWithoutOverflowOrFlood) {
    constexpr int kRate = 44100;
    VirtualTimer timer;
    TimerClock clock(timer);
    std::map<uint64_t, int> lines_per_second;
    std::vector<std::string> offered;
    midi::synth_message_log().reset([&](const std::string&) { ++lines_per_second[timer.now_ms() / 1000]; },
                                    [&] { return timer.now_ms(); },
                                    [&](const std::string& line) { offered.push_back(line); });
    StderrCapture stderr_capture;
    {
        midi::BuiltInSynth synth(kRate, 0, &clock);
        const std::string font = midi::BuiltInSynth::find_soundfont();
        if (!synth.load_soundfont(font)) GTEST_SKIP() << "no SoundFont";
        {
            // A missing SoundFont makes FluidSynth complain: that must reach
            // the log, not stderr.
            midi::BuiltInSynth other(kRate, 0, &clock);
            EXPECT_FALSE(other.load_soundfont("/nonexistent/huepad.sf2"));
        }
        audio::SoftwareMixer mixer(kRate);
        mixer.attach(&synth);
        SynthPorts ports(synth);
        NoSleep no_sleep;
        MIDIMESSAGES seq;
        seq.SetPlatform(MusicPlatform{&ports, &timer, &no_sleep});
        seq.User_Opendevice(nullptr);
        const std::string path = temp_song(notes_at_one_instant(20000));
        ASSERT_EQ(seq.PlayMidiFile(path.c_str()), 1);
        constexpr int kSeconds = 3;
        std::vector<float> block(2 * 64);
        int64_t done = 0;
        for (int64_t ms = 1; ms <= kSeconds * 1000; ++ms) {
            timer.advance_ms(1);
            const int64_t upto = ms * kRate / 1000;
            mixer.render(block.data(), static_cast<int>(upto - done));
            done = upto;
        }
        seq.SetPlatform(MusicPlatform{});
        mixer.detach(&synth);
        std::filesystem::remove(path);
        EXPECT_GT(synth.dropped_messages(), 0u);
        int cut_lines = 0, overflows = 0, complaints = 0;
        for (const std::string& line : offered) {
            cut_lines += line.find("BuiltInSynth : queue full") != std::string::npos;
            overflows += line.find("Ringbuffer full") != std::string::npos;
            complaints += line.rfind("FluidSynth: ", 0) == 0;
        }
        EXPECT_EQ(cut_lines, kSeconds) << "one line for each load's burst (at 1, 1001 and 2001 ms)";
        EXPECT_EQ(overflows, 0) << "the synthesizer's own queue overflowed";
        EXPECT_GT(complaints, 0) << "FluidSynth's messages reach the log";
        int most = 0;
        for (const auto& [second, lines] : lines_per_second) {
            EXPECT_LE(lines, 5) << "virtual second " << second;
            most = std::max(most, lines);
        }
        std::printf(
            "%d loads, %zu messages offered to the log (%d overflows), at most %d log lines a second, "
            "%llu messages dropped\n",
            timer.begin_count(), offered.size(), overflows, most,
            static_cast<unsigned long long>(synth.dropped_messages()));
    }
    EXPECT_EQ(stderr_capture.bytes(), 0u) << "nothing on stderr";
    midi::synth_message_log().reset({}, [] { return uint64_t{0}; });
}

}  // namespace
}  // namespace huepad::music
