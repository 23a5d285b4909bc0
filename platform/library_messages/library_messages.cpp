#include "platform/library_messages/library_messages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "util/diagnostics.h"

namespace huepad::platform {

namespace {

// At most this much of what the libraries wrote is read back, and at most
// this many lines logged: a library stuck in a loop of complaints costs a few
// lines, never a flood.
constexpr size_t kMaxBytes = 16 * 1024;
constexpr size_t kMaxLines = 20;

std::mutex g_capture_mutex;

void flush_streams() {
    std::cerr.flush();
    std::fflush(stderr);
}

}  // namespace

std::vector<std::string> LogLinesOf(const std::string& text, size_t max_lines) {
    std::vector<std::string> lines;
    size_t more = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        if (line.empty()) continue;
        if (lines.size() < max_lines) {
            lines.push_back(std::move(line));
        } else {
            ++more;
        }
    }
    if (more > 0) lines.push_back(std::to_string(more) + " more lines not logged");
    return lines;
}

LibraryMessagesToLog::LibraryMessagesToLog(const char* source) : m_source(source) {
    g_capture_mutex.lock();
    // Descriptor 2 closed: whatever is written there is lost anyway, and a
    // new descriptor could take its number.
    if (::fcntl(2, F_GETFD) < 0) return;
    const int memory = ::memfd_create("huepad-library-messages", MFD_CLOEXEC);
    if (memory < 0) return;
    // Above 2, so the capture never stands in for stdin or stdout.
    m_capture = ::fcntl(memory, F_DUPFD_CLOEXEC, 3);
    ::close(memory);
    if (m_capture < 0) return;
    flush_streams();
    m_saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (m_saved >= 0 && ::dup2(m_capture, 2) < 0) {
        ::close(m_saved);
        m_saved = -1;
    }
    if (m_saved < 0) {
        ::close(m_capture);
        m_capture = -1;
    }
}

LibraryMessagesToLog::~LibraryMessagesToLog() {
    if (m_saved >= 0) {
        flush_streams();
        ::dup2(m_saved, 2);
        ::close(m_saved);
        std::string text(kMaxBytes, '\0');
        const ssize_t got = ::pread(m_capture, text.data(), text.size(), 0);
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        for (const std::string& line : LogLinesOf(text, kMaxLines)) Log("%s : %s", m_source, line.c_str());
    }
    if (m_capture >= 0) ::close(m_capture);
    g_capture_mutex.unlock();
}

}  // namespace huepad::platform
