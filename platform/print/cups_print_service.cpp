#include "platform/print/cups_print_service.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "util/diagnostics.h"
#include "platform/print/pdf_sheet.h"
#include "print/pdf_file.h"
#include "print/sheet_canvas.h"

namespace huepad {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Resolutions above this add nothing to an 844-pixel picture spread over three
// quarters of a sheet (300 dpi already gives about three device pixels per
// picture pixel) but cost memory fast: a sheet at 1200 dpi is half a gigabyte.
constexpr int32_t kMaxDpi = 300;
// How long one piece of work with the print service may take in all: a
// query for the dialog, and handing over the page (a few hundred kilobytes).
constexpr std::chrono::milliseconds kQueryDeadline{kCupsQueryDeadlineMs};
constexpr std::chrono::milliseconds kSubmitDeadline{kCupsSubmitDeadlineMs};
constexpr int32_t kDefaultDpi = 300;
// A4, the sheet of the PDF file when no printer says otherwise.
const PrintMedia kA4{"iso_a4_210x297mm", 21000, 29700, 0, 0, 0, 0};
const PrintMedia kLetter{"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};

// Ends a wait for the print system's answer once the time limit passed.
int GiveUpOnTimeout(http_t*, void*) { return 0; }

// One connection to the print service, with a connect limit and a limit on
// each wait for an answer.
struct Connection {
    http_t* http = nullptr;
    Connection() {
        int cancel = 0;
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kCupsConnectMs, &cancel);
        if (http) httpSetTimeout(http, kCupsIoSeconds, &GiveUpOnTimeout, nullptr);
    }
    ~Connection() {
        if (http) httpClose(http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    explicit operator bool() const { return http != nullptr; }
};

// Runs one piece of work with the print service on a thread of its own and
// waits for it at most `deadline`. libcups waits up to a minute for an
// answer in places and reconnects by itself, so the only sure bound is not
// to wait: past the deadline the caller goes on with nothing and the thread
// finishes (or fails) alone. The work therefore owns everything it touches.
// The thread holds SIGPIPE back for good: a print service that hangs up
// while a request is written makes that write fail instead of ending the
// program.
//
// With `stop`, the wait also ends soon after *stop turns true (the program is
// ending); work that watches the same flag is given a moment to withdraw
// what it made at the print service before the caller goes on.
constexpr std::chrono::milliseconds kStopPoll{20};
constexpr std::chrono::milliseconds kStopGrace{500};
template <typename T>
std::optional<T> WithDeadline(std::chrono::milliseconds deadline, std::function<T()> work,
                              const std::atomic<bool>* stop = nullptr) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> result = task->get_future();
    try {
        std::thread([task] {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
            (*task)();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;  // no thread to be had: as if the service did not answer
    }
    const auto end = SteadyClock::now() + deadline;
    for (;;) {
        const auto now = SteadyClock::now();
        if (now >= end) {
            Log("CupsPrintService: no answer within %i ms", static_cast<int>(deadline.count()));
            return std::nullopt;
        }
        if (stop && stop->load()) {
            result.wait_for(kStopGrace);
            Log("CupsPrintService: stopped waiting: the program is ending");
            return std::nullopt;
        }
        const auto slice = stop ? std::min<SteadyClock::duration>(end - now, kStopPoll) : end - now;
        if (result.wait_for(slice) == std::future_status::ready) return result.get();
    }
}

struct Dest {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Dest() {
        if (info) cupsFreeDestInfo(info);
        if (dest) cupsFreeDests(1, dest);
    }
};

// The sheet where neither the printer nor the user's settings say: Letter
// where the locale's paper is Letter, A4 elsewhere.
PrintMedia LocaleMedia() {
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const std::string value = v;
        for (const char* letter_land : {"_US", "_CA", "_MX", "_PH", "_CL", "_CO", "_VE"})
            if (value.find(letter_land) != std::string::npos) return kLetter;
        return kA4;
    }
    return kA4;
}

// The destination's default media (its own default, not the generic one
// libcups answers first) and resolution.
PrintSettings SettingsOf(http_t* http, Dest& d) {
    PrintSettings s;
    s.destination = d.dest->name;
    const char* info = cupsGetOption("printer-info", d.dest->num_options, d.dest->options);
    s.readable_name = info && *info ? info : d.dest->name;
    s.media = LocaleMedia();
    if (!d.info) d.info = cupsCopyDestInfo(http, d.dest);
    if (!d.info) return s;

    cups_size_t size{};
    bool have = false;
    const char* media = cupsGetOption("media", d.dest->num_options, d.dest->options);
    if (!media) {
        if (ipp_attribute_t* a = cupsFindDestDefault(http, d.dest, d.info, CUPS_MEDIA))
            media = ippGetString(a, 0, nullptr);
    }
    if (media) have = cupsGetDestMediaByName(http, d.dest, d.info, media, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
    if (!have) have = cupsGetDestMediaDefault(http, d.dest, d.info, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
    if (have && size.width > 0 && size.length > 0) {
        s.media = {size.media, size.width, size.length, size.left, size.right, size.top, size.bottom};
    }

    s.dpi = kDefaultDpi;
    if (ipp_attribute_t* r = cupsFindDestDefault(http, d.dest, d.info, "printer-resolution")) {
        ipp_res_t units = IPP_RES_PER_INCH;
        int y = 0;
        const int x = ippGetResolution(r, 0, &y, &units);
        s.dpi = DpiFromAnswer(x, units == IPP_RES_PER_CM, kMaxDpi, kDefaultDpi);
    }
    return s;
}

std::string CupsError() {
    const char* text = cupsLastErrorString();
    return text && *text ? text : "the print service did not answer";
}

// ---------------------------------------------------------------------------

class CupsDevice : public PrintDevice {
public:
    CupsDevice(const PrintSettings& settings, int32_t handle) : m_settings(settings), m_handle(handle) {}
    ~CupsDevice() override { abort_doc(); }

    int32_t handle() const override { return m_handle; }
    PrintableArea printable_area() const override { return PrintableAreaOf(m_settings); }

    int start_doc(const std::string& document_name) override {
        m_name = document_name;
        // The PDF is written beside its final place (the pictures folder) or
        // in the temporary folder for the print system.
        std::string folder = m_settings.pdf_folder;
        if (m_settings.destination.empty()) {
            if (folder.empty()) return Fail(EINVAL, "no folder for the PDF file");
        } else {
            const char* tmp = std::getenv("TMPDIR");
            folder = tmp && *tmp == '/' ? tmp : "/tmp";
        }
        if (m_settings.destination.empty()) {
            // In the pictures folder the file has no name until it is
            // finished: a program killed meanwhile leaves nothing there.
            const int unnamed = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
            if (unnamed >= 0) {
                m_unnamed = unnamed;
                m_temp = "/proc/self/fd/" + std::to_string(unnamed);
                m_open = true;
                return 1;
            }
            // A file system without unnamed files: a hidden temporary.
        }
        std::string pattern = folder + "/.huepad-print-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd < 0) return Fail(errno, "cannot make a file in " + folder + ": " + std::strerror(errno));
        close(fd);
        m_temp = buffer.data();
        m_open = true;
        return 1;
    }

    int start_page() override {
        if (!m_open) return Fail(EINVAL, "no document was started");
        const PrintableArea area = printable_area();
        if (!m_canvas.reset(area.width, area.height))
            return Fail(area.width > 0 && area.height > 0 ? ENOMEM : EINVAL, "no room for the sheet");
        m_page = true;
        return 1;
    }

    int stretch_dib(const PrintRect& dest, const DibImage& image, int bits, const uint32_t* table) override {
        if (!m_page) return -1;
        return m_canvas.stretch_dib(dest, image, bits, table);
    }

    int end_page() override {
        if (*m_given_up) return Fail(ECANCELED, "the program is ending");
        if (!m_page) return Fail(EINVAL, "no page was started");
        m_page = false;
        std::string error;
        const bool written = print_backend::WritePdfPage(m_temp, m_canvas, m_settings, error);
        m_canvas.clear();
        if (!written) {
            const int code = errno;
            if (m_unnamed >= 0)
                error = "cannot write the PDF file in " + m_settings.pdf_folder + ": " + std::strerror(code);
            return Fail(code, error);
        }
        m_finished = true;
        return 1;
    }

    int end_doc() override {
        if (*m_given_up) return Fail(ECANCELED, "the program is ending");
        if (!m_finished) return Fail(EINVAL, "the page was not finished");
        const int r = m_settings.destination.empty() ? SaveFile() : Submit();
        if (r > 0) {
            RemoveTemp();
            m_open = false;
        }
        return r;
    }

    void abort_doc() override {
        if (m_job > 0) {
            const int job = m_job;
            const std::string destination = m_settings.destination;
            const auto cancelled = WithDeadline<std::string>(kQueryDeadline, [job, destination] {
                Connection c;
                Dest d;
                if (c) d.dest = cupsGetNamedDest(c.http, destination.c_str(), nullptr);
                if (!d.dest) return CupsError();
                return cupsCancelDestJob(c.http, d.dest, job) == IPP_STATUS_OK ? std::string("yes") : CupsError();
            });
            Log("CupsDevice: job %i cancelled: %s", job, cancelled ? cancelled->c_str() : "no answer in time");
            m_job = 0;
        }
        RemoveTemp();
        m_canvas.clear();
        m_open = m_page = m_finished = false;
    }

    // From the UI thread while end_page or end_doc runs on the helper: a
    // hand-over stops waiting and cancels its own job (see HandOver).
    void cancel_wait() override { *m_given_up = true; }

    std::string last_error() const override { return m_error; }
    std::string saved_file() const override { return m_saved; }

private:
    int Fail(int code, const std::string& text) {
        m_error = text;
        errno = code ? code : EIO;
        return 0;
    }

    void RemoveTemp() {
        if (m_unnamed >= 0) {
            // An unnamed file goes with its last descriptor.
            close(m_unnamed);
            m_unnamed = -1;
        } else if (!m_temp.empty()) {
            unlink(m_temp.c_str());
        }
        m_temp.clear();
    }

    int SaveFile() {
        const std::string placed =
            PlaceWithoutOverwriting(m_temp, m_settings.pdf_folder, PdfFileStem(std::time(nullptr)));
        if (placed.empty())
            return Fail(errno, "cannot save the PDF file in " + m_settings.pdf_folder + ": " + std::strerror(errno));
        m_temp.clear();  // placed; an unnamed file's descriptor is closed by end_doc
        m_saved = placed;
        return 1;
    }

    // What handing the page over came to.
    struct Handed {
        int result = 0;  // 1 handed over
        int error = 0;
        std::string text;
        int job = 0;     // a job made and not handed over: to cancel
        int handed = 0;  // the job that took the page
    };

    // Hands the PDF to the destination as a job of one document. Runs on a
    // thread of its own (see WithDeadline) with copies of what it needs; a
    // hand-over still going on past the deadline cancels its own job.
    static Handed HandOver(const PrintSettings& settings, const std::string& name, const std::string& path,
                           const std::shared_ptr<std::atomic<bool>>& given_up) {
        Handed h;
        auto fail = [&h](int code, std::string text) {
            h.error = code;
            h.text = std::move(text);
            return h;
        };
        Connection c;
        if (!c) return fail(ECONNREFUSED, "the print service does not answer");
        Dest d;
        d.dest = cupsGetNamedDest(c.http, settings.destination.c_str(), nullptr);
        if (!d.dest) return fail(ENODEV, "the printer " + settings.readable_name + " is gone");
        d.info = cupsCopyDestInfo(c.http, d.dest);
        if (!d.info) return fail(EIO, "the printer " + settings.readable_name + " does not answer: " + CupsError());
        // The file is opened before the job is made, so a device that gives up
        // meanwhile (and deletes it) cannot leave an empty job behind.
        FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return fail(errno, "cannot read the PDF file: " + std::string(std::strerror(errno)));
        if (*given_up) {
            std::fclose(in);
            return fail(ECANCELED, "the program is ending");
        }

        cups_option_t* options = nullptr;
        int count = 0;
        if (!settings.media.name.empty()) count = cupsAddOption("media", settings.media.name.c_str(), count, &options);
        int job = 0;
        const ipp_status_t created = cupsCreateDestJob(c.http, d.dest, d.info, &job, name.c_str(), count, options);
        if (created > IPP_STATUS_OK_CONFLICTING || job <= 0) {
            cupsFreeOptions(count, options);
            std::fclose(in);
            return fail(EIO, "the printer refused the job: " + CupsError());
        }
        h.job = job;
        const http_status_t started =
            cupsStartDestDocument(c.http, d.dest, d.info, job, name.c_str(), CUPS_FORMAT_PDF, count, options, 1);
        cupsFreeOptions(count, options);
        bool sent = started == HTTP_STATUS_CONTINUE;
        char chunk[65536];
        for (size_t n; sent && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            sent = cupsWriteRequestData(c.http, chunk, n) == HTTP_STATUS_CONTINUE && !*given_up;
        const bool read_ok = !std::ferror(in);
        std::fclose(in);
        const ipp_status_t finished = started == HTTP_STATUS_CONTINUE ? cupsFinishDestDocument(c.http, d.dest, d.info)
                                                                      : IPP_STATUS_ERROR_INTERNAL;
        if (!sent || !read_ok || finished > IPP_STATUS_OK_CONFLICTING) {
            const std::string why = CupsError();
            if (*given_up) cupsCancelDestJob(c.http, d.dest, job);
            return fail(EIO, "the page did not reach the printer: " + why);
        }
        if (*given_up) {
            // Too late for the program, which has told the parent it failed.
            cupsCancelDestJob(c.http, d.dest, job);
            return fail(ETIMEDOUT, "the printer answered too late");
        }
        h.result = 1;
        h.handed = job;
        h.job = 0;
        return h;
    }

    int Submit() {
        const std::shared_ptr<std::atomic<bool>> given_up = m_given_up;
        const PrintSettings settings = m_settings;
        const std::string name = m_name, path = m_temp;
        const std::optional<Handed> h = WithDeadline<Handed>(
            kSubmitDeadline, [settings, name, path, given_up] { return HandOver(settings, name, path, given_up); },
            given_up.get());
        if (!h) {
            if (*given_up) return Fail(ECANCELED, "the program is ending");
            *given_up = true;
            return Fail(ETIMEDOUT, "the print service did not answer in time");
        }
        m_job = h->job;  // made but not handed over: abort_doc cancels it
        if (h->result <= 0) return Fail(h->error, h->text);
        Log("CupsDevice: job %i on %s handed over", h->handed, m_settings.destination.c_str());
        return 1;
    }

    PrintSettings m_settings;
    int32_t m_handle = 0;
    std::string m_name;
    std::string m_temp;
    int m_unnamed = -1;  // the PDF file while it has no name (m_temp is its /proc path)
    std::string m_error;
    std::string m_saved;
    SheetCanvas m_canvas;
    // Set when the program gave the hand-over up (its deadline passed, or
    // cancel_wait); shared with the hand-over's thread, which may outlive us.
    std::shared_ptr<std::atomic<bool>> m_given_up = std::make_shared<std::atomic<bool>>(false);
    int m_job = 0;
    bool m_open = false;
    bool m_page = false;
    bool m_finished = false;
};

// ---------------------------------------------------------------------------

// What one query of the print service found; `reached` is false when the
// service could not be reached at all.
struct DefaultAnswer {
    bool reached = false;
    std::optional<PrintSettings> settings;
    std::string error;
};
struct ListAnswer {
    bool reached = false;
    std::vector<PrintDestination> list;
};

DefaultAnswer QueryDefault() {
    DefaultAnswer a;
    Connection c;
    if (!c) {
        a.error = CupsError();
        return a;
    }
    a.reached = true;
    Dest d;
    d.dest = cupsGetNamedDest(c.http, nullptr, nullptr);
    if (!d.dest) {
        a.error = CupsError();
        return a;
    }
    a.settings = SettingsOf(c.http, d);
    return a;
}

ListAnswer QueryDestinations() {
    ListAnswer a;
    Connection c;
    if (!c) return a;
    a.reached = true;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(c.http, &dests);
    for (int i = 0; i < n; ++i) {
        if (dests[i].instance) continue;  // a user's saved options, not another printer
        const char* info = cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        a.list.push_back({dests[i].name, info && *info ? info : dests[i].name, dests[i].is_default != 0});
    }
    cupsFreeDests(n, dests);
    return a;
}

std::optional<PrintSettings> QuerySettings(const std::string& destination) {
    Connection c;
    if (!c) return std::nullopt;
    Dest d;
    d.dest = cupsGetNamedDest(c.http, destination.c_str(), nullptr);
    if (!d.dest) return std::nullopt;
    return SettingsOf(c.http, d);
}

class CupsPrintService : public PrintService {
public:
    std::optional<PrintSettings> default_settings() override {
        if (RecentlyAbsent()) return std::nullopt;
        const std::optional<DefaultAnswer> a = WithDeadline<DefaultAnswer>(kQueryDeadline, &QueryDefault);
        if (!a || !a->reached) {
            Absent(a ? a->error : "no answer in time");
            return std::nullopt;
        }
        if (!a->settings) Log("CupsPrintService: no default destination: %s", a->error.c_str());
        return a->settings;
    }

    std::vector<PrintDestination> destinations() override {
        if (RecentlyAbsent()) return {};
        const std::optional<ListAnswer> a = WithDeadline<ListAnswer>(kQueryDeadline, &QueryDestinations);
        if (!a || !a->reached) {
            Absent(a ? "cannot connect" : "no answer in time");
            return {};
        }
        return a->list;
    }

    std::optional<PrintSettings> settings_for(const std::string& destination) override {
        if (RecentlyAbsent()) return std::nullopt;
        const auto a = WithDeadline<std::optional<PrintSettings>>(kQueryDeadline,
                                                                  [destination] { return QuerySettings(destination); });
        return a ? *a : std::nullopt;
    }

    PrintSettings pdf_file_settings(const std::string& folder) override {
        PrintSettings s;
        s.readable_name = "PDF file";
        s.pdf_folder = folder;
        s.media = LocaleMedia();
        s.dpi = kDefaultDpi;
        return s;
    }

    std::unique_ptr<PrintDevice> create_device(const PrintSettings& settings) override {
        const PrintableArea area = PrintableAreaOf(settings);
        if (area.width <= 0 || area.height <= 0) {
            errno = EINVAL;
            return nullptr;
        }
        return std::make_unique<CupsDevice>(settings, ++m_devices);
    }

private:
    // A print system that did not answer is not asked again for a few
    // seconds, so one Print command waits for it at most once.
    bool RecentlyAbsent() const { return SteadyClock::now() < m_absent_until; }
    void Absent(const std::string& why) {
        Log("CupsPrintService: the print service at %s does not answer: %s", cupsServer(), why.c_str());
        m_absent_until = SteadyClock::now() + std::chrono::seconds(10);
    }

    SteadyClock::time_point m_absent_until{};
    int32_t m_devices = 0;
};

}  // namespace

std::unique_ptr<PrintService> CreateCupsPrintService() { return std::make_unique<CupsPrintService>(); }

}  // namespace huepad
