/*
 * Reads key = value settings from the system-wide files, then the user's file, then command-line
 * overrides, each later source overwriting earlier values. Locks from system files bar the user's
 * file from chosen keys. Bad lines become problem messages, capped per file, rather than stopping
 * the load. Saving one key rereads the user file, rewrites only the last line that sets that key
 * (or appends one) and writes the file atomically. The current settings, locks and file name live
 * in function-local statics.
 */
#include "settings/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>

#include "pages/page_file.h"
#include "util/regular_file.h"
#include "util/translation.h"

namespace huepad {

namespace {

// SettingKeyName indexes this array by the key's numeric value, so the order must follow
// SettingKey.
constexpr const char* kKeyNames[kSettingKeyCount] = {"music",   "sound", "music-volume", "sound-volume",
                                                     "display", "print", "quit",         "language"};

// A file of nonsense (a binary, a wrong file named by mistake) would give a
// line for each of its lines; a few say enough.
constexpr int kProblemsPerFile = 5;

// Strips spaces, tabs and carriage returns, so CRLF files parse like LF ones; an all-blank string
// gives an empty view.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::optional<bool> ParseSwitch(std::string_view v) {
    // Only these exact lowercase words are accepted; "On" or "ON" is a bad value.
    if (v == "on" || v == "yes" || v == "true" || v == "1") return true;
    if (v == "off" || v == "no" || v == "false" || v == "0") return false;
    return std::nullopt;
}

std::optional<int> ParseVolume(std::string_view v) {
    int value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars takes no leading '+' or spaces. "50%" fails the end check, "-5" and "150" fail
    // the range check, and "" fails to parse.
    if (ec != std::errc{} || end != v.data() + v.size() || value < 0 || value > 100) return std::nullopt;
    return value;
}

bool HasControlBytes(std::string_view s) {
    for (const char c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

// A value from outside as a problem line may show it: control bytes (a
// terminal's escape sequences) as '?', and not much of it.
std::string Printable(std::string_view value) {
    // A 45-character value shows as its first 40 characters followed by "...".
    constexpr size_t kMaxShown = 40;
    std::string out;
    for (const char c : value.substr(0, kMaxShown))
        out.push_back((static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c);
    if (value.size() > kMaxShown) out += "...";
    return out;
}

// Counts every problem but stores only the first five. The destructor then adds one summary line,
// so 8 problems give 5 lines plus "3 more lines not understood". It holds references, so loaded
// and file must outlive it.
class ProblemList {
public:
    ProblemList(LoadedSettings& loaded, const std::string& file) : m_loaded(loaded), m_file(file) {}
    ~ProblemList() {
        if (m_count > kProblemsPerFile)
            m_loaded.problems.push_back(m_file + ": " + std::to_string(m_count - kProblemsPerFile) +
                                        " more lines not understood");
    }
    void add(size_t line, const std::string& what) {
        if (++m_count > kProblemsPerFile) return;
        m_loaded.problems.push_back(m_file + ":" + std::to_string(line) + ": " + what);
    }

private:
    LoadedSettings& m_loaded;
    const std::string& m_file;
    int m_count = 0;
};

void ApplyLocks(std::string_view list, size_t line, SettingsFileRole role, LoadedSettings& loaded,
                ProblemList& problems) {
    // Locks from the user's file are refused, so users cannot lock keys themselves.
    if (role != SettingsFileRole::System) {
        problems.add(line, "\"locked\" is only taken from the system-wide file; ignored");
        return;
    }
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view name = Trim(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        // Empty items, as in "music,,sound" or a trailing comma, are skipped silently.
        if (name.empty()) continue;
        if (const auto key = SettingKeyFromName(name))
            loaded.locks[static_cast<size_t>(*key)] = true;
        else
            problems.add(line, "cannot lock unknown key \"" + std::string(name) + "\"");
    }
}

}  // namespace

const char* SettingKeyName(SettingKey key) { return kKeyNames[static_cast<size_t>(key)]; }

std::optional<SettingKey> SettingKeyFromName(std::string_view name) {
    for (const SettingKey key : kAllSettingKeys)
        if (name == SettingKeyName(key)) return key;
    return std::nullopt;
}

std::string SettingValueText(const Settings& s, SettingKey key) {
    switch (key) {
        case SettingKey::Music:
            return s.music ? "on" : "off";
        case SettingKey::Sound:
            return s.sound ? "on" : "off";
        case SettingKey::MusicVolume:
            return std::to_string(s.music_volume);
        case SettingKey::SoundVolume:
            return std::to_string(s.sound_volume);
        case SettingKey::Display:
            return s.display == DisplaySetting::Window ? "window" : "fullscreen";
        case SettingKey::Print:
            return s.print ? "on" : "off";
        case SettingKey::Quit:
            return s.quit ? "on" : "off";
        case SettingKey::Language:
            // An empty language means automatic choice and is written back as "auto".
            return s.language.empty() ? "auto" : s.language;
    }
    return {};
}

bool SetSettingFromText(Settings& s, SettingKey key, std::string_view value) {
    switch (key) {
        case SettingKey::Music:
        case SettingKey::Sound:
        case SettingKey::Print:
        case SettingKey::Quit: {
            const auto on = ParseSwitch(value);
            if (!on) return false;
            (key == SettingKey::Music   ? s.music
             : key == SettingKey::Sound ? s.sound
             : key == SettingKey::Print ? s.print
                                        : s.quit) = *on;
            return true;
        }
        case SettingKey::MusicVolume:
        case SettingKey::SoundVolume: {
            const auto volume = ParseVolume(value);
            if (!volume) return false;
            (key == SettingKey::MusicVolume ? s.music_volume : s.sound_volume) = *volume;
            return true;
        }
        case SettingKey::Display:
            if (value == "fullscreen") {
                s.display = DisplaySetting::FullScreen;
                return true;
            }
            if (value == "window") {
                s.display = DisplaySetting::Window;
                return true;
            }
            return false;
        case SettingKey::Language: {
            if (value.empty() || value == "auto") {
                s.language.clear();
                return true;
            }
            // A code NormalizeLanguageCode rejects makes the whole value bad and leaves the
            // language unchanged.
            auto code = NormalizeLanguageCode(value);
            if (!code) return false;
            s.language = std::move(*code);
            return true;
        }
    }
    return false;
}

SettingsSources SettingsSourcesFromEnvironment(const char* (*getenv)(const char*)) {
    SettingsSources sources;
    const auto absolute = [](const char* p) { return p && p[0] == '/'; };
    const char* config_home = getenv("XDG_CONFIG_HOME");
    // Relative values are ignored. An unset or relative XDG_CONFIG_HOME falls back to
    // HOME/.config, and with neither there is no user file.
    if (absolute(config_home)) {
        sources.user_file = std::string(config_home) + "/huepad-k/settings.conf";
    } else if (const char* home = getenv("HOME"); absolute(home)) {
        sources.user_file = std::string(home) + "/.config/huepad-k/settings.conf";
    }
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    // An unset or empty list defaults to /etc/xdg. For "/a:rel::/b", only /a and /b yield files,
    // in that order.
    std::string_view list = dirs && dirs[0] ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (!dir.empty() && dir[0] == '/') sources.system_files.push_back(std::string(dir) + "/huepad-k/settings.conf");
    }
    return sources;
}

void ApplySettingsText(std::string_view text, const std::string& file_name, SettingsFileRole role,
                       LoadedSettings& loaded) {
    ProblemList problems(loaded, file_name);
    size_t number = 0;
    while (!text.empty()) {
        // Every line is counted, blank and comment lines included, so problem numbers match the
        // file. A final newline adds no extra line.
        ++number;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        // Values never hold a '#': from there on the line is a comment.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (HasControlBytes(line)) {
            problems.add(number, "not a text line");
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problems.add(number, "not a \"key = value\" line");
            continue;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (name == "locked") {
            ApplyLocks(value, number, role, loaded, problems);
            continue;
        }
        const auto key = SettingKeyFromName(name);
        if (!key) {
            problems.add(number, "unknown key \"" + std::string(name) + "\"");
            continue;
        }
        // Locks bind only the user's file. All system files are read before it, so every lock is
        // known by then.
        if (role == SettingsFileRole::User && IsLocked(loaded.locks, *key)) {
            problems.add(number, "\"" + std::string(name) + "\" is locked by the system-wide settings; ignored");
            continue;
        }
        // A bad value leaves whatever an earlier file or the default had set.
        if (!SetSettingFromText(loaded.settings, *key, value))
            problems.add(number, "bad value \"" + std::string(value) + "\" for \"" + std::string(name) + "\"");
    }
}

namespace {

// The file's text, or nothing with the reason; a missing file is empty text.
std::optional<std::string> ReadSettingsFile(const std::string& path, std::string& why, bool& missing) {
    std::vector<uint8_t> bytes;
    // A missing file is not an error. Loading treats it as empty text, and saving knows to make
    // the folders first.
    const FileReadResult result = ReadRegularFile(path, kMaxSettingsFileBytes, bytes);
    missing = result == FileReadResult::Missing;
    if (missing) return std::string();
    if (result != FileReadResult::Ok) {
        why = DescribeFileRead(result);
        // Only an open failure gets the system error text from errno appended.
        if (result == FileReadResult::CannotOpen) why += std::string(" (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

LoadedSettings LoadSettings(const SettingsSources& sources) {
    LoadedSettings loaded;
    const auto read_one = [&](const std::string& path, SettingsFileRole role) {
        std::string why;
        bool missing = false;
        const auto text = ReadSettingsFile(path, why, missing);
        if (!text) {
            loaded.problems.push_back(path + ": cannot be read: " + why + "; its settings are not used");
            return;
        }
        ApplySettingsText(*text, path, role, loaded);
    };
    // The most important system folder comes first and so is read last.
    for (auto it = sources.system_files.rbegin(); it != sources.system_files.rend(); ++it)
        read_one(*it, SettingsFileRole::System);
    // An empty user path, meaning no absolute XDG_CONFIG_HOME or HOME, skips the user file.
    if (!sources.user_file.empty()) read_one(sources.user_file, SettingsFileRole::User);
    // Overrides come after all files and are not checked against locks. Their values pass through
    // Printable because they come from the command line.
    for (const auto& [key, value] : sources.overrides)
        if (!SetSettingFromText(loaded.settings, key, value))
            loaded.problems.push_back("command line: bad value \"" + Printable(value) + "\" for \"" +
                                      SettingKeyName(key) + "\"; ignored");
    return loaded;
}

std::string UpdateSettingsText(std::string_view original, const Settings& settings, SettingKey key) {
    const std::string line_text = std::string(SettingKeyName(key)) + " = " + SettingValueText(settings, key);
    // Find the last line that sets the key.
    size_t found_begin = std::string_view::npos, found_end = 0;
    size_t pos = 0;
    while (pos < original.size()) {
        const size_t newline = original.find('\n', pos);
        const size_t end = newline == std::string_view::npos ? original.size() : newline;
        std::string_view line = original.substr(pos, end - pos);
        line = Trim(line.substr(0, line.find('#')));
        const size_t equals = line.find('=');
        if (equals != std::string_view::npos && Trim(line.substr(0, equals)) == SettingKeyName(key)) {
            found_begin = pos;
            found_end = end;
        }
        // After a final line with no newline, pos passes the size and the loop ends.
        pos = end + 1;
    }
    std::string out;
    // The whole line is replaced, including any trailing comment or '\r'. For example, "sound =
    // off # quiet" becomes "sound = on"; earlier lines for the key stay but are overridden on
    // load.
    if (found_begin != std::string_view::npos) {
        out.append(original.substr(0, found_begin));
        out.append(line_text);
        out.append(original.substr(found_end));
        return out;
    }
    out.append(original);
    // A missing final newline is added, so the appended line starts on its own line.
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    out.append(line_text).push_back('\n');
    return out;
}

namespace {

// mkdir -p for the folders above `path`.
bool MakeParentFolders(const std::string& path) {
    // The search starts at 1 to skip the root slash and makes each prefix in turn, tolerating
    // EEXIST. For /home/u/.config/huepad-k/settings.conf it makes /home, /home/u, /home/u/.config
    // and /home/u/.config/huepad-k.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

}  // namespace

bool SaveSetting(const std::string& path, const Settings& settings, SettingKey key, std::string& error) {
    if (path.empty()) {
        error = "no settings file (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    bool missing = false;
    // The file is reread so other lines and comments survive. A file that exists but cannot be
    // read stops the save instead of being overwritten.
    const auto text = ReadSettingsFile(path, error, missing);
    if (!text) return false;
    if (missing && !MakeParentFolders(path)) {
        error = std::string("cannot make its folder (") + std::strerror(errno) + ")";
        return false;
    }
    const std::string updated = UpdateSettingsText(*text, settings, key);
    if (!WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(updated.data()), updated.size()))) {
        error = std::string("cannot be written (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

Settings& CurrentSettings() {
    // One object per process, default-constructed on first use and shared by every caller.
    static Settings settings;
    return settings;
}

SettingLocks& CurrentSettingLocks() {
    // Value-initialised, so every key starts unlocked.
    static SettingLocks locks{};
    return locks;
}

std::string& CurrentSettingsFile() {
    // Starts empty until someone stores the settings file path here.
    static std::string file;
    return file;
}

}  // namespace huepad
