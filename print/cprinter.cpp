#include "print/cprinter.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <system_error>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "platform/window/dialog.h"
#include "platform/window/termination.h"
#include "platform/window/window_system.h"
#include "print/pdf_file.h"
#include "print/print_dialog.h"
#include "ui/main_window.h"
#include "ui/ui_state.h"
#include "util/diagnostics.h"
#include "util/translation.h"

namespace huepad {

namespace {

// The print dialog's flags, as the classic print dialog record has them.
constexpr uint32_t PD_RETURNDC = 0x100;
constexpr uint32_t PD_RETURNDEFAULT = 0x400;
constexpr uint32_t PD_NOSELECTION = 0x4;
constexpr uint32_t PD_NOPAGENUMS = 0x8;
constexpr uint32_t PD_HIDEPRINTTOFILE = 0x100000;

// Logs `line`, then the last error of the call that failed before it (the
// log's own file work must not replace it).
void LogThenLastError(const char* line) {
    const int error = errno;
    Log("%s", line);
    errno = error;
    LogLastError();
}

// How often the UI thread looks for repaints while the document is finished.
constexpr std::chrono::milliseconds kRepaintPoll{15};

// Whether the program has been asked to end (a termination signal): waiting
// to be taken, taken and queued for the main window, or already handled.
bool EndingRequested() {
    if (termination_requested() || endSessionPending) return true;
    Message m;
    return window_system().peek_message(m, {}, WM_ENDSESSION, WM_ENDSESSION, PeekRemove::Keep);
}

// Whether the page file `index` already holds what `pages` shows (its
// pixels and its blank flag). Read quietly: the reader's log lines would say
// a page was loaded when none was.
bool PageFileHolds(const LoadPages& pages, int index) {
    const int32_t logging = logEnabled;
    logEnabled = 0;
    LoadPages onDisk;
    const std::string name = RingFileName(index, 'b');
    FileSource file(name);
    // Only the colour layer: the strip is never written, and a missing one
    // was reported when the page was shown.
    const bool read = file.is_open() && onDisk.LoadCOLFrom(file, name) != 0;
    logEnabled = logging;
    if (!read || onDisk.width() != pages.width() || onDisk.height() != pages.height() ||
        onDisk.IsBlank() != pages.IsBlank())
        return false;
    const size_t count = static_cast<size_t>(pages.width()) * static_cast<size_t>(pages.height());
    return std::memcmp(onDisk.colour_pixels(), pages.colour_pixels(), count) == 0;
}

void SavePageIfChanged() {
    LoadPages& pages = GetLoadPages();
    const int index = GetPageCounter().GetPageNumber();
    if (!pages.has_colour_layer() || PageFileHolds(pages, index)) return;
    Log("CPrinter::CPrinter: the page is saved before printing");
    pages.SaveBMP(RingFileName(index, 'b'));
}

}  // namespace

CPrinter::CPrinter(WindowHandle owner, const char* documentName) {
    m_result = PrintCurrentPage(owner, documentName);
    if (m_result != 0) Log("CPrinter::CPrinter error trying to print");
}

void CPrinter::GetBMPRects(PrintRect& page, PrintRect& top) {
    page = kUnscaledPageRect;
    top = kUnscaledTopRect;
}

void CPrinter::BitmapSizing(PrintRect& page, PrintRect& top, const PrintDevice& dc) {
    const PrintableArea area = dc.printable_area();
    huepad::BitmapSizing(page, top, area.width, area.height);
}

std::unique_ptr<PrintDevice> CPrinter::GetPrinterDC(WindowHandle owner) {
    m_printDlg = {};
    m_printDlg.owner = owner;
    m_printDlg.flags = PD_RETURNDEFAULT | PD_RETURNDC;
    m_printDlg.copies = 1;
    PrintService* service = GetPrintService();
    if (!service) return nullptr;
    WindowSystem& ws = window_system();

    // The silent query: the default printer's settings, turned to landscape.
    // A print service that is slow to answer keeps the parent waiting a few
    // seconds here, so the wait cursor shows until the dialog does.
    ws.set_cursor(waitCursor);
    ws.present(true);
    m_printDlg.settings = service->default_settings();
    if (m_printDlg.settings) m_printDlg.settings->landscape = true;

    // The dialog, opened on the default printer. With no printer at all the
    // one entry saves the page as a PDF file in the pictures folder.
    m_printDlg.flags = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    const std::vector<PrintDestination> destinations = service->destinations();
    std::vector<std::string> entries;
    size_t initial = 0;
    std::string pdfFolder;
    for (const PrintDestination& d : destinations) {
        if (m_printDlg.settings && d.name == m_printDlg.settings->destination) initial = entries.size();
        entries.push_back(d.readable_name.empty() ? d.name : d.readable_name);
    }
    if (destinations.empty()) {
        pdfFolder = PicturesFolder();
        entries.push_back(TrFormat("No printer: save the page as a PDF file in %s", pdfFolder));
    }
    ws.set_cursor(currentCursor);
    const std::optional<size_t> chosen = ShowPrintDialog(owner, entries, initial);
    if (!chosen) return nullptr;

    // From here the parent asked for a sheet: a printer that cannot be had
    // now is a failed print they are told about, like one that fails later.
    m_confirmed = true;
    std::optional<PrintSettings> settings;
    if (destinations.empty()) {
        settings = service->pdf_file_settings(pdfFolder);
    } else if (m_printDlg.settings && destinations[*chosen].name == m_printDlg.settings->destination) {
        settings = m_printDlg.settings;
    } else {
        // A printer that is not the default is asked for its own settings,
        // which takes a while when the print service is slow.
        ws.set_cursor(waitCursor);
        ws.present(true);
        settings = service->settings_for(destinations[*chosen].name);
    }
    if (!settings) {
        m_failure = "The printer " + entries[*chosen] + " is gone or does not answer.";
        return nullptr;
    }
    settings->landscape = true;
    m_printDlg.settings = settings;
    std::unique_ptr<PrintDevice> device = service->create_device(*settings);
    if (!device) m_failure = "The printer " + entries[*chosen] + " cannot take the page.";
    return device;
}

int CPrinter::WhileRepainting(PrintDevice& dc, const std::function<int()>& step) {
    WindowSystem& ws = window_system();
    struct Ended {
        int result = -1;
        int error = 0;  // the helper's errno, which is its own
    };
    auto run = [&step] {
        Ended e;
        try {
            errno = 0;
            e.result = step();
            e.error = errno;
        } catch (...) {
            e = {-1, EIO};
        }
        return e;
    };
    std::future<Ended> ending;
    try {
        ending = std::async(std::launch::async, run);
    } catch (const std::system_error&) {
        ending = std::async(std::launch::deferred, run);  // no thread to be had: the step runs here
        ending.wait();
    }
    bool cancelled = false;
    while (ending.wait_for(kRepaintPoll) != std::future_status::ready) {
        // Only paints: input waits (and is dropped once the job is over).
        Message m;
        while (ws.peek_message(m, {}, WM_PAINT, WM_PAINT, PeekRemove::Remove)) ws.dispatch_message(m);
        ws.present(true);
        // The program is ending: the device stops waiting on the print system.
        if (!cancelled && EndingRequested()) {
            cancelled = true;
            dc.cancel_wait();
        }
    }
    const Ended e = ending.get();
    if (e.result <= 0) errno = e.error ? e.error : EIO;
    return e.result;
}

int CPrinter::PrintCurrentPage(WindowHandle owner, const char* documentName) {
    WindowSystem& ws = window_system();
    int failed = 0;
    // The page is written back before anything of the print path runs: the
    // dialog, the print system and the PDF library are outside code, and one
    // that fails hard (a crash under a memory limit) must not cost the
    // colouring.
    if (appState == StatePlaying) SavePageIfChanged();
    m_printDlg.hDC = GetPrinterDC(owner);
    if (!m_printDlg.hDC) {
        Log("CPrinter::CPrinter: Unable to get a printer DC");
        if (m_confirmed && !EndingRequested()) {
            ws.set_cursor(currentCursor);
            ws.update_window(owner);
            ShowMessageBox(Tr("The page could not be printed.") + (m_failure.empty() ? std::string() : "\n\n" + m_failure),
                           "Huepad", MB_OK | MB_ICONEXCLAMATION);
            lastCursorPos = ws.cursor_position();
            ws.post_message(owner, WM_MOUSEMOVE, 0, make_lparam(lastCursorPos.x, lastCursorPos.y));
        }
        return 1;
    }
    PrintDevice& dc = *m_printDlg.hDC;
    Log("Pinter: m_printDlg.hDC %i", dc.handle());

    m_docInfo = {};
    m_docInfo.docName = documentName ? documentName : "";

    currentCursor = waitCursor;
    ws.set_cursor(currentCursor);
    ws.enable_window(owner, false);
    ws.present(true);
    ClearLastError();

    std::string failure;  // what the parent is told when the job fails
    if (dc.start_doc(m_docInfo.docName) <= 0) {
        LogThenLastError("Printer error: StartDoc failed");
        failure = dc.last_error();
        failed = 1;
    } else if (dc.start_page() <= 0) {
        LogThenLastError("CPrinter::CPrinter: StartPage failed");
        failure = dc.last_error();
        failed = 1;
    } else {
        PrintRect page, top;
        GetBMPRects(page, top);
        BitmapSizing(page, top, dc);
        LoadPages& pages = GetLoadPages();
        pages.PrintTopDib(dc, page, top);
        pages.PrintPicDib(dc, page, top);
    }

    // The page is ended on every path. A document whose page or end fails is
    // given up (the job cancelled, the file deleted) and the job fails: a
    // sheet that never comes must not be reported as printed. A termination
    // request that comes meanwhile ends the job where it is: the document is
    // given up (nothing half handed over is left behind) and nobody is asked
    // anything, so the program ends at once.
    const auto giveUp = [&](const char* line) {
        LogLastError();
        Log("%s", line);
        if (failure.empty()) failure = dc.last_error();
        dc.abort_doc();
        Log("Printer error: document given up");
        failed = 1;
    };
    ClearLastError();
    const bool pageEnded = WhileRepainting(dc, [&dc] { return dc.end_page(); }) > 0;
    bool ending = EndingRequested();
    if (!pageEnded && !ending) {
        giveUp("Printer error: EndPage failed");
    } else if (pageEnded && !ending) {
        const bool docEnded = WhileRepainting(dc, [&dc] { return dc.end_doc(); }) > 0;
        ending = !docEnded && EndingRequested();  // a document handed over whole stays printed
        if (!docEnded && !ending) giveUp("Printer error: EndDoc failed");
    }
    if (ending) {
        dc.abort_doc();
        Log("Printer: the program is ending: document given up");
        failed = 1;
    }

    ws.enable_window(owner, true);
    DrainInput(owner);

    // The parent is told where a PDF file went, and that a confirmed job did
    // not print. The message comes before the mouse move below, which gives
    // the main window the keyboard focus back and would take it from the box.
    // The main window repaints first: its full repaint takes the keyboard
    // focus, which would leave the box deaf to Enter.
    const std::string savedFile = failed ? std::string() : dc.saved_file();
    if (!ending && (!savedFile.empty() || failed)) ws.update_window(owner);
    if (ending) {
        // Nothing to tell: the program is on its way out.
    } else if (!savedFile.empty()) {
        Log("CPrinter::CPrinter: saved %s", savedFile.c_str());
        ShowMessageBox(TrFormat("There is no printer, so the page was saved as a PDF file:\n\n%s", savedFile), "Huepad",
                       MB_OK | MB_ICONASTERISK);
    } else if (failed) {
        ShowMessageBox(Tr("The page could not be printed.") + (failure.empty() ? std::string() : "\n\n" + failure),
                       "Huepad", MB_OK | MB_ICONEXCLAMATION);
    }

    lastCursorPos = ws.cursor_position();
    ws.post_message(owner, WM_MOUSEMOVE, 0, make_lparam(lastCursorPos.x, lastCursorPos.y));
    m_printDlg.hDC.reset();
    return failed;
}

}  // namespace huepad
