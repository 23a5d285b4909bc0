#pragma once
// The print dialog: the program's own modal dialog, drawn with the window
// layer in the look of the program's art (a cream card with a purple rim,
// rounded candy buttons). It lists where the page can go (every printer by
// its readable name, or the one PDF-file entry when there is no printer)
// with Print and Cancel; there is no page range, selection or print-to-file.
// The mouse picks an entry (a double click prints it), the arrow keys, Page
// Up/Down, Home and End move the choice wherever the focus is (also after
// Tab put it on Print or Cancel), Enter prints (or presses the focused Print
// or Cancel), Escape cancels. More entries than rows scroll: a scroll bar
// beside them (arrows, track, a thumb to drag) and the mouse wheel move the
// rows shown. A ring shows where the keyboard is from the first show. Names
// too long for a row lose their middle, so the end of a path stays readable.
//
// UI thread only. Runs its own message loop while it shows; the owner is
// disabled meanwhile and has the focus back afterwards.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/window.h"

namespace huepad {

// Control ids of the dialog: the entries are kPrintDialogFirstEntry + the
// index of the entry on the list as shown (first visible row is 0).
constexpr int32_t kPrintDialogFirstEntry = 3100;
// At most this many entries show at once; the rest scroll.
constexpr size_t kPrintDialogRows = 8;

// `text` shortened in the middle with an ellipsis ("…") to the most that
// fits `max_width` as `measure` measures it, cut only between characters
// (UTF-8); a little more of the end is kept than of the start. Text that
// fits comes back as it is; text of more than 400 characters is first cut
// to its first and last 200.
std::string ElideMiddle(const std::string& text, int32_t max_width,
                        const std::function<int32_t(std::string_view)>& measure);

// Shows the dialog with `entries`, `initial` chosen. Returns the index of
// the entry the user printed to, or nothing when the dialog was cancelled,
// closed or could not be shown (no entries, no window system).
std::optional<size_t> ShowPrintDialog(WindowHandle owner, const std::vector<std::string>& entries, size_t initial);

}  // namespace huepad
