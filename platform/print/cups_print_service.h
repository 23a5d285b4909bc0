#pragma once
// The real print service: CUPS (libcups) for the destinations, their default
// media and resolution and the job; the sheet is one landscape PDF page made
// with cairo (pdf_sheet.h). With no print system or no destination, the PDF
// is saved in the user's pictures folder instead.
//
// Every call to the print system goes over one connection made for it with a
// connect limit of kConnectMs and a limit of kIoSeconds on each wait for an
// answer; a print system that does not answer within them is taken as
// absent. UI thread, except PrintDevice::end_doc (see print/print_service.h).
#include <memory>

#include "print/print_service.h"

namespace huepad {

constexpr int kCupsConnectMs = 3000;
constexpr double kCupsIoSeconds = 5.0;

std::unique_ptr<PrintService> CreateCupsPrintService();

}  // namespace huepad
