// The real timer thread and the sequencer on it. These also make the
// thread-sanitizer build's workload: start, stop, activation churn and the
// reload at the end of the song.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "music/midi_manager.h"
#include "music/timers.h"
#include "tests/music/music_fakes.h"
#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using namespace std::chrono_literals;

// Polls every millisecond until done holds or ten seconds pass. A condition that never comes true
// then shows up as a failed expectation instead of a hung test.
void wait_for(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
}

// Shared between a test and callbacks on the timer thread, hence the atomics. hold and timer are
// set before the timer starts and are only read after that.
struct Probe {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    std::chrono::milliseconds hold{0};
    PeriodicTimer* timer = nullptr;
    std::atomic<uint32_t> restarted{0};
};

void slow_callback(uint32_t, uint32_t, void* user, uintptr_t, uintptr_t) {
    auto* p = static_cast<Probe*>(user);
    // inside brackets the sleep, so a test can see that a call is in progress when it kills the
    // timer.
    p->inside = true;
    ++p->calls;
    std::this_thread::sleep_for(p->hold);
    p->inside = false;
}

TEST(ThreadTimer, KillWaitsForARunningCallbackAndStopsTheCalls) {
    ThreadTimer timer;
    Probe probe;
    probe.hold = 20ms;
    const uint32_t id = timer.set_event(1, &slow_callback, &probe);
    EXPECT_NE(id, 0u);
    wait_for([&] { return probe.inside.load(); });
    // Called while the callback sleeps for hold, so the next check shows whether kill_event waited
    // for that call to return.
    timer.kill_event(id);
    EXPECT_FALSE(probe.inside.load()) << "kill returned while the callback ran";
    const int calls = probe.calls;
    // The count must not grow over the next 10 ms, which shows that no call starts after the kill.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(probe.calls.load(), calls);
    timer.kill_event(id);  // a dead id is ignored
}

void self_restarting_callback(uint32_t id, uint32_t, void* user, uintptr_t, uintptr_t) {
    auto* p = static_cast<Probe*>(user);
    ++p->calls;
    // restarted stays 0 until the replacement timer is set, so this branch runs once, on the third
    // call.
    if (p->restarted == 0 && p->calls == 3) {
        // As at the end of a song: kill this timer from inside its own
        // callback, then set the next one.
        p->timer->kill_event(id);
        p->restarted = p->timer->set_event(1, &self_restarting_callback, user);
    }
}

TEST(ThreadTimer, ACallbackKillsItselfAndSetsTheNextTimer) {
    ThreadTimer timer;
    Probe probe;
    probe.timer = &timer;
    const uint32_t first = timer.set_event(1, &self_restarting_callback, &probe);
    wait_for([&] { return probe.calls.load() >= 10; });
    EXPECT_GE(probe.calls.load(), 10) << "the new timer runs";
    const uint32_t second = probe.restarted;
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    // The replacement is killed by its own id; the first id is already dead by then.
    timer.kill_event(second);
    const int calls = probe.calls;
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(probe.calls.load(), calls);
}

TEST(ThreadTimer, PeriodicCallsKeepComing) {
    ThreadTimer timer;
    Probe probe;
    const uint32_t id = timer.set_event(1, &slow_callback, &probe);
    wait_for([&] { return probe.calls.load() >= 50; });
    timer.kill_event(id);
    EXPECT_GE(probe.calls.load(), 50);
}

void quiet_callback(uint32_t id, uint32_t, void* user, uintptr_t, uintptr_t) {
    auto* p = static_cast<Probe*>(user);
    ++p->calls;
    // Declares the next 100 calls quiet from inside every call, so each hint is made inside a
    // stretch that an earlier hint already covers.
    p->timer->hint_quiet(id, 100);
}

TEST(ThreadTimer, CallsDeclaredQuietAreStillMadeBackToBack) {
    ThreadTimer timer;
    Probe probe;
    probe.timer = &timer;
    const uint32_t id = timer.set_event(1, &quiet_callback, &probe);
    // Dropped instead of made late, 300 calls would take 30 s.
    wait_for([&] { return probe.calls.load() >= 300; });
    timer.kill_event(id);
    EXPECT_GE(probe.calls.load(), 300);
}

// The sequencer on the real thread with a short song that ends every 5 ms, so
// the reload at its end keeps racing the UI thread's own operations.
class RealTimeSequencer : public ::testing::Test {
protected:
    // Works in a fresh per-process directory under the test temp dir, which is made the current
    // directory, and writes HPDK.mid there. The song has two tracks at division 500. Track 0 plays
    // a note and ends at tick 5, and track 1 sets a program and plays a note at tick 4.
    void SetUp() override {
        old_dir = std::filesystem::current_path();
        dir = std::filesystem::path(::testing::TempDir()) / ("huepad_rt_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        ASSERT_TRUE(testing::write_file(
            "HPDK.mid", testing::smf(1, 500,
                                     {{0x00, 0x90, 0x3C, 0x40, 0x02, 0x80, 0x3C, 0x40, 0x03, 0xFF, 0x2F, 0x00},
                                      {0x00, 0xC1, 0x05, 0x04, 0x91, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00}})));
    }
    // Restores the old working directory before deleting the temporary one, which is the current
    // directory until then.
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path old_dir, dir;
    testing::DeviceLog log;
    // One port named Keys; FakePorts opens it unless told otherwise.
    testing::FakePorts ports{log, {"Keys"}};
    ThreadTimer timer;
};

TEST_F(RealTimeSequencer, StartStopAndActivationChurn) {
    ThreadSleeper sleeper;
    MIDIMESSAGES messages;
    MIDI_MANAGER manager(messages);
    messages.SetPlatform(MusicPlatform{&ports, &timer, &sleeper});
    manager.InitializedMIDI();
    // Each round starts the song, restarts it after a delay that grows from 3 to 23 ms, and then
    // deactivates. The check on tracks shows that stopping frees the loaded song every time.
    for (int round = 0; round < 6; ++round) {
        manager.ActivateApp(1, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 4));
        manager.ActivateApp(1, nullptr);  // restart while playing
        std::this_thread::sleep_for(12ms);
        manager.ActivateApp(0, nullptr);
        EXPECT_EQ(messages.objFile.tracks, nullptr) << "round " << round;
    }
    // Several loops went by, each reset and restarted.
    EXPECT_GT(log.count("reset"), 6);
    // Detaches the fake ports, timer and sleeper from the sequencer before the test ends.
    messages.SetPlatform(MusicPlatform{});
}

// Pauses that take no time make the UI thread race the reload much harder.
class NoPause final : public Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

TEST_F(RealTimeSequencer, StoppingWhileTheSongReloadsItself) {
    NoPause no_pause;
    MIDIMESSAGES messages;
    messages.SetPlatform(MusicPlatform{&ports, &timer, &no_pause});
    messages.User_Opendevice(nullptr);
    const std::string path = (std::filesystem::current_path() / "HPDK.mid").string();
    for (int round = 0; round < 40; ++round) {
        ASSERT_EQ(messages.PlayMidiFile(path.c_str()), 1);
        // Waits 500 µs plus (397 × round) mod 9000 µs, since the modulo binds only to the product.
        // The stop therefore lands at varied points of the short loop and its reload.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 397 * round % 9000));
        messages.CloseDevice();
        // Snapshot taken right after CloseDevice; any entry added in the next 3 ms would come from
        // a callback still playing.
        const size_t seen = log.entries().size();
        std::this_thread::sleep_for(3ms);
        EXPECT_EQ(log.entries().size(), seen) << "nothing plays after the device closed, round " << round;
        messages.User_Opendevice(nullptr);
    }
    messages.SetPlatform(MusicPlatform{});
}

TEST_F(RealTimeSequencer, TheSongLoopsOnTheRealTimer) {
    ThreadSleeper sleeper;
    MIDIMESSAGES messages;
    messages.SetPlatform(MusicPlatform{&ports, &timer, &sleeper});
    messages.User_Opendevice(nullptr);
    const std::string path = (std::filesystem::current_path() / "HPDK.mid").string();
    ASSERT_EQ(messages.PlayMidiFile(path.c_str()), 1);
    // Each end of the song leads to a reset, so four resets mean the song looped at least four
    // times.
    wait_for([&] { return log.count("reset") >= 4; });
    messages.SetPlatform(MusicPlatform{});
    EXPECT_GE(log.count("reset"), 4);
    int notes = 0;
    // 0x403C90 is the packed note-on: status 0x90 in the low byte, then key 0x3C, then velocity
    // 0x40.
    for (const auto& m : log.messages()) notes += m.second == 0x403C90;
    EXPECT_GE(notes, 3);
}

}  // namespace
}  // namespace huepad::music
