#pragma once
// The periodic timers behind the sequencer: ThreadTimer, the real one, runs
// callbacks on a thread of its own; VirtualTimer runs them only when a test
// or an offline renderer moves its time on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "music/music_platform.h"

namespace huepad::music {

// The most calls one hint_quiet lets a timer sleep through: a quarter of a
// second at 1 ms, far inside the real timer's one-second catch-up.
constexpr uint32_t kMaxQuietCalls = 250;

// The quiet calls a timer keeps after a callback hinted `hinted` while
// `quiet_left` were still to come (both timers follow this rule).
uint32_t next_quiet(uint32_t quiet_left, uint32_t hinted);

// One thread serves every timer of this object; it is started by the first
// set_event and sleeps on a condition variable while no timer is set.
// Deadlines are absolute (each one period after the last), so the callback
// count does not drift from real time; a thread held up for a while catches
// up with back-to-back callbacks, unless it fell more than a second behind
// (a machine waking from sleep), when it starts counting afresh. Calls the
// callback has declared quiet (hint_quiet) are made that way too: the thread
// sleeps through them and makes them just before the next one that matters.
class ThreadTimer final : public PeriodicTimer {
public:
    ThreadTimer() = default;
    ~ThreadTimer() override;  // kills every timer and joins the thread
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    uint32_t min_period_ms() override { return 1; }
    void begin_period(uint32_t) override {}
    void end_period(uint32_t) override {}
    uint32_t set_event(uint32_t period_ms, Callback callback, void* user) override;
    void kill_event(uint32_t timer_id) override;
    void hint_quiet(uint32_t timer_id, uint32_t callbacks) override;
    // Whether the thread got real-time priority (known once a timer was set).
    bool realtime() const { return m_realtime.load(); }

private:
    using SteadyClock = std::chrono::steady_clock;
    struct Event {
        uint32_t id;
        SteadyClock::duration period;
        Callback callback;
        void* user;
        SteadyClock::time_point due;
        uint32_t quiet;  // calls that may wait for the one after them
        SteadyClock::time_point wake() const { return due + quiet * period; }
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;  // a timer was set or the thread must end
    std::condition_variable m_idle;  // a callback returned
    std::vector<Event> m_events;
    uint32_t m_nextId = 1;
    uint32_t m_runningId = 0;  // the timer whose callback runs now, 0 none
    bool m_quit = false;
    std::thread m_thread;
    std::thread::id m_threadId;
    std::atomic<bool> m_realtime{false};
};

// Time moves only through advance_ms; callbacks run on the caller's thread,
// in the order their timers were set. For tests and offline rendering.
class VirtualTimer final : public PeriodicTimer {
public:
    uint32_t min_period_ms() override { return 1; }
    void begin_period(uint32_t) override { ++m_beginCount; }
    void end_period(uint32_t) override { ++m_endCount; }
    uint32_t set_event(uint32_t period_ms, Callback callback, void* user) override;
    void kill_event(uint32_t timer_id) override;
    // Calls run in lockstep here, quiet or not; the hint is kept, and the
    // wake-ups a ThreadTimer would have made for the same calls and hints
    // are counted, so tests can see what a song costs.
    void hint_quiet(uint32_t timer_id, uint32_t callbacks) override;
    uint32_t last_quiet_hint() const { return m_lastQuietHint; }
    uint64_t calls() const { return m_calls; }
    uint64_t wake_ups() const { return m_wakeUps; }

    // Moves time on by `ms`, one millisecond at a time, calling every timer
    // that falls due.
    void advance_ms(uint32_t ms);
    uint64_t now_ms() const { return m_now; }
    size_t live_timers() const { return m_events.size(); }
    int begin_count() const { return m_beginCount; }
    int end_count() const { return m_endCount; }

private:
    struct Event {
        uint32_t id;
        uint32_t period;
        Callback callback;
        void* user;
        uint64_t due;
        uint32_t quiet;
        uint64_t last_made_at;
    };
    std::vector<Event> m_events;
    uint64_t m_now = 0;
    uint64_t m_calls = 0;
    uint64_t m_wakeUps = 0;
    uint32_t m_nextId = 1;
    int m_beginCount = 0;
    int m_endCount = 0;
    uint32_t m_lastQuietHint = 0;
};

class ThreadSleeper final : public Sleeper {
public:
    void sleep_ms(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace huepad::music
