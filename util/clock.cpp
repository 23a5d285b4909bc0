#include "util/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace huepad {

namespace {

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Sleeps through `sleep` until `deadline_ms` of the system clock or until
// `sleep` returns true; returns the clock's reading then.
template <typename Sleep>
uint32_t SleepUntil(uint32_t deadline_ms, Sleep sleep) {
    // A thread that waits for millisecond ticks wants to wake on them, not
    // up to the default 50 us later: that slack, with a frame's own work,
    // would now and then miss a tick.
    static thread_local const bool tight_wake_ups = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tight_wake_ups;
    for (;;) {
        const uint64_t now = MonotonicMs();
        const int32_t left = static_cast<int32_t>(deadline_ms - static_cast<uint32_t>(now));
        if (left <= 0) return static_cast<uint32_t>(now);
        // The deadline on the monotonic clock's own scale: the start of
        // millisecond `now + left`.
        const uint64_t target = now + static_cast<uint64_t>(left);
        timespec until{};
        until.tv_sec = static_cast<time_t>(target / 1000u);
        until.tv_nsec = static_cast<long>((target % 1000u) * 1000000u);
        if (sleep(until)) return static_cast<uint32_t>(MonotonicMs());
    }
}

}  // namespace

uint32_t SystemClock::now_ms() { return static_cast<uint32_t>(MonotonicMs()); }

uint32_t SystemClock::wait_until_ms(uint32_t deadline_ms) {
    return SleepUntil(deadline_ms, [](const timespec& until) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        return false;
    });
}

uint32_t SystemClock::wait_until_ms_or(uint32_t deadline_ms, const WakeFlag& flag) {
    return SleepUntil(deadline_ms, [&flag](const timespec& until) {
        flag.wait_until(until);
        return flag.up();
    });
}

namespace {
SystemClock g_system_clock;
Clock* g_clock = &g_system_clock;
}  // namespace

Clock& GetClock() { return *g_clock; }
void SetClock(Clock* clock) { g_clock = clock ? clock : &g_system_clock; }

}  // namespace huepad
