// The message queue: posting and sending, the pump that takes the back end's
// input, turning input into messages, capture, timers and waiting.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/window/termination.h"
#include "platform/window/window_system.h"
#include "platform/window/window_system_impl.h"
#include "util/clock.h"

namespace huepad {

namespace {

// Double clicks: the second press within this time and this distance of the
// first, on the same window.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickSlop = 2;

bool is_mouse_message(uint32_t m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }

// The character a key types (US layout), 0 for keys that type none. With
// Ctrl held no key types one: a chord is a key, never a letter's shortcut.
uint32_t character_for_key(uint32_t vk, bool shift, bool caps, bool ctrl) {
    if (ctrl) return 0;
    if (vk >= 'A' && vk <= 'Z') return (shift != caps) ? vk : vk + ('a' - 'A');
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? static_cast<uint32_t>(static_cast<unsigned char>(shifted[vk - '0'])) : vk;
    }
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 27;
        case VK_BACK:
            return 8;
        case VK_TAB:
            return '\t';
        default:
            return 0;
    }
}

}  // namespace

// The message an input event makes, decided now; nullopt when it is
// dropped (no window, or a disabled one). `commit` records a click for
// double-click detection.
std::optional<Message> WindowSystemImpl::resolve(WindowSystem& s, const InputEvent& e, bool commit) {
    Message m;
    m.time = e.time;
    m.point = e.position;
    if (e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp) {
        Window* target = s.find(s.m_focus);
        if (!target || !chain_enabled(target)) return std::nullopt;
        m.window = target->m_handle;
        m.wparam = e.vk;
        if (e.kind == InputEvent::Kind::KeyDown) {
            // The character the key types rides in bits 16-23, where
            // translate_message finds it.
            const uint32_t ch = character_for_key(e.vk, e.shift, e.caps_lock, e.ctrl);
            m.message = WM_KEYDOWN;
            m.lparam =
                static_cast<LParam>(1u | (ch << 16) | (e.ctrl ? kKeyHeldControl : 0u) | (e.shift ? kKeyHeldShift : 0u));
        } else {
            m.message = WM_KEYUP;
            m.lparam = static_cast<LParam>(1u | 0xC0000000u);
        }
        return m;
    }
    if (e.kind == InputEvent::Kind::MouseWheel) {
        // The wheel scrolls what the window under the mouse shows: its
        // top-level window gets it, as a dialog holds its lists.
        Window* hit = nullptr;
        for (auto it = s.m_top.rbegin(); it != s.m_top.rend() && !hit; ++it) hit = hit_test(it->get(), e.position);
        while (hit && hit->parent()) hit = hit->parent();
        if (!hit || !chain_enabled(hit)) return std::nullopt;
        m.window = hit->m_handle;
        m.message = WM_MOUSEWHEEL;
        m.wparam = make_wparam(e.buttons, static_cast<uint16_t>(static_cast<int16_t>(e.wheel * kWheelDelta)));
        m.lparam = make_lparam(e.position.x, e.position.y);
        return m;
    }
    Window* target = s.find(s.m_capture);
    if (!target) {
        for (auto it = s.m_top.rbegin(); it != s.m_top.rend() && !target; ++it) {
            target = hit_test(it->get(), e.position);
        }
    }
    // Input for a disabled window (or one inside a disabled window) is
    // dropped, as the program expects while its window is disabled.
    if (!target || !chain_enabled(target)) return std::nullopt;
    const Rect sr = target->screen_rect();
    m.window = target->m_handle;
    m.lparam = make_lparam(e.position.x - sr.left, e.position.y - sr.top);
    m.wparam = e.buttons;
    if (e.kind == InputEvent::Kind::MouseMove) {
        m.message = WM_MOUSEMOVE;
        return m;
    }
    const bool down = e.kind == InputEvent::Kind::MouseDown;
    switch (e.button) {
        case MouseButton::Left:
            m.message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case MouseButton::Right:
            m.message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case MouseButton::Middle:
            m.message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
    }
    if (down) {
        const bool dbl = s.m_last_click_valid && s.m_last_click_window == target->m_handle &&
                         s.m_last_click_button == e.button && e.time - s.m_last_click_time <= kDoubleClickMs &&
                         std::abs(e.position.x - s.m_last_click_point.x) <= kDoubleClickSlop &&
                         std::abs(e.position.y - s.m_last_click_point.y) <= kDoubleClickSlop;
        if (dbl && target->m_spec.double_clicks) m.message += 2;  // xBUTTONDOWN -> xBUTTONDBLCLK
        if (commit) {
            s.m_last_click_valid = !dbl;
            s.m_last_click_window = target->m_handle;
            s.m_last_click_button = e.button;
            s.m_last_click_time = e.time;
            s.m_last_click_point = e.position;
        }
    }
    return m;
}

void WindowSystemImpl::handle_event(WindowSystem& s, const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::MouseMove:
        case InputEvent::Kind::MouseDown:
        case InputEvent::Kind::MouseUp: {
            s.m_mouse = e.position;
            uint32_t bit = e.button == MouseButton::Left    ? MK_LBUTTON
                           : e.button == MouseButton::Right ? MK_RBUTTON
                                                            : MK_MBUTTON;
            if (e.kind == InputEvent::Kind::MouseDown) s.m_mouse_buttons |= bit;
            if (e.kind == InputEvent::Kind::MouseUp) s.m_mouse_buttons &= ~bit;
            InputEvent q = e;
            q.buttons = s.m_mouse_buttons;
            s.m_input.push_back(q);
            break;
        }
        case InputEvent::Kind::MouseWheel: {
            if (e.wheel == 0) break;
            InputEvent q = e;
            q.position = s.m_mouse;
            q.buttons = s.m_mouse_buttons;
            q.wheel = std::clamp(e.wheel, -100, 100);
            s.m_input.push_back(q);
            break;
        }
        case InputEvent::Kind::KeyDown:
        case InputEvent::Kind::KeyUp:
            s.m_input.push_back(e);
            break;
        case InputEvent::Kind::Activated:
            set_activation(s, true);
            break;
        case InputEvent::Kind::Deactivated:
            set_activation(s, false);
            break;
        case InputEvent::Kind::Minimized:
            if (Window* d = s.find(s.m_display)) d->m_minimized = true;
            break;
        case InputEvent::Kind::Restored:
            if (Window* d = s.find(s.m_display)) d->m_minimized = false;
            s.m_damage.add_all(kScreenWidth, kScreenHeight);
            break;
        case InputEvent::Kind::CloseRequest:
            // Also while the window is disabled (a modal screen or a fill
            // is up): the program decides when to act on it.
            if (Window* d = s.find(s.m_display)) s.post_message(d->m_handle, WM_CLOSE, 0, 0);
            break;
        case InputEvent::Kind::Exposed:
            s.m_damage.add_all(kScreenWidth, kScreenHeight);
            break;
    }
}

// Whether a pump and a look at the queue would find nothing: nothing
// posted or queued, no input waiting in the back end, no window waiting
// for a paint, no timer due and no frame due. Fills ask after every pixel.
// With a back end that raises the wake flag, a look while the flag is down
// and nothing was drawn since the last quiet look is one load of an atomic
// and one compare; the full look below reads the clock once, takes no lock
// in the back end, and leaves the flag down only when all was quiet, with
// the back end asked to raise it at the next timer's time.
bool WindowSystemImpl::quiet(WindowSystem& s) {
    if (s.m_wake_supported && !s.m_wake.up() && s.m_damage.changes() == s.m_quiet_changes)
        [[likely]]
        return true;
    // Down first: whatever is raised from here on is seen by the next look,
    // and what was raised before is seen by this one (the raiser's own state,
    // such as its events, is published with the flag).
    s.m_wake.take();
    if (!full_look_quiet(s)) {
        s.note_pending();
        return false;
    }
    s.m_quiet_changes = s.m_damage.changes();
    return true;
}

bool WindowSystemImpl::full_look_quiet(WindowSystem& s) {
    if (!s.m_posted.empty() || !s.m_input.empty() || s.m_quit) return false;
    if (s.m_foreground_request.load(std::memory_order_relaxed) || termination_requested()) return false;
    if (s.m_backend->has_pending_events()) return false;
    if (s.m_paint_check) {
        if (find_paint(s, nullptr)) return false;
        s.m_paint_check = false;
    }
    const bool frame_waits = !s.m_damage.empty() && s.m_display_open;
    if (s.m_timers.empty() && !frame_waits) return true;
    const uint32_t now = GetClock().now_ms();
    bool any_timer = false;
    uint32_t first_due = 0;
    for (const auto& t : s.m_timers) {
        if (static_cast<int32_t>(now - t.next) >= 0) return false;
        if (!any_timer || static_cast<int32_t>(t.next - first_due) < 0) first_due = t.next;
        any_timer = true;
    }
    if (frame_waits && s.m_backend->present_due(now)) return false;
    if (s.m_wake_supported && any_timer && (!s.m_alarm_set || s.m_alarm_ms != first_due)) {
        s.m_alarm_ms = first_due;
        s.m_alarm_set = true;
        s.m_backend->wake_at(first_due);
    }
    return true;
}

void WindowSystemImpl::pump(WindowSystem& s) {
    if (s.m_foreground_request.exchange(false)) {
        s.m_backend->raise_display();
        if (Window* d = s.find(s.m_display)) {
            d->m_minimized = false;
            s.enable_window(d->m_handle, true);
        }
    }
    // A termination request waits until there is a window to end.
    if (termination_requested() && s.find(s.m_display) && take_termination_request())
        s.post_message(s.m_display, WM_ENDSESSION, 1, 0);
    s.m_events.clear();
    s.m_backend->poll_events(s.m_events);
    for (const InputEvent& e : s.m_events) handle_event(s, e);
    // What came may want a frame or a message without drawing or posting
    // (an expose): the next look looks at everything.
    if (!s.m_events.empty()) s.note_pending();
    s.present(false);
}

bool WindowSystemImpl::matches(WindowSystem& s, const Message& m, Window* filter, uint32_t first, uint32_t last) {
    if (first || last) {
        if (m.message < first || m.message > last) return false;
    }
    if (filter) {
        Window* w = s.find(m.window);
        if (!w || !is_descendant_or_self(w, filter)) return false;
    }
    return true;
}

// Takes (or looks at) the next message in the order of the header.
bool WindowSystemImpl::next(WindowSystem& s, Message& out, WindowHandle filter_h, uint32_t first, uint32_t last,
                            PeekRemove remove) {
    Window* filter = filter_h ? s.find(filter_h) : nullptr;
    if (filter_h && !filter) return false;
    for (auto it = s.m_posted.begin(); it != s.m_posted.end(); ++it) {
        if (!matches(s, *it, filter, first, last)) continue;
        out = *it;
        if (remove == PeekRemove::Remove) s.m_posted.erase(it);
        return true;
    }
    if (s.m_quit && !filter_h && (!(first || last) || (WM_QUIT >= first && WM_QUIT <= last))) {
        out = Message{};
        out.message = WM_QUIT;
        out.wparam = static_cast<WParam>(s.m_quit_code);
        out.time = GetClock().now_ms();
        if (remove == PeekRemove::Remove) s.m_quit = false;
        return true;
    }
    for (auto it = s.m_input.begin(); it != s.m_input.end();) {
        std::optional<Message> m = resolve(s, *it, false);
        if (!m) {
            it = s.m_input.erase(it);
            continue;
        }
        if (!matches(s, *m, filter, first, last)) {
            ++it;
            continue;
        }
        out = *m;
        if (remove == PeekRemove::Remove) {
            out = *resolve(s, *it, true);
            s.m_input.erase(it);
            // The window under the mouse picks the cursor before it gets
            // the mouse message (not while a button holds the mouse).
            if (is_mouse_message(out.message) && !s.m_capture) {
                s.send_message(out.window, WM_SETCURSOR, out.window.value,
                               make_lparam(HTCLIENT, static_cast<int32_t>(out.message)));
            }
        }
        return true;
    }
    if (!(first || last) || (WM_PAINT >= first && WM_PAINT <= last)) {
        if (Window* w = find_paint(s, filter)) {
            out = Message{};
            out.window = w->m_handle;
            out.message = WM_PAINT;
            out.time = GetClock().now_ms();
            out.point = s.m_mouse;
            return true;  // stays until the window is painted (validated)
        }
    }
    if (!(first || last) || (WM_TIMER >= first && WM_TIMER <= last)) {
        const uint32_t now = GetClock().now_ms();
        for (auto& t : s.m_timers) {
            if (static_cast<int32_t>(now - t.next) < 0) continue;
            Window* w = s.find(t.window);
            if (!w || (filter && !is_descendant_or_self(w, filter))) continue;
            out = Message{};
            out.window = t.window;
            out.message = WM_TIMER;
            out.wparam = t.id;
            out.time = now;
            out.point = s.m_mouse;
            if (remove == PeekRemove::Remove) t.next = now + t.period;
            return true;
        }
    }
    return false;
}

uint32_t WindowSystemImpl::wait_limit(WindowSystem& s) {
    if (s.m_timers.empty()) return UINT32_MAX;
    const uint32_t now = GetClock().now_ms();
    uint32_t best = UINT32_MAX;
    for (const auto& t : s.m_timers) {
        const int32_t left = static_cast<int32_t>(t.next - now);
        best = std::min(best, left <= 0 ? 0u : static_cast<uint32_t>(left));
    }
    return best;
}

// ---------------------------------------------------------------------------

void WindowSystem::request_foreground() {
    m_foreground_request.store(true);
    note_pending();
}

bool WindowSystem::post_message(WindowHandle h, uint32_t message, WParam wparam, LParam lparam) {
    if (!find(h)) return false;
    Message m;
    m.window = h;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    m.time = GetClock().now_ms();
    m.point = m_mouse;
    m_posted.push_back(m);
    note_pending();
    return true;
}

LResult WindowSystem::send_message(WindowHandle h, uint32_t message, WParam wparam, LParam lparam) {
    return WindowSystemImpl::call(*this, find(h), message, wparam, lparam);
}

void WindowSystem::post_quit_message(int exit_code) {
    m_quit = true;
    m_quit_code = exit_code;
    note_quit_posted();
    note_pending();
}

bool WindowSystem::get_message(Message& out) {
    if (m_depth == 0) m_graveyard.clear();
    for (;;) {
        WindowSystemImpl::pump(*this);
        if (WindowSystemImpl::next(*this, out, {}, 0, 0, PeekRemove::Remove)) return out.message != WM_QUIT;
        present(true);
        m_backend->wait_events(WindowSystemImpl::wait_limit(*this));
    }
}

bool WindowSystem::peek_message(Message& out, WindowHandle filter, uint32_t first, uint32_t last, PeekRemove remove) {
    if (m_depth == 0) m_graveyard.clear();
    if (WindowSystemImpl::quiet(*this)) return false;
    WindowSystemImpl::pump(*this);
    return WindowSystemImpl::next(*this, out, filter, first, last, remove);
}

bool WindowSystem::translate_message(const Message& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    const auto ch = static_cast<uint32_t>((static_cast<uintptr_t>(msg.lparam) >> 16) & 0xFFu);
    if (!ch) return false;
    return post_message(msg.window, WM_CHAR, ch, msg.lparam);
}

LResult WindowSystem::dispatch_message(const Message& msg) {
    if (msg.message == WM_QUIT) return 0;
    return send_message(msg.window, msg.message, msg.wparam, msg.lparam);
}

bool WindowSystem::dispatch_pending() {
    Message m;
    while (peek_message(m, {}, 0, 0, PeekRemove::Remove)) {
        if (m.message == WM_QUIT) {
            post_quit_message(static_cast<int>(m.wparam));
            return false;
        }
        translate_message(m);
        dispatch_message(m);
    }
    return true;
}

bool WindowSystem::set_timer(WindowHandle h, uintptr_t id, uint32_t period_ms) {
    if (!find(h) || period_ms == 0) return false;
    const uint32_t now = GetClock().now_ms();
    for (auto& t : m_timers) {
        if (t.window == h && t.id == id) {
            t.period = period_ms;
            t.next = now + period_ms;
            note_pending();
            return true;
        }
    }
    m_timers.push_back(Timer{h, id, period_ms, now + period_ms});
    note_pending();
    return true;
}

bool WindowSystem::kill_timer(WindowHandle h, uintptr_t id) {
    const auto n = std::erase_if(m_timers, [&](const Timer& t) { return t.window == h && t.id == id; });
    return n > 0;
}

void WindowSystem::set_capture(WindowHandle h) {
    if (find(h)) m_capture = h;
}

void WindowSystem::release_capture() {
    if (!m_capture) return;
    m_capture = {};
    // The main window takes the keyboard back from a button that was just
    // clicked, so the next key reaches it.
    resend_mouse_position();
}

void WindowSystem::resend_mouse_position() {
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMove;
    move.position = m_mouse;
    move.time = GetClock().now_ms();
    move.buttons = m_mouse_buttons;
    m_input.push_front(move);
    note_pending();
}

void WindowSystem::sleep(uint32_t ms) {
    present(true);
    m_backend->sleep_ms(ms);
}

}  // namespace huepad
