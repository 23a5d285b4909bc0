// Start-up in a process of its own (the music manager remembers for the whole
// process that start-up has run): the intro screen is drawn and handed to the
// display before the music device's opening pauses run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "util/diagnostics.h"
#include "app/startup.h"
#include "music/midi_manager.h"
#include "music/midimessages.h"
#include "music/timers.h"
#include "platform/audio/software_mixer.h"
#include "platform/headless/headless_session.h"
#include "resources/catalogue.h"
#include "tests/common/program_workdir.h"
#include "tests/music/music_fakes.h"
#include "tests/program/expected_screen.h"
#include "ui/buttons.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

// A working folder with the pages, made current for the test.
struct Workdir {
    // Makes a fresh temporary folder holding a copy of SaveK001 cut down to six pages, and makes
    // it current so the program's relative files, log.txt among them, land there. The resource
    // folder is set before the program is started.
    Workdir() {
        char pattern[] = "/tmp/huepad-first-frame-XXXXXX";
        // mkdtemp fills in the XXXXXX in `pattern` itself and returns null when it cannot make the
        // folder.
        if (mkdtemp(pattern)) dir = pattern;
        fs::copy(fs::path(HUEPAD_PRISTINE_DIR) / "SaveK001", dir / "SaveK001", fs::copy_options::recursive);
        test::KeepOnlyTheSixPages(dir / "SaveK001");
        old = fs::current_path();
        fs::current_path(dir);
        resources::set_resource_folder(HUEPAD_RESOURCE_DIR);
    }
    // Goes back to the old current folder before removing this one, so the process is not left
    // inside a deleted directory.
    ~Workdir() {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    fs::path dir, old;
};

// Half-open on both axes: a slot at x 10 with width 5 covers x 10 to 14.
bool InRect(int x, int y, const ButtonSlot& s) {
    return x >= s.x && x < s.x + s.width && y >= s.y && y < s.y + s.height;
}

// The device still gets its reset and the 16
// program changes, each followed by its pause, and the log keeps the
// start-up order.
TEST(FirstFrame, IntroIsOnTheDisplayBeforeTheMusicDeviceOpeningPauses) {
    Workdir workdir;
    using music::testing::DeviceLog;
    DeviceLog device_log;
    music::testing::FakePorts ports(device_log, {});
    music::VirtualTimer timer;
    // Runs at each pause the program asks for. It first writes the pause into the device log, so
    // pauses and MIDI messages share one order. It then records whether the display already held
    // the intro and had been presented.
    struct WatchingSleeper final : music::Sleeper {
        DeviceLog* log = nullptr;
        std::vector<std::string> seen;  // at each pause: what the display had been given
        void sleep_ms(uint32_t ms) override {
            log->add(-2, "sleep " + std::to_string(ms));
            // The cast is null when the backend is not headless; the pause is then recorded as not
            // presented.
            HeadlessBackend* backend = dynamic_cast<HeadlessBackend*>(&window_system().backend());
            // The intro as drawn before its OK button exists.
            const Bitmap intro = testing::ExpectedIntroScreen();
            bool intro_drawn = true;
            // Samples every 7th pixel in each direction and stops at the first mismatch. Pixels
            // inside startButton are skipped, since that button is not drawn yet. Only the low 24
            // bits are compared.
            for (int y = 0; y < 768 && intro_drawn; y += 7)
                for (int x = 0; x < 1024 && intro_drawn; x += 7)
                    intro_drawn = InRect(x, y, startButton) ||
                                  (window_system().screen_pixel(x, y) & 0xFFFFFF) == (intro.pixel(x, y) & 0xFFFFFF);
            seen.push_back(std::string(intro_drawn ? "intro" : "no intro") +
                           (backend && backend->presents() > 0 ? ", presented" : ", not presented"));
        }
    } sleeper;
    sleeper.log = &device_log;
    // Routes MIDI through the fake ports, the virtual timer and the watching sleeper. The default
    // platform is put back afterwards so other tests in this process are not affected.
    music::GetMidiMessages().SetPlatform(music::MusicPlatform{&ports, &timer, &sleeper});
    logEnabled = 1;
    {
        audio::SoftwareMixer mixer{44100};
        // The mixer is declared before the session, so it outlives the program that the lambda
        // hands it to by reference.
        HeadlessSession session([&mixer](std::unique_ptr<HeadlessBackend> backend) {
            ProgramOptions options;
            options.mixer = &mixer;
            return RunProgram(std::move(backend), options);
        });
        session.wait_idle();
        session.finish();
    }
    logEnabled = 0;
    music::GetMidiMessages().SetPlatform(music::MusicPlatform{});

    ASSERT_EQ(sleeper.seen.size(), 16u);
    for (size_t i = 0; i < sleeper.seen.size(); ++i) EXPECT_EQ(sleeper.seen[i], "intro, presented") << "pause " << i;
    std::vector<std::string> sent;
    for (const DeviceLog::Entry& e : device_log.entries()) {
        char word[16];
        // Messages are written in hex without padding; for example, channel 3's program change
        // 0xC3 becomes "C3". Other entries keep their text, such as "open" or "sleep 10".
        std::snprintf(word, sizeof word, "%X", e.message);
        sent.push_back(e.what == "msg" ? word : e.what);
    }
    std::vector<std::string> expected = {"open", "reset"};
    for (int channel = 0; channel < 16; ++channel) {
        char word[16];
        std::snprintf(word, sizeof word, "%X", 0xC0 + channel);
        expected.push_back(word);
        expected.push_back("sleep 10");
    }
    // Only the start of the log is checked; later messages may follow.
    ASSERT_GE(sent.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + static_cast<long>(expected.size())), expected);

    std::ifstream log("log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        // Drops everything up to and including the first ":  " of each line; lines without it are
        // kept whole.
        const size_t text = line.find(":  ");
        lines.push_back(text == std::string::npos ? line : line.substr(text + 3));
    }
    const std::vector<std::string> start_up = {"SCREEN_WIDTH 1024  SCREEN_HEIGHT 768",
                                               "WM_ACTIVATEAPP HWnd",
                                               "MIDI_MANAGER::ActivateApp 1",
                                               "MIDI_MANAGER::InitializeFileNames",
                                               "MIDIMESSAGES::User_Opendevice objFile.hMidiOut 0",
                                               "MidiManager.InitializedMIDI();"};
    // Matches the start-up lines as an ordered subsequence: rfind(..., 0) == 0 tests for a prefix,
    // and other lines may fall between matches.
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < start_up.size() && line.rfind(start_up[at], 0) == 0) ++at;
    EXPECT_EQ(at, start_up.size()) << "start-up lines in order; found the first " << at;
}

}  // namespace
}  // namespace huepad
