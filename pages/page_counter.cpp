/*
 * Keeps the ring of pages: the six fixed pages from the name tables, then further pages found by
 * scanning the page folder. The scanned numbers live in one function-local vector, which RingSize,
 * RingPageNumber and RingFileName read. The counter's class-wide index moves round that ring and
 * wraps at both ends. Scanning or forgetting sends the index back to 0 when it would lie beyond
 * the new ring, so callers may pass it straight to the Ring functions.
 */
#include "pages/page_counter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {

// The sixth page's number is 0, so its files are the p0000 names in the columns below.
const int32_t pageNumbers[kPageCount] = {6, 11, 14, 22, 49, 0};

const char* const topFileNames[kPageCount + 1] = {
    "SaveK001/p0006a.hpk", "SaveK001/p0011a.hpk", "SaveK001/p0014a.hpk", "SaveK001/p0022a.hpk",
    "SaveK001/p0049a.hpk", "SaveK001/p0000a.hpk", nullptr,
};
const char* const colFileNames[kPageCount + 1] = {
    "SaveK001/p0006b.hpk", "SaveK001/p0011b.hpk", "SaveK001/p0014b.hpk", "SaveK001/p0022b.hpk",
    "SaveK001/p0049b.hpk", "SaveK001/p0000b.hpk", nullptr,
};
const char* const solveFileNames[kPageCount + 1] = {
    "SaveK001/p0006c.hpk", "SaveK001/p0011c.hpk", "SaveK001/p0014c.hpk", "SaveK001/p0022c.hpk",
    "SaveK001/p0049c.hpk", "SaveK001/p0000c.hpk", nullptr,
};

// The six page titles; the title card under the page shows them in the
// chosen language, as do messages about a page's files.
const char* const pageTitles[kPageCount] = {
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("Fish Friends"),
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("My House"),
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("Space Trip"),
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("Kitty Cat"),
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("Happy Birthday"),
    // Translators: a page title: one line of 176 x 30 pixels.
    TR_NOOP("Choo-Choo Train"),
};

const char* PageTitleOfFile(const char* file_name) {
    if (!file_name) return nullptr;
    const std::string_view name(file_name);
    for (int i = 0; i < kPageCount; ++i) {
        // The match is exact: "SaveK001/p0011b.hpk" gives index 1's title, while
        // "./SaveK001/p0011b.hpk" matches nothing and yields nullptr.
        if (name == topFileNames[i] || name == colFileNames[i] || name == solveFileNames[i]) return Tr(pageTitles[i]);
    }
    return nullptr;
}

int32_t PageCounter::m_CurrentPage = 0;

namespace {

// Page numbers of the further pages, ascending; read at start.
std::vector<int32_t>& further_pages() {
    static std::vector<int32_t> numbers;
    return numbers;
}

// The number of a colour layer name "pNNNNb.hpk", or -1.
int ColourLayerNumber(const char* name) {
    // The digit loop stops at the first non-digit, and a short name's terminator is not a digit,
    // so no byte past it is read. "p0123b.hpk" gives 123; "p0123b.hpk~" gives -1 because the rest
    // must equal "b.hpk" exactly.
    if (name[0] != 'p') return -1;
    int number = 0;
    for (int i = 1; i <= 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        number = number * 10 + (name[i] - '0');
    }
    return std::string_view(name + 5) == "b.hpk" ? number : -1;
}

bool IsRegularFileIn(int dir_fd, const std::string& name) {
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW a link is judged as itself, so a link to a regular file fails
    // S_ISREG and the page is left out.
    return ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string PageFileName(const std::string& folder, int number, char layer) {
    char name[16];
    std::snprintf(name, sizeof name, "p%04d%c.hpk", number, layer);
    return folder + "/" + name;
}

int ScanFurtherPages(const std::string& folder) {
    std::vector<int32_t>& numbers = further_pages();
    numbers.clear();
    // The folder is held as a descriptor so that fstatat looks each layer name up in this same
    // folder.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dir_fd < 0 ? nullptr : ::fdopendir(dir_fd);
    if (!dir) {
        // fdopendir failed, so the descriptor is still owned here; after a success, closedir
        // closes it.
        if (dir_fd >= 0) ::close(dir_fd);
    } else {
        while (const dirent* entry = ::readdir(dir)) {
            const int number = ColourLayerNumber(entry->d_name);
            // This also skips the six's own files, such as p0006b at 6, which are below
            // kFirstFurtherPageNumber.
            if (number < kFirstFurtherPageNumber || number > kLastPageNumber) continue;
            bool whole = true;
            for (char layer : {'a', 'b', 'c'}) {
                char name[16];
                std::snprintf(name, sizeof name, "p%04d%c.hpk", number, layer);
                if (!IsRegularFileIn(dir_fd, name)) {
                    Log("ScanFurtherPages : %s/%s is not a regular file, page %i left out", folder.c_str(), name,
                        number);
                    whole = false;
                    break;
                }
            }
            if (whole) numbers.push_back(number);
        }
        ::closedir(dir);  // closes dir_fd too
    }
    // readdir returns names in no set order, so the list is sorted before trimming; with 1200
    // pages found, numbers above the 999th lowest are dropped.
    std::sort(numbers.begin(), numbers.end());
    if (numbers.size() > static_cast<size_t>(kMaxFurtherPages)) {
        Log("ScanFurtherPages : %zu pages, the first %i kept", numbers.size(), kMaxFurtherPages);
        numbers.resize(kMaxFurtherPages);
    }
    Log("ScanFurtherPages : %s holds %zu further pages", folder.c_str(), numbers.size());
    // Example: index 8 in a ring of 9; a rescan that finds one page leaves a ring of 7, so the
    // index becomes 0.
    if (PageCounter::m_CurrentPage >= RingSize()) PageCounter::m_CurrentPage = 0;
    return static_cast<int>(numbers.size());
}

void ForgetFurtherPages() {
    further_pages().clear();
    if (PageCounter::m_CurrentPage >= RingSize()) PageCounter::m_CurrentPage = 0;
}

int RingSize() { return kPageCount + static_cast<int>(further_pages().size()); }

int32_t RingPageNumber(int index) {
    if (index < kPageCount) return pageNumbers[index];
    // Further pages follow the six: index 6 reads further_pages()[0]. The caller keeps index below
    // RingSize().
    return further_pages()[static_cast<size_t>(index - kPageCount)];
}

std::string RingFileName(int index, char layer) {
    if (index < kPageCount) {
        switch (layer) {
            case 'a':
                return topFileNames[index];
            case 'b':
                return colFileNames[index];
            case 'c':
                return solveFileNames[index];
            default:
                break;
        }
    }
    // Further pages, and any other layer letter for the six (such as 't'), get a built name:
    // number 120 with layer 'a' gives "SaveK001/p0120a.hpk".
    return PageFileName(kPageFolder, RingPageNumber(index), layer);
}

PageCounter::PageCounter() { Log("PageCounter::PageCounter() : m_CurrentPage %i", m_CurrentPage); }

int PageCounter::GetPageNumber() {
    Log("PageCounter::GetPageNumber : m_CurrentPage %i", m_CurrentPage);
    return m_CurrentPage;
}

int PageCounter::GetPageFileNumber() {
    Log("PageCounter::GetPageNumber : m_CurrentPage %i", m_CurrentPage);
    return RingPageNumber(m_CurrentPage);
}

int32_t& PageCounter::operator++() {
    Log("PageCounter::operator++ : m_CurrentPage %i", m_CurrentPage);
    // In a ring of 6, index 5 goes to 6 and wraps to 0.
    if (++m_CurrentPage >= RingSize()) m_CurrentPage = 0;
    return m_CurrentPage;
}

int32_t& PageCounter::operator--() {
    Log("PageCounter::operator-- : m_CurrentPage %i", m_CurrentPage);
    // The second test also catches an index beyond a ring that shrank; either way it becomes the
    // last index, so 0 goes to 5 in a ring of 6.
    if (--m_CurrentPage < 0 || m_CurrentPage >= RingSize()) m_CurrentPage = RingSize() - 1;
    return m_CurrentPage;
}

PageCounter& GetPageCounter() {
    static PageCounter counter;
    return counter;
}

}  // namespace huepad
