// The page ring and its file names.
#include "pages/page_counter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "page_fixtures.h"

namespace huepad {
namespace {

// The index is one value for the whole program; bring it back to 0.
void rewind_to_first(PageCounter& counter) {
    while (counter.GetPageNumber() != 0) ++counter;
}

// The ring starts as six pages, and index and file number differ: index 0 opens page file 6, and
// index 5 opens page file 0. Stepping below 0 wraps to 5, and stepping past 5 wraps to 0.
TEST(PageCounter, StartsAtTheFirstPageAndWrapsBothWays) {
    PageCounter& counter = GetPageCounter();
    EXPECT_EQ(&counter, &GetPageCounter());
    rewind_to_first(counter);
    EXPECT_EQ(counter.GetPageFileNumber(), 6);
    EXPECT_EQ(--counter, 5);
    EXPECT_EQ(counter.GetPageFileNumber(), 0);
    EXPECT_EQ(++counter, 0);
    const int forward[] = {1, 2, 3, 4, 5, 0};
    for (int expected : forward) EXPECT_EQ(++counter, expected);
    const int backward[] = {5, 4, 3, 2, 1, 0};
    for (int expected : backward) EXPECT_EQ(--counter, expected);
    // The result is the class-wide index itself.
    int32_t& index = ++counter;
    // Both operators return a reference to the same shared index, not a copy, so the two addresses
    // compare equal.
    EXPECT_EQ(&index, &(--counter));
}

// Each log line carries the index as it was on entry, so the expected lines are searched in order,
// each search starting where the previous one matched.
TEST(PageCounter, LogsTheIndexBeforeTheStep) {
    test::TempDir dir;
    PageCounter& counter = GetPageCounter();
    rewind_to_first(counter);
    --counter;  // index 5
    test::LogOn log;
    ++counter;
    --counter;
    // This call logs under the GetPageNumber name with the index (5), not the file number it
    // returns (0).
    counter.GetPageFileNumber();
    // Constructing a second counter logs the shared index, and the check further down shows that
    // it leaves that index alone.
    PageCounter another;
    const std::string text = test::read_text("log.txt");
    const char* lines[] = {
        "PageCounter::operator++ : m_CurrentPage 5\n",
        "PageCounter::operator-- : m_CurrentPage 0\n",
        "PageCounter::GetPageNumber : m_CurrentPage 5\n",  // GetPageFileNumber logs the index, not 0
        "PageCounter::PageCounter() : m_CurrentPage 5\n",
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\nlog:\n" << text;
        at = found;
    }
    EXPECT_EQ(another.GetPageNumber(), 5) << "constructing does not reset the index";
    // Steps from 5 back to 0 so the shared index is left at the first page.
    ++counter;
}

// Each table row i is named from pageNumbers[i] with layer letter a, b or c. Each table ends with
// a null entry at kPageCount.
TEST(PageTable, NamesFollowThePageNumbers) {
    for (int i = 0; i < kPageCount; ++i) {
        char name[32];
        for (const auto& [column, letter] : {std::pair{topFileNames, 'a'}, {colFileNames, 'b'}, {solveFileNames, 'c'}}) {
            std::snprintf(name, sizeof name, "SaveK001/p%04d%c.hpk", pageNumbers[i], letter);
            EXPECT_STREQ(column[i], name) << "index " << i;
        }
    }
    EXPECT_EQ(topFileNames[kPageCount], nullptr);
    EXPECT_EQ(colFileNames[kPageCount], nullptr);
    EXPECT_EQ(solveFileNames[kPageCount], nullptr);
    EXPECT_STREQ(colFileNames[5], "SaveK001/p0000b.hpk");
}

// Makes `name` in the page folder: a regular file unless it names a link
// ("->" target) or a folder ("/" at the end).
void make_entry(const std::string& entry) {
    namespace fs = std::filesystem;
    // The arrow is checked first, so "p0100c.hpk->/etc/hostname" makes a link named p0100c.hpk
    // that points to /etc/hostname.
    const size_t arrow = entry.find("->");
    if (arrow != std::string::npos) {
        fs::create_symlink(entry.substr(arrow + 2), "SaveK001/" + entry.substr(0, arrow));
    } else if (entry.back() == '/') {
        fs::create_directory("SaveK001/" + entry);
    } else {
        std::ofstream("SaveK001/" + entry) << "x";
    }
}

// For example, 205 gives p0205a.hpk, p0205b.hpk and p0205c.hpk: the three layers of one complete
// page.
std::vector<std::string> whole_page(int number) {
    std::vector<std::string> names;
    for (char layer : {'a', 'b', 'c'}) {
        char name[16];
        std::snprintf(name, sizeof name, "p%04d%c.hpk", number, layer);
        names.push_back(name);
    }
    return names;
}

TEST(FurtherPages, TheFolderDecidesWhichPagesFollowTheSix) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::vector<int32_t> numbers;
    };
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // A page joins only if all three layers are regular files, its number is 100 or more, and its
    // names match p, four digits, a lowercase layer letter and .hpk exactly. Found pages are
    // sorted ascending, whatever order they were created in.
    const Case cases[] = {
        {"only the six", join({whole_page(6), whole_page(11)}), {}},
        {"in number order",
         join({whole_page(205), whole_page(100), whole_page(9999), whole_page(101)}),
         {100, 101, 205, 9999}},
        {"below 100", join({whole_page(99), whole_page(50)}), {}},
        {"half there", join({{"p0100a.hpk", "p0100b.hpk"}, {"p0101b.hpk", "p0101c.hpk"}, whole_page(102)}), {102}},
        {"a link in place of a layer",
         join({{"p0100a.hpk", "p0100b.hpk", "p0100c.hpk->/etc/hostname"}, whole_page(101)}),
         {101}},
        {"a link in place of the colour layer",
         join({{"p0100a.hpk", "p0100b.hpk->../SaveK001/p0101b.hpk", "p0100c.hpk"}, whole_page(101)}),
         {101}},
        {"a folder in place of a layer", join({{"p0100a.hpk", "p0100b.hpk/", "p0100c.hpk"}}), {}},
        {"other names", {"p100b.hpk", "p01000b.hpk", "p0100B.hpk", "p0100b.hpk.tmp", "x0100b.hpk", "p01x0b.hpk"}, {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder. Its scan result replaces the previous one, which the
        // RingSize check confirms case by case.
        test::TempDir dir;
        std::filesystem::create_directory("SaveK001");
        for (const std::string& e : c.entries) make_entry(e);
        EXPECT_EQ(ScanFurtherPages("SaveK001"), static_cast<int>(c.numbers.size())) << c.name;
        ASSERT_EQ(RingSize(), kPageCount + static_cast<int>(c.numbers.size())) << c.name;
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            const int index = kPageCount + static_cast<int>(i);
            EXPECT_EQ(RingPageNumber(index), c.numbers[i]) << c.name;
            char name[32];
            std::snprintf(name, sizeof name, "SaveK001/p%04db.hpk", c.numbers[i]);
            EXPECT_EQ(RingFileName(index, 'b'), name) << c.name;
        }
    }
    // Drops the last case's pages so later tests see a ring of six.
    ForgetFurtherPages();
}

// With 120 and 300 found, the ring has eight entries: index 6 is page 120 and index 7 is page 300.
// Stepping below 0 now wraps to 7. RingFileName takes any layer letter, such as 't', and builds
// the name from the page number.
TEST(FurtherPages, TheRingTurnsThroughThemAndTheirNumbersPickTheFiles) {
    test::TempDir dir;
    std::filesystem::create_directory("SaveK001");
    for (int n : {300, 120})
        for (const std::string& e : whole_page(n)) make_entry(e);
    ASSERT_EQ(ScanFurtherPages("SaveK001"), 2);
    PageCounter& counter = GetPageCounter();
    rewind_to_first(counter);
    EXPECT_EQ(--counter, 7);
    EXPECT_EQ(counter.GetPageFileNumber(), 300);
    EXPECT_EQ(RingFileName(7, 'c'), "SaveK001/p0300c.hpk");
    EXPECT_EQ(RingFileName(7, 't'), "SaveK001/p0300t.hpk");
    EXPECT_EQ(--counter, 6);
    EXPECT_EQ(counter.GetPageFileNumber(), 120);
    EXPECT_EQ(--counter, 5);
    EXPECT_EQ(counter.GetPageFileNumber(), 0);
    for (int i = 0; i < kPageCount; ++i) EXPECT_EQ(RingFileName(i, 'a'), topFileNames[i]);
    EXPECT_EQ(++counter, 6);
    EXPECT_EQ(++counter, 7);
    EXPECT_EQ(++counter, 0);
    // Back to the six: an index beyond them returns to the first page.
    --counter;
    ForgetFurtherPages();
    // The index was 7, which is past the six that remain, so the page number reads as 0.
    EXPECT_EQ(counter.GetPageNumber(), 0);
    EXPECT_EQ(--counter, 5);
    // Leaves the shared index at 0 for the tests that follow.
    rewind_to_first(counter);
}

// There are 1004 complete pages: 100 through 1098, plus 9995 through 9999. The scan keeps the
// lowest kMaxFurtherPages (999), so index kPageCount + 998 holds page 1098.
TEST(FurtherPages, AtMostTheLowest999AreTaken) {
    test::TempDir dir;
    std::filesystem::create_directory("SaveK001");
    // Five above the 999 lowest: they are the ones left out.
    for (int n = 9999; n >= 9995; --n)
        for (const std::string& e : whole_page(n)) make_entry(e);
    for (int n = 100; n < 100 + 999; ++n)
        for (const std::string& e : whole_page(n)) make_entry(e);
    EXPECT_EQ(ScanFurtherPages("SaveK001"), kMaxFurtherPages);
    EXPECT_EQ(RingSize(), kPageCount + 999);
    EXPECT_EQ(RingPageNumber(kPageCount), 100);
    EXPECT_EQ(RingPageNumber(kPageCount + 998), 100 + 998) << "9995 and up are not taken";
    // A folder that does not exist yields 0 pages and also clears the 999 found before, bringing
    // the ring back to six.
    EXPECT_EQ(ScanFurtherPages("no-such-folder"), 0);
    EXPECT_EQ(RingSize(), kPageCount);
}

}  // namespace
}  // namespace huepad
