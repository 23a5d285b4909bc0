#pragma once
// The real print service: CUPS (libcups) for the destinations, their default
// media and resolution and the job; the sheet is one landscape PDF page made
// with cairo (pdf_sheet.h). With no print system or no destination, the PDF
// is saved in the user's pictures folder instead.
//
// Every piece of work with the print system goes over one connection made
// for it, with a connect limit (kCupsConnectMs), a limit on each wait for an
// answer (kCupsIoSeconds) and a deadline for the whole (a query for the
// dialog, or handing over the page); a print system that does not answer
// within them is taken as absent, and one that answered no default or
// destination is asked again only after a few seconds. UI thread, except PrintDevice::end_doc (see
// print/print_service.h).
#include <memory>

#include "print/print_service.h"

namespace huepad {

constexpr int kCupsConnectMs = 3000;
constexpr double kCupsIoSeconds = 4.0;
constexpr int kCupsQueryDeadlineMs = 5000;
constexpr int kCupsSubmitDeadlineMs = 10000;

std::unique_ptr<PrintService> CreateCupsPrintService();

}  // namespace huepad
