/*
 * Stands in for a display back end in tests. The inject methods turn test actions into InputEvents
 * stamped with the clock and queue them, and poll_events drains that queue in order. Waits either
 * pass virtual time, hand control to an idle handler or throw. present paces frames against the
 * clock when an interval is set and shows each taken frame to the observer. The other display
 * calls only record state for the test to read.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/sdl/text_ttf.h"

namespace huepad {

// Only virtual time installs m_clock process-wide; the text engine is set in both modes.
HeadlessBackend::HeadlessBackend(uint32_t start_ms, HeadlessTime time) : m_clock(start_ms), m_time(time) {
    if (m_time == HeadlessTime::Virtual) SetClock(&m_clock);
    SetTextEngine(&ttf_text_engine());
}

HeadlessBackend::~HeadlessBackend() {
    // Resets the clock only if it is still this one, so a clock installed by someone else
    // afterwards is left alone.
    if (&GetClock() == &m_clock) SetClock(nullptr);
}

void HeadlessBackend::mouse_move(int32_t x, int32_t y) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseMove;
    e.position = {x, y};
    push(e);
}

void HeadlessBackend::mouse_down(int32_t x, int32_t y, MouseButton button) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseDown;
    e.position = {x, y};
    e.button = button;
    push(e);
}

void HeadlessBackend::mouse_up(int32_t x, int32_t y, MouseButton button) {
    InputEvent e;
    e.kind = InputEvent::Kind::MouseUp;
    e.position = {x, y};
    e.button = button;
    push(e);
}

void HeadlessBackend::click(int32_t x, int32_t y) {
    mouse_move(x, y);
    mouse_down(x, y);
    mouse_up(x, y);
}

void HeadlessBackend::wheel(int32_t x, int32_t y, int32_t notches) {
    mouse_move(x, y);
    InputEvent e;
    e.kind = InputEvent::Kind::MouseWheel;
    e.position = {x, y};
    e.wheel = notches;
    push(e);
}

void HeadlessBackend::key_down(uint32_t vk, bool shift, bool ctrl) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    push(e);
}

void HeadlessBackend::key_up(uint32_t vk) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyUp;
    e.vk = vk;
    push(e);
}

void HeadlessBackend::key(uint32_t vk, bool shift, bool ctrl) {
    key_down(vk, shift, ctrl);
    key_up(vk);
}

void HeadlessBackend::type(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
        // Letters are sent as their uppercase code with shift set for capitals, so 'a' and 'A'
        // both give key 0x41. Digits are sent as their character code, and other characters
        // produce no event.
        key(static_cast<uint32_t>(std::toupper(u)), std::isupper(u) != 0);
    } else if (std::isdigit(u)) {
        key(u);
    } else if (c == ' ') {
        key(0x20);
    } else if (c == '\r' || c == '\n') {
        key(0x0D);
    } else if (c == 27) {
        key(0x1B);
    }
}

void HeadlessBackend::set_active(bool active) {
    InputEvent e;
    e.kind = active ? InputEvent::Kind::Activated : InputEvent::Kind::Deactivated;
    push(e);
}

void HeadlessBackend::request_close() {
    InputEvent e;
    e.kind = InputEvent::Kind::CloseRequest;
    push(e);
}

void HeadlessBackend::minimize() {
    InputEvent e;
    e.kind = InputEvent::Kind::Minimized;
    push(e);
}

void HeadlessBackend::restore() {
    InputEvent e;
    e.kind = InputEvent::Kind::Restored;
    push(e);
}

bool HeadlessBackend::open_display(const std::string& title) {
    if (m_display_failure) return false;
    m_display_open = true;
    m_title = title;
    return true;
}

void HeadlessBackend::show_display(bool visible) { m_display_visible = visible; }
void HeadlessBackend::set_icon(const IconImage& icon) { m_icon = icon; }

bool HeadlessBackend::enter_fullscreen(std::string& failed_step) {
    if (!m_fullscreen_failure.empty()) {
        failed_step = m_fullscreen_failure;
        return false;
    }
    m_fullscreen = true;
    return true;
}

void HeadlessBackend::leave_fullscreen() { m_fullscreen = false; }
void HeadlessBackend::raise_display() { ++m_raises; }

void HeadlessBackend::poll_events(std::vector<InputEvent>& out) {
    while (!m_pending.empty()) {
        out.push_back(m_pending.front());
        m_pending.pop_front();
    }
}

void HeadlessBackend::wait_events(uint32_t timeout_ms) {
    // Queued input ends the wait at once, in either time mode.
    if (!m_pending.empty()) return;
    if (m_time == HeadlessTime::Real) {
        // Short real waits, so a foreground request from another thread is seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeout_ms, 50)));
        return;
    }
    if (m_idle) {
        // A handler returning true ends the wait with the clock untouched. False lets the whole
        // timeout pass, unless there is no limit, which falls through to the throw.
        if (m_idle(timeout_ms)) return;
        if (timeout_ms != UINT32_MAX) {
            m_clock.advance_ms(timeout_ms);
            return;
        }
    } else if (m_auto_advance && timeout_ms != UINT32_MAX) {
        m_clock.advance_ms(timeout_ms);
        return;
    }
    throw std::runtime_error("headless back end: the program waits for input that the test never gives");
}

void HeadlessBackend::sleep_ms(uint32_t ms) {
    if (m_time == HeadlessTime::Real) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else {
        m_clock.advance_ms(ms);
    }
}

bool HeadlessBackend::present_due(uint32_t now_ms) {
    const uint32_t next = next_present_ms(now_ms);
    // next equals now when nothing holds the frame back; otherwise an alarm is set at next on the
    // wake flag, if there is one.
    if (next == now_ms) return true;
    // Slot 0 is the layer's timer alarm.
    if (m_wake) m_clock.set_alarm(next, m_wake, 1);
    return false;
}

uint32_t HeadlessBackend::next_present_ms(uint32_t now_ms) {
    if (m_frame_interval == 0 || !m_frame_taken) return now_ms;
    const uint32_t next = m_last_frame_ms + m_frame_interval;
    // The signed difference keeps the comparison right across wrap of the millisecond counter.
    // With last frame 1000 and interval 16, now 1010 gives 1016; now 1020 gives -4, so the frame
    // is due now.
    return static_cast<int32_t>(next - now_ms) > 0 ? next : now_ms;
}

bool HeadlessBackend::present(const SurfaceView& screen, const ScreenDamage& changed, bool force) {
    if (m_frame_interval != 0) {
        const uint32_t now = GetClock().now_ms();
        // force skips the pacing check but still records this as the last frame taken, so the next
        // paced frame counts from it.
        if (!force && next_present_ms(now) != now) return false;
        m_last_frame_ms = now;
        m_frame_taken = true;
    }
    ++m_presents;
    if (m_frame_observer) m_frame_observer(screen, changed);
    return true;
}

void HeadlessBackend::set_cursor(const Cursor& cursor) { m_cursor = cursor; }

bool HeadlessBackend::set_wake_flag(WakeFlag* flag) {
    // Returns false and leaves m_wake unset unless wake support is on and time is virtual; push
    // and the alarms then raise no flag.
    if (!m_wake_support || m_time != HeadlessTime::Virtual) return false;
    m_wake = flag;
    return true;
}

void HeadlessBackend::wake_at(uint32_t due_ms) {
    if (m_wake) m_clock.set_alarm(due_ms, m_wake);
}

}  // namespace huepad
