#pragma once
// Where the PDF file goes when there is no printer: the user's pictures
// folder, under a name that never replaces an older file.
#include <ctime>
#include <string>

namespace huepad {

// The user's pictures folder as the desktop names it: XDG_PICTURES_DIR of
// "$XDG_CONFIG_HOME/user-dirs.dirs" (default ~/.config), the file that
// `xdg-user-dir PICTURES` reads, when it names a folder that exists; else the
// home folder ($HOME, else the password database); "." as a last resort.
std::string PicturesFolder();

// The file name for a page printed at `when` (local time): "Huepad page
// 2026-12-12 09-41.pdf".
std::string PdfFileStem(std::time_t when);

// Gives the finished file `temp_path` its final name in `folder`: stem +
// ".pdf", else stem + " (2).pdf", " (3).pdf", ... the first name no file has,
// without ever replacing a file, even one made meanwhile by someone else.
// Returns the final path and removes `temp_path`; on failure returns "" with
// errno set and leaves `temp_path` to the caller. `temp_path` may also be
// "/proc/self/fd/N" of a file opened without a name (O_TMPFILE), which gets
// its first name so (and which the caller then closes).
std::string PlaceWithoutOverwriting(const std::string& temp_path, const std::string& folder, const std::string& stem);

}  // namespace huepad
