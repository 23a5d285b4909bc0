// The page ring and its file names.
#include "pages/page_counter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "page_fixtures.h"

namespace huepad {
namespace {

// The index is one value for the whole program; bring it back to 0.
void rewind_to_first(PageCounter& counter) {
    while (counter.GetPageNumber() != 0) ++counter;
}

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
    EXPECT_EQ(&index, &(--counter));
}

TEST(PageCounter, LogsTheIndexBeforeTheStep) {
    test::TempDir dir;
    PageCounter& counter = GetPageCounter();
    rewind_to_first(counter);
    --counter;  // index 5
    test::LogOn log;
    ++counter;
    --counter;
    counter.GetPageFileNumber();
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
    ++counter;
}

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

}  // namespace
}  // namespace huepad
