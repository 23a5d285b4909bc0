#include "util/wake_flag.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace huepad {

static_assert(std::atomic<uint32_t>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the kernel waits on the word itself");

void WakeFlag::raise() noexcept {
    // Sequentially consistent on both sides: either the sleeper counted
    // itself before this store and is woken here, or its own look at the
    // word (in the kernel, before it sleeps) sees the 1.
    if (m_word.exchange(1) == 0 && m_sleepers.load() != 0) {
        // A signal handler must leave errno as the code it interrupted had it.
        const int saved_errno = errno;
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
        errno = saved_errno;
    }
}

void WakeFlag::wait_until(const timespec& deadline) const noexcept {
    m_sleepers.fetch_add(1);
    if (m_word.load() == 0) {
        // The bitset form takes an absolute time on CLOCK_MONOTONIC; it
        // returns at once when the word is no longer 0.
        syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_word), FUTEX_WAIT_BITSET_PRIVATE, 0u, &deadline, nullptr,
                FUTEX_BITSET_MATCH_ANY);
    }
    m_sleepers.fetch_sub(1);
}

}  // namespace huepad
