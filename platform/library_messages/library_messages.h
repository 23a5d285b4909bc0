#pragma once
// Third-party libraries write to stderr while they look for devices: the
// ALSA library, PipeWire's client, the JACK probe of RtMidi ("JACK server not
// running?"). None of it means anything to whoever started the program, so
// while one of these objects lives, what is written to descriptor 2 goes to
// a memory file instead, and each of its lines goes to the log when the
// object ends, prefixed with `source`.
//
// Descriptor 2 belongs to the whole process: keep the scope to the library
// calls that need it (the device probes on the audio helper thread, which the
// display's set-up waits for). Captures on different threads follow one
// another; do not nest them on one thread.
#include <string>
#include <vector>

namespace huepad::platform {

class LibraryMessagesToLog {
public:
    explicit LibraryMessagesToLog(const char* source);
    ~LibraryMessagesToLog();
    LibraryMessagesToLog(const LibraryMessagesToLog&) = delete;
    LibraryMessagesToLog& operator=(const LibraryMessagesToLog&) = delete;

    // Whether descriptor 2 is being caught (false where it was closed or no
    // memory file could be made: then the messages go where they always did).
    bool capturing() const { return m_saved >= 0; }

private:
    const char* m_source;
    int m_capture = -1;
    int m_saved = -1;
};

// The lines of `text` worth a log line each: blank ones dropped, trailing
// spaces and carriage returns cut, at most `max_lines` kept, and a last line
// saying how many more there were.
std::vector<std::string> LogLinesOf(const std::string& text, size_t max_lines);

}  // namespace huepad::platform
