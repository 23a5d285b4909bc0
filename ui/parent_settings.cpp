/*
 * Builds and runs the parents' settings dialog, and applies and saves each setting it changes. The
 * dialog is a modal one of owner-drawn buttons laid out from kRows. On erase, DrawScreen paints
 * the background, title, row labels, the next-start note and the volume bars. DrawControl paints
 * each button from CurrentSettings() and the locks. A click copies the current settings, changes
 * the copy with Toggle or a volume step, and hands it to ChangeSetting, then invalidates the
 * dialog so everything is redrawn from the new values.
 */
#include "ui/parent_settings.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/display_mode.h"
#include "platform/window/dialog.h"
#include "platform/window/window_system.h"
#include "sound/sound_effects.h"
#include "ui/ui_state.h"
#include "util/audio_level.h"
#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {

namespace {

// The program's cheerful style, as in its print dialog: a warm face and a
// blue title bar; switches green when on, a soft red when off.
constexpr uint32_t kFace = 0xFFF6DC;
constexpr uint32_t kFrame = 0x2B5797;
constexpr uint32_t kTitleBar = 0x2B5797;
constexpr uint32_t kTitleText = 0xFFFFFF;
constexpr uint32_t kText = 0x202020;
constexpr uint32_t kLockedText = 0x8A8A8A;
constexpr uint32_t kOnFace = 0x6CC070;
constexpr uint32_t kOffFace = 0xF08A80;
constexpr uint32_t kPlainFace = 0xFFFFFF;
constexpr uint32_t kLockedFace = 0xE4E0D4;
constexpr uint32_t kQuitNowFace = 0xFFD84A;
constexpr uint32_t kBarEmpty = 0xFFFFFF;
constexpr uint32_t kBarFull = 0x4A90D9;

constexpr int32_t kWidth = 640;
constexpr int32_t kTitleHeight = 44;
constexpr int32_t kMargin = 20;
constexpr int32_t kRowHeight = 54;
constexpr int32_t kControlHeight = 40;
constexpr int32_t kLabelWidth = 190;
// Columns across a row: the label from x 20, the switch at 210, the minus at 380, the bar at 432
// and the plus at 572, which ends at 616 and leaves 24 pixels to the 640-wide edge.
constexpr int32_t kSwitchLeft = kMargin + kLabelWidth;
constexpr int32_t kSwitchWidth = 150;
constexpr int32_t kStepWidth = 44;
constexpr int32_t kDownLeft = kSwitchLeft + kSwitchWidth + 20;
constexpr int32_t kBarLeft = kDownLeft + kStepWidth + 8;
constexpr int32_t kBarWidth = 132;
constexpr int32_t kUpLeft = kBarLeft + kBarWidth + 8;
// The language's button is wider (its row has no volume), and the note
// beside it wraps onto two lines in the small font.
constexpr int32_t kLanguageWidth = 210;
// 432, the same x as the bar: the language row has no volume, so its note takes the bar's place.
constexpr int32_t kNoteLeft = kSwitchLeft + kLanguageWidth + 12;
constexpr int32_t kButtonWidth = 140;
constexpr int32_t kButtonHeight = 40;

const Font& title_font() {
    static const Font font("arial", -22, FW_BOLD);
    return font;
}
const Font& text_font() {
    static const Font font("arial", -18);
    return font;
}
const Font& button_font() {
    static const Font font("arial", -18, FW_BOLD);
    return font;
}
const Font& note_font() {
    static const Font font("arial", -15);
    return font;
}

// Toggle steps through the languages in this order, and LanguageIndex matches a setting against
// the code column.
constexpr LanguageChoice kLanguages[] = {
    {"en", "English"},  {"de", "Deutsch"},    {"es", "Español"}, {"fr", "Français"},
    {"it", "Italiano"}, {"nl", "Nederlands"}, {"pl", "Polski"},  {"pt_BR", "Português (Brasil)"},
};

// Where `code` stands among the choices: its own entry, else its base
// language's ("de_AT" is German); -1 for automatic or one the table lacks.
int LanguageIndex(const std::string& code) {
    // An empty code means automatic, which has no entry.
    if (code.empty()) return -1;
    const auto find = [](std::string_view wanted) {
        for (int i = 0; i < static_cast<int>(std::size(kLanguages)); ++i)
            if (wanted == kLanguages[i].code) return i;
        return -1;
    };
    const int exact = find(code);
    // "de_AT" has no entry of its own, so the part before '_' ("de") gives 1. A code without '_'
    // makes find return npos, so substr keeps the whole code and repeats the first search; "pt"
    // alone gives -1 because only "pt_BR" is listed.
    return exact >= 0 ? exact : find(std::string_view(code).substr(0, code.find('_')));
}

std::string LanguageText(const std::string& code) {
    if (code.empty()) return Tr("Automatic");
    const int index = LanguageIndex(code);
    // A code the table lacks is shown as the raw code.
    return index >= 0 ? kLanguages[index].name : code;
}

// One line of the screen: a switch, and for music and sound the volume.
struct Row {
    const char* label;
    SettingKey key;
    int32_t switch_id;
    SettingKey volume_key;  // == key when the row has no volume
    // 0 in down_id and up_id means the row has no volume buttons; callers test down_id before
    // comparing ids, so those rows are skipped.
    int32_t down_id, up_id;
};
constexpr Row kRows[] = {
    {TR_NOOP("Music"), SettingKey::Music, kSettingsMusicSwitch, SettingKey::MusicVolume, kSettingsMusicDown,
     kSettingsMusicUp},
    {TR_NOOP("Sounds"), SettingKey::Sound, kSettingsSoundSwitch, SettingKey::SoundVolume, kSettingsSoundDown,
     kSettingsSoundUp},
    {TR_NOOP("Screen"), SettingKey::Display, kSettingsDisplaySwitch, SettingKey::Display, 0, 0},
    {TR_NOOP("Printing"), SettingKey::Print, kSettingsPrintSwitch, SettingKey::Print, 0, 0},
    {TR_NOOP("Quitting"), SettingKey::Quit, kSettingsQuitSwitch, SettingKey::Quit, 0, 0},
    {TR_NOOP("Language"), SettingKey::Language, kSettingsLanguageSwitch, SettingKey::Language, 0, 0},
};
// Sets both how many rows are drawn and how tall the dialog is.
constexpr int32_t kRowCount = static_cast<int32_t>(std::size(kRows));

// Row 0 starts at 64 (title 44 plus margin 20) and row 2 at 172; row_top(kRowCount) is where the
// bottom buttons go.
int32_t row_top(int32_t row) { return kTitleHeight + kMargin + row * kRowHeight; }

bool Switched(const Settings& s, SettingKey key) {
    switch (key) {
        case SettingKey::Music:
            return s.music;
        case SettingKey::Sound:
            return s.sound;
        case SettingKey::Display:
            return s.display == DisplaySetting::FullScreen;
        case SettingKey::Print:
            return s.print;
        case SettingKey::Quit:
            return s.quit;
        default:
            // Language and the volume keys land here. The language button's text comes from
            // SwitchText, not from this result.
            return false;
    }
}

std::string SwitchText(const Settings& s, SettingKey key, bool on) {
    if (key == SettingKey::Display) return on ? Tr("Full screen") : Tr("Window");
    if (key == SettingKey::Language) return LanguageText(s.language);
    return on ? Tr("On") : Tr("Off");
}

// Any key other than MusicVolume reads sound_volume, so it is called only with the two volume
// keys.
int Volume(const Settings& s, SettingKey key) {
    return key == SettingKey::MusicVolume ? s.music_volume : s.sound_volume;
}

void Toggle(Settings& s, SettingKey key) {
    switch (key) {
        case SettingKey::Music:
            s.music = !s.music;
            break;
        case SettingKey::Sound:
            s.sound = !s.sound;
            break;
        case SettingKey::Display:
            s.display = s.display == DisplaySetting::FullScreen ? DisplaySetting::Window : DisplaySetting::FullScreen;
            break;
        case SettingKey::Print:
            s.print = !s.print;
            break;
        case SettingKey::Quit:
            s.quit = !s.quit;
            break;
        case SettingKey::Language: {
            // Automatic, then each language in turn, then automatic again.
            const int next = LanguageIndex(s.language) + 1;
            // Examples: automatic ("") gives -1, so next is 0 and "en" is chosen. "pt_BR" at 7
            // gives 8, past the table, so it goes back to "". An unknown code gives -1 and also
            // starts again at "en", while "de_AT" counts as "de" and steps on to "es".
            s.language = next < static_cast<int>(std::size(kLanguages)) ? kLanguages[next].code : "";
            break;
        }
        default:
            break;
    }
}

// A pushed face gets a darker frame and its text shifted one pixel down and right. A focused one
// gets a second frame inset by 3. The previous font is put back at the end.
void DrawFace(DeviceContext& dc, const Rect& r, uint32_t face, bool pushed, bool focused, const char* text,
              uint32_t text_colour) {
    dc.fill_rect(r, face);
    dc.frame_rect(r, pushed ? 0x404040 : 0x808080);
    if (focused) dc.frame_rect({r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, 0x404040);
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour(text_colour);
    const Font* old = dc.select_font(&button_font());
    Rect t = r;
    if (pushed) {
        t.left += 1;
        t.top += 1;
    }
    dc.draw_text_in(t, text, DT_CENTER | DT_VCENTER);
    dc.select_font(old);
}

void DrawControl(const DrawItem& item) {
    const Settings& s = CurrentSettings();
    const bool pushed = (item.item_state & ODS_SELECTED) != 0;
    const bool focused = (item.item_state & ODS_FOCUS) != 0;
    // Quit now and Close are not in kRows, so they are drawn before the row search.
    if (item.control_id == kSettingsQuitNow || item.control_id == IDCANCEL) {
        const bool quit = item.control_id == kSettingsQuitNow;
        DrawFace(*item.dc, item.rect, quit ? kQuitNowFace : kPlainFace, pushed, focused,
                 quit ? Tr("Quit now") : Tr("Close"), kText);
        return;
    }
    for (const Row& row : kRows) {
        const bool locked = IsLocked(CurrentSettingLocks(), row.key);
        if (item.control_id == row.switch_id) {
            const bool on = Switched(s, row.key);
            // Display and Language hold a choice rather than on or off, so they take the plain
            // face instead of the on or off colour.
            const bool plain = row.key == SettingKey::Display || row.key == SettingKey::Language;
            const uint32_t face = locked ? kLockedFace : plain ? kPlainFace : on ? kOnFace : kOffFace;
            // A locked switch is never drawn pushed, and its text is greyed.
            DrawFace(*item.dc, item.rect, face, pushed && !locked, focused, SwitchText(s, row.key, on).c_str(),
                     locked ? kLockedText : kText);
            return;
        }
        // The volume buttons follow the volume key's own lock, which can differ from the switch's
        // lock.
        if (row.down_id && (item.control_id == row.down_id || item.control_id == row.up_id)) {
            const bool volume_locked = IsLocked(CurrentSettingLocks(), row.volume_key);
            DrawFace(*item.dc, item.rect, volume_locked ? kLockedFace : kPlainFace, pushed && !volume_locked, focused,
                     item.control_id == row.down_id ? "-" : "+", volume_locked ? kLockedText : kText);
            return;
        }
    }
}

// Runs on WM_ERASEBKGND with the dialog's device context and paints everything except the buttons.
void DrawScreen(Window& dlg, DeviceContext& dc) {
    const Settings& s = CurrentSettings();
    const Rect r = dlg.client_rect();
    dc.fill_rect(r, kFace);
    dc.fill_rect({0, 0, r.right, kTitleHeight}, kTitleBar);
    dc.frame_rect(r, kFrame);
    dc.set_background_mode(BackgroundMode::Transparent);
    const Font* old = dc.select_font(&title_font());
    dc.set_text_colour(kTitleText);
    dc.draw_text_in({kMargin, 0, r.right - kMargin, kTitleHeight}, Tr("Settings for parents"), DT_LEFT | DT_VCENTER);
    dc.select_font(&text_font());
    for (int32_t i = 0; i < kRowCount; ++i) {
        const Row& row = kRows[i];
        const bool locked = IsLocked(CurrentSettingLocks(), row.key);
        const int32_t top = row_top(i);
        dc.set_text_colour(locked ? kLockedText : kText);
        const std::string label = locked ? TrFormat("%s (locked)", Tr(row.label)) : std::string(Tr(row.label));
        dc.draw_text_in({kMargin, top, kSwitchLeft - 8, top + kControlHeight}, label, DT_LEFT | DT_VCENTER);
        // The note shows only while the chosen language differs from the one this run started
        // with. Stepping back to that language hides it again.
        if (row.key == SettingKey::Language && s.language != LanguageSettingInUse()) {
            // The texts and pictures of this run stay as they are.
            dc.select_font(&note_font());
            dc.draw_text_in({kNoteLeft, top - 4, r.right - kMargin, top + kControlHeight + 4},
                            Tr("Used from the next start"), DT_LEFT | DT_VCENTER | DT_WORDBREAK);
            dc.select_font(&text_font());
        }
        // Rows without a volume end here.
        if (!row.down_id) continue;
        // The volume as a bar between its buttons, a tenth per step.
        const int volume = Volume(s, row.volume_key);
        const Rect bar{kBarLeft, top + 8, kBarLeft + kBarWidth, top + kControlHeight - 8};
        dc.fill_rect(bar, kBarEmpty);
        // 130 pixels fit inside the bar's 1-pixel frame: volume 70 fills 130*70/100 = 91, 0 fills
        // none and 100 fills all 130.
        const int32_t filled = (kBarWidth - 2) * volume / 100;
        // The bar still shows the level but is greyed while its switch is off or its volume is
        // locked.
        const bool dim = !Switched(s, row.key) || IsLocked(CurrentSettingLocks(), row.volume_key);
        dc.fill_rect({bar.left + 1, bar.top + 1, bar.left + 1 + filled, bar.bottom - 1}, dim ? kLockedText : kBarFull);
        dc.frame_rect(bar, 0x808080);
    }
    dc.select_font(old);
}

}  // namespace

// Both levels are set on every call, whichever key changed.
void ApplyAudioSettings(const Settings& settings) {
    MusicLevel().set(settings.music, settings.music_volume);
    EffectsLevel().set(settings.sound, settings.sound_volume);
    if (!settings.sound) StopWave();
}

std::span<const LanguageChoice> LanguageChoices() { return kLanguages; }

// Empty until start-up sets it; DrawScreen compares the chosen language against it.
std::string& LanguageSettingInUse() {
    static std::string language;
    return language;
}

bool PrintAllowed() { return CurrentSettings().print; }
bool QuitAllowed() { return CurrentSettings().quit; }

bool IsSettingsChord(WParam virtual_key, LParam key_data) {
    // Only the low 32 bits of key_data are tested. Both the Control and the Shift flag must be
    // set, together with virtual key 'S'.
    const auto flags = static_cast<uint32_t>(static_cast<uintptr_t>(key_data));
    return virtual_key == 'S' && (flags & kKeyHeldControl) && (flags & kKeyHeldShift);
}

void ApplyDisplaySetting(WindowHandle window) {
    if (CurrentSettings().display == DisplaySetting::FullScreen)
        SetFullScreenMode(window);
    else
        SetWindowedMode();
}

// Returns 0 whether or not a lock refused the change.
LResult OnToggleFullScreen() {
    Settings changed = CurrentSettings();
    Toggle(changed, SettingKey::Display);
    ChangeSetting(SettingKey::Display, changed);
    return 0;
}

bool ChangeSetting(SettingKey key, const Settings& changed) {
    // A locked key changes nothing here: no setting, no audio or display update and no save.
    if (IsLocked(CurrentSettingLocks(), key)) {
        Log("Settings : %s is locked", SettingKeyName(key));
        return false;
    }
    Settings& current = CurrentSettings();
    // Only the value for `key` moves from `changed` into the current settings, as text, so any
    // other field that differs in `changed` is ignored.
    const std::string value = SettingValueText(changed, key);
    SetSettingFromText(current, key, value);
    Log("Settings : %s = %s", SettingKeyName(key), value.c_str());
    // Audio is reapplied on every change, not only for the music and sound keys.
    ApplyAudioSettings(current);
    // The display is switched only once the main window exists.
    if (key == SettingKey::Display && mainWindow) ApplyDisplaySetting(mainWindow);
    std::string error;
    // A failed save still returns true: the change holds for this run.
    if (!SaveSetting(CurrentSettingsFile(), current, key, error)) {
        std::fprintf(stderr, "huepad-k: %s: not saved: %s\n", CurrentSettingsFile().c_str(), error.c_str());
        Log("Settings : %s not saved: %s", CurrentSettingsFile().c_str(), error.c_str());
    }
    return true;
}

bool ShowSettingsScreen(WindowHandle window) {
    if (!has_window_system()) return false;
    // With six rows, row_top(6) is 388, so the buttons start at 398 and the dialog is 398 + 40 +
    // 20 = 458 high, centred on the screen size.
    const int32_t buttons_top = row_top(kRowCount) + kMargin / 2;
    const int32_t height = buttons_top + kButtonHeight + kMargin;

    DialogSpec spec;
    spec.owner = window;
    spec.rect = Rect::from_size((kScreenWidth - kWidth) / 2, (kScreenHeight - height) / 2, kWidth, height);
    spec.background = kFace;
    spec.title = Tr("Settings for parents");
    for (int32_t i = 0; i < kRowCount; ++i) {
        const Row& row = kRows[i];
        const int32_t top = row_top(i);
        // The language button is 210 wide, against 150 for the other switches.
        const int32_t width = row.key == SettingKey::Language ? kLanguageWidth : kSwitchWidth;
        spec.items.push_back(
            {row.switch_id, Rect::from_size(kSwitchLeft, top, width, kControlHeight), ButtonStyle::OwnerDraw, ""});
        if (!row.down_id) continue;
        spec.items.push_back(
            {row.down_id, Rect::from_size(kDownLeft, top, kStepWidth, kControlHeight), ButtonStyle::OwnerDraw, ""});
        spec.items.push_back(
            {row.up_id, Rect::from_size(kUpLeft, top, kStepWidth, kControlHeight), ButtonStyle::OwnerDraw, ""});
    }
    // Quit now sits at the left margin and Close is right-aligned at 640 - 20 - 140 = 480.
    spec.items.push_back({kSettingsQuitNow, Rect::from_size(kMargin, buttons_top, kButtonWidth, kButtonHeight),
                          ButtonStyle::OwnerDraw, ""});
    spec.items.push_back({IDCANCEL,
                          Rect::from_size(kWidth - kMargin - kButtonWidth, buttons_top, kButtonWidth, kButtonHeight),
                          ButtonStyle::OwnerDraw, ""});

    // Captures spec by reference so that a change can invalidate each item; spec lives until
    // run_modal_dialog returns.
    auto proc = [&](Window& dlg, uint32_t message, WParam wparam, LParam lparam) -> LResult {
        switch (message) {
            case WM_INITDIALOG:
                return 0;
            case WM_ERASEBKGND:
                DrawScreen(dlg, *reinterpret_cast<DeviceContext*>(wparam));
                return 1;
            case WM_DRAWITEM:
                DrawControl(draw_item_from(lparam));
                return 1;
            case WM_COMMAND: {
                const auto id = static_cast<int32_t>(low_word(wparam));
                // These three ids end the dialog with their own id; only kSettingsQuitNow makes
                // the function return true.
                if (id == IDOK || id == IDCANCEL || id == kSettingsQuitNow) {
                    end_dialog(dlg, id);
                    return 1;
                }
                for (const Row& row : kRows) {
                    // A fresh copy for each row, so a change always starts from the current
                    // values.
                    Settings changed = CurrentSettings();
                    SettingKey key = row.key;
                    if (id == row.switch_id) {
                        Toggle(changed, key);
                    } else if (row.down_id && (id == row.down_id || id == row.up_id)) {
                        key = row.volume_key;
                        int& volume = key == SettingKey::MusicVolume ? changed.music_volume : changed.sound_volume;
                        // Steps of kVolumeStep are clamped to 0..100: 95 + 10 gives 100 and 5 - 10
                        // gives 0.
                        volume = std::clamp(volume + (id == row.up_id ? kVolumeStep : -kVolumeStep), 0, 100);
                    } else {
                        continue;
                    }
                    // A locked key gets no redraw, but the click still counts as handled and
                    // returns 1.
                    if (ChangeSetting(key, changed)) {
                        // The whole screen: the button and the bar beside it.
                        dlg.system().invalidate(dlg.handle(), nullptr, true);
                        // Items are invalidated without erasing, so the owner-drawn buttons
                        // repaint with their new text and colour.
                        for (const DialogItem& item : spec.items)
                            dlg.system().invalidate(dialog_item(dlg, item.id), nullptr, false);
                    }
                    return 1;
                }
                // An id that matches no row is left unhandled.
                return 0;
            }
            default:
                return 0;
        }
    };
    return run_modal_dialog(spec, proc) == kSettingsQuitNow;
}

}  // namespace huepad
