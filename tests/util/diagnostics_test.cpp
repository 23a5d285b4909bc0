/*
 * Checks the logger, the last-error report, the assertion dialog and the string table. Each test
 * runs in its own temporary working directory with a virtual clock installed, so the log file
 * log.txt and its time stamps are predictable. Logging starts switched off. TearDown switches
 * logging off again, removes the clock and any message box handler, then returns to the old
 * directory and deletes the temporary one.
 */
#include "util/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/hostile_files.h"
#include "util/clock.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh working directory: the log lives in "log.txt".
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old_dir = fs::current_path();
        // The process id keeps separate test processes apart. Anything left by an earlier run with
        // the same id is removed first.
        m_dir = fs::temp_directory_path() / ("huepad-diag-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        // Log stamps come from this clock in tenths of a second: 1200050 ms / 100 truncates to
        // 12000.
        SetClock(&m_clock);
        logEnabled = 0;
    }
    void TearDown() override {
        logEnabled = 0;
        SetClock(nullptr);
        // Clears any handler a test installed.
        SetMessageBoxHandler({});
        fs::current_path(m_old_dir);
        fs::remove_all(m_dir);
    }
    // Reads the whole log; a missing file gives an empty string.
    static std::string log_text() {
        std::ifstream in("log.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    VirtualClock m_clock{1200050};
    fs::path m_old_dir, m_dir;
};

TEST_F(DiagnosticsTest, LogIsSilentUntilSwitchedOn) {
    EXPECT_EQ(Log("SCREEN_WIDTH %i", 1024), 1);
    EXPECT_FALSE(fs::exists("log.txt"));
}

TEST_F(DiagnosticsTest, LogLineHasTenthsOfSecondStampAndAccumulates) {
    logEnabled = 1;
    EXPECT_EQ(Log("SCREEN_WIDTH %i  SCREEN_HEIGHT %i", 1024, 768), 1);
    m_clock.advance_ms(99);  // 1200149 still reads 12001
    EXPECT_EQ(Log("LoadPages::LoadCOL : LoadCOL %s", "x"), 1);
    // Each line is the stamp, a colon, two spaces and the formatted text. A later line is appended
    // after the earlier one.
    EXPECT_EQ(log_text(), "12000:  SCREEN_WIDTH 1024  SCREEN_HEIGHT 768\n12001:  LoadPages::LoadCOL : LoadCOL x\n");
}

TEST_F(DiagnosticsTest, LogReturnsZeroWhenFileCannotBeOpened) {
    logEnabled = 1;
    fs::create_directory("log.txt");  // a folder in its place cannot be opened for appending
    EXPECT_EQ(Log("x"), 0);
}

TEST_F(DiagnosticsTest, LogWritesNothingIntoAFifoInTheFilesPlace) {
    logEnabled = 1;
    ASSERT_EQ(::mkfifo("log.txt", 0644), 0);
    // A FIFO takes 64 KB before a write to it waits for good.
    const std::string line(1000, 'x');
    // Each call must return 0. 200 lines of 1000 bytes make 200000 bytes, more than the 64 KB a
    // FIFO takes, so a logger that wrote would block and finishes_within would fail the test.
    test::finishes_within(10, "logging into a FIFO", [&] {
        for (int i = 0; i < 200; ++i) EXPECT_EQ(Log("%s", line.c_str()), 0);
    });
}

TEST_F(DiagnosticsTest, LogLastErrorReportsOnlyNonZeroErrors) {
    logEnabled = 1;
    // With no error set, LogLastError writes nothing, so no file appears.
    ClearLastError();
    LogLastError();
    EXPECT_FALSE(fs::exists("log.txt"));
    errno = ENOENT;
    LogLastError();
    // ENOENT is written as its number, 2, followed by its message text.
    EXPECT_EQ(log_text(), "12000:  LogLastError: 2: No such file or directory\n");
}

TEST_F(DiagnosticsTest, LoggingLeavesTheLastErrorAsItWas) {
    // Both the line written and the file that cannot be opened (a folder in
    // its place) would change errno on the way.
    logEnabled = 1;
    errno = EACCES;
    EXPECT_EQ(Log("first"), 1);
    EXPECT_EQ(errno, EACCES);
    // Removing the file lets a folder take its place for the failing case.
    fs::remove("log.txt");
    fs::create_directory("log.txt");
    errno = ENOSPC;
    EXPECT_EQ(Log("second"), 0);
    EXPECT_EQ(errno, ENOSPC);
    // The second case's folder goes, so the last part can write a real file.
    fs::remove("log.txt");
    // What a caller does: log the failure, then report its error.
    errno = ENOSPC;
    Log("open failed");
    LogLastError();
    EXPECT_EQ(log_text(), "12000:  open failed\n12000:  LogLastError: 28: No space left on device\n");
}

TEST_F(DiagnosticsTest, HuepadLogEnvironmentTurnsLogOn) {
    ::setenv("HUEPAD_LOG", "0", 1);
    InitLogSwitchFromEnvironment();
    EXPECT_EQ(logEnabled, 0);
    ::setenv("HUEPAD_LOG", "1", 1);
    InitLogSwitchFromEnvironment();
    EXPECT_EQ(logEnabled, 1);
    ::unsetenv("HUEPAD_LOG");
}

TEST_F(DiagnosticsTest, AssertFailedShowsWholeReportAndReturnsButton) {
    std::vector<std::string> shown;
    unsigned flags_seen = 0;
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
        shown = {text, caption};
        flags_seen = flags;
        return IDCANCEL;
    });
    // AssertFailed hands back whatever the handler returns.
    EXPECT_EQ(AssertFailed("DeleteObject ( HBMSave )", "Drawbrdr", 112), IDCANCEL);
    EXPECT_EQ(shown[0], "at line 112 in file Drawbrdr: \"DeleteObject ( HBMSave )\": OK to continue.");
    EXPECT_EQ(shown[1], "ASSERTION FAILURE");
    EXPECT_EQ(flags_seen, 0x2011u);

    const std::string long_expression(2000, 'e');
    AssertFailed(long_expression.c_str(), "f", 1);
    // The fixed text is 38 characters. Adding the one-character file name, the one-digit line and
    // the 2000-character expression shows the report is not cut short.
    EXPECT_EQ(shown[0].size(), 38u + 1 + 1 + long_expression.size());
}

TEST_F(DiagnosticsTest, StringBuffersHoldTwoTextsAtOnce) {
    // The second argument picks the buffer. The caption's 1 keeps its own, while calls with 0
    // share one.
    const char* caption = LoadResString(1, 1);
    const char* text = LoadResString(2, 0);
    EXPECT_STREQ(caption, "Start Up");
    EXPECT_STREQ(text, "Could not start timer.");
    // This call with 0 overwrites the buffer text points into, so text now reads id 7's string.
    LoadResString(7, 0);
    EXPECT_STREQ(text, "This is not a huepad page.");
    EXPECT_STREQ(LoadResString(3, 0),
                 "This program is designed to run full-screen at 1024x768 resolution.  Change your display to this "
                 "setting and then restart the program.");
    // An unknown id gives an empty string.
    EXPECT_STREQ(LoadResString(99, 0), "");
}

}  // namespace
}  // namespace huepad
