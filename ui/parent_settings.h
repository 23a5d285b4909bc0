#pragma once
// The parents' controls while the program runs: the settings applied to the
// sound, the music and the display, the classroom switches the commands
// ask, and the settings screen a parent opens with Ctrl+Shift+S.
//
// UI thread only.
#include <cstdint>
#include <span>
#include <string>

#include "platform/window/window.h"
#include "settings/settings.h"

namespace huepad {

// Control ids of the settings screen.
enum : int32_t {
    kSettingsMusicSwitch = 3200,
    kSettingsMusicDown,
    kSettingsMusicUp,
    kSettingsSoundSwitch,
    kSettingsSoundDown,
    kSettingsSoundUp,
    kSettingsDisplaySwitch,
    kSettingsPrintSwitch,
    kSettingsQuitSwitch,
    kSettingsQuitNow,
    kSettingsLanguageSwitch,
};
// What the volume buttons step by.
constexpr int kVolumeStep = 10;

// The music's and the effects' levels from `settings`.
void ApplyAudioSettings(const Settings& settings);

// Whether a child's Print and Quit (and the window's close) act.
bool PrintAllowed();
bool QuitAllowed();

// Ctrl+Shift+S on a WM_KEYDOWN of the main window (wparam, lparam).
bool IsSettingsChord(WParam virtual_key, LParam key_data);

// Changes one setting of CurrentSettings() to what `changed` holds for
// `key`, unless the key is locked: it takes effect at once (the language at
// the next start) and is saved to the user's file (a save that fails is logged and said on stderr; the
// change holds for the run). Returns false when the key was locked.
bool ChangeSetting(SettingKey key, const Settings& changed);

// The languages the settings screen offers, in the order its button steps
// through them after "Automatic" (the desktop's): each by its code and by
// its own name for itself, which a parent reads whatever language the
// screen is in. Every language of po/LINGUAS is here.
struct LanguageChoice {
    const char* code;
    const char* name;
};
std::span<const LanguageChoice> LanguageChoices();

// The `language` setting the run's texts were chosen with (start-up sets
// it): a language chosen on the screen is used from the next start, and the
// screen says so while the setting differs from this one.
std::string& LanguageSettingInUse();

// Runs the settings screen over `window` until the parent closes it;
// returns true when the parent chose "Quit now" (the caller then ends the
// program, saving the page).
bool ShowSettingsScreen(WindowHandle window);

// Switches between full screen and a window as CurrentSettings() says.
void ApplyDisplaySetting(WindowHandle window);
// F11: the other of window and full screen, remembered in the user's file
// (nothing when the display setting is locked).
LResult OnToggleFullScreen();

}  // namespace huepad
