#pragma once
// One landscape PDF page made with cairo from the images placed on the
// sheet: what the print job hands to CUPS, or saves as a file when there is
// no printer.
#include <string>
#include <vector>

#include "print/print_service.h"
#include "print/sheet_images.h"

namespace huepad::print_backend {

// Writes one page of the sheet's size into the new file `path`: each image
// scaled onto its rectangle (device pixels of `settings`, nearest pixel,
// clipped to the printable area), the rest white. The images go in at their
// own size, so the memory this takes does not grow with the paper. Returns
// true when the whole file was written and flushed; else false with errno
// set and `error` in words.
bool WritePdfPage(const std::string& path, const std::vector<PlacedImage>& images, const PrintSettings& settings,
                  std::string& error);

}  // namespace huepad::print_backend
