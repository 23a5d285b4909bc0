#pragma once
// The in-memory back end for tests: no display, input injected by the test,
// and a virtual clock (installed with SetClock while the back end lives) so
// timers, sleeps and double-click times never wait on real time.
//
// Threads: the UI thread only, or, under a HeadlessSession, whichever of the
// test and the program holds the turn (the session hands it over).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/window/backend.h"
#include "util/clock.h"

namespace huepad {

// Virtual: the VirtualClock is installed and waits let virtual time pass (tests).
// Real: the system clock stays and waits really wait, so the program runs as
// it would on a display, only unseen (a run chosen by the environment).
enum class HeadlessTime { Virtual, Real };

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(uint32_t start_ms = 1000, HeadlessTime time = HeadlessTime::Virtual);
    ~HeadlessBackend() override;  // restores the system clock

    VirtualClock& clock() { return m_clock; }

    // ---- injected input: delivered in order at the layer's next pump ----
    void mouse_move(int32_t x, int32_t y);
    void mouse_down(int32_t x, int32_t y, MouseButton button = MouseButton::Left);
    void mouse_up(int32_t x, int32_t y, MouseButton button = MouseButton::Left);
    void click(int32_t x, int32_t y);                   // move, down, up
    void wheel(int32_t x, int32_t y, int32_t notches);  // move, then the wheel (positive: away from the user)
    void key_down(uint32_t vk, bool shift = false, bool ctrl = false);
    void key_up(uint32_t vk);
    void key(uint32_t vk, bool shift = false, bool ctrl = false);  // down and up
    void type(char c);             // the key of a letter, digit or space, with shift for capitals
    void set_active(bool active);  // the program gains or loses the foreground
    void request_close();          // the system's close request
    void minimize();
    void restore();
    bool has_pending_input() const { return !m_pending.empty(); }

    // ---- what happens when the program waits with nothing to do ----
    // The handler gets the time the layer would wait (UINT32_MAX: no limit)
    // and returns true when it injected something or changed the world (the
    // wait then ends at once), false to let virtual time pass up to the
    // timeout. Without a handler, or when it returns false with no limit, the
    // wait throws std::runtime_error: a test that waits for input it never
    // scripted fails instead of hanging.
    using IdleHandler = std::function<bool(uint32_t timeout_ms)>;
    void set_idle_handler(IdleHandler handler) { m_idle = std::move(handler); }
    // Let waits with a limit pass virtual time silently (as if no handler).
    void set_auto_advance(bool on) { m_auto_advance = on; }

    // Raise the layer's wake flag as the SDL back end does (input pushed, the
    // virtual clock reaching a timer's time), so a look at a quiet queue reads
    // no clock. Off by default: the layer then reads the clock at every look.
    // Virtual time only; set before the WindowSystem is made.
    void set_wake_support(bool on) { m_wake_support = on; }
    // Take a paced frame only when `ms` of the clock passed since the last
    // frame taken, as a display that refreshes now and then (0, the default:
    // every frame offered is taken).
    void set_frame_interval(uint32_t ms) { m_frame_interval = ms; }

    // ---- observations ----
    bool display_open() const { return m_display_open; }
    bool display_visible() const { return m_display_visible; }
    const std::string& display_title() const { return m_title; }
    bool fullscreen() const { return m_fullscreen; }
    const IconImage& icon() const { return m_icon; }
    const Cursor& shown_cursor() const { return m_cursor; }
    int presents() const { return m_presents; }
    // Called with every frame taken: the whole screen and what the layer said
    // changed since the frame before.
    using FrameObserver = std::function<void(const SurfaceView& screen, const ScreenDamage& changed)>;
    void set_frame_observer(FrameObserver observer) { m_frame_observer = std::move(observer); }
    int raises() const { return m_raises; }
    // Makes open_display fail, as a display that shows no window does.
    void set_display_failure(bool fail) { m_display_failure = fail; }
    // Fails enter_fullscreen with this step name (empty: succeeds).
    void set_fullscreen_failure(std::string step) { m_fullscreen_failure = std::move(step); }

    // ---- Backend ----
    bool open_display(const std::string& title) override;
    void set_title(const std::string& title) override { m_title = title; }
    void show_display(bool visible) override;
    void set_icon(const IconImage& icon) override;
    bool enter_fullscreen(std::string& failed_step) override;
    void leave_fullscreen() override;
    void raise_display() override;
    bool has_pending_events() const override { return !m_pending.empty(); }
    void poll_events(std::vector<InputEvent>& out) override;
    void wait_events(uint32_t timeout_ms) override;
    void sleep_ms(uint32_t ms) override;
    bool present(const SurfaceView& screen, const ScreenDamage& changed, bool force) override;
    bool present_due(uint32_t now_ms) override;
    uint32_t next_present_ms(uint32_t now_ms) override;
    void set_cursor(const Cursor& cursor) override;
    bool set_wake_flag(WakeFlag* flag) override;
    void wake_at(uint32_t due_ms) override;

private:
    void push(InputEvent e) {
        e.time = m_clock.now_ms();
        m_pending.push_back(e);
        if (m_wake) m_wake->raise();
    }

    VirtualClock m_clock;
    HeadlessTime m_time;
    std::deque<InputEvent> m_pending;
    IdleHandler m_idle;
    FrameObserver m_frame_observer;
    bool m_auto_advance = false;
    bool m_wake_support = false;
    WakeFlag* m_wake = nullptr;
    uint32_t m_frame_interval = 0;
    uint32_t m_last_frame_ms = 0;
    bool m_frame_taken = false;
    bool m_display_open = false;
    bool m_display_visible = false;
    bool m_fullscreen = false;
    bool m_display_failure = false;
    std::string m_fullscreen_failure;
    std::string m_title;
    IconImage m_icon;
    Cursor m_cursor;
    int m_presents = 0;
    int m_raises = 0;
};

}  // namespace huepad
