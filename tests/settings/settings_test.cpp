// The settings files: defaults, the system-wide file under the user's,
// locks, the command line over both, and what a bad line or a hostile file
// costs; saving a change keeps what a parent wrote.
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/hostile_files.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

// Gives each test its own fresh temporary folder; files written through it land there and are
// deleted with the folder in TearDown, so no test sees another's files.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array,
        // and the created path is read back from it after the call.
        char pattern[] = "/tmp/huepad-settings-XXXXXX";
        // A failed ASSERT here ends SetUp before m_dir could be used while still empty.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes `text` under m_dir and returns the full path for use as a settings source. It first
    // creates any subfolders in `name`, such as "a/settings.conf". Binary mode keeps the "\r\n" of
    // the CRLF case byte for byte.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = m_dir + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads the whole file as raw bytes; a missing file yields an empty string.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string m_dir;
};

// Builds expected settings through the same text parser the loader uses, so each case states its
// values as a file would. A value the parser refuses fails the test and names its key.
Settings With(std::initializer_list<std::pair<SettingKey, const char*>> values) {
    Settings s;
    for (const auto& [key, value] : values) EXPECT_TRUE(SetSettingFromText(s, key, value)) << SettingKeyName(key);
    return s;
}

// Each case writes up to two files and loads them with its command-line overrides. It then checks
// every key's value text and lock against the expected settings, and the problem lines against an
// exact list.
TEST_F(SettingsFiles, TableOfFilesAndCommandLines) {
    using K = SettingKey;
    struct Case {
        const char* name;
        const char* system;  // nullptr: no such file
        const char* user;
        std::vector<std::pair<SettingKey, std::string>> overrides;
        Settings expected;
        std::vector<SettingKey> locked;
        std::vector<std::string> problems;  // after the folder of the test
    };
    const Case cases[] = {
        {"no files: the defaults", nullptr, nullptr, {}, Settings{}, {}, {}},
        {"empty and comment-only files", "", "# nothing here\n\n   \n", {}, Settings{}, {}, {}},
        {"system file sets defaults",
         "music = off\nmusic-volume = 40\ndisplay = window\n",
         nullptr,
         {},
         With({{K::Music, "off"}, {K::MusicVolume, "40"}, {K::Display, "window"}}),
         {},
         {}},
        {"user file overrides the system file",
         "music = off\nprint = off\n",
         "music = on\nsound-volume = 25\n",
         {},
         With({{K::Print, "off"}, {K::SoundVolume, "25"}}),
         {},
         {}},
        {"spacing, other spellings, trailing comments and CRLF",
         nullptr,
         "  sound=no   # quiet please\r\nquit =false\r\n\tmusic-volume\t=\t0\n",
         {},
         With({{K::Sound, "off"}, {K::Quit, "off"}, {K::MusicVolume, "0"}}),
         {},
         {}},
        {"the last line of a key counts",
         nullptr,
         "print = off\nprint = on\nprint = off\n",
         {},
         With({{K::Print, "off"}}),
         {},
         {}},
        {"lock keeps the system's value against the user file",
         "print = off\nquit = off\nlocked = print, quit\n",
         "print = on\nquit = on\nmusic = off\n",
         {},
         With({{K::Print, "off"}, {K::Quit, "off"}, {K::Music, "off"}}),
         {K::Print, K::Quit},
         {"user.conf:1: \"print\" is locked by the system-wide settings; ignored",
          "user.conf:2: \"quit\" is locked by the system-wide settings; ignored"}},
        {"a lock in the user file is ignored",
         nullptr,
         "locked = music\nmusic = off\n",
         {},
         With({{K::Music, "off"}}),
         {},
         {"user.conf:1: \"locked\" is only taken from the system-wide file; ignored"}},
        {"the command line wins over files and locks",
         "display = window\nlocked = display\n",
         "music = on\n",
         {{K::Display, "fullscreen"}, {K::Music, "off"}, {K::Print, "off"}},
         With({{K::Music, "off"}, {K::Print, "off"}}),
         {K::Display},
         {}},
        {"bad lines cost a line each and keep the setting as it was",
         "sound-volume = 30\n",
         "colour = red\nsound-volume = 101\nmusic = loud\njust words\ndisplay = Window\nsound-volume = -1\n"
         "sound-volume = 7x\nlocked = print\n",
         {},
         With({{K::SoundVolume, "30"}}),
         {},
         {"user.conf:1: unknown key \"colour\"", "user.conf:2: bad value \"101\" for \"sound-volume\"",
          "user.conf:3: bad value \"loud\" for \"music\"", "user.conf:4: not a \"key = value\" line",
          "user.conf:5: bad value \"Window\" for \"display\"", "user.conf: 3 more lines not understood"}},
        {"unknown key in a lock",
         "locked = print, volume\n",
         nullptr,
         {},
         Settings{},
         {K::Print},
         {"system.conf:1: cannot lock unknown key \"volume\""}},
        {"language: the user's file over the system's, the command line over both",
         "language = fr\nlocked = language\n",
         "language = it\n",
         {{K::Language, "pt-br"}},
         With({{K::Language, "pt_BR"}}),
         {K::Language},
         {"user.conf:1: \"language\" is locked by the system-wide settings; ignored"}},
        {"language: a bad value on the command line leaves the file's, with a line",
         nullptr,
         "language = nl\n",
         {{K::Language, "../../etc/\x1b[2J"}},
         With({{K::Language, "nl"}}),
         {},
         {"command line: bad value \"../../etc/?[2J\" for \"language\"; ignored"}},
        {"language: a huge bad value is shown cut short",
         nullptr,
         nullptr,
         {{K::Language, std::string(5000, 'x')}},
         Settings{},
         {},
         {"command line: bad value \"" + std::string(40, 'x') + "...\" for \"language\"; ignored"}},
        {"language: a bad value in the file leaves the desktop's, auto turns a choice back",
         "language = de\n",
         "language = de/../../x\nlanguage = Deutsch\nlanguage = auto\n",
         {},
         Settings{},
         {},
         {"user.conf:1: bad value \"de/../../x\" for \"language\"",
          "user.conf:2: bad value \"Deutsch\" for \"language\""}},
    };
    for (const Case& c : cases) {
        SettingsSources sources;
        // A missing file is given as a path inside a "none" folder that is never created, so the
        // loader meets a file that does not exist. The expected problem lists show this costs no
        // line.
        sources.system_files.push_back(c.system ? write("system.conf", c.system) : m_dir + "/none/system.conf");
        sources.user_file = c.user ? write("user.conf", c.user) : m_dir + "/none/user.conf";
        sources.overrides = c.overrides;
        const LoadedSettings loaded = LoadSettings(sources);
        // Removing both files after each case makes a later case's nullptr mean "absent", never a
        // file left from an earlier case.
        fs::remove(m_dir + "/system.conf");
        fs::remove(m_dir + "/user.conf");
        // Every key in kAllSettingKeys is compared through SettingValueText, so keys a case never
        // mentions must still match their defaults.
        for (const SettingKey key : kAllSettingKeys) {
            EXPECT_EQ(SettingValueText(loaded.settings, key), SettingValueText(c.expected, key))
                << c.name << ": " << SettingKeyName(key);
            const bool locked = std::find(c.locked.begin(), c.locked.end(), key) != c.locked.end();
            EXPECT_EQ(IsLocked(loaded.locks, key), locked) << c.name << ": lock of " << SettingKeyName(key);
        }
        std::vector<std::string> problems;
        // Problem lines begin with the file's full path. Cutting off m_dir and the slash after it
        // leaves "user.conf:1: ...", so the expectations do not depend on the temporary folder's
        // name. Lines such as "command line: ..." do not start with m_dir and are kept whole.
        for (const std::string& p : loaded.problems)
            problems.push_back(p.starts_with(m_dir) ? p.substr(m_dir.size() + 1) : p);
        EXPECT_EQ(problems, c.problems) << c.name;
    }
}

// Each value is set over a stored "it". A refused value must return false and leave "it", which
// tells a refusal apart from values such as "auto" or "" that store the empty string. Cases show
// hyphens becoming underscores, the region upper-cased, and anything after '.' or '@' dropped.
TEST(SettingsLanguage, TakesLanguageCodesAsTheCataloguesNameThemAndNothingElse) {
    struct Case {
        const char* value;
        const char* stored;  // nullptr: refused, the setting unchanged
    };
    const Case cases[] = {
        {"de", "de"},
        {"pt_BR", "pt_BR"},
        {"pt-br", "pt_BR"},
        {"PT_br", "pt_BR"},
        {"de_DE.UTF-8@euro", "de_DE"},
        {"es_419", "es_419"},
        {"fil", "fil"},
        {"auto", ""},
        {"", ""},
        {"en", "en"},
        {"Deutsch", nullptr},
        {"d", nullptr},
        {"de_", nullptr},
        {"de_DEU", nullptr},
        {"de_D1", nullptr},
        {"../de", nullptr},
        {"de/../fr", nullptr},
        {"de fr", nullptr},
        {"C", nullptr},
        {"\xc3\xa9s", nullptr},
    };
    for (const Case& c : cases) {
        Settings s;
        s.language = "it";
        EXPECT_EQ(SetSettingFromText(s, SettingKey::Language, c.value), c.stored != nullptr) << c.value;
        EXPECT_EQ(s.language, c.stored ? c.stored : "it") << c.value;
    }
    // A default-constructed Settings holds an empty language, shown as "auto". A stored code is
    // written back as it is, on a new line after the lines that do not set it.
    Settings automatic;
    EXPECT_EQ(SettingValueText(automatic, SettingKey::Language), "auto");
    automatic.language = "pt_BR";
    EXPECT_EQ(UpdateSettingsText("music = off\n", automatic, SettingKey::Language), "music = off\nlanguage = pt_BR\n");
}

// music-volume comes from the first system file (10 over 20), and sound-volume from the user file
// (30 over 20). The user's "quit = off" is refused because the second system file locks quit, so
// quit keeps its default of true.
TEST_F(SettingsFiles, FirstSystemFolderWinsAndUserFileIsOverAll) {
    SettingsSources sources;
    sources.system_files = {write("a/settings.conf", "music-volume = 10\n"),
                            write("b/settings.conf", "music-volume = 20\nsound-volume = 20\nlocked = quit\n")};
    sources.user_file = write("u/settings.conf", "sound-volume = 30\nquit = off\n");
    const LoadedSettings loaded = LoadSettings(sources);
    EXPECT_EQ(loaded.settings.music_volume, 10);
    EXPECT_EQ(loaded.settings.sound_volume, 30);
    EXPECT_TRUE(loaded.settings.quit) << "a lock from any system folder holds";
    EXPECT_TRUE(IsLocked(loaded.locks, SettingKey::Quit));
}

// Uses each kind of non-regular file from the shared list. Loading must finish within ten seconds,
// keep the defaults and report exactly one "cannot be read" line. Saving over the same path must
// fail with an error rather than replace it.
TEST_F(SettingsFiles, HostileFilesCostALineAndLeaveTheDefaults) {
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        const std::string path = m_dir + "/hostile.conf";
        ASSERT_TRUE(test::make_non_regular(path, c.kind)) << c.name;
        SettingsSources sources;
        sources.user_file = path;
        test::finishes_within(10, c.name, [&] {
            const LoadedSettings loaded = LoadSettings(sources);
            EXPECT_EQ(loaded.settings, Settings{}) << c.name;
            ASSERT_EQ(loaded.problems.size(), 1u) << c.name;
            // rfind with position 0 returns 0 only when the problem line begins with the path
            // followed by ": cannot be read: ".
            EXPECT_EQ(loaded.problems[0].rfind(path + ": cannot be read: ", 0), 0u) << loaded.problems[0];
            // Nor is it replaced by a save.
            std::string error;
            EXPECT_FALSE(SaveSetting(path, With({{SettingKey::Music, "off"}}), SettingKey::Music, error)) << c.name;
            EXPECT_FALSE(error.empty());
        });
        // The path is cleared so the next kind can be created under the same name.
        fs::remove_all(path);
    }
    // Larger than any settings file: not read, not replaced.
    const std::string huge = write("huge.conf", std::string(kMaxSettingsFileBytes + 1, '#'));
    SettingsSources sources;
    sources.user_file = huge;
    const LoadedSettings loaded = LoadSettings(sources);
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_NE(loaded.problems[0].find("cannot be read"), std::string::npos);
    std::string error;
    EXPECT_FALSE(SaveSetting(huge, Settings{}, SettingKey::Music, error));
    EXPECT_EQ(fs::file_size(huge), kMaxSettingsFileBytes + 1);
    // Binary junk is read, and a few lines say it was not understood.
    std::string junk;
    // 7919 is odd, so (i * 7919) % 256 runs through all 256 byte values in every 256 steps. The
    // junk therefore holds newlines, NULs, '=' and high bytes.
    for (int i = 0; i < 4000; ++i) junk.push_back(static_cast<char>((i * 7919) % 256));
    sources.user_file = write("junk.conf", junk);
    const LoadedSettings from_junk = LoadSettings(sources);
    EXPECT_EQ(from_junk.settings, Settings{});
    // At most six lines: the five lines seen per file in the table, plus one count line.
    EXPECT_LE(from_junk.problems.size(), 6u);
    EXPECT_FALSE(from_junk.problems.empty());
}

// UpdateSettingsText rewrites only the line that counts for the key, which is that key's last
// line. Comments, unknown keys and other keys' lines are kept, as is a commented-out "# music =
// on". A key with no line of its own is appended, after a newline is added to text that lacks one.
// The rewritten line loses its trailing comment and takes the "key = value" spacing.
TEST(SettingsText, UpdateKeepsCommentsUnknownLinesAndRewritesTheLineThatCounts) {
    Settings s;
    s.music = false;
    s.sound_volume = 35;
    struct Case {
        const char* original;
        SettingKey key;
        const char* expected;
    };
    const Case cases[] = {
        {"", SettingKey::Music, "music = off\n"},
        {"# mine\ncolour = red", SettingKey::Music, "# mine\ncolour = red\nmusic = off\n"},
        {"# mine\nmusic = on # was loud\nfuture-key = 3\n", SettingKey::Music, "# mine\nmusic = off\nfuture-key = 3\n"},
        {"sound-volume = 1\n# music = on\nsound-volume=2\nmusic-volume = 9\n", SettingKey::SoundVolume,
         "sound-volume = 1\n# music = on\nsound-volume = 35\nmusic-volume = 9\n"},
        {"#music = on\n", SettingKey::Music, "#music = on\nmusic = off\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(UpdateSettingsText(c.original, s, c.key), c.expected) << c.original;
}

// Saving into a folder that does not exist creates it. Lines added by hand survive the next save,
// and the new key is appended after them. Reading the file back gives the same settings, reports
// only the unknown key, and leaves no ".tmp" file behind.
TEST_F(SettingsFiles, SaveMakesTheFolderWritesAtomicallyAndReadsBackTheSame) {
    const std::string path = m_dir + "/config/huepad-k/settings.conf";
    Settings s;
    s.display = DisplaySetting::Window;
    std::string error;
    ASSERT_TRUE(SaveSetting(path, s, SettingKey::Display, error)) << error;
    EXPECT_EQ(read(path), "display = window\n");
    // A parent's own lines survive the next save, and the file reads back.
    std::ofstream(path, std::ios::app) << "# set by hand\nsomething-new = 1\n";
    s.music_volume = 55;
    ASSERT_TRUE(SaveSetting(path, s, SettingKey::MusicVolume, error)) << error;
    EXPECT_EQ(read(path), "display = window\n# set by hand\nsomething-new = 1\nmusic-volume = 55\n");
    SettingsSources sources;
    sources.user_file = path;
    const LoadedSettings loaded = LoadSettings(sources);
    EXPECT_EQ(loaded.settings, s);
    EXPECT_EQ(loaded.problems.size(), 1u) << "the unknown key is still reported";
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// HOME gives HOME/.config unless XDG_CONFIG_HOME is absolute; a relative one is ignored. Relative
// entries in XDG_CONFIG_DIRS, such as "rel", are dropped and the order of the rest is kept. With
// no variables at all, the user path is empty and only /etc/xdg remains.
TEST(SettingsEnvironment, FilesFollowTheBaseDirectoryVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string user;
        std::vector<std::string> system;
    };
    const Case cases[] = {
        {{{"HOME", "/home/k"}}, "/home/k/.config/huepad-k/settings.conf", {"/etc/xdg/huepad-k/settings.conf"}},
        {{{"HOME", "/home/k"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CONFIG_DIRS", "/school:rel:/etc/xdg"}},
         "/cfg/huepad-k/settings.conf",
         {"/school/huepad-k/settings.conf", "/etc/xdg/huepad-k/settings.conf"}},
        {{{"HOME", "/home/k"}, {"XDG_CONFIG_HOME", "relative"}},
         "/home/k/.config/huepad-k/settings.conf",
         {"/etc/xdg/huepad-k/settings.conf"}},
        {{}, "", {"/etc/xdg/huepad-k/settings.conf"}},
    };
    for (const Case& c : cases) {
        // The lookup lambda captures nothing, so it reaches the current case's map through this
        // function-static pointer, which is repointed before each call.
        static const std::map<std::string, std::string>* env = nullptr;
        env = &c.env;
        const SettingsSources sources = SettingsSourcesFromEnvironment([](const char* name) -> const char* {
            const auto it = env->find(name);
            return it == env->end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(sources.user_file, c.user);
        EXPECT_EQ(sources.system_files, c.system);
    }
}

}  // namespace
}  // namespace huepad
