// What the program makes of its command line before it starts: --help and
// --version answer (and the program does not start), the settings options
// override the files, and anything else ends with 2 and a hint.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/version.h"

namespace huepad {
namespace {

struct Said {
    std::optional<int> code;
    std::string out, err;
    CommandLine parsed;
};

Said Parse(std::vector<const char*> argv) {
    char out_buffer[4096] = {}, err_buffer[1024] = {};
    std::FILE* out = fmemopen(out_buffer, sizeof out_buffer - 1, "w");
    std::FILE* err = fmemopen(err_buffer, sizeof err_buffer - 1, "w");
    Said said;
    said.code = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, said.parsed);
    std::fclose(out);
    std::fclose(err);
    said.out = out_buffer;
    said.err = err_buffer;
    return said;
}

TEST(CommandLine, HelpAndVersionAnswerWhereverTheyStand) {
    struct Case {
        std::vector<const char*> argv;
        const char* starts_with;
    };
    const std::string version = std::string("Huepad K ") + kHuepadVersion + "\n";
    const Case cases[] = {
        {{"huepad", "--help"}, "Usage: huepad-k [OPTION]...\n"},
        {{"huepad", "-h"}, "Usage: huepad-k"},
        {{"huepad", "--version"}, version.c_str()},
        {{"huepad", "--bogus", "--version"}, version.c_str()},
        {{"huepad", "--windowed", "--help"}, "Usage: huepad-k"},
    };
    for (const Case& c : cases) {
        const Said said = Parse(c.argv);
        const std::string what = c.argv[1];
        EXPECT_EQ(said.code.value_or(-1), kExitOk) << what;
        EXPECT_EQ(said.out.rfind(c.starts_with, 0), 0u) << what << " said: " << said.out;
        EXPECT_EQ(said.err, "") << what;
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndExitCode) {
    const Said said = Parse({"huepad", "--help"});
    for (const char* option : {"--windowed", "--fullscreen", "--no-music", "--no-sound", "--no-print", "--no-quit",
                               "--config FILE", "--no-system-config", "--lang LANG", "Ctrl+Shift+S"})
        EXPECT_NE(said.out.find(option), std::string::npos) << option;
    for (const char* code : {"0 when", "1 when", "2 for", "3 when", "4 when"})
        EXPECT_NE(said.out.find(code), std::string::npos) << code;
}

TEST(CommandLine, SettingsOptionsStartTheProgramWithTheirOverrides) {
    using K = SettingKey;
    struct Case {
        std::vector<const char*> argv;
        std::vector<std::pair<SettingKey, std::string>> overrides;
        std::optional<std::string> config;
        bool no_system;
    };
    const Case cases[] = {
        {{"huepad"}, {}, std::nullopt, false},
        {{"huepad", "--windowed", "--no-music"}, {{K::Display, "window"}, {K::Music, "off"}}, std::nullopt, false},
        {{"huepad", "--windowed", "--fullscreen"},
         {{K::Display, "window"}, {K::Display, "fullscreen"}},
         std::nullopt,
         false},
        {{"huepad", "--no-sound", "--no-print", "--no-quit"},
         {{K::Sound, "off"}, {K::Print, "off"}, {K::Quit, "off"}},
         std::nullopt,
         false},
        {{"huepad", "--config", "/tmp/a b.conf", "--no-system-config"}, {}, "/tmp/a b.conf", true},
        {{"huepad", "--config=/x.conf"}, {}, "/x.conf", false},
        // The language is checked with the settings (a wrong one falls back
        // and the program starts); the last one given counts there.
        {{"huepad", "--lang", "de", "--lang=pt_BR"},
         {{K::Language, "de"}, {K::Language, "pt_BR"}},
         std::nullopt,
         false},
        {{"huepad", "--lang", "../x"}, {{K::Language, "../x"}}, std::nullopt, false},
        {{"huepad", "--lang="}, {{K::Language, ""}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const Said said = Parse(c.argv);
        const std::string what = c.argv.size() > 1 ? c.argv[1] : "(none)";
        EXPECT_FALSE(said.code.has_value()) << what;
        EXPECT_EQ(said.out + said.err, "") << what;
        EXPECT_EQ(said.parsed.overrides, c.overrides) << what;
        EXPECT_EQ(said.parsed.config_file, c.config) << what;
        EXPECT_EQ(said.parsed.no_system_config, c.no_system) << what;
    }
}

TEST(CommandLine, MistakesEndWithTwoAndAHint) {
    struct Case {
        std::vector<const char*> argv;
        const char* first_line;
    };
    const Case cases[] = {
        {{"huepad", "--bogus"}, "huepad-k: unknown option '--bogus'\n"},
        {{"huepad", "--windowed", "-v"}, "huepad-k: unknown option '-v'\n"},
        {{"huepad", "page.hpk"}, "huepad-k: unexpected argument 'page.hpk'\n"},
        {{"huepad", "--config"}, "huepad-k: option '--config' needs a file name\n"},
        {{"huepad", "--config="}, "huepad-k: option '--config' needs a file name\n"},
        {{"huepad", "--windowed", "--lang"}, "huepad-k: option '--lang' needs a language\n"},
    };
    for (const Case& c : cases) {
        const Said said = Parse(c.argv);
        const std::string what = c.argv.back();
        EXPECT_EQ(said.code.value_or(-1), kExitUsage) << what;
        EXPECT_EQ(said.out, "") << what;
        EXPECT_EQ(said.err, std::string(c.first_line) + "Try 'huepad-k --help' for more information.\n") << what;
    }
}

}  // namespace
}  // namespace huepad
