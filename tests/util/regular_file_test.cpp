// The one reader of outside files that may be anything: each kind of thing
// in a file's place gives its own answer at once, and nothing is read from
// what is not a regular file of a sensible size.
#include "util/regular_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/hostile_files.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh folder named by process id, cleared of leftovers first.
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("huepad-regular-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Writes text in binary mode so bytes are kept as given, and returns the full path.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path m_dir;
};

TEST_F(RegularFileTest, ReadsWholeRegularFilesUpToTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        uint64_t limit;
        FileReadResult want;
    };
    const Case cases[] = {
        {"ten bytes", "0123456789", 10, FileReadResult::Ok},
        {"empty", "", 10, FileReadResult::Ok},
        {"one byte over", "0123456789X", 10, FileReadResult::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts non-empty, to show that an accepted read replaces its contents and a
        // refused one leaves it empty.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(ReadRegularFile(write(c.name, c.text), c.limit, bytes), c.want);
        const std::string got(bytes.begin(), bytes.end());
        // 10 bytes at a limit of 10 are accepted; 11 give TooLarge and no bytes.
        EXPECT_EQ(got, c.want == FileReadResult::Ok ? c.text : "");
    }
    std::vector<uint8_t> bytes{1};
    EXPECT_EQ(ReadRegularFile((m_dir / "absent").string(), 10, bytes), FileReadResult::Missing);
    EXPECT_TRUE(bytes.empty());
    // A path under a missing folder also counts as Missing rather than another failure.
    EXPECT_EQ(ReadRegularFile((m_dir / "absent" / "below").string(), 10, bytes), FileReadResult::Missing);
    EXPECT_STREQ(DescribeFileRead(FileReadResult::TooLarge), "too large");
}

TEST_F(RegularFileTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
    int n = 0;
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        SCOPED_TRACE(c.name);
        const std::string path = (m_dir / ("thing" + std::to_string(n++))).string();
        ASSERT_TRUE(test::make_non_regular(path, c.kind));
        std::vector<uint8_t> bytes{1};
        FileReadResult result = FileReadResult::Ok;
        // Each kind must be refused before finishes_within's limit, so an opener that blocked on a
        // FIFO or device would fail the test.
        test::finishes_within(10, c.name, [&] { result = ReadRegularFile(path, 1 << 20, bytes); });
        EXPECT_EQ(result, FileReadResult::NotARegularFile);
        EXPECT_TRUE(bytes.empty());
        // The opener alone also gives -1 for each of these kinds.
        test::finishes_within(10, c.name, [&] { EXPECT_EQ(OpenRegularFileForReading(path), -1); });
    }
}

}  // namespace
}  // namespace huepad
