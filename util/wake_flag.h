#pragma once
// A flag that says "something may be pending", raised from any thread or a
// signal handler and read by the UI thread, which can also sleep until it
// rises. Raising is an atomic store and, only while a thread sleeps on the
// flag, one system call; reading is one load.
#include <atomic>
#include <cstdint>
#include <ctime>

namespace huepad {

class WakeFlag {
public:
    explicit WakeFlag(bool up = false) : m_word(up ? 1u : 0u) {}
    WakeFlag(const WakeFlag&) = delete;
    WakeFlag& operator=(const WakeFlag&) = delete;

    // Any thread, and signal handlers (async-signal-safe).
    void raise() noexcept;
    // Whether it is up. Relaxed: a hint to look, whose reader takes it down
    // with take() before it looks at what was published with the raise.
    bool up() const noexcept { return m_word.load(std::memory_order_relaxed) != 0; }
    // Takes it down; true when it was up. Everything written before the
    // raise that put it up is visible after this.
    bool take() noexcept { return m_word.exchange(0, std::memory_order_acquire) != 0; }

    // Sleeps until the flag is up or CLOCK_MONOTONIC reads `deadline`
    // (absolute); returns at once when it is up already. A signal may end
    // the sleep early, which callers see as a reading before the deadline.
    void wait_until(const timespec& deadline) const noexcept;

private:
    // 32 bits: the width the kernel's wait on an address compares.
    mutable std::atomic<uint32_t> m_word;
    mutable std::atomic<uint32_t> m_sleepers{0};
};

}  // namespace huepad
