#pragma once
// The six pages, their files, and the counter that knows the current one.
// The counter does no file work: callers pick the names with
// GetPageNumber() and hand them to the page store.
#include <cstdint>

namespace huepad {

constexpr int kPageCount = 6;

// Indexed by the page index 0-5, in the order of the ring. The file names are
// relative to the working directory: folder "SaveK001", then "p", the page
// number in four digits, the layer letter (a top, b colour, c solve) and
// ".hpk". Each name column ends with a null entry after the six names.
extern const int32_t pageNumbers[kPageCount];
extern const char* const topFileNames[kPageCount + 1];
extern const char* const colFileNames[kPageCount + 1];
extern const char* const solveFileNames[kPageCount + 1];

// The page's title as its title strip shows it, by page index.
extern const char* const pageTitles[kPageCount];
// The title of the page that `file_name` is one of the three files of
// (exactly as in the name columns above), or nullptr for any other file.
const char* PageTitleOfFile(const char* file_name);

// The folder holding the page files, relative to the working directory.
constexpr const char* kPageFolder = "SaveK001";

class PageCounterBase {
public:
    virtual ~PageCounterBase() = default;
};

// Holds no data of its own: the current index is one value for the whole
// program, 0 at start, never saved. Every operation logs the index as it
// stands before the operation.
class PageCounter : public PageCounterBase {
public:
    PageCounter();
    ~PageCounter() override = default;

    // The current page index 0-5: picks the file names.
    int GetPageNumber();
    // pageNumbers[index]: picks the title row.
    int GetPageFileNumber();
    // Next page (5 wraps to 0) / previous page (0 wraps to 5). Return the
    // class-wide index holding the new value.
    int32_t& operator++();
    int32_t& operator--();

private:
    static int32_t m_CurrentPage;
};

// The one counter, constructed on first use and destroyed at exit.
PageCounter& GetPageCounter();

}  // namespace huepad
