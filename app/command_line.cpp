/*
 * Turns argv into a CommandLine in two passes. The first pass looks only for --help and --version
 * and answers them at once. The second pass does the rest, argument by argument: a switch from
 * kSwitches becomes a setting override, --lang and --config are taken with their values through
 * ValueOf, and --no-system-config sets its flag. Parsing stops at the first argument that fits
 * none of these, which is reported through Mistake. A null argv entry is read as an empty string,
 * so it counts as an unexpected argument. Overrides are kept in command-line order.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/version.h"

namespace huepad {

namespace {

// Printed whole to `out` by --help; the exit statuses it lists are the constants of
// app/exit_codes.h.
constexpr const char* kHelp =
    "Usage: huepad-k [OPTION]...\n"
    "\n"
    "Huepad K, a colouring program for young children: pick a colour, click a\n"
    "part of the picture and watch it fill, with music and sounds.\n"
    "\n"
    "The pages are kept in $XDG_DATA_HOME/huepad-k (~/.local/share/huepad-k),\n"
    "copied there on first start. Settings are read from\n"
    "/etc/xdg/huepad-k/settings.conf (each folder of $XDG_CONFIG_DIRS) and then\n"
    "~/.config/huepad-k/settings.conf ($XDG_CONFIG_HOME); the options below\n"
    "override both for this run. Ctrl+Shift+S opens the settings screen, F11\n"
    "switches between a window and full screen.\n"
    "\n"
    "  -h, --help              show this help and start nothing\n"
    "      --version           show the version and start nothing\n"
    "      --windowed          run in a window\n"
    "      --fullscreen        run full screen\n"
    "      --no-music          no music (also nothing sent to a MIDI device)\n"
    "      --no-sound          no sound effects\n"
    "      --no-print          the Print button and P do nothing\n"
    "      --no-quit           the Quit button, Q and closing the window do nothing\n"
    "      --lang LANG         show the program in language LANG (de, fr, pt_BR...;\n"
    "                          auto: the desktop's), whatever the settings say\n"
    "      --config FILE       read and save the user's settings in FILE\n"
    "      --no-system-config  do not read the system-wide settings\n"
    "\n"
    "Exit status: 0 when the child quit, the session ended or another copy was\n"
    "already running (and was brought to the front); 1 when the window could not\n"
    "be made; 2 for a wrong option; 3 when there is no display; 4 when no page\n"
    "could be loaded.\n";

// A flag that takes no value: its option text, the setting it overrides and the value that setting
// is given.
struct Switch {
    std::string_view option;
    SettingKey key;
    const char* value;
};
constexpr Switch kSwitches[] = {
    {"--windowed", SettingKey::Display, "window"}, {"--fullscreen", SettingKey::Display, "fullscreen"},
    {"--no-music", SettingKey::Music, "off"},      {"--no-sound", SettingKey::Sound, "off"},
    {"--no-print", SettingKey::Print, "off"},      {"--no-quit", SettingKey::Quit, "off"},
};

// An option that takes a value, as "NAME VALUE" (the next argument, taken)
// or "NAME=VALUE": not `given` when argv[i] is another option; no value when
// NAME is the last argument.
struct OptionValue {
    bool given = false;
    std::optional<std::string> value;
};
// In the "NAME VALUE" form this advances i past the value, so the caller's loop never visits it:
// with argv = {prog, "--lang", "de"} and i = 1, it returns {true, "de"} and leaves i = 2.
// "--lang=" gives an empty string rather than no value. "--language" fails the '=' check and is
// not given.
OptionValue ValueOf(std::string_view name, int argc, const char* const* argv, int& i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (arg == name) {
        // A null entry after NAME also counts as no value, and i is left where it is.
        if (i + 1 >= argc || !argv[i + 1]) return {true, std::nullopt};
        // The next argument is taken whatever it is, even one that starts with '-'.
        return {true, std::string(argv[++i])};
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
        return {true, std::string(arg.substr(name.size() + 1))};
    return {};
}

// Writes the message and the --help hint to `err`, and returns kExitUsage so a caller can return
// it directly.
int Mistake(std::FILE* err, const std::string& what) {
    std::fprintf(err, "huepad-k: %s\nTry 'huepad-k --help' for more information.\n", what.c_str());
    return kExitUsage;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                                    CommandLine& parsed) {
    // Reset first, so nothing from an earlier use of `parsed` remains, even when a mistake returns
    // part way through.
    parsed = {};
    // --help and --version answer wherever they stand, even beside mistakes.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, out);
            return kExitOk;
        }
        if (arg == "--version") {
            std::fprintf(out, "Huepad K %s\n", kHuepadVersion);
            return kExitOk;
        }
    }
    // Each branch either consumes the argument (and perhaps the next one) and continues, or
    // returns; overrides gathered before a mistake stay in `parsed`.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        bool matched = false;
        for (const Switch& s : kSwitches) {
            if (arg != s.option) continue;
            parsed.overrides.emplace_back(s.key, s.value);
            matched = true;
        }
        if (matched) continue;
        if (arg == "--no-system-config") {
            parsed.no_system_config = true;
            continue;
        }
        // ValueOf may advance i here, so a separate value is skipped by the loop.
        if (const OptionValue language = ValueOf("--lang", argc, argv, i); language.given) {
            // The value is checked with the settings: a wrong one is a line
            // on stderr and the language falls back, the program starts (an
            // empty one, a script's unset variable, is the desktop's).
            if (!language.value) return Mistake(err, "option '--lang' needs a language");
            // An empty value is kept as it is, unlike an empty --config.
            parsed.overrides.emplace_back(SettingKey::Language, *language.value);
            continue;
        }
        if (const OptionValue file = ValueOf("--config", argc, argv, i); file.given) {
            // Refuses both a trailing "--config" and "--config=".
            if (!file.value || file.value->empty()) return Mistake(err, "option '--config' needs a file name");
            parsed.config_file = *file.value;
            continue;
        }
        // For example, "-x", "-" and "--langs" are unknown options, while "pages" is an unexpected
        // argument.
        if (arg.starts_with("-")) return Mistake(err, "unknown option '" + std::string(arg) + "'");
        return Mistake(err, "unexpected argument '" + std::string(arg) + "'");
    }
    // Nothing to answer: the caller goes on to start the program with `parsed`.
    return std::nullopt;
}

}  // namespace huepad
