/*
 * Checks that LibraryMessagesToLog, while it exists, sends whatever reaches descriptor 2 into
 * log.txt as lines prefixed with its name and " : ", then gives descriptor 2 back to where it
 * pointed, and checks how LogLinesOf cuts text into log lines. The fixture moves into a folder of
 * its own, turns logEnabled on and points descriptor 2 at terminal.txt. TearDown undoes this in
 * reverse order, so each test starts from the same terminal and log state. Text is flushed before
 * every descriptor swap so that nothing buffered lands in the wrong file.
 */
#include "platform/library_messages/library_messages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "util/diagnostics.h"

namespace huepad::platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as text, for comparing what reached the terminal file and the log.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test runs in its own folder (the log is "log.txt" there) with
// descriptor 2 pointing at a file of its own, standing in for the terminal.
class LibraryMessages : public ::testing::Test {
protected:
    void SetUp() override {
        m_old_dir = fs::current_path();
        // The process id keeps separate test processes out of each other's folders; remove_all
        // clears what an earlier run left there.
        m_dir = fs::temp_directory_path() / ("huepad-libmsg-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        logEnabled = 1;
        std::fflush(stderr);
        // The copy of the real descriptor 2 is what TearDown restores.
        m_real_stderr = ::dup(2);
        // Opened relative to the new current folder; dup2 makes it descriptor 2, and the extra
        // descriptor is closed at once.
        const int terminal = ::open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(terminal, 0);
        ::dup2(terminal, 2);
        ::close(terminal);
    }
    void TearDown() override {
        // Flushed before the swap back, so stdio text written during the test still lands in
        // terminal.txt.
        std::fflush(stderr);
        ::dup2(m_real_stderr, 2);
        ::close(m_real_stderr);
        logEnabled = 0;
        // The folder is left before it is removed.
        fs::current_path(m_old_dir);
        fs::remove_all(m_dir);
    }
    // One line through the raw descriptor, one through stdio and one through iostream; the suffix
    // tells which path a line in the log came from.
    static void write_all_three_ways(const char* what) {
        const std::string raw = std::string(what) + " raw\n";
        ASSERT_EQ(::write(2, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
        std::fprintf(stderr, "%s stdio\n", what);  // stderr is unbuffered, but a flush is the library's to make
        std::cerr << what << " iostream" << std::endl;
    }

    fs::path m_old_dir, m_dir;
    int m_real_stderr = -1;
};

TEST_F(LibraryMessages, WhatLibrariesWriteGoesToTheLogAndLaterWritesToTheTerminal) {
    write_all_three_ways("before");
    {
        LibraryMessagesToLog capture("Probe");
        EXPECT_TRUE(capture.capturing());
        // Only these three lines may reach the log, each under the "Probe" name.
        write_all_three_ways("JACK server not running?");
    }
    write_all_three_ways("after");

    const std::string terminal = read_text("terminal.txt");
    EXPECT_EQ(terminal, "before raw\nbefore stdio\nbefore iostream\nafter raw\nafter stdio\nafter iostream\n");
    const std::string log = read_text("log.txt");
    for (const char* line : {"Probe : JACK server not running? raw\n", "Probe : JACK server not running? stdio\n",
                             "Probe : JACK server not running? iostream\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << "missing " << line << "in:\n" << log;
    }
    // Text written before the capture began or after it ended never reaches the log.
    EXPECT_EQ(log.find("before"), std::string::npos);
    EXPECT_EQ(log.find("after"), std::string::npos);
}

TEST_F(LibraryMessages, TwoCapturesOneAfterAnotherEachLogUnderTheirOwnName) {
    {
        LibraryMessagesToLog capture("Audio");
        std::fprintf(stderr, "ALSA lib: no card\n");
    }
    {
        LibraryMessagesToLog capture("Midi");
        std::fprintf(stderr, "no server\n");
    }
    const std::string log = read_text("log.txt");
    EXPECT_NE(log.find("Audio : ALSA lib: no card\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Midi : no server\n"), std::string::npos) << log;
    // The second capture's text is logged under its own name only, not the first capture's.
    EXPECT_EQ(log.find("Audio : no server"), std::string::npos) << log;
    EXPECT_EQ(read_text("terminal.txt"), "");
}

// With descriptor 2 closed, the capture reports it is not capturing and must not take number 2 for
// itself, either while it lives or after it ends. Descriptor 2 is restored from the kept copy
// afterwards, so TearDown still has a descriptor to swap.
TEST_F(LibraryMessages, AClosedDescriptorIsLeftClosed) {
    std::fflush(stderr);
    const int kept = ::dup(2);
    ::close(2);
    {
        LibraryMessagesToLog capture("Probe");
        EXPECT_FALSE(capture.capturing());
        EXPECT_LT(::fcntl(2, F_GETFD), 0) << "no descriptor took number 2";
    }
    EXPECT_LT(::fcntl(2, F_GETFD), 0);
    ::dup2(kept, 2);
    ::close(kept);
}

TEST(LogLinesOf, KeepsTextLinesDropsBlanksAndCountsWhatIsCut) {
    struct Case {
        std::string text;
        size_t max_lines;
        std::vector<std::string> lines;
    };
    // Blank and whitespace-only lines are dropped, trailing spaces and "\r" are cut, and a last
    // line without "\n" is kept. With max_lines 2, the four lines "1" to "4" give "1" and "2" plus
    // a note counting the 2 that were cut.
    const Case cases[] = {
        {"", 5, {}},
        {"\n\n  \n", 5, {}},
        {"\nMidiOutJack::initialize: JACK server not running?\n\n",
         5,
         {"MidiOutJack::initialize: JACK server not running?"}},
        {"a\r\nb  \nc", 5, {"a", "b", "c"}},
        {"1\n2\n3\n4\n", 2, {"1", "2", "2 more lines not logged"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LogLinesOf(c.text, c.max_lines), c.lines) << "text: " << c.text;
}

}  // namespace
}  // namespace huepad::platform
