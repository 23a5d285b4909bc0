#pragma once
// The print service: what the print job asks of the machine's print system.
// The job (print/cprinter.h) talks only to these two interfaces; the real
// service (platform/print: CUPS for the destinations and the job, cairo for
// the PDF page) is installed by the program's start-up, and tests install a
// recording one.
//
// Threads: the UI thread calls everything, except that PrintDevice::end_page
// and end_doc may run on a helper thread while the UI thread keeps
// repainting; nothing else touches that device meanwhile but cancel_wait.
//
// Failures: every call that can fail returns a value the job checks (the
// classic "0 or less is a failure" of the document calls) and leaves errno
// set to the cause, so the job's LogLastError reports it; last_error() says
// the same in words. No call may wait on the network without a time limit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "print/print_layout.h"
#include "util/bitmap_blit.h"

namespace huepad {

// A sheet size with its unprintable margins, in hundredths of a millimetre,
// as the printer describes it in portrait.
struct PrintMedia {
    std::string name;  // the printer's own media name, "iso_a4_210x297mm"
    int32_t width = 0;
    int32_t length = 0;
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

// One way of printing a document: a destination of the print system, or (no
// destination, `pdf_folder` set) a PDF file saved in that folder.
struct PrintSettings {
    std::string destination;    // the print system's name of the queue; empty for the PDF file
    std::string readable_name;  // what the user is shown
    std::string pdf_folder;     // where the PDF file goes when there is no destination
    PrintMedia media;
    int32_t dpi = 300;  // device pixels per inch, both ways
    bool landscape = false;
};

// The printable area of `settings` in device pixels (the imageable part of
// the sheet, turned when landscape): what the job's layout scales to. A
// margin below 0 counts as none; margins wider than the sheet leave no area.
struct PrintableArea {
    int32_t width = 0;
    int32_t height = 0;
};
PrintableArea PrintableAreaOf(const PrintSettings& settings);

// The resolution a printer answered, `x` dots per inch (per centimetre when
// `per_cm`), as the device pixels per inch the sheet is drawn at: at most
// `max_dpi`; `fallback` when the answer is no positive resolution.
int32_t DpiFromAnswer(int32_t x, bool per_cm, int32_t max_dpi, int32_t fallback);

struct PrintDestination {
    std::string name;
    std::string readable_name;  // the printer's description, else its name
    bool is_default = false;
};

// One document of one page on one destination: the printer "device
// context". Made by PrintService::create_device; the job deletes it at its
// end. A device that is deleted with its document still open discards it.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // A number that names the device in the log.
    virtual int32_t handle() const = 0;
    // The printable width and height in device pixels.
    virtual PrintableArea printable_area() const = 0;

    // The document calls, in the order the job makes them. Each returns a
    // value > 0 on success and <= 0 on failure (errno and last_error() say why).
    virtual int start_doc(const std::string& document_name) = 0;
    virtual int start_page() = 0;
    // Maps the whole bottom-up image onto `dest` (left, top, width, height in
    // device pixels), nearest pixel. `bits` is 8 (with `table`, 256 entries
    // 0x00RRGGBB), 16, 24 or 32. Returns the number of source rows drawn, or
    // -1 when nothing could be drawn.
    virtual int stretch_dib(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table) = 0;
    virtual int end_page() = 0;
    virtual int end_doc() = 0;
    // Gives up the document: cancels a job already handed over, or deletes a
    // half-written file. Safe at any point, also twice.
    virtual void abort_doc() = 0;
    // The program is ending: a running end_page or end_doc stops waiting on
    // the print system and fails soon (a job it made is withdrawn), and later
    // ones fail at once. Called from the UI thread while the helper runs;
    // safe at any time. A device that never waits on anything needs nothing here.
    virtual void cancel_wait() {}

    virtual std::string last_error() const = 0;
    // After a successful end_doc of a PDF file: the file's path; else empty.
    virtual std::string saved_file() const = 0;
};

class PrintService {
public:
    virtual ~PrintService() = default;

    // The silent query: the default destination with its default media and
    // resolution, as the printer has them (portrait or not); nothing when the
    // print system is not running or has no default destination.
    virtual std::optional<PrintSettings> default_settings() = 0;
    // Every destination, for the print dialog; empty when the print system
    // is not running or has none.
    virtual std::vector<PrintDestination> destinations() = 0;
    // A destination's own settings (default media and resolution); nothing
    // when it is gone.
    virtual std::optional<PrintSettings> settings_for(const std::string& destination) = 0;
    // The settings of the PDF file that stands in for a printer.
    virtual PrintSettings pdf_file_settings(const std::string& folder) = 0;
    // A device for one document with `settings`; null when it cannot be made
    // (errno set).
    virtual std::unique_ptr<PrintDevice> create_device(const PrintSettings& settings) = 0;
};

// The program's print service: what start-up installed, else null (then the
// Print command finds no printer). Not owned by the caller.
PrintService* GetPrintService();
// Installs `service` for as long as the returned scope lives (the previous
// one comes back afterwards). The service must outlive the scope.
class PrintServiceScope {
public:
    explicit PrintServiceScope(PrintService* service);
    ~PrintServiceScope();
    PrintServiceScope(const PrintServiceScope&) = delete;
    PrintServiceScope& operator=(const PrintServiceScope&) = delete;

private:
    PrintService* m_previous;
};

}  // namespace huepad
