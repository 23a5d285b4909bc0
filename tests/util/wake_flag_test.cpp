// The wake flag on the system clock: a thread asleep until a deadline wakes
// when another thread or a signal handler raises the flag, not at the
// deadline; a flag already up ends the wait at once; nothing raised, it
// sleeps to the deadline.
#include "util/wake_flag.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "util/clock.h"

namespace huepad {
namespace {

// Far enough that a wait which ends before it was ended by the flag.
constexpr uint32_t kFarMs = 60000;

std::atomic<WakeFlag*> g_signal_flag{nullptr};
extern "C" void raise_from_signal(int) {
    if (WakeFlag* flag = g_signal_flag.load()) flag->raise();
}

TEST(WakeFlag, RaisingWakesAThreadAsleepOnTheSystemClock) {
    SystemClock clock;
    struct sigaction action = {};
    action.sa_handler = raise_from_signal;
    sigemptyset(&action.sa_mask);
    struct sigaction old_action = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);

    struct Case {
        const char* name;
        std::function<void(WakeFlag&)> raise;
    };
    const Case cases[] = {
        {"another thread", [](WakeFlag& flag) { flag.raise(); }},
        {"a signal handler",
         [](WakeFlag& flag) {
             g_signal_flag.store(&flag);
             kill(getpid(), SIGUSR1);
         }},
    };
    for (const Case& c : cases) {
        WakeFlag flag;
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c.raise(flag);
        });
        const uint32_t start = clock.now_ms();
        const uint32_t woke = clock.wait_until_ms_or(start + kFarMs, flag);
        raiser.join();
        EXPECT_TRUE(flag.up()) << c.name;
        EXPECT_LT(woke - start, kFarMs) << c.name;
        EXPECT_TRUE(flag.take()) << c.name;
        EXPECT_FALSE(flag.up()) << c.name << ": taken down";
    }
    g_signal_flag.store(nullptr);
    sigaction(SIGUSR1, &old_action, nullptr);

    WakeFlag up(true);
    const uint32_t start = clock.now_ms();
    EXPECT_LT(clock.wait_until_ms_or(start + kFarMs, up) - start, kFarMs) << "already up";

    WakeFlag down;
    const uint32_t before = clock.now_ms();
    EXPECT_GE(clock.wait_until_ms_or(before + 30, down) - before, 30u) << "nothing raised: to the deadline";
    EXPECT_FALSE(down.up());
}

// In virtual time the wait jumps to the deadline or to the first alarm
// before it, whichever comes first, and the alarm's flag is up then.
TEST(WakeFlag, AVirtualClockJumpsToTheFirstAlarmOrTheDeadline) {
    VirtualClock clock(1000);
    WakeFlag flag;
    EXPECT_EQ(clock.wait_until_ms_or(1010, flag), 1010u) << "no alarm";
    clock.set_alarm(1030, &flag);
    EXPECT_EQ(clock.wait_until_ms_or(1050, flag), 1030u);
    EXPECT_TRUE(flag.take());
    clock.set_alarm(1100, &flag);
    EXPECT_EQ(clock.wait_until_ms_or(1060, flag), 1060u) << "the alarm after the deadline";
    EXPECT_FALSE(flag.up());
    flag.raise();
    EXPECT_EQ(clock.wait_until_ms_or(1090, flag), 1060u) << "up already: no time passes";
}

}  // namespace
}  // namespace huepad
