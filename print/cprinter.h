#pragma once
// The print job of the current page: CPrinter asks for a printer (the print
// dialog, opened on the default printer in landscape), opens a document of
// one page on it, has the page store draw the strip and the page, closes the
// document and puts the main window back into a usable state.
//
// The object lives for one Print command; its constructor runs the whole
// job. UI thread only. The machine's print system is reached through the
// installed PrintService (print/print_service.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window/window.h"
#include "print/print_layout.h"
#include "print/print_service.h"

namespace huepad {

// The job name every document is handed over with.
constexpr const char* kPrintJobName = "Huepad: Printing";

class CPrinter {
public:
    // Runs PrintCurrentPage; logs when it failed.
    CPrinter(WindowHandle owner, const char* documentName);
    virtual ~CPrinter() = default;
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    // The unscaled layers: the page {0, 0, 844, 540}, the strip {0, 0, 844, 48}.
    virtual void GetBMPRects(PrintRect& page, PrintRect& top);

    // 0 when the page went to the printer (or into the PDF file), 1 when
    // anything failed or the user cancelled.
    int result() const { return m_result; }

private:
    // The print dialog's record: what the job asks for and what it gets.
    struct PrintDlg {
        WindowHandle owner;
        uint32_t flags = 0;
        uint16_t copies = 0;
        std::optional<PrintSettings> settings;  // the silent query's, then the chosen destination's
        std::unique_ptr<PrintDevice> hDC;
    };
    struct DocInfo {
        std::string docName;
    };

    int PrintCurrentPage(WindowHandle owner, const char* documentName);
    std::unique_ptr<PrintDevice> GetPrinterDC(WindowHandle owner);
    // Scales both rectangles to the job's printable area (print/print_layout.h).
    void BitmapSizing(PrintRect& page, PrintRect& top, const PrintDevice& dc);
    // Runs a step of `dc` that takes a while (finishing the PDF, handing it
    // over) on a helper thread, repainting the program's windows meanwhile;
    // input waits. When the program is asked to end meanwhile, tells the
    // device to stop waiting (PrintDevice::cancel_wait). Returns the step's
    // result, errno as it left it.
    static int WhileRepainting(PrintDevice& dc, const std::function<int()>& step);

    PrintDlg m_printDlg;
    DocInfo m_docInfo;
    bool m_confirmed = false;  // the dialog's Print was pressed
    std::string m_failure;     // why no printer could be had, in words
    int m_result = 1;
};

}  // namespace huepad
