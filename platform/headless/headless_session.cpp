/*
 * Runs the program on its own thread and alternates turns with the test through m_program_turn
 * under one mutex and condition variable. The program's idle handler clears the flag and blocks,
 * and the test's calls set it and wait until it is cleared again. advance_ms and finish leave
 * requests that the idle handler carries out on the program's thread.
 */
#include "platform/headless/headless_session.h"

#include <exception>

namespace huepad {

HeadlessSession::HeadlessSession(Program program, uint32_t start_ms) {
    // The back end is made on the program's thread. When the program returns or throws, the turn
    // goes back to the test with m_ended set, so waits on the turn end.
    m_thread = std::thread([this, program = std::move(program), start_ms] {
        int code = 0;
        std::string failure;
        try {
            auto backend = std::make_unique<HeadlessBackend>(start_ms);
            backend->set_idle_handler([this](uint32_t timeout) { return program_idle(timeout); });
            {
                std::lock_guard lock(m_mutex);
                m_backend = backend.get();
            }
            code = program(std::move(backend));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        std::lock_guard lock(m_mutex);
        m_exit_code = code;
        m_failure = failure;
        m_ended = true;
        m_backend = nullptr;
        m_program_turn = false;
        m_cv.notify_all();
    });
}

HeadlessSession::~HeadlessSession() {
    if (m_thread.joinable()) finish();
}

bool HeadlessSession::program_idle(uint32_t timeout_ms) {
    std::unique_lock lock(m_mutex);
    if (m_advancing && m_backend) {
        const uint32_t now = m_backend->clock().now_ms();
        const auto left = static_cast<int32_t>(m_advance_target - now);
        if (left > 0) {
            // Time moves at most one timeout per idle call and the call returns true, so the
            // program handles due timers and idles again. With target 1200, now 1000 and timeout
            // 50, the clock advances to 1050.
            m_backend->clock().advance_ms(std::min<uint32_t>(timeout_ms, static_cast<uint32_t>(left)));
            return true;
        }
        m_advancing = false;
    }
    if (m_quit_requested) {
        // Posting quit instead of taking a turn lets the message loop end; the thread then clears
        // the turn.
        if (has_window_system()) window_system().post_quit_message(0);
        return true;
    }
    m_program_turn = false;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_program_turn; });
    return true;
}

bool HeadlessSession::wait_idle() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_program_turn; });
    return !m_ended;
}

void HeadlessSession::give_turn_and_wait() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_program_turn; });
    if (m_ended) return;
    m_program_turn = true;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return !m_program_turn; });
}

bool HeadlessSession::run_until_idle() {
    give_turn_and_wait();
    std::lock_guard lock(m_mutex);
    return !m_ended;
}

bool HeadlessSession::advance_ms(uint32_t ms) {
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_program_turn; });
        if (m_ended || !m_backend) return false;
        m_advance_target = m_backend->clock().now_ms() + ms;
        m_advancing = true;
    }
    return run_until_idle();
}

int HeadlessSession::finish() {
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_program_turn; });
        m_quit_requested = true;
        if (!m_ended) {
            m_program_turn = true;
            m_cv.notify_all();
        }
    }
    if (m_thread.joinable()) m_thread.join();
    return m_exit_code;
}

}  // namespace huepad
