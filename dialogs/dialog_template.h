#pragma once
// The four dialog boxes (About, the question before the solution, the
// solution, the closing screen) are built at the moment they are needed from
// one row of a constant table into a template block, run modally, and freed.
//
// This file holds the platform-free half: the tables, the template's byte
// image and the reading of that image back into pixel rectangles. The window
// layer runs the modal dialog from a DialogLayout (see RunTemplateDialog).
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace huepad {

// Indexes dialogHeaders and dialogItems.
enum DialogKind : int32_t {
    DialogAbout = 0,
    DialogSolutionAsk = 1,
    DialogSolution = 2,
    DialogEnding = 3,
};
constexpr int kDialogKindCount = 4;

// Window and button styles the templates use.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CHILD = 0x40000000u;
constexpr uint32_t WS_VISIBLE = 0x10000000u;
constexpr uint32_t BS_OWNERDRAW = 0x0000000Bu;
constexpr uint32_t DS_SETFONT = 0x40u;

// One dialog's header row. cx and cy are in the table's unit of two pixels
// (dialog units at base units 8 x 16); x and y go into the template as they are.
struct DialogHeaderRow {
    uint32_t style;
    uint8_t itemCount;  // never read: the builder counts the items itself
    int16_t x, y, cx, cy;
    const char16_t* menu;
    const char16_t* windowClass;
    const char16_t* caption;
    uint16_t pointSize;        // written only with DS_SETFONT
    const char16_t* typeFace;  // written only with DS_SETFONT
};

// One button row; a row whose windowClass is null ends a list.
struct DialogItemRow {
    int32_t x, y, cx, cy;
    uint32_t id;  // written as 16 bits
    uint32_t style;
    const char16_t* windowClass;
    const char16_t* text;
    uint32_t creationDataSize;  // never written: items carry no creation data
    uint8_t creationData[10];
};

extern const DialogHeaderRow dialogHeaders[kDialogKindCount];
extern const DialogItemRow* const dialogItems[kDialogKindCount];

// The dialog base units: pixels per 4 horizontal and per 8 vertical dialog
// units. The program's fixed screen uses the system font's 8 x 16.
struct DialogBaseUnits {
    int bx = 8;
    int by = 16;
};

// The template block. The builder writes into a fixed zero-filled block of
// kDialogTemplateBlockSize bytes and refuses to write past it.
constexpr size_t kDialogTemplateBlockSize = 4096;
struct DialogTemplate {
    std::vector<uint8_t> block;  // kDialogTemplateBlockSize bytes
    size_t size = 0;             // bytes written, from the block's start
};

// Builds the template of `kind` (header, then each item on a 4-byte
// boundary). None when the block cannot be allocated, the kind is not 0 to 3,
// the base units are not positive or the template would not fit the block.
std::optional<DialogTemplate> BuildDialogTemplate(int kind, DialogBaseUnits units = {});

// A dialog as the window layer creates it: everything in pixels.
struct DialogItemLayout {
    int id = 0;
    uint32_t style = 0;
    std::u16string windowClass;  // "BUTTON", or "#<n>" for an ordinal class
    std::u16string text;
    int x = 0, y = 0, width = 0, height = 0;
};
struct DialogLayout {
    uint32_t style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::u16string caption;
    std::vector<DialogItemLayout> items;
};

// Reads a template image back (bounds-checked: none for an image that is cut
// short or malformed), converting dialog units to pixels with the base units
// (x * bx / 4, y * by / 8, rounded to nearest).
std::optional<DialogLayout> ReadDialogTemplate(const uint8_t* bytes, size_t size, DialogBaseUnits units = {});

// Runs one dialog: builds the template of `kind`, hands its layout to `run`
// (the window layer's modal run, which returns the value the dialog procedure
// ended with, -1 when it could not run), logs the last error the run left
// when it could not run, frees the template and returns the result. When the template cannot be built it shows
// "Insufficient memory." captioned with string 5 ("Huepad") and returns 0 without calling `run`. ShowTemplateDialog of
// the window layer is this with its modal run plugged in.
using DialogRun = std::function<int(const DialogLayout& layout)>;
int RunTemplateDialog(int kind, const DialogRun& run, DialogBaseUnits units = {});

}  // namespace huepad
