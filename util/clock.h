#pragma once
// The program's one millisecond clock. Fills pace themselves on it, the log
// stamps its lines with it, the random seed comes from it. The real clock
// counts from system start; tests hand in a VirtualClock and move it by hand.
#include <atomic>
#include <cstdint>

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
};

// Milliseconds since the system started (CLOCK_MONOTONIC).
class SystemClock final : public Clock {
public:
    uint32_t now_ms() override;
    // Sleeps until the deadline (absolute, so an early wake-up or a signal
    // only sleeps again for what is left), keeping the core free.
    uint32_t wait_until_ms(uint32_t deadline_ms) override;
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
    void advance_ms(uint32_t ms) { moved(ms); }
    void set_ms(uint32_t ms) { moved(ms - m_now); }
    void set_step_per_read(uint32_t ms) { m_step = ms; }
    // How often it was read.
    uint64_t reads() const { return m_reads; }
    // Raises `flag` once the clock reaches `due_ms` (one alarm per `slot`; a
    // new one replaces it). Time that passes without a read still rings it.
    static constexpr int kAlarmSlots = 2;
    void set_alarm(uint32_t due_ms, std::atomic<bool>* flag, int slot = 0) {
        m_alarms[slot] = {due_ms, flag};
        moved(0);
    }

private:
    void moved(uint32_t ms) {
        m_now += ms;
        for (Alarm& a : m_alarms) {
            if (a.flag && static_cast<int32_t>(m_now - a.due) >= 0) {
                a.flag->store(true, std::memory_order_release);
                a.flag = nullptr;
            }
        }
    }

    struct Alarm {
        uint32_t due = 0;
        std::atomic<bool>* flag = nullptr;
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
