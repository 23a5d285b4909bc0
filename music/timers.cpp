#include "music/timers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace huepad::music {

uint32_t next_quiet(uint32_t quiet_left, uint32_t hinted) {
    // Inside a stretch of quiet calls (made late, back to back) a new hint
    // may shorten it but never push its end further out: each of those
    // calls hints again, and with a capped count each would move the wake-up
    // on by a call, so the timer would wake every period, only later.
    if (quiet_left > 0) return std::min(quiet_left, hinted);
    return std::min(hinted, kMaxQuietCalls);
}

ThreadTimer::~ThreadTimer() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_events.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

uint32_t ThreadTimer::set_event(uint32_t period_ms, Callback callback, void* user) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint32_t id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
    const auto period = std::chrono::milliseconds(std::max<uint32_t>(period_ms, 1));
    m_events.push_back(Event{id, period, callback, user, SteadyClock::now() + period, 0});
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { run(); });
        m_threadId = m_thread.get_id();
    }
    m_wake.notify_all();
    return id;
}

void ThreadTimer::kill_event(uint32_t timer_id) {
    if (timer_id == 0) return;  // ids start at 1
    std::unique_lock<std::mutex> lock(m_mutex);
    std::erase_if(m_events, [&](const Event& e) { return e.id == timer_id; });
    if (std::this_thread::get_id() == m_threadId) return;
    m_idle.wait(lock, [&] { return m_runningId != timer_id; });
}

void ThreadTimer::hint_quiet(uint32_t timer_id, uint32_t callbacks) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Event& e : m_events)
        if (e.id == timer_id) e.quiet = next_quiet(e.quiet, callbacks);
}

void ThreadTimer::run() {
    // The music keeps time only if this thread wakes on time also while the
    // machine is busy: ask for the lowest real-time priority where the system
    // grants it (the thread sleeps between its short callbacks), and go on
    // at normal priority where it does not.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    m_realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_events.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto next = std::min_element(m_events.begin(), m_events.end(),
                                     [](const Event& a, const Event& b) { return a.wake() < b.wake(); });
        const auto now = SteadyClock::now();
        const auto wake = next->wake();
        if (now < wake) {
            m_wake.wait_until(lock, wake);
            continue;
        }
        const Event due = *next;
        next->due += next->period;
        if (next->quiet > 0) --next->quiet;
        if (now - next->due > std::chrono::seconds(1)) {
            next->due = now + next->period;
            next->quiet = 0;
        }
        m_runningId = due.id;
        lock.unlock();
        due.callback(due.id, 0, due.user, 0, 0);
        lock.lock();
        m_runningId = 0;
        m_idle.notify_all();
    }
}

uint32_t VirtualTimer::set_event(uint32_t period_ms, Callback callback, void* user) {
    const uint32_t id = m_nextId++;
    const uint32_t period = std::max<uint32_t>(period_ms, 1);
    m_events.push_back(Event{id, period, callback, user, m_now + period, 0, UINT64_MAX});
    return id;
}

void VirtualTimer::hint_quiet(uint32_t timer_id, uint32_t callbacks) {
    m_lastQuietHint = callbacks;
    for (Event& e : m_events)
        if (e.id == timer_id) e.quiet = next_quiet(e.quiet, callbacks);
}

void VirtualTimer::kill_event(uint32_t timer_id) {
    std::erase_if(m_events, [&](const Event& e) { return e.id == timer_id; });
}

void VirtualTimer::advance_ms(uint32_t ms) {
    std::vector<uint32_t> due_ids;
    for (uint32_t i = 0; i < ms; ++i) {
        ++m_now;
        due_ids.clear();
        for (const Event& e : m_events)
            if (e.due <= m_now) due_ids.push_back(e.id);
        for (uint32_t id : due_ids) {
            // A callback may have killed this timer or set others meanwhile.
            auto it = std::find_if(m_events.begin(), m_events.end(), [&](const Event& e) { return e.id == id; });
            if (it == m_events.end()) continue;
            // When a ThreadTimer would make this call: at its due time, or
            // with the quiet calls before it at the end of their stretch.
            // Calls made at one time are one wake-up of its thread.
            const uint64_t made_at = it->due + uint64_t{it->quiet} * it->period;
            if (made_at != it->last_made_at) ++m_wakeUps;
            it->last_made_at = made_at;
            it->due += it->period;
            ++m_calls;
            if (it->quiet > 0) --it->quiet;
            const Event call = *it;
            call.callback(call.id, 0, call.user, 0, 0);
        }
    }
}

}  // namespace huepad::music
