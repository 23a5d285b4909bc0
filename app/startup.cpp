#include "app/startup.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "app/display_mode.h"
#include "app/exit_codes.h"
#include "app/program_settings.h"
#include "app/single_instance.h"
#include "dialogs/drawbrdr.h"
#include "music/midi_manager.h"
#include "pages/leftovers.h"
#include "pages/page_counter.h"
#include "platform/audio/sdl_audio_stream.h"
#include "platform/midi/system_music.h"
#include "platform/print/cups_print_service.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window/dialog.h"
#include "platform/window/termination.h"
#include "platform/window/window_system.h"
#include "resources/catalogue.h"
#include "settings/settings.h"
#include "sound/sound_effects.h"
#include "ui/buttons.h"
#include "ui/main_window.h"
#include "ui/parent_settings.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {

uint32_t timerInterval = 50;

namespace {

// The guard lives for the whole process: its lock is what tells a later copy
// that this one runs.
SingleInstanceGuard singleInstanceGuard;

struct MainClass {
    const char* name = nullptr;
    WindowProc proc;
    const char* icon = nullptr;
};
MainClass mainClass;

// Where the window's handle is published for later copies (null in tests).
SingleInstanceGuard* publishTo = nullptr;

// The audio device and the music synthesizer take a while to open (the
// SoundFont alone is tens of milliseconds of work), so they open on a helper
// thread. The audio device opens first and alone: the display's set-up waits
// for it, so the two never initialise the media library at the same time.
// The synthesizer then waits until the intro screen is on the display (or
// until it is needed), so loading the SoundFont takes no processor time from
// the first frame; it is waited for before the music manager opens the
// device and before the message loop runs, from when on activation changes
// reach the music. Until then showing the window only records that the
// program is active.
struct AudioParts {
    std::unique_ptr<audio::SdlAudioStream> stream;
    std::unique_ptr<midi::SystemMusic> music;
};
std::future<AudioParts> audioOpening;
std::future<void> audioDeviceOpened;
std::shared_ptr<std::promise<void>> synthesizerMayLoad;
AudioParts audioParts;

void StartOpeningAudio() {
    if (audioOpening.valid() || audioParts.stream) return;
    auto device_opened = std::make_shared<std::promise<void>>();
    audioDeviceOpened = device_opened->get_future();
    synthesizerMayLoad = std::make_shared<std::promise<void>>();
    audioOpening = std::async(std::launch::async, [device_opened, may_load = synthesizerMayLoad->get_future()] {
        AudioParts parts;
        parts.stream = std::make_unique<audio::SdlAudioStream>();
        device_opened->set_value();
        Log("audio driver: %s", parts.stream->running() ? parts.stream->driver().c_str() : "none, silent");
        // While the display is set up, the pictures the window and the intro
        // screen show first are read ahead.
        PrefetchBitmapResources({"TopBottomBorder", "LeftRightBorder", "Titles", "DotPattern", "IntroScr"});
        may_load.wait();
        parts.music = std::make_unique<midi::SystemMusic>(parts.stream->mixer(), parts.stream->block_frames());
        return parts;
    });
}

void WaitForAudioDevice() {
    if (audioDeviceOpened.valid()) audioDeviceOpened.get();
}

void LetSynthesizerLoad() {
    if (synthesizerMayLoad) synthesizerMayLoad->set_value();
    synthesizerMayLoad.reset();
}

void FinishOpeningAudio() {
    LetSynthesizerLoad();
    if (audioOpening.valid()) audioParts = audioOpening.get();
}

void CloseAudio() {
    FinishOpeningAudio();
    // The synthesizer goes before the stream it plays into.
    audioParts.music.reset();
    audioParts.stream.reset();
}

void ResetButtonSlots() {
    startButton.hWnd = {};
    for (ButtonSlot& slot : controlButtons) slot.hWnd = {};
    for (ButtonSlot& slot : colorButtons) slot.hWnd = {};
    for (ButtonSlot& slot : swatchButtons) slot.hWnd = {};
}

}  // namespace

void ChooseLanguage(const std::string& chosen) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string language = LoadTranslations(LocaleFolders(exe.parent_path()),
                                                  LanguagesWithChoiceFirst(chosen, LanguagesFromEnvironment()));
    // A chosen language without a translation falls back as the desktop's
    // would; the parent who chose it finds why in the log.
    const std::vector<std::string> wanted = LanguagesWithChoiceFirst(chosen, {});
    if (!chosen.empty() && !wanted.empty() && std::find(wanted.begin(), wanted.end(), language) == wanted.end())
        Log("language: no translation into \"%s\"; falling back to the desktop's language", chosen.c_str());
    Log("language: %s", language.c_str());
}

SingleInstanceGuard& GetSingleInstanceGuard() { return singleInstanceGuard; }

void RegisterMainClass() {
    mainClass.name = kMainClassName;
    mainClass.proc = &MainWindowProc;
    mainClass.icon = "HPDIcon";
}

WindowHandle CreateMainWindow(int show_command) {
    WindowSystem& ws = window_system();
    WindowSpec spec;
    spec.kind = WindowKind::TopLevel;
    spec.title = kMainWindowTitle;
    spec.rect = Rect::from_size(0, 0, 1024, 768);
    spec.display = true;
    spec.visible = false;
    spec.proc = mainClass.proc ? mainClass.proc : WindowProc(&MainWindowProc);
    const WindowHandle window = ws.create_window(std::move(spec));
    if (!window) return {};
    mainWindow = window;
    if (publishTo) {
        // A later copy's request arrives on the guard's thread; the window
        // system takes it from there to the UI thread.
        WindowSystem* system = &ws;
        publishTo->PublishMainWindow(window.value, [system](uint32_t) { system->request_foreground(); });
    }
    ws.set_icon(LoadIconResource(mainClass.icon ? mainClass.icon : "HPDIcon"));

    if (CurrentSettings().display == DisplaySetting::FullScreen)
        SetFullScreenMode(window);
    else
        SetWindowedMode();
    topBottomBorder = LoadBitmapResource("TopBottomBorder");
    leftRightBorder = LoadBitmapResource("LeftRightBorder");
    hbmTitles = LoadBitmapResource("Titles");
    ws.set_margin_art(BorderMarginArt());
    GetSoundEffects().LoadWaves(resources::resource_folder());

    if (!ws.set_timer(window, kMainTimerId, timerInterval)) {
        const std::string text = LoadResString(2, 0);
        const std::string caption = LoadResString(1, 1);
        ShowMessageBox(text, caption, MB_ICONEXCLAMATION);
        OnDestroy(window);
        return {};
    }
    ws.show_window(window, show_command);
    return window;
}

void OnDestroy(WindowHandle window) {
    WindowSystem& ws = window_system();
    editCursor.reset();
    ws.kill_timer(window, kMainTimerId);
    DeleteButtonFaces();
    RestoreScreenMode();
    ws.post_quit_message(exitCode);
}

int RunProgram(std::unique_ptr<Backend> backend, const ProgramOptions& options) {
    ResetUiState();
    ResetButtonSlots();
    // A save cut short by a kill leaves its temporary beside the page.
    RemoveLeftoverPageTempFiles(kPageFolder);
    // The ring is fixed for the run: further pages are found once, here.
    ScanFurtherPages(kPageFolder);
    ForgetFurtherPageTitle();
    publishTo = options.guard;
    WindowSystem ws(std::move(backend));
    install_message_box();
    std::unique_ptr<PrintService> machinePrinting = options.print_service ? nullptr : CreateCupsPrintService();
    const PrintServiceScope printing(options.print_service ? options.print_service : machinePrinting.get());
    if (options.observe_message_box) {
        auto observe = options.observe_message_box;
        SetMessageBoxHandler([observe](const std::string& text, const std::string& caption, unsigned flags) {
            observe(text, caption, flags);
            return show_message_box({}, text, caption, flags);
        });
    }

    // One audio stream for music and effects. Without a sound card the
    // stream runs on SDL's dummy driver or stays silent; it says which.
    if (!options.mixer) StartOpeningAudio();

    ApplyAudioSettings(CurrentSettings());
    RegisterMainClass();
    int exit_code = kExitOk;
    WindowHandle window = CreateMainWindow(SW_SHOWNORMAL);
    bool unseen = false;
    if (window && !ws.display_open()) {
        // Running on unseen would only hold the single-instance lock: a
        // second start would then end at once and nothing would ever show.
        Log("display: no window could be shown; the program ends");
        std::fprintf(stderr, "huepad: no window could be shown on this display\n");
        ws.destroy_window(window);
        window = {};
        unseen = true;
    }
    if (window) {
        // The intro screen goes on the display now, before the synthesizer
        // loads and the music device takes its time opening: the window's
        // first paint runs here rather than from the loop, and what it drew
        // is handed over at once.
        ws.update_window(window);
        ws.present(true);
    }
    FinishOpeningAudio();
    audio::AudioMixer* mixer = options.mixer ? options.mixer : &audioParts.stream->mixer();
    if (window) {
        GetSoundEffects().attach_to(*mixer);
        music::GetMidiManager().InitializeFileNames(music::kMusicFileNames, ws.find(window));
        music::GetMidiManager().InitializedMIDI();
        Log("MidiManager.InitializedMIDI();");
        Message msg;
        while (ws.get_message(msg)) {
            ws.translate_message(msg);
            ws.dispatch_message(msg);
        }
        exit_code = static_cast<int>(msg.wparam);
        // Whichever way the program ends, what still sounds (the music under
        // the closing screen or at a signal, a fill's loop) fades out
        // before the sounds stop and detach, not cut off mid-wave.
        if (audioParts.stream) audioParts.stream->fade_out();
        GetSoundEffects().StopWave();
        GetSoundEffects().detach_from(*mixer);
    } else if (unseen) {
        exit_code = kExitNoDisplay;
    } else if (!endSessionPending) {
        // The window could not be made, or its start-up failed (the timer):
        // not the way a session ends.
        exit_code = kExitFailed;
    }
    // Later copies are no longer heard once the window system is about to go.
    if (options.guard) options.guard->WithdrawMainWindow();
    publishTo = nullptr;
    music::GetMidiManager().StopMusic();
    CloseAudio();
    uninstall_message_box();
    return exit_code;
}

int WinMain(const CommandLine& command_line) {
    // First, before any thread starts: a termination signal from here on
    // ends the program through its window, keeping the page.
    install_termination_signals();
    // Output to a reader that has gone (a pipe on the terminal, a log
    // service restarted) fails the write instead of killing the program
    // mid-colouring: the libraries print warnings now and then.
    std::signal(SIGPIPE, SIG_IGN);
    InitLogSwitchFromEnvironment();
    LoadProgramSettings(command_line);
    // Before any thread starts, so every later text is read from a finished
    // catalogue.
    ChooseLanguage(CurrentSettings().language);
    LanguageSettingInUse() = CurrentSettings().language;
    char name[64];
    BuildMutexName(name);
    if (!singleInstanceGuard.TryAcquire(name)) return 0;
    // Before SDL's audio thread starts, which reads the hints.
    set_sdl_hints();
    StartOpeningAudio();
    WaitForAudioDevice();
    std::string error;
    std::unique_ptr<Backend> backend = create_backend_from_environment(error);
    // No display to show the window on (SDL's video did not start): said on
    // the terminal too, since nothing else will show.
    if (!error.empty() || !backend) {
        Log("%s", error.c_str());
        std::fprintf(stderr, "huepad: no display: %s\n", error.c_str());
        CloseAudio();
        return kExitNoDisplay;
    }
    ProgramOptions options;
    options.guard = &singleInstanceGuard;
    return RunProgram(std::move(backend), options);
}

}  // namespace huepad
