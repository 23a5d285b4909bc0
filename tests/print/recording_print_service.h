#pragma once
// A print service for tests: destinations and settings as the test sets
// them, devices that draw into a sheet canvas and record every call, and a
// failure the test picks for one of the calls.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "print/print_service.h"
#include "print/sheet_canvas.h"

namespace huepad::testing {

enum class PrintFault { None, CreateDevice, StartDoc, StartPage, Stretch, StretchThrows, EndPage, EndDoc };

class RecordingPrintService : public PrintService {
public:
    std::optional<PrintSettings> default_dest;   // the silent query's answer
    std::vector<PrintDestination> dests;         // the dialog's list
    std::map<std::string, PrintSettings> named;  // settings_for answers
    PrintFault fault = PrintFault::None;
    std::vector<std::string> calls;                   // in order, as "start_doc Huepad: Printing"
    std::function<void(const std::string&)> on_call;  // runs after a call is recorded
    std::optional<PrintSettings> device_settings;     // what the last device was made with
    SheetCanvas sheet;                                // the last page, as it stood at end_page
    std::string saved_file;                           // what a PDF-file device says it saved
    // Runs on the thread that ends the page or the document (a helper
    // thread), after the call: only what is safe there, such as
    // request_termination().
    std::function<void(const std::string&)> on_helper_call;
    // end_doc waits (at most 10 s) for cancel_wait and then fails, like a
    // print system slow to take the job.
    bool end_doc_waits = false;
    std::atomic<int> cancel_waits{0};  // cancel_wait calls, from any thread

    std::optional<PrintSettings> default_settings() override {
        record("default_settings");
        return default_dest;
    }
    std::vector<PrintDestination> destinations() override {
        record("destinations");
        return dests;
    }
    std::optional<PrintSettings> settings_for(const std::string& destination) override {
        record("settings_for " + destination);
        const auto it = named.find(destination);
        if (it == named.end()) return std::nullopt;
        return it->second;
    }
    PrintSettings pdf_file_settings(const std::string& folder) override {
        record("pdf_file_settings " + folder);
        PrintSettings s;
        s.pdf_folder = folder;
        s.media = {"na_letter_8.5x11in", 21590, 27940, 0, 0, 0, 0};
        return s;
    }
    std::unique_ptr<PrintDevice> create_device(const PrintSettings& settings) override;

    void record(const std::string& call) {
        calls.push_back(call);
        if (on_call) on_call(call);
    }
};

class RecordingDevice : public PrintDevice {
public:
    RecordingDevice(RecordingPrintService& service, const PrintSettings& settings)
        : m_service(service), m_settings(settings) {}
    int32_t handle() const override { return 7; }
    PrintableArea printable_area() const override { return PrintableAreaOf(m_settings); }
    int start_doc(const std::string& name) override {
        m_service.record("start_doc " + name);
        return m_service.fault == PrintFault::StartDoc ? Fail(EACCES) : 1;
    }
    int start_page() override {
        m_service.record("start_page");
        if (m_service.fault == PrintFault::StartPage) return Fail(ENOSPC);
        const PrintableArea a = printable_area();
        m_page = m_canvas.reset(a.width, a.height);
        return 1;
    }
    int stretch_dib(const PrintRect& d, const DibImage& image, int bits, const uint32_t* table) override {
        m_service.record("stretch " + std::to_string(d.left) + " " + std::to_string(d.top) + " " +
                         std::to_string(d.right) + " " + std::to_string(d.bottom) + " bits " + std::to_string(bits));
        if (m_service.fault == PrintFault::StretchThrows) throw std::runtime_error("driver fault");
        if (m_service.fault == PrintFault::Stretch) return -1;
        return m_canvas.stretch_dib(d, image, bits, table);
    }
    int end_page() override {
        // May run on a helper thread: recorded without on_call.
        m_service.calls.push_back("end_page");
        if (m_service.on_helper_call) m_service.on_helper_call("end_page");
        if (!m_page || m_service.fault == PrintFault::EndPage) return Fail(EIO);
        m_service.sheet = m_canvas;
        return 1;
    }
    int end_doc() override {
        // May run on a helper thread: recorded without on_call.
        m_service.calls.push_back("end_doc");
        if (m_service.on_helper_call) m_service.on_helper_call("end_doc");
        if (m_service.end_doc_waits) {
            std::unique_lock<std::mutex> lock(m_mutex);
            const bool cancelled = m_cancelled.wait_for(lock, std::chrono::seconds(10), [this] { return m_stop; });
            m_service.calls.push_back(cancelled ? "end_doc cancelled" : "end_doc waited in vain");
            return Fail(ECANCELED);
        }
        if (m_service.fault == PrintFault::EndDoc) return Fail(ECONNRESET);
        return 1;
    }
    void abort_doc() override { m_service.record("abort_doc"); }
    void cancel_wait() override {
        ++m_service.cancel_waits;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_cancelled.notify_all();
    }
    std::string last_error() const override { return m_error; }
    std::string saved_file() const override { return m_settings.pdf_folder.empty() ? "" : m_service.saved_file; }

private:
    int Fail(int code) {
        m_error = "recorded failure";
        errno = code;
        return 0;
    }
    RecordingPrintService& m_service;
    PrintSettings m_settings;
    SheetCanvas m_canvas;
    std::string m_error;
    bool m_page = false;
    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    bool m_stop = false;
};

inline std::unique_ptr<PrintDevice> RecordingPrintService::create_device(const PrintSettings& settings) {
    record("create_device " + (settings.destination.empty() ? "PDF file" : settings.destination) +
           (settings.landscape ? " landscape" : " portrait"));
    device_settings = settings;
    if (fault == PrintFault::CreateDevice) {
        errno = ENODEV;
        return nullptr;
    }
    return std::make_unique<RecordingDevice>(*this, settings);
}

}  // namespace huepad::testing
