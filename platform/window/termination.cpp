/*
 * Turns SIGTERM, SIGINT and SIGHUP, or a direct call, into one pending termination flag, also
 * raising a registered wake flag so a sleeping UI thread notices; the UI thread later takes or
 * clears it. A separate flag records that the quit message was posted.
 */
#include "platform/window/termination.h"

#include <signal.h>

#include <atomic>

#include "util/wake_flag.h"

namespace huepad {

namespace {
std::atomic<bool> g_termination{false};
std::atomic<WakeFlag*> g_wake{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
static_assert(std::atomic<WakeFlag*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void raise_request() {
    g_termination.store(true, std::memory_order_relaxed);
    if (WakeFlag* wake = g_wake.load(std::memory_order_relaxed)) wake->raise();
}

extern "C" void on_termination_signal(int) { raise_request(); }
}  // namespace

void request_termination() { raise_request(); }
void set_termination_wake_flag(WakeFlag* flag) { g_wake.store(flag); }
bool termination_requested() { return g_termination.load(std::memory_order_relaxed); }
bool take_termination_request() {
    // The cheap load skips the atomic exchange when nothing waits; the exchange resets the flag so
    // only one caller gets true per request.
    return g_termination.load(std::memory_order_relaxed) && g_termination.exchange(false);
}
void clear_termination_request() { g_termination.store(false); }

namespace {
std::atomic<bool> g_quit_posted{false};
}  // namespace
void note_quit_posted() { g_quit_posted.store(true); }
bool quit_posted() { return g_quit_posted.load(); }

bool install_termination_signals() {
    struct sigaction action = {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ok = sigaction(signal_number, &action, nullptr) == 0 && ok;
    return ok;
}

}  // namespace huepad
