/*
 * Routes FluidSynth's messages at every level through one process-wide rate limiter into the
 * program's log. RateLimitedLog counts lines in one-second windows, each opened by the first line
 * offered after the previous window ran out; lines past the limit are only counted, and the count
 * becomes a single summary line when the next window opens. RouteSynthMessagesToLog installs the
 * callback just once, after creating the shared log.
 */
#include "platform/midi/synth_messages.h"

#include <fluidsynth.h>

#include <chrono>

#include "util/diagnostics.h"

namespace huepad::midi {

RateLimitedLog::RateLimitedLog(uint32_t lines_per_second, Sink sink, Now now)
    : m_perSecond(lines_per_second), m_sink(std::move(sink)), m_now(std::move(now)) {}

// Clears the counters so the new clock starts a fresh window; any held-back count is dropped
// without a summary.
void RateLimitedLog::reset(Sink sink, Now now, Sink tap) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
    m_now = std::move(now);
    m_tap = std::move(tap);
    m_started = false;
    m_inWindow = 0;
    m_heldBack = 0;
}

void RateLimitedLog::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The tap sees every line before the limit applies.
    if (m_tap) m_tap(text);
    const uint64_t now = m_now();
    // The unsigned difference relies on `now` never going back.
    if (!m_started || now - m_windowStart >= 1000) {
        m_started = true;
        m_windowStart = now;
        m_inWindow = 0;
        // With a limit of 5 and 8 lines in a window, 3 are held back; the next window's summary
        // takes one slot, leaving 4.
        if (m_heldBack > 0) {
            // The summary takes one of the new second's lines.
            if (m_sink) m_sink(std::to_string(m_heldBack) + " more messages of the synthesizer were not logged");
            m_heldBack = 0;
            ++m_inWindow;
        }
    }
    if (m_inWindow >= m_perSecond) {
        ++m_heldBack;
        return;
    }
    ++m_inWindow;
    if (m_sink) m_sink(text);
}

RateLimitedLog& synth_message_log() {
    // 5: enough to see what the synthesizer complains about, never a flood.
    static RateLimitedLog log(
        5, [](const std::string& line) { Log("%s", line.c_str()); },
        [] {
            return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count());
        });
    return log;
}

namespace {

void to_log(int level, const char* message, void*) {
    // Any level not matched here is labelled "debug".
    const char* name = level == FLUID_PANIC  ? "panic"
                       : level == FLUID_ERR  ? "error"
                       : level == FLUID_WARN ? "warning"
                       : level == FLUID_INFO ? "info"
                                             : "debug";
    synth_message_log().line(std::string("FluidSynth: ") + name + ": " + (message ? message : ""));
}

}  // namespace

void RouteSynthMessagesToLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Made first, so it outlives every synthesizer that may still speak
        // while it is destroyed at exit.
        synth_message_log();
        for (int level = 0; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, &to_log, nullptr);
    });
}

}  // namespace huepad::midi
