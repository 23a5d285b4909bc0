#pragma once
// The print dialog: the program's own modal dialog, drawn with the window
// layer. It lists where the page can go (every printer by its readable name,
// or the one PDF-file entry when there is no printer) with Print and Cancel;
// there is no page range, selection or print-to-file. The mouse picks an
// entry (a double click prints it), the arrow keys move the choice wherever
// the focus is (also after Tab put it on Print or Cancel), Enter prints (or
// presses the focused Print or Cancel), Escape cancels.
//
// UI thread only. Runs its own message loop while it shows; the owner is
// disabled meanwhile and has the focus back afterwards.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace huepad {

// Control ids of the dialog: the entries are kPrintDialogFirstEntry + the
// index of the entry on the list as shown (first visible row is 0).
constexpr int32_t kPrintDialogFirstEntry = 3100;
// At most this many entries show at once; the arrow keys scroll the rest.
constexpr size_t kPrintDialogRows = 8;

// Shows the dialog with `entries`, `initial` chosen. Returns the index of
// the entry the user printed to, or nothing when the dialog was cancelled,
// closed or could not be shown (no entries, no window system).
std::optional<size_t> ShowPrintDialog(WindowHandle owner, const std::vector<std::string>& entries, size_t initial);

}  // namespace huepad
