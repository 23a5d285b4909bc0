#include "pages/page_counter.h"

#include <string_view>

#include "util/diagnostics.h"

namespace huepad {

const int32_t pageNumbers[kPageCount] = {6, 11, 14, 22, 49, 0};

const char* const topFileNames[kPageCount + 1] = {
    "SaveK001/p0006a.hpk",
    "SaveK001/p0011a.hpk",
    "SaveK001/p0014a.hpk",
    "SaveK001/p0022a.hpk",
    "SaveK001/p0049a.hpk",
    "SaveK001/p0000a.hpk",
    nullptr,
};
const char* const colFileNames[kPageCount + 1] = {
    "SaveK001/p0006b.hpk",
    "SaveK001/p0011b.hpk",
    "SaveK001/p0014b.hpk",
    "SaveK001/p0022b.hpk",
    "SaveK001/p0049b.hpk",
    "SaveK001/p0000b.hpk",
    nullptr,
};
const char* const solveFileNames[kPageCount + 1] = {
    "SaveK001/p0006c.hpk",
    "SaveK001/p0011c.hpk",
    "SaveK001/p0014c.hpk",
    "SaveK001/p0022c.hpk",
    "SaveK001/p0049c.hpk",
    "SaveK001/p0000c.hpk",
    nullptr,
};

const char* const pageTitles[kPageCount] = {
    "Fish Friends", "My House", "Space Trip", "Kitty Cat", "Happy Birthday", "Choo-Choo Train",
};

const char* PageTitleOfFile(const char* file_name) {
    if (!file_name) return nullptr;
    const std::string_view name(file_name);
    for (int i = 0; i < kPageCount; ++i) {
        if (name == topFileNames[i] || name == colFileNames[i] || name == solveFileNames[i]) return pageTitles[i];
    }
    return nullptr;
}

int32_t PageCounter::m_CurrentPage = 0;

PageCounter::PageCounter() { Log("PageCounter::PageCounter() : m_CurrentPage %i", m_CurrentPage); }

int PageCounter::GetPageNumber() {
    Log("PageCounter::GetPageNumber : m_CurrentPage %i", m_CurrentPage);
    return m_CurrentPage;
}

int PageCounter::GetPageFileNumber() {
    Log("PageCounter::GetPageNumber : m_CurrentPage %i", m_CurrentPage);
    return pageNumbers[m_CurrentPage];
}

int32_t& PageCounter::operator++() {
    Log("PageCounter::operator++ : m_CurrentPage %i", m_CurrentPage);
    if (++m_CurrentPage >= kPageCount) m_CurrentPage = 0;
    return m_CurrentPage;
}

int32_t& PageCounter::operator--() {
    Log("PageCounter::operator-- : m_CurrentPage %i", m_CurrentPage);
    if (--m_CurrentPage < 0) m_CurrentPage = kPageCount - 1;
    return m_CurrentPage;
}

PageCounter& GetPageCounter() {
    static PageCounter counter;
    return counter;
}

}  // namespace huepad
