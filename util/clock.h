#pragma once
// The program's one millisecond clock. Fills pace themselves on it, the log
// stamps its lines with it, the random seed comes from it. The real clock
// counts from system start; tests hand in a VirtualClock and move it by hand.
#include <cstdint>

namespace huepad {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start; wraps after ~49 days like
    // any 32-bit tick count, so compare with unsigned subtraction.
    virtual uint32_t now_ms() = 0;
};

// Milliseconds since the system started (CLOCK_MONOTONIC).
class SystemClock final : public Clock {
public:
    uint32_t now_ms() override;
};

// A clock that only moves when told to. Optionally advances by a fixed step
// every time it is read, so a busy-wait on it ends without another thread.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint32_t start_ms = 0, uint32_t step_per_read_ms = 0)
        : m_now(start_ms), m_step(step_per_read_ms) {}
    uint32_t now_ms() override {
        const uint32_t t = m_now;
        m_now += m_step;
        return t;
    }
    void advance_ms(uint32_t ms) { m_now += ms; }
    void set_ms(uint32_t ms) { m_now = ms; }
    void set_step_per_read(uint32_t ms) { m_step = ms; }

private:
    uint32_t m_now;
    uint32_t m_step;
};

// The process-wide clock; a SystemClock unless a test or the headless back
// end installs another. The pointer is not owned.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

}  // namespace huepad
