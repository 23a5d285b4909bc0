#pragma once
// Runs a whole program (its own start-up and message loop) on the headless
// back end in a second thread, and lets a test drive it step by step as if
// it were the user: the two threads take turns, so exactly one of them runs
// at any time and the test sees the program only while it is idle (waiting
// for input with nothing else to do).
//
//   HeadlessSession s([](HeadlessBackend& backend) { return run_program(...); });
//   s.wait_idle();                      // the program started and waits
//   s.backend().click(500, 400);        // inject while it waits
//   s.run_until_idle();                 // let it handle that
//   s.advance_ms(200);                  // let virtual time pass (timers fire)
//   EXPECT_EQ(s.system().screen_pixel(x, y), colour);
//   s.finish();                         // WM_QUIT and join; returns its exit code
//
// The program function makes its own WindowSystem with a HeadlessBackend it
// gets from the session (a factory argument), as the program's start-up does.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/headless/headless_backend.h"
#include "platform/window/window_system.h"

namespace huepad {

class HeadlessSession {
public:
    // `program` runs on the session's thread. It is handed a freshly made
    // back end to give to its WindowSystem; its return value is the exit code.
    using Program = std::function<int(std::unique_ptr<HeadlessBackend> backend)>;
    explicit HeadlessSession(Program program, uint32_t start_ms = 1000);
    ~HeadlessSession();  // finish() if still running

    // Blocks until the program is idle or has ended. Returns false when it has ended.
    bool wait_idle();
    // Gives the program the turn and waits until it is idle again.
    bool run_until_idle();
    // Lets `ms` of virtual time pass (timers fire on the way), then idle.
    bool advance_ms(uint32_t ms);
    // Posts WM_QUIT, runs the program to its end and returns its exit code.
    int finish();

    bool ended() const { return m_ended; }
    int exit_code() const { return m_exit_code; }
    // Valid while the program runs and the test holds the turn.
    HeadlessBackend& backend() { return *m_backend; }
    WindowSystem& system() { return window_system(); }
    // An exception that ended the program (empty when none).
    const std::string& failure() const { return m_failure; }

private:
    bool program_idle(uint32_t timeout_ms);  // the back end's idle handler, on the program's thread
    void give_turn_and_wait();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_program_turn = true;
    bool m_ended = false;
    bool m_quit_requested = false;
    uint32_t m_advance_target = 0;
    bool m_advancing = false;
    int m_exit_code = 0;
    std::string m_failure;
    HeadlessBackend* m_backend = nullptr;
    std::thread m_thread;
};

}  // namespace huepad
