#pragma once
// The parents' settings: what the music and the effects do, window or full
// screen, whether a child may print or quit, and the language. Platform-free.
//
// They come from plain-text files of "key = value" lines ('#' starts a
// comment), read in this order, each over the one before:
//   the system-wide files ($XDG_CONFIG_DIRS/huepad-k/settings.conf, by
//   default /etc/xdg/huepad-k/settings.conf; the first folder named wins),
//   the user's own ($XDG_CONFIG_HOME/huepad-k/settings.conf, by default
//   ~/.config/huepad-k/settings.conf, or the file given with --config),
//   then the command line, for that run only.
// A system-wide file may fix keys with "locked = print, quit": the user's
// file cannot change them, nor can the settings screen. Whatever cannot be
// read (a missing or hostile file, an unknown key, a bad value) costs one
// line naming the file and line, and leaves the setting as it was.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace huepad {

enum class DisplaySetting { FullScreen, Window };

struct Settings {
    bool music = true;
    bool sound = true;
    int music_volume = 100;  // 0-100, a linear scale of the amplitude
    int sound_volume = 100;
    DisplaySetting display = DisplaySetting::FullScreen;
    bool print = true;
    bool quit = true;
    // A language code as the catalogues' folders are named ("de", "pt_BR");
    // empty: the desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    std::string language;

    bool operator==(const Settings&) const = default;
};

enum class SettingKey { Music, Sound, MusicVolume, SoundVolume, Display, Print, Quit, Language };
constexpr size_t kSettingKeyCount = 8;
constexpr std::array<SettingKey, kSettingKeyCount> kAllSettingKeys = {
    SettingKey::Music,   SettingKey::Sound, SettingKey::MusicVolume, SettingKey::SoundVolume,
    SettingKey::Display, SettingKey::Print, SettingKey::Quit,        SettingKey::Language};

// "music", "music-volume", ... as written in the file.
const char* SettingKeyName(SettingKey key);
std::optional<SettingKey> SettingKeyFromName(std::string_view name);

// The value of `key` as the file writes it ("on", "75", "window", "auto").
std::string SettingValueText(const Settings& settings, SettingKey key);
// Sets `key` from its text; false (nothing changed) when the value is not
// one the key takes. On/off keys also take yes/no, true/false and 1/0; the
// language takes "auto" (or nothing) and any well-formed language code
// ("pt-br" is kept as "pt_BR"), whether or not it has a translation.
bool SetSettingFromText(Settings& settings, SettingKey key, std::string_view value);

using SettingLocks = std::array<bool, kSettingKeyCount>;
inline bool IsLocked(const SettingLocks& locks, SettingKey key) { return locks[static_cast<size_t>(key)]; }

// Where the settings come from.
struct SettingsSources {
    std::vector<std::string> system_files;  // most important first
    std::string user_file;                  // also where changes are saved
    // Command-line settings, applied last, over locks too (the one who
    // starts the program decides for that run). A value the key does not
    // take is a problem and leaves the setting as the files made it.
    std::vector<std::pair<SettingKey, std::string>> overrides;
};

// The files of the environment: XDG_CONFIG_HOME (else HOME/.config) and
// XDG_CONFIG_DIRS (else /etc/xdg). Relative folders in either are ignored,
// as the base-directory rules say. `getenv` is the lookup to use.
SettingsSources SettingsSourcesFromEnvironment(const char* (*getenv)(const char*));

struct LoadedSettings {
    Settings settings;
    SettingLocks locks{};
    std::vector<std::string> problems;  // one line each, without the program's name
};

enum class SettingsFileRole { System, User };

// Applies the text of one file over `loaded`; problems name `file_name` and
// the line. A system file may lock keys; a user file may not change them.
void ApplySettingsText(std::string_view text, const std::string& file_name, SettingsFileRole role,
                       LoadedSettings& loaded);

// Reads every source (files through the regular-file reader, at most
// kMaxSettingsFileBytes each). A missing file is no problem; any other file
// that cannot be read is one.
constexpr uint64_t kMaxSettingsFileBytes = 64 * 1024;
LoadedSettings LoadSettings(const SettingsSources& sources);

// `original` with `key` set to its value in `settings`: the last line that
// sets the key (the one that counts) is rewritten, other lines, comments and
// unknown keys stay as they were; with no such line one is added at the end.
std::string UpdateSettingsText(std::string_view original, const Settings& settings, SettingKey key);

// Writes `key` into the file at `path` (made, with its folder, when missing)
// atomically. A file that is there but cannot be read as settings (a folder,
// a FIFO, too large) is left alone: false, with the reason in `error`.
bool SaveSetting(const std::string& path, const Settings& settings, SettingKey key, std::string& error);

// The settings of this run, for the parts of the program that follow them.
// UI thread.
Settings& CurrentSettings();
SettingLocks& CurrentSettingLocks();
std::string& CurrentSettingsFile();

}  // namespace huepad
