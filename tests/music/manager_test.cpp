/*
 * Checks how MIDIMESSAGES picks and opens a port, and how MIDI_MANAGER reacts to start-up and
 * activation calls, using fake ports, a VirtualTimer and a CountingSleeper that all write to one
 * DeviceLog. Each test binds the sequencer to its fakes with SetPlatform and unbinds it with an
 * empty MusicPlatform while the fakes are still alive. The Manager fixture works in a temporary
 * working directory holding "HPDK.mid", because the manager builds the song's path from the
 * current directory. With logEnabled set, log lines are written to "log.txt" in that directory,
 * where the tests read them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/diagnostics.h"
#include "music/midi_manager.h"
#include "tests/music/music_fakes.h"
#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using testing::Bytes;
using testing::kEndOfTrack;

// The expected rule: the first port whose name does not contain the substring "401" wins, and -1
// is the result when there is none. Entries given as "?" are passed over, as the case names say.
// "40 1" and "MPU-4O1" (a letter O) do not contain "401", so index 0 wins; "4014" does contain it,
// so "Keys" at index 1 wins.
TEST(ChooseDevice, FirstNameWithout401WinsElseTheMapper) {
    struct Case {
        const char* name;
        std::vector<std::string> ports;
        int32_t expected;
    };
    const Case cases[] = {
        {"no devices", {}, -1},
        {"one device", {"Midi Through Port-0"}, 0},
        {"first has 401", {"MPU-401 UART", "FLUID Synth"}, 1},
        {"every device has 401", {"MPU-401", "x401x", "401"}, -1},
        {"unreadable name passed over", {"?", "Synth"}, 1},
        {"only unreadable", {"?", "?"}, -1},
        {"case and spacing matter", {"40 1", "MPU-4O1"}, 0},
        {"401 anywhere", {"Port 14:0 (4014)", "Keys"}, 1},
    };
    for (const Case& c : cases) {
        testing::DeviceLog log;
        testing::FakePorts ports(log, c.ports);
        MIDIMESSAGES m;
        // Only the ports are needed to choose a device, so the timer and the sleeper are null
        // here.
        m.SetPlatform(MusicPlatform{&ports, nullptr, nullptr});
        m.ChooseDevice();
        EXPECT_EQ(m.m_deviceId, c.expected) << "case: " << c.name;
        // Unbinding inside the loop keeps m from holding pointers to this iteration's ports once
        // they are destroyed.
        m.SetPlatform(MusicPlatform{});
    }
}

// An opening is expected to log the open and a reset, then a program change to program 0 on each
// of the 16 channels, with a 10 ms sleep after each one.
TEST(OpenDevice, ResetsThenProgramZeroOnEveryChannelWithPauses) {
    testing::DeviceLog log;
    testing::FakePorts ports(log, {"Synth"});
    testing::CountingSleeper sleeper(log);
    MIDIMESSAGES m;
    m.SetPlatform(MusicPlatform{&ports, nullptr, &sleeper});
    ASSERT_NE(m.OpenDevice(0), nullptr);
    std::vector<std::string> expected = {"open", "reset"};
    std::vector<std::string> got;
    for (const auto& e : log.entries()) {
        std::ostringstream s;
        s << e.what;
        // Program 0 leaves both data bytes zero, so the message in hex is just the status byte
        // (for example "c5"), written the same way as the expected strings below.
        if (e.what == "msg") s << " " << std::hex << e.message;
        got.push_back(s.str());
    }
    for (int ch = 0; ch < 16; ++ch) {
        std::ostringstream s;
        s << "msg " << std::hex << (0xC0 + ch);
        expected.push_back(s.str());
        expected.push_back("sleep 10");
    }
    EXPECT_EQ(got, expected);
    // Once the device is closed and the fake ports refuse to open, OpenDevice has to return null.
    ports.set_opens(false);
    m.CloseDevice();
    EXPECT_EQ(m.OpenDevice(0), nullptr);
    m.SetPlatform(MusicPlatform{});
}

// The manager in a working directory of its own holding "HPDK.mid".
class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        old_dir = std::filesystem::current_path();
        dir = std::filesystem::path(::testing::TempDir()) / ("huepad_mgr_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // The song is one note-on (0x90, key 0x3C, velocity 0x40) at delta 0, then end of track
        // 0x64 ticks later, so a started song first sends 0x403C90.
        ASSERT_TRUE(testing::write_file("HPDK.mid", testing::smf(0, 500, {{0x00, 0x90, 0x3C, 0x40, 0x64, 0xFF,
                                                                          0x2F, 0x00}})));
        messages.SetPlatform(MusicPlatform{&ports, &timer, &sleeper});
    }
    void TearDown() override {
        messages.SetPlatform(MusicPlatform{});
        // logEnabled is cleared here so that later tests do not write "log.txt".
        logEnabled = 0;
        // The old directory is restored first, so that remove_all does not delete the process's
        // current directory.
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }
    // Playing means exactly one live timer and a loaded track table. Both are needed, because a
    // song can hold its timer with no device open.
    bool playing() { return timer.live_timers() == 1 && messages.objFile.tracks != nullptr; }

    std::filesystem::path old_dir, dir;
    // The members are declared in the order they depend on each other: log stamps its entries with
    // timer, ports and sleeper write to log, and manager is bound to messages. Each is therefore
    // built after what it uses and destroyed before it.
    VirtualTimer timer;
    testing::DeviceLog log{&timer};
    // "MPU-401" at index 0 is passed over, so "Keys", device 1, is the one chosen.
    testing::FakePorts ports{log, {"MPU-401", "Keys"}};
    testing::CountingSleeper sleeper{log};
    MIDIMESSAGES messages;
    MIDI_MANAGER manager{messages};
};

TEST_F(Manager, StartUpBuildsThePathFromTheWorkingDirectoryAndPlays) {
    manager.ActivateApp(1, nullptr);  // the window is shown before start-up goes on
    EXPECT_FALSE(playing()) << "not initialized yet: the flag is only recorded";
    EXPECT_EQ(log.count("open"), 0);
    manager.InitializeFileNames(kMusicFileNames, nullptr);
    manager.InitializedMIDI();
    // The path is the current directory joined with the base name, so it follows whatever
    // directory the process is in at start-up.
    EXPECT_EQ(std::string(manager.m_musicFiles[0].path), (std::filesystem::current_path() / "HPDK.mid").string());
    EXPECT_STREQ(manager.m_musicFiles[0].baseName, "HPDK.mid");
    EXPECT_EQ(messages.m_deviceId, 1) << "the port without 401";
    EXPECT_TRUE(playing());
    // One virtual millisecond lets the timer run once, so the note-on at tick 0 is logged at time
    // 1.
    timer.advance_ms(1);
    EXPECT_EQ(log.messages().back(), (std::pair<uint64_t, uint32_t>{1, 0x403C90}));
}

TEST_F(Manager, ActivationFollowsTheTable) {
    struct Step {
        const char* name;
        int call;  // 0 ActivateApp(0), 1 ActivateApp(1), 2 InitializeFileNames, 3 InitializedMIDI, 4 StopMusic
        bool playing;
        int opens;       // device openings so far
        int program_0s;  // program changes sent so far
    };
    // Each opening sends 16 program changes, so program_0s stays at 16 times opens. The step
    // "start-up opens and plays" plays because the activation in the first step was recorded.
    // Activating again while already playing neither reopens the device nor resends the programs.
    const Step steps[] = {
        {"first activation before start-up", 1, false, 0, 0},
        {"start-up opens and plays", 2, true, 1, 16},
        {"start-up marks initialized", 3, true, 1, 16},
        {"another application: device closed", 0, false, 1, 16},
        {"back again: opened and played", 1, true, 2, 32},
        {"away again", 0, false, 2, 32},
        {"back again", 1, true, 3, 48},
        {"activation while playing keeps the device", 1, true, 3, 48},
        {"quit", 4, false, 3, 48},
    };
    for (const Step& s : steps) {
        switch (s.call) {
            case 0: manager.ActivateApp(0, nullptr); break;
            case 1: manager.ActivateApp(1, nullptr); break;
            case 2: manager.InitializeFileNames(kMusicFileNames, nullptr); break;
            case 3: manager.InitializedMIDI(); break;
            case 4: manager.StopMusic(); break;
        }
        // Three virtual milliseconds let a started song run before playing() and the log are
        // checked.
        timer.advance_ms(3);
        EXPECT_EQ(playing(), s.playing) << "step: " << s.name;
        EXPECT_EQ(log.count("open"), s.opens) << "step: " << s.name;
        int program_changes = 0;
        // Any message whose high nibble is 0xC is a program change, on whichever channel.
        for (const auto& m : log.messages()) program_changes += (m.second & 0xF0) == 0xC0;
        EXPECT_EQ(program_changes, s.program_0s) << "step: " << s.name;
        // hMidiOut is read with load(), and in every step it is expected to be non-null exactly
        // when the song plays.
        EXPECT_EQ(messages.objFile.hMidiOut.load() != nullptr, s.playing) << "step: " << s.name;
    }
}

// A second activation after 50 ms is expected to stop the song, which logs one reset, and start it
// again from tick 0. The first note-on therefore comes again at 51 ms.
TEST_F(Manager, ActivationWhilePlayingRestartsFromTickZero) {
    manager.InitializedMIDI();
    manager.ActivateApp(1, nullptr);
    timer.advance_ms(50);
    log.clear();
    manager.ActivateApp(1, nullptr);
    timer.advance_ms(1);
    EXPECT_EQ(log.messages(), (std::vector<std::pair<uint64_t, uint32_t>>{{51, 0x403C90}}));
    EXPECT_EQ(log.count("reset"), 1) << "the old song was stopped";
}

// If no device opens, the song's timer still runs. Deactivating only closes a device that is open,
// so the song keeps playing; a later activation with working ports gives it a device.
TEST_F(Manager, WithNoDeviceTheSongRunsAndDeactivationLeavesIt) {
    ports.set_opens(false);
    manager.InitializedMIDI();
    manager.ActivateApp(1, nullptr);
    EXPECT_TRUE(playing());
    manager.ActivateApp(0, nullptr);
    EXPECT_TRUE(playing()) << "closing acts only on an open device";
    ports.set_opens(true);
    manager.ActivateApp(1, nullptr);
    EXPECT_TRUE(playing());
    EXPECT_NE(messages.objFile.hMidiOut.load(), nullptr);
}

TEST_F(Manager, AMissingMusicFileLeavesTheMusicOffAndSaysWhy) {
    std::filesystem::remove("HPDK.mid");
    // Logging is on only around the calls whose log line is checked, so "log.txt" holds only these
    // lines.
    logEnabled = 1;
    manager.InitializedMIDI();
    manager.ActivateApp(1, nullptr);
    logEnabled = 0;
    EXPECT_FALSE(playing());
    EXPECT_EQ(log.count("open"), 1) << "the device is opened all the same";
    std::ifstream in("log.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The expected line names the full path, dir joined with "HPDK.mid", which is the path built
    // from the working directory.
    const std::string line =
        "MIDIMESSAGES::PlayMidiFile : " + (dir / "HPDK.mid").string() + ": File cannot be loaded for reading.";
    EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
}

TEST_F(Manager, WritesItsLogLines) {
    logEnabled = 1;
    manager.ActivateApp(1, nullptr);
    manager.InitializeFileNames(kMusicFileNames, nullptr);
    manager.InitializedMIDI();
    manager.ActivateApp(0, nullptr);
    std::ifstream in("log.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> got;
    std::string line;
    while (std::getline(text, line)) got.push_back(line.substr(line.find(':') + 3));
    // There is no line for InitializedMIDI; the sequencer's User_Opendevice logs while the device
    // opens during start-up.
    const std::vector<std::string> expected = {
        "MIDI_MANAGER::ActivateApp 1",
        "MIDI_MANAGER::InitializeFileNames",
        "MIDIMESSAGES::User_Opendevice objFile.hMidiOut 0",
        "MIDI_MANAGER::ActivateApp 0",
    };
    EXPECT_EQ(got, expected);
}

// Components of 26 letters are added until the directory path reaches 255 characters. Then the
// directory plus "HPDK.mid" is expected not to fit, and the path is left as an empty string.
TEST(MidiManagerPath, ADirectoryTooLongForThePathLeavesItEmpty) {
    const auto old_dir = std::filesystem::current_path();
    auto dir = std::filesystem::path(::testing::TempDir()) / ("huepad_long_" + std::to_string(::getpid()));
    while (dir.string().size() < 255) dir /= "abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    MIDIMESSAGES messages;
    MIDI_MANAGER manager(messages);
    manager.InitializeFileNames(kMusicFileNames, nullptr);
    std::filesystem::current_path(old_dir);
    // The top-level temporary directory is removed only after the working directory has been
    // restored.
    std::filesystem::remove_all(std::filesystem::path(::testing::TempDir()) /
                                ("huepad_long_" + std::to_string(::getpid())));
    EXPECT_STREQ(manager.m_musicFiles[0].path, "");
}

// Each accessor is expected to return the same object on every call, and those objects start with
// zero in the fields checked here.
TEST(MidiManagerObjects, OneOfEachForTheProgram) {
    EXPECT_EQ(&GetMidiManager(), &GetMidiManager());
    EXPECT_EQ(&GetMidiMessages(), &GetMidiMessages());
    EXPECT_EQ(GetMidiManager().m_active, 0);
    EXPECT_EQ(GetMidiManager().m_initialized, 0);
    EXPECT_EQ(GetMidiMessages().m_deviceId, 0);
}

}  // namespace
}  // namespace huepad::music
