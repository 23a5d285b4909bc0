#include "util/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace huepad {

uint32_t SystemClock::now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

uint32_t SystemClock::wait_until_ms(uint32_t deadline_ms) {
    // A thread that waits for millisecond ticks wants to wake on them, not
    // up to the default 50 us later: that slack, with a frame's own work,
    // would now and then miss a tick.
    static thread_local const bool tight_wake_ups = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tight_wake_ups;
    for (;;) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const uint64_t now = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
        const int32_t left = static_cast<int32_t>(deadline_ms - static_cast<uint32_t>(now));
        if (left <= 0) return static_cast<uint32_t>(now);
        // The deadline on the monotonic clock's own scale: the start of
        // millisecond `now + left`.
        const uint64_t target = now + static_cast<uint64_t>(left);
        timespec until{};
        until.tv_sec = static_cast<time_t>(target / 1000u);
        until.tv_nsec = static_cast<long>((target % 1000u) * 1000000u);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}

namespace {
SystemClock g_system_clock;
Clock* g_clock = &g_system_clock;
}  // namespace

Clock& GetClock() { return *g_clock; }
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_system_clock; }

}  // namespace huepad
