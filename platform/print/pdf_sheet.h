#pragma once
// One landscape PDF page made with cairo from the sheet canvas: what the
// print job hands to CUPS, or saves as a file when there is no printer.
#include <string>

#include "print/print_service.h"
#include "print/sheet_canvas.h"

namespace huepad::print_backend {

// Writes `canvas` (the printable area of `settings` at its resolution) onto
// one page of the sheet's size into the new file `path`, only the part drawn
// on as an image, the rest white. Returns true when the whole file was
// written and flushed; else false with errno set and `error` in words.
bool WritePdfPage(const std::string& path, const SheetCanvas& canvas, const PrintSettings& settings,
                  std::string& error);

}  // namespace huepad::print_backend
