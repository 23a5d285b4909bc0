#pragma once
// Where the synthesizer's own messages go. FluidSynth writes its warnings
// and errors to stderr by default, as many as it likes: a hostile song made
// it write tens of megabytes a second. Routed here, they go to the program's
// log (off unless HUEPAD_LOG=1), at most a few lines a second; what is held
// back is counted and said in one line when the next second begins.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace huepad::midi {

// Lets through at most `lines_per_second` lines in each second of `now_ms`
// (counted from the first line of that second). Any thread; calls are
// serialised.
class RateLimitedLog {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Now = std::function<uint64_t()>;  // milliseconds, never going back
    RateLimitedLog(uint32_t lines_per_second, Sink sink, Now now);

    void line(const std::string& text);
    // Replaces where lines go and the time they are counted in; `tap`, when
    // given, sees every line offered, also those held back (tests).
    void reset(Sink sink, Now now, Sink tap = {});

private:
    const uint32_t m_perSecond;
    mutable std::mutex m_mutex;
    Sink m_sink;
    Now m_now;
    Sink m_tap;
    bool m_started = false;
    uint64_t m_windowStart = 0;
    uint32_t m_inWindow = 0;
    uint64_t m_heldBack = 0;
};

// The one log of the synthesizer's messages: to Log(), five lines a second
// on the monotonic clock.
RateLimitedLog& synth_message_log();

// Routes every FluidSynth message (all levels) to synth_message_log(),
// prefixed "FluidSynth: ". Idempotent; BuiltInSynth calls it before it
// makes anything of FluidSynth's.
void RouteSynthMessagesToLog();

}  // namespace huepad::midi
