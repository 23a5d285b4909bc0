// The parents' controls in the running program: the classroom switches on
// the buttons, keys and the window's close, the settings screen's chord and
// each of its controls (the program and the user's file changed at once, a
// locked setting left alone, the language for the next start), "Quit now",
// and the effects' level.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>

#include "platform/window/dialog.h"
#include "platform/window/termination.h"
#include "settings/settings.h"
#include "sound/sound_effects.h"
#include "tests/print/recording_print_service.h"
#include "tests/program/program_fixture.h"
#include "ui/parent_settings.h"
#include "util/audio_level.h"

namespace huepad::testing {
namespace {

// Where the settings screen's controls show: the screen is centred, 640 x
// 458, its six rows 54 apart below a 44-pixel title bar.
constexpr int kDialogLeft = (1024 - 640) / 2;
// Centred in a 1024 x 768 screen, the dialog's left edge is at 192 and its top at 155.
constexpr int kDialogTop = (768 - 458) / 2;
// RowY is 239 + 54 * row: the 44-pixel title, a 20-pixel margin, then 20 pixels into the row, the
// middle of the 40 rows that note_shown scans; row 5, the language, is at 509.
constexpr int RowY(int row) { return kDialogTop + 44 + 20 + 54 * row + 20; }
// A row's switch is clicked at x = 477, its down button at 594 and its up button at 786.
constexpr int kSwitchX = kDialogLeft + 210 + 75;
constexpr int kDownX = kDialogLeft + 380 + 22;
constexpr int kUpX = kDialogLeft + 572 + 22;
constexpr int kLanguageRow = 5;
// The note beside the language's button, 432 to 620 across its row.
constexpr int kNoteLeft = kDialogLeft + 432;
constexpr int kNoteRight = kDialogLeft + 620;
// Quit now sits at x = 282 and Close at 742, both on y = 573.
constexpr int kQuitNowX = kDialogLeft + 20 + 70;
constexpr int kBottomY = kDialogTop + 398 + 20;
constexpr int kCloseX = kDialogLeft + 640 - 20 - 70;

// Each test leaves the global settings, locks and settings-file path as it found them, and its
// settings file lives in the fixture's own directory.
class SettingsProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CurrentSettings() = Settings{};
        CurrentSettingLocks() = SettingLocks{};
        // Pointing the file into m_dir keeps every save the program makes inside the test's
        // directory.
        CurrentSettingsFile() = (m_dir / "config" / "settings.conf").string();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        CurrentSettings() = Settings{};
        CurrentSettingLocks() = SettingLocks{};
        CurrentSettingsFile().clear();
        // The tests read the music and effects levels apart from CurrentSettings, so these are set
        // back by applying default settings.
        ApplyAudioSettings(Settings{});
    }
    void StartPrinting() {
        // The program runs with the test's mixer and the recording print service, so printing goes
        // to m_printing.
        m_session = std::make_unique<HeadlessSession>([this](std::unique_ptr<HeadlessBackend> backend) {
            ProgramOptions options;
            options.mixer = &m_mixer;
            options.print_service = &m_printing;
            return RunProgram(std::move(backend), options);
        });
        m_session->wait_idle();
        // Return must bring the program from its starting screen into play, which the assert
        // checks before any test step.
        Key(VK_RETURN);
        ASSERT_EQ(appState, StatePlaying);
    }
    std::string SettingsFile() const {
        // With no file written yet the stream fails and an empty string comes back.
        std::ifstream in(CurrentSettingsFile());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void OpenSettings() {
        // The two flags are Shift and Ctrl, as the Ctrl-only press in the chord test shows; only
        // both together open the settings screen.
        backend().key('S', true, true);
        session().run_until_idle();
    }
    // What the mixer plays for the next `frames` frames.
    std::vector<float> Hear(int frames) {
        // The mixer writes two samples per frame, so the buffer holds twice the frame count.
        std::vector<float> heard(2 * static_cast<size_t>(frames));
        m_mixer.render(heard.data(), frames);
        return heard;
    }
    RecordingPrintService m_printing;
};

TEST_F(SettingsProgramTest, PrintOnShowsTheDialogAndPrintOffDoesNothingOnTheButtonOrTheKey) {
    // Each setting gets a whole session of its own, finished and dropped at the loop's end so the
    // next start reads the changed setting.
    for (const bool print : {true, false}) {
        CurrentSettings().print = print;
        StartPrinting();
        backend().type('p');
        session().run_until_idle();
        // P opens the print dialog only when printing is allowed; Escape must close it before the
        // button is tried.
        EXPECT_EQ(modal_dialog_depth(), print ? 1 : 0) << "print " << print << ": P";
        if (print) {
            Key(VK_ESCAPE);
            ASSERT_EQ(modal_dialog_depth(), 0);
        }
        ClickButton(controlButtons[1]);
        EXPECT_EQ(modal_dialog_depth(), print ? 1 : 0) << "print " << print << ": the button";
        if (print) Key(VK_ESCAPE);
        // No message box appears in either case.
        EXPECT_EQ(m_boxes.size(), 0u);
        EXPECT_EQ(session().finish(), 0);
        m_session.reset();
    }
}

TEST_F(SettingsProgramTest, QuitOffIgnoresTheButtonTheKeyAndTheCloseButNotASignal) {
    CurrentSettings().quit = false;
    StartToFirstPage();
    backend().type('q');
    session().run_until_idle();
    ClickButton(controlButtons[0]);
    backend().request_close();
    session().run_until_idle();
    EXPECT_FALSE(session().ended());
    EXPECT_EQ(inputBlocked, 0) << "no closing screen";
    EXPECT_EQ(modal_dialog_depth(), 0);
    // The page's file must differ in size from a saved page before the signal, or the final size
    // check would prove nothing.
    const auto pristine_size = fs::file_size(colFileNames[0]);
    ASSERT_NE(pristine_size, 14u + 1064u + 844u * 540u);
    // A termination request is not held back by the quit setting: the session ends with code 0 and
    // the page is saved.
    request_termination();
    session().run_until_idle();
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << "the page was saved";
}

TEST_F(SettingsProgramTest, TheChordOpensTheScreenAndEachControlChangesTheProgramAndTheFile) {
    StartToFirstPage();
    backend().type('s');  // the plain letter is Solve's question, not the settings
    session().run_until_idle();
    // Plain s opens a dialog of its own, closed again before the chords are tried.
    ASSERT_EQ(modal_dialog_depth(), 1);
    Key(VK_ESCAPE);
    ASSERT_EQ(modal_dialog_depth(), 0);
    backend().key('S', false, true);  // Ctrl+S alone: nothing
    session().run_until_idle();
    EXPECT_EQ(modal_dialog_depth(), 0);

    OpenSettings();
    ASSERT_EQ(modal_dialog_depth(), 1) << "Ctrl+Shift+S";
    Key(VK_ESCAPE);
    ASSERT_EQ(modal_dialog_depth(), 0) << "Escape closes it";
    OpenSettings();
    ASSERT_EQ(modal_dialog_depth(), 1);
    struct Case {
        int x, y;
        const char* line;  // what the file then holds, last
        std::function<bool()> took_effect;
    };
    // The cases run in order on one open screen and build on what earlier clicks left: music is
    // turned off, lowered and turned on again, so reordering them changes what each line must
    // read.
    const Case cases[] = {
        {kSwitchX, RowY(0), "music = off", [] { return !MusicLevel().on() && !CurrentSettings().music; }},
        {kDownX, RowY(0), "music-volume = 90", [] { return MusicLevel().volume() == 90; }},
        {kSwitchX, RowY(0), "music = on", [] { return MusicLevel().on(); }},
        {kSwitchX, RowY(1), "sound = off", [] { return !EffectsLevel().on(); }},
        {kUpX, RowY(1), "sound-volume = 100", [] { return EffectsLevel().volume() == 100; }},
        {kDownX, RowY(1), "sound-volume = 90", [] { return EffectsLevel().volume() == 90; }},
        {kSwitchX, RowY(3), "print = off", [] { return !PrintAllowed(); }},
        {kSwitchX, RowY(4), "quit = off", [] { return !QuitAllowed(); }},
        {kSwitchX, RowY(2), "display = window", [] { return CurrentSettings().display == DisplaySetting::Window; }},
        {kSwitchX, RowY(kLanguageRow), "language = en", [] { return CurrentSettings().language == "en"; }},
    };
    // Each click must save at once and change the running program at once, and the screen must
    // stay open.
    for (const Case& c : cases) {
        Click(c.x, c.y);
        const std::string file = SettingsFile();
        // Matching the newline too keeps a wanted line from matching a longer line that only
        // begins with it.
        EXPECT_NE(file.find(std::string(c.line) + "\n"), std::string::npos) << c.line << "; file:\n" << file;
        EXPECT_TRUE(c.took_effect()) << c.line;
        EXPECT_EQ(modal_dialog_depth(), 1) << c.line;
    }
    // The file reads back as what the program now runs with.
    SettingsSources sources;
    sources.user_file = CurrentSettingsFile();
    // Loading only the user file must give back exactly the settings in memory, with no problems
    // reported.
    const LoadedSettings loaded = LoadSettings(sources);
    EXPECT_TRUE(loaded.problems.empty());
    EXPECT_EQ(loaded.settings, CurrentSettings());

    Click(kCloseX, kBottomY);
    EXPECT_EQ(modal_dialog_depth(), 0);
    EXPECT_FALSE(session().ended());
    // A case above turned quitting off, so Q must show no closing screen.
    backend().type('q');  // quitting was just turned off
    session().run_until_idle();
    EXPECT_EQ(inputBlocked, 0);
}

TEST_F(SettingsProgramTest, TheLanguageButtonStepsThroughEveryLanguageAndSaysWhenItTakesEffect) {
    // Texts the program shows now are those of the language it started with.
    const auto note_shown = [this] {
        const int top = RowY(kLanguageRow) - 20;
        for (int y = top; y < top + 40; ++y)
            for (int x = kNoteLeft; x < kNoteRight; ++x)
                if (screen().screen_pixel(x, y) != screen().screen_pixel(kNoteLeft, top)) return true;
        return false;
    };
    // With the setting and the language in use both de_AT, no note is due at first; stepping on
    // from de_AT goes to choices[2], the entry after de.
    CurrentSettings().language = "de_AT";  // shown and stepped on from German
    LanguageSettingInUse() = "de_AT";
    StartToFirstPage();
    OpenSettings();
    ASSERT_EQ(modal_dialog_depth(), 1);
    EXPECT_FALSE(note_shown()) << "the setting is the one in use";
    const std::span<const LanguageChoice> choices = LanguageChoices();
    ASSERT_EQ(std::string(choices[1].code), "de");
    // i runs one past the last choice: that final click gives the empty code, automatic, which the
    // file writes as auto.
    for (size_t i = 2; i <= choices.size(); ++i) {
        Click(kSwitchX, RowY(kLanguageRow));
        const std::string code = i < choices.size() ? choices[i].code : "";
        EXPECT_EQ(CurrentSettings().language, code);
        // The file holds only the language line, since nothing else changes in this test.
        EXPECT_EQ(SettingsFile(), "language = " + (code.empty() ? std::string("auto") : code) + "\n");
        // Every choice other than the one in use shows the note.
        EXPECT_TRUE(note_shown()) << code;
    }
    Click(kSwitchX, RowY(kLanguageRow));
    EXPECT_EQ(CurrentSettings().language, "en") << "after automatic comes English";
    // Locked, the button does nothing.
    CurrentSettingLocks()[static_cast<size_t>(SettingKey::Language)] = true;
    Click(kSwitchX, RowY(kLanguageRow));
    EXPECT_EQ(CurrentSettings().language, "en");
    EXPECT_EQ(SettingsFile(), "language = en\n");
    // TearDown does not reset the language in use, so the test clears it itself.
    LanguageSettingInUse().clear();
}

TEST(LanguageChoices, OfferEnglishAndEveryTranslatedLanguageOnce) {
    std::vector<std::string> offered;
    for (const LanguageChoice& choice : LanguageChoices()) {
        // Counting before the push makes any repeated code fail here.
        EXPECT_EQ(std::count(offered.begin(), offered.end(), choice.code), 0) << choice.code;
        offered.push_back(choice.code);
        Settings s;
        // Each code must be accepted as the text of the language setting and kept exactly as
        // written.
        EXPECT_TRUE(SetSettingFromText(s, SettingKey::Language, choice.code)) << choice.code;
        EXPECT_EQ(s.language, choice.code) << "a code as the setting keeps it";
    }
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], "en");
    // Each non-empty line of po/LINGUAS not starting with # names a translated language, and each
    // must be offered exactly once.
    std::ifstream linguas(HUEPAD_SOURCE_DIR "/po/LINGUAS");
    int translated = 0;
    for (std::string line; std::getline(linguas, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++translated;
        EXPECT_EQ(std::count(offered.begin(), offered.end(), line), 1) << line << " is not offered";
    }
    // English is offered without a translation entry, hence one choice more than translated
    // languages; any other extra choice fails here.
    EXPECT_EQ(translated + 1, static_cast<int>(offered.size())) << "offered without a translation";
}

TEST_F(SettingsProgramTest, F11SwitchesBetweenWindowAndFullScreenAndIsRemembered) {
    for (const DisplaySetting start : {DisplaySetting::FullScreen, DisplaySetting::Window}) {
        CurrentSettings().display = start;
        // Removing the file lets each round's file hold only what F11 writes.
        std::filesystem::remove(CurrentSettingsFile());
        StartToFirstPage();
        const bool full = start == DisplaySetting::FullScreen;
        EXPECT_EQ(backend().fullscreen(), full);
        Key(VK_F11);
        EXPECT_EQ(backend().fullscreen(), !full);
        // Each press writes the new display mode at once, so after two presses the file names the
        // starting mode again.
        EXPECT_EQ(SettingsFile(), full ? "display = window\n" : "display = fullscreen\n");
        Key(VK_F11);
        EXPECT_EQ(backend().fullscreen(), full);
        EXPECT_EQ(SettingsFile(), full ? "display = fullscreen\n" : "display = window\n");
        EXPECT_EQ(session().finish(), 0);
        m_session.reset();
    }
    // Locked, F11 does nothing.
    CurrentSettings().display = DisplaySetting::FullScreen;
    // With the display locked, F11 neither leaves full screen nor creates the settings file.
    CurrentSettingLocks()[static_cast<size_t>(SettingKey::Display)] = true;
    std::filesystem::remove(CurrentSettingsFile());
    StartToFirstPage();
    Key(VK_F11);
    EXPECT_TRUE(backend().fullscreen());
    EXPECT_FALSE(std::filesystem::exists(CurrentSettingsFile()));
}

TEST_F(SettingsProgramTest, ALockedSettingIsShownButNotChanged) {
    CurrentSettings().print = false;
    // Print starts off and locked, so a click on its switch must leave it off.
    CurrentSettingLocks()[static_cast<size_t>(SettingKey::Print)] = true;
    StartToFirstPage();
    OpenSettings();
    ASSERT_EQ(modal_dialog_depth(), 1);
    Click(kSwitchX, RowY(3));
    EXPECT_FALSE(CurrentSettings().print);
    // No file may be written at all; if one appears, its contents are printed.
    EXPECT_FALSE(std::filesystem::exists(CurrentSettingsFile())) << SettingsFile();
    Click(kSwitchX, RowY(0));
    // The music click still saves, and the file holds only its line, so the locked print value was
    // never written.
    EXPECT_EQ(SettingsFile(), "music = off\n") << "an unlocked one still changes";
}

TEST_F(SettingsProgramTest, QuitNowSavesThePageAndEndsWithZeroEvenWithQuittingOff) {
    CurrentSettings().quit = false;
    StartToFirstPage();
    OpenSettings();
    ASSERT_EQ(modal_dialog_depth(), 1);
    // Quit now ends the session at once with code 0 and saves the page, whatever the quit setting.
    Click(kQuitNowX, kBottomY);
    EXPECT_TRUE(session().ended());
    EXPECT_EQ(session().exit_code(), 0);
    EXPECT_EQ(fs::file_size(colFileNames[0]), 14u + 1064u + 844u * 540u) << "the page was saved";
}

TEST_F(SettingsProgramTest, EffectsPlayAtTheirVolumeAndNotAtAllWhenOff) {
    struct Case {
        bool sound;
        int volume;
    };
    std::vector<float> full;
    // The first case must be sound on at full volume: it records the reference samples that the
    // other two are scaled against.
    for (const Case c : {Case{true, 100}, Case{true, 25}, Case{false, 100}}) {
        CurrentSettings().sound = c.sound;
        CurrentSettings().sound_volume = c.volume;
        StartToFirstPage();
        std::vector<float> sink(2 * 4096);
        // Render at least one and at most 100 blocks of 4096 frames, until no effect is sounding,
        // so earlier sounds do not mix into what is heard after the click.
        for (int i = 0; i < 100 && (i == 0 || GetSoundEffects().voice().sounding()); ++i)
            m_mixer.render(sink.data(), 4096);
        ClickButton(colorButtons[2]);
        // With sound on this always holds; with sound off it requires the effects voice to stay
        // silent after the click.
        EXPECT_EQ(GetSoundEffects().voice().sounding() || c.sound, c.sound);
        const std::vector<float> heard = Hear(2048);
        if (c.volume == 100 && c.sound) {
            full = heard;
            float peak = 0;
            for (float s : heard) peak = std::max(peak, std::abs(s));
            // A peak above 0.01 keeps the reference from being silence, which would let every
            // later comparison pass.
            ASSERT_GT(peak, 0.01f);
        } else {
            ASSERT_EQ(full.size(), heard.size());
            // Volume scales each sample linearly: 25 gives 0.25 times the reference, and sound off
            // gives zero.
            const float gain = c.sound ? c.volume / 100.0f : 0.0f;
            for (size_t i = 0; i < heard.size(); ++i)
                ASSERT_NEAR(heard[i], full[i] * gain, 1e-6f) << "sample " << i << " at " << c.volume;
        }
        EXPECT_EQ(session().finish(), 0);
        m_session.reset();
    }
}

}  // namespace
}  // namespace huepad::testing
