#pragma once
// The six pages, their files, and the counter that knows the current one.
// The counter does no file work: callers pick the names with
// GetPageNumber() and hand them to the page store.
#include <cstdint>
#include <string>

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

// The titles of the six as their English title strips show them, by page
// index (each language's title strip has their translations).
extern const char* const pageTitles[kPageCount];
// The title, in the chosen language, of the page of the six that `file_name`
// is one of the three files of (exactly as in the name columns above), or
// nullptr for any other file (a further page's title is a picture only).
const char* PageTitleOfFile(const char* file_name);

// The folder holding the page files, relative to the working directory.
constexpr const char* kPageFolder = "SaveK001";

// Further pages: the ring is the six of the table followed by the pages found
// in the page folder numbered kFirstFurtherPageNumber and up, in number order,
// at most kMaxFurtherPages of them (the lowest numbers win). A further page
// has the three layer files of the six (a, b, c, same names) and may have a
// fourth, "t", the 196 x 40 picture of its title.
constexpr int kFirstFurtherPageNumber = 100;
constexpr int kLastPageNumber = 9999;  // four digits in the file name
constexpr int kMaxFurtherPages = 999;

// Reads `folder` once and makes its further pages part of the ring: a page
// counts when its a, b and c files are all regular files in the folder
// itself (a link, folder or FIFO in any of those places leaves the page out;
// nothing outside the folder is looked at). Replaces what an earlier call
// found; an index beyond the new ring goes back to 0. Returns the number of
// further pages. Whether a page's files hold a page is the loader's question:
// one that does not load is skipped when the ring is turned.
int ScanFurtherPages(const std::string& folder);
// Forgets the further pages: the ring of six.
void ForgetFurtherPages();

// The ring: the six, then the further pages. Indexes 0 to RingSize() - 1.
int RingSize();
// The page number of a ring index: pageNumbers[index] for the six.
int32_t RingPageNumber(int index);
// File names of a layer ('a', 'b', 'c' or 't') of a ring index, relative to
// the working directory: the table's names for the six.
std::string RingFileName(int index, char layer);
// The page file name of `number` and `layer` in `folder`: folder/pNNNNx.hpk.
std::string PageFileName(const std::string& folder, int number, char layer);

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

    // The current ring index (0-5 with only the six): picks the file names.
    int GetPageNumber();
    // RingPageNumber(index): picks the title row.
    int GetPageFileNumber();
    // Next page (the last wraps to 0) / previous page (0 wraps to the last).
    // Return the class-wide index holding the new value.
    int32_t& operator++();
    int32_t& operator--();

private:
    friend int ScanFurtherPages(const std::string& folder);
    friend void ForgetFurtherPages();
    static int32_t m_CurrentPage;
};

// The one counter, constructed on first use and destroyed at exit.
PageCounter& GetPageCounter();

}  // namespace huepad
