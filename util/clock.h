#pragma once
// The program's one millisecond clock. Fills pace themselves on it, the log
// stamps its lines with it, the random seed comes from it. The real clock
// counts from system start; tests hand in a VirtualClock and move it by hand.
#include <cstdint>

#include "util/wake_flag.h"

namespace huepad {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start; wraps after ~49 days like
    // any 32-bit tick count, so compare with unsigned subtraction.
    virtual uint32_t now_ms() = 0;
    // Returns once the clock reads `deadline_ms` or later, with that
    // reading. This one reads the clock until then; clocks that can do
    // better sleep or move on instead.
    virtual uint32_t wait_until_ms(uint32_t deadline_ms) {
        uint32_t t = now_ms();
        while (static_cast<int32_t>(t - deadline_ms) < 0) t = now_ms();
        return t;
    }
    // As wait_until_ms, but returns as soon as `flag` is up (at once when
    // it is up already), with the clock's reading then.
    virtual uint32_t wait_until_ms_or(uint32_t deadline_ms, const WakeFlag& flag) {
        uint32_t t = now_ms();
        while (!flag.up() && static_cast<int32_t>(t - deadline_ms) < 0) t = now_ms();
        return t;
    }
};

// Milliseconds since the system started (CLOCK_MONOTONIC).
class SystemClock final : public Clock {
public:
    uint32_t now_ms() override;
    // Sleeps until the deadline (absolute, so an early wake-up or a signal
    // only sleeps again for what is left), keeping the core free.
    uint32_t wait_until_ms(uint32_t deadline_ms) override;
    uint32_t wait_until_ms_or(uint32_t deadline_ms, const WakeFlag& flag) override;
};

// A clock that only moves when told to. Optionally advances by a fixed step
// every time it is read, so a busy-wait on it ends without another thread.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint32_t start_ms = 0, uint32_t step_per_read_ms = 0)
        : m_now(start_ms), m_step(step_per_read_ms) {}
    uint32_t now_ms() override {
        ++m_reads;
        const uint32_t t = m_now;
        moved(m_step);
        return t;
    }
    // With a step per read it is read until the deadline, as any clock;
    // without, time jumps there at once.
    uint32_t wait_until_ms(uint32_t deadline_ms) override {
        if (m_step == 0) {
            if (static_cast<int32_t>(deadline_ms - m_now) > 0) moved(deadline_ms - m_now);
            return m_now;
        }
        return Clock::wait_until_ms(deadline_ms);
    }
    // Without a step per read, time jumps to the deadline or to the first
    // alarm before it, whichever comes first: an alarm is what raises a flag
    // in virtual time.
    uint32_t wait_until_ms_or(uint32_t deadline_ms, const WakeFlag& flag) override {
        if (m_step != 0) return Clock::wait_until_ms_or(deadline_ms, flag);
        if (flag.up()) return m_now;
        uint32_t until = deadline_ms;
        for (const Alarm& a : m_alarms)
            if (a.flag && static_cast<int32_t>(a.due - until) < 0) until = a.due;
        if (static_cast<int32_t>(until - m_now) > 0) moved(until - m_now);
        return m_now;
    }
    void advance_ms(uint32_t ms) { moved(ms); }
    void set_ms(uint32_t ms) { moved(ms - m_now); }
    void set_step_per_read(uint32_t ms) { m_step = ms; }
    // How often it was read.
    uint64_t reads() const { return m_reads; }
    // Raises `flag` once the clock reaches `due_ms` (one alarm per `slot`; a
    // new one replaces it). Time that passes without a read still rings it.
    static constexpr int kAlarmSlots = 2;
    void set_alarm(uint32_t due_ms, WakeFlag* flag, int slot = 0) {
        m_alarms[slot] = {due_ms, flag};
        moved(0);
    }

private:
    void moved(uint32_t ms) {
        m_now += ms;
        for (Alarm& a : m_alarms) {
            if (a.flag && static_cast<int32_t>(m_now - a.due) >= 0) {
                a.flag->raise();
                a.flag = nullptr;
            }
        }
    }

    struct Alarm {
        uint32_t due = 0;
        WakeFlag* flag = nullptr;
    };
    uint32_t m_now;
    uint32_t m_step;
    uint64_t m_reads = 0;
    Alarm m_alarms[kAlarmSlots];
};

// The process-wide clock; a SystemClock unless a test or the headless back
// end installs another. The pointer is not owned.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

}  // namespace huepad
