// Which SoundFont the built-in synthesizer takes, and how loud the song comes
// out with each General MIDI SoundFont this machine has: whichever one the
// system's default points at, the music stays a background to the effects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/midi/builtin_synth.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

class SoundFontLookup : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(m_root);
        fs::create_directories(m_system);
        fs::create_directories(m_exe / "resources");
    }
    void TearDown() override { fs::remove_all(m_root); }
    static void touch(const fs::path& p) { std::ofstream(p) << "sfbk"; }

    fs::path m_root = fs::temp_directory_path() / ("huepad-sf-" + std::to_string(::getpid()));
    fs::path m_system = m_root / "sf2";
    fs::path m_exe = m_root / "bin";
};

TEST_F(SoundFontLookup, TheSystemDefaultComesFirstThenTimGM6mbThenTheProgramsOwn) {
    using midi::BuiltInSynth;
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), "");

    touch(m_exe / "TimGM6mb.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), (m_exe / "TimGM6mb.sf2").string());
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, {}), "") << "no program folder, no search beside it";
    touch(m_exe / "resources" / "TimGM6mb.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), (m_exe / "resources" / "TimGM6mb.sf2").string());
    touch(m_system / "TimGM6mb.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), (m_system / "TimGM6mb.sf2").string());

    // The alternative: a link to whichever SoundFont the system chose.
    touch(m_system / "FluidR3_GM.sf2");
    fs::create_symlink(m_system / "FluidR3_GM.sf2", m_system / "default-GM.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), (m_system / "default-GM.sf2").string());
}

TEST_F(SoundFontLookup, ADanglingOrOddDefaultFallsThrough) {
    using midi::BuiltInSynth;
    touch(m_system / "TimGM6mb.sf2");
    const std::string fallback = (m_system / "TimGM6mb.sf2").string();
    // Its package removed, the link stays behind for a while.
    fs::create_symlink(m_system / "gone.sf2", m_system / "default-GM.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), fallback);
    fs::remove(m_system / "default-GM.sf2");
    fs::create_directory(m_system / "default-GM.sf2");
    EXPECT_EQ(BuiltInSynth::find_soundfont(m_system, m_exe), fallback);
}

// ---- levels ----

struct Level {
    double rms_dbfs = -200;
    double peak_dbfs = -200;
    bool ok = false;
};

// The song as the program plays it, rendered by the tool for `seconds`.
Level render_level(const std::string& font, double seconds) {
    const std::string wav =
        (fs::temp_directory_path() / ("huepad-sf-level-" + std::to_string(::getpid()) + ".wav")).string();
    const std::string command = std::string(HUEPAD_TOOL) + " midi-render " + HUEPAD_SONG + " " + wav + " " +
                                std::to_string(seconds) + " '" + font + "' >/dev/null 2>&1";
    Level level;
    if (std::system(command.c_str()) != 0) return level;
    std::ifstream in(wav, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(wav);
    if (b.size() <= 44) return level;
    double sum = 0;
    int peak = 0;
    const size_t n = (b.size() - 44) / 2;
    for (size_t i = 0; i < n; ++i) {
        const int s = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
        sum += double(s) * s;
        peak = std::max(peak, std::abs(s));
    }
    level.rms_dbfs = 10 * std::log10(sum / n / (32768.0 * 32768.0) + 1e-20);
    level.peak_dbfs = 20 * std::log10(peak / 32768.0 + 1e-10);
    level.ok = true;
    return level;
}

// Every General MIDI SoundFont the distribution's packages put here, each
// file once (default-GM.sf2 is a link to one of them), and those in the
// folders HUEPAD_TEST_SOUNDFONT_DIRS names (colon-separated): a SoundFont
// package unpacked somewhere is measured without installing it, which would
// change the machine's default.
std::vector<fs::path> installed_soundfonts() {
    std::vector<std::string> dirs = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3"};
    if (const char* extra = std::getenv("HUEPAD_TEST_SOUNDFONT_DIRS")) {
        std::string list = extra;
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) dirs.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    std::set<fs::path> seen;
    std::vector<fs::path> fonts;
    for (const std::string& dir : dirs) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const fs::path ext = entry.path().extension();
            if (ext != ".sf2" && ext != ".sf3") continue;
            const fs::path real = fs::canonical(entry.path(), ec);
            if (ec || !fs::is_regular_file(real) || !seen.insert(real).second) continue;
            fonts.push_back(real);
        }
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

constexpr double kSeconds = 40;
// "A few decibels": a SoundFont's instruments differ in loudness from one
// another, and the song is a handful of them.
constexpr double kToleranceDb = 4.0;
constexpr const char* kReference = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(SoundFontLevels, TheSongWithTheReferenceSoundFontIsABackgroundLevel) {
    if (!fs::is_regular_file(kReference)) GTEST_SKIP() << "TimGM6mb is a dependency of the program";
    const Level ref = render_level(kReference, kSeconds);
    ASSERT_TRUE(ref.ok);
    std::printf("%-60s RMS %6.1f dBFS, peak %6.1f dBFS\n", kReference, ref.rms_dbfs, ref.peak_dbfs);
    // Under the effects, well above silence, and no clipping.
    EXPECT_GT(ref.rms_dbfs, -34.0);
    EXPECT_LT(ref.rms_dbfs, -22.0);
    EXPECT_LT(ref.peak_dbfs, -1.0);
}

TEST(SoundFontLevels, EveryInstalledSoundFontPlaysTheSongWithinAFewDecibelsOfTheReference) {
    if (!fs::is_regular_file(kReference)) GTEST_SKIP() << "TimGM6mb is a dependency of the program";
    const Level ref = render_level(kReference, kSeconds);
    ASSERT_TRUE(ref.ok);
    for (const fs::path& font : installed_soundfonts()) {
        if (font == fs::canonical(kReference)) continue;
        const Level level = render_level(font.string(), kSeconds);
        ASSERT_TRUE(level.ok) << font;
        std::printf("%-60s RMS %6.1f dBFS (%+.1f dB), peak %6.1f dBFS\n", font.c_str(), level.rms_dbfs,
                    level.rms_dbfs - ref.rms_dbfs, level.peak_dbfs);
        EXPECT_NEAR(level.rms_dbfs, ref.rms_dbfs, kToleranceDb) << font;
        EXPECT_LT(level.peak_dbfs, -1.0) << font;
    }
}

}  // namespace
}  // namespace huepad
