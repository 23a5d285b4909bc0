// huepad-tool midi-check and midi-render, run as a user would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using testing::append;
using testing::Bytes;
using testing::smf;
using testing::vlq;

struct ToolRun {
    int exit_code;
    std::string out;
};

// Runs the tool through the shell and gathers its standard output. If popen fails, or the process
// ends by a signal rather than a normal exit, exit_code stays -1.
ToolRun run_tool(const std::string& args) {
    // Standard error is discarded, so the expected messages must be printed on standard output to
    // be compared.
    const std::string command = std::string(HUEPAD_TOOL) + " " + args + " 2>/dev/null";
    std::FILE* p = ::popen(command.c_str(), "r");
    ToolRun r{-1, {}};
    if (!p) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) r.out += buffer;
    const int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The process id in the name keeps concurrent test processes from sharing the same files.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "/huepad_tool_" + std::to_string(::getpid()) + "_" + name;
}

TEST(MidiCheck, ReportsTheHeaderAndTicksOrTheLoaderMessage) {
    struct Case {
        const char* name;
        Bytes bytes;
        ToolRun expected;
    };
    // Ticks are listed per track. In "two tracks", the first track's end comes after a 0x60 delta,
    // giving 96, and the second track ends after 0x10, giving 16. With no tracks the list is
    // empty. In "bad track", the bytes 00 90 3C stop where the second data byte would be, which is
    // offset 3.
    const Case cases[] = {
        {"two tracks", smf(1, 96, {{0x00, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x2F, 0x00}, {0x10, 0xFF, 0x2F}}),
         {0, "ok format=1 tracks=2 division=96 ticks=96,16\n"}},
        {"no tracks", testing::header(1, 0, 480), {0, "ok format=1 tracks=0 division=480 ticks=\n"}},
        {"format 2", testing::header(2, 1, 96), {1, "The format of this MIDI file is not supported by this program.\n"}},
        {"bad track", smf(0, 96, {{0x00, 0x90, 0x3C}}),
         {1, "Error encountered in file: Track 0 Offset 3: Message second data byte problem.\n"}},
    };
    for (const Case& c : cases) {
        const std::string path = temp_path("check.mid");
        ASSERT_TRUE(testing::write_file(path, c.bytes));
        const ToolRun r = run_tool("midi-check " + path);
        // Each check names its case, so a failure shows which input it came from.
        EXPECT_EQ(r.exit_code, c.expected.exit_code) << "case: " << c.name;
        EXPECT_EQ(r.out, c.expected.out) << "case: " << c.name;
        // The file is removed on each pass so the next case writes its own bytes to the same path.
        std::filesystem::remove(path);
    }
    const ToolRun missing = run_tool("midi-check " + temp_path("missing.mid"));
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "File cannot be loaded for reading.\n");
}

// Reads a WAV file that has a 44-byte header: the rate is little-endian at bytes 24–27, the
// channel count is the low byte at 22, and the samples are interleaved 16-bit little-endian. A
// file shorter than 44 bytes yields no samples and leaves rate and channels untouched.
std::vector<int16_t> read_wav(const std::string& path, int& rate, int& channels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 44) return {};
    rate = b[24] | b[25] << 8 | b[26] << 16 | b[27] << 24;
    channels = b[22];
    std::vector<int16_t> samples((b.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8);
    return samples;
}

TEST(MidiRender, PlaysInLockstepWithTheTimerAndLoops) {
    // One tick per millisecond: notes at 0, 250, 500 and 750 ms, each held
    // 150 ms, the end at 1150. The reload takes one more callback, so the
    // second pass starts 1151 ms after the first.
    Bytes body;
    const uint8_t keys[] = {60, 67, 64, 72};
    for (int i = 0; i < 4; ++i) {
        // The 100-tick gap after each 150-tick note puts the onsets 250 ticks apart.
        append(body, vlq(i == 0 ? 0 : 100));
        append(body, {0x90, keys[i], 0x70});
        append(body, vlq(150));
        append(body, {0x80, keys[i], 0x40});
    }
    // The last note-off is at 750 + 150 = 900 ticks, so 250 more places the end at 1150.
    append(body, vlq(250));
    append(body, {0xFF, 0x2F, 0x00});
    const std::string mid = temp_path("loop.mid"), wav = temp_path("loop.wav");
    // A division of 500 at MIDI's default tempo of 500000 µs per quarter gives 1 ms per tick.
    ASSERT_TRUE(testing::write_file(mid, smf(0, 500, {body})));
    const ToolRun r = run_tool("midi-render " + mid + " " + wav + " 2.5");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("clipped samples 0"), std::string::npos) << r.out;
    int rate = 0, channels = 0;
    const std::vector<int16_t> pcm = read_wav(wav, rate, channels);
    std::filesystem::remove(mid);
    std::filesystem::remove(wav);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
    // 2.5 s at 44100 Hz is 110250 frames, and there are two samples per frame.
    ASSERT_EQ(pcm.size(), 2u * 110250u);

    // Energy per millisecond.
    std::vector<double> ms(2500);
    for (size_t m = 0; m < ms.size(); ++m)
        for (size_t i = 2 * (m * 441 / 10); i < 2 * ((m + 1) * 441 / 10); ++i) ms[m] += double(pcm[i]) * pcm[i];
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 3000) << "clearly audible";

    // Each note starts at its time: a fading note before, a jump after. (The
    // SoundFont's samples differ in attack, some take 10 ms to rise.)
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 4; ++n) {
            const int at = pass * 1151 + n * 250;
            double before = 0, after = 0;
            // The window before a note is the 20 ms ending 1 ms ahead of it. The 1e6 floor in the
            // check covers the silence before the first note.
            for (int m = at - 21; m < at - 1; ++m) before += m >= 0 ? ms[m] : 0;
            for (int m = std::max(at - 1, 0); m < at + 19; ++m) after += ms[m];
            EXPECT_GT(after, 3 * before + 1e6) << "pass " << pass << " note " << n << " at " << at << " ms";
        }
    }
}

TEST(MidiRender, RefusesABadFileWithTheLoaderMessage) {
    const std::string mid = temp_path("bad.mid");
    // A format-0 header that claims two tracks, with no track chunks following, is inconsistent.
    ASSERT_TRUE(testing::write_file(mid, testing::header(0, 2, 96)));
    const ToolRun r = run_tool("midi-render " + mid + " " + temp_path("bad.wav") + " 1");
    std::filesystem::remove(mid);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error due to inconsistent information in MIDI header chunk.\n");
    // A failed render must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(temp_path("bad.wav")));
}

}  // namespace
}  // namespace huepad::music
