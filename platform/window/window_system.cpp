#include "platform/window/window_system.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/window/termination.h"
#include "util/clock.h"

namespace huepad {

namespace {

WindowSystem* g_system = nullptr;

// Double clicks: the second press within this time and this distance of the
// first, on the same window.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int32_t kDoubleClickSlop = 2;

// Cuts `cut` out of a set of disjoint rectangles, keeping them disjoint.
void subtract(std::vector<Rect>& region, const Rect& cut) {
    if (cut.empty()) return;
    std::vector<Rect> out;
    out.reserve(region.size() + 4);
    for (const Rect& r : region) {
        const Rect i = r.intersect(cut);
        if (i.empty()) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    region.swap(out);
}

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

// The layer's internals, kept out of the public header.
class WindowSystemImpl {
public:
    static bool effectively_visible(const Window* w) {
        for (; w; w = w->m_parent) {
            if (!w->m_visible || w->m_destroyed) return false;
        }
        return true;
    }

    static bool chain_enabled(const Window* w) {
        for (; w; w = w->m_parent) {
            if (!w->m_enabled) return false;
        }
        return true;
    }

    static bool is_descendant_or_self(const Window* w, const Window* ancestor) {
        for (; w; w = w->m_parent) {
            if (w == ancestor) return true;
        }
        return false;
    }

    static std::vector<std::unique_ptr<Window>>& siblings(WindowSystem& s, Window* w) {
        return w->m_parent ? w->m_parent->m_children : s.m_top;
    }

    // What of the window shows on the screen, in screen coordinates: its
    // rectangle cut to its ancestors', without the windows above it (later
    // siblings of it and of each ancestor) and without its own children.
    static std::vector<Rect> visible_region(WindowSystem& s, Window* w) {
        if (!effectively_visible(w)) return {};
        Rect r = w->screen_rect();
        for (Window* a = w->m_parent; a; a = a->m_parent) r = r.intersect(a->screen_rect());
        r = r.intersect({0, 0, kScreenWidth, kScreenHeight});
        if (r.empty()) return {};
        std::vector<Rect> region{r};
        for (Window* x = w; x; x = x->m_parent) {
            auto& sibs = siblings(s, x);
            bool above = false;
            for (auto& sib : sibs) {
                if (sib.get() == x) {
                    above = true;
                    continue;
                }
                if (above && sib->m_visible && !sib->m_destroyed) subtract(region, sib->screen_rect());
            }
        }
        for (auto& c : w->m_children) {
            if (c->m_visible && !c->m_destroyed) subtract(region, c->screen_rect());
        }
        return region;
    }

    static void invalidate_tree(Window* w, bool erase) {
        w->m_update = w->client_rect();
        w->m_erase = w->m_erase || erase;
        for (auto& c : w->m_children) invalidate_tree(c.get(), erase);
    }

    // Marks the part of `area` (screen) that each visible window covers as
    // invalid, so what lay below a vanished window is drawn again.
    static void expose(WindowSystem& s, const Rect& area) {
        if (area.empty()) return;
        for (auto& t : s.m_top) expose_tree(t.get(), area);
    }
    static void expose_tree(Window* w, const Rect& area) {
        if (!w->m_visible || w->m_destroyed) return;
        const Rect sr = w->screen_rect();
        const Rect i = sr.intersect(area);
        if (i.empty()) return;
        w->m_update = w->m_update.unite(i.offset(-sr.left, -sr.top));
        w->m_erase = true;
        for (auto& c : w->m_children) expose_tree(c.get(), area);
    }

    // The first window (parents before children, lower windows first) that
    // waits for WM_PAINT and matches the filter.
    static Window* find_paint(WindowSystem& s, Window* filter) {
        for (auto& t : s.m_top) {
            if (Window* w = find_paint_tree(t.get(), filter)) return w;
        }
        return nullptr;
    }
    static Window* find_paint_tree(Window* w, Window* filter) {
        if (!w->m_visible || w->m_destroyed) return nullptr;
        if (!w->m_update.empty() && (!filter || is_descendant_or_self(w, filter))) return w;
        for (auto& c : w->m_children) {
            if (Window* p = find_paint_tree(c.get(), filter)) return p;
        }
        return nullptr;
    }

    static Window* hit_test(Window* w, Point p) {
        if (!w->m_visible || w->m_destroyed || !w->screen_rect().contains(p)) return nullptr;
        // Topmost child first.
        for (auto it = w->m_children.rbegin(); it != w->m_children.rend(); ++it) {
            if (Window* h = hit_test(it->get(), p)) return h;
        }
        return w;
    }

    static LResult call(WindowSystem& s, Window* w, uint32_t message, WParam wparam, LParam lparam) {
        if (!w || w->m_destroyed_fully || !w->m_spec.proc) return 0;
        ++s.m_depth;
        // Hold the procedure so a window destroyed inside its own procedure
        // keeps it alive until the call returns.
        const WindowProc proc = w->m_spec.proc;
        const LResult r = proc(*w, message, wparam, lparam);
        --s.m_depth;
        return r;
    }

    static void set_activation(WindowSystem& s, bool active) {
        if (s.m_active == active) return;
        s.m_active = active;
        if (!active) {
            s.m_saved_focus = s.m_focus;
        }
        // Every top-level window hears it; collect handles first, since a
        // procedure may make or destroy windows.
        std::vector<WindowHandle> tops;
        for (auto& t : s.m_top) tops.push_back(t->m_handle);
        for (WindowHandle h : tops) s.send_message(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
        if (active) {
            WindowHandle f = s.m_saved_focus;
            if (!s.find(f)) f = s.m_display;
            if (s.find(f)) s.set_focus(f);
        } else {
            s.set_focus({});
        }
    }

    // The message an input event makes, decided now; nullopt when it is
    // dropped (no window, or a disabled one). `commit` records a click for
    // double-click detection.
    static std::optional<Message> resolve(WindowSystem& s, const InputEvent& e, bool commit) {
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
                m.lparam = static_cast<LParam>(1u | (ch << 16) | (e.ctrl ? kKeyHeldControl : 0u) |
                                               (e.shift ? kKeyHeldShift : 0u));
            } else {
                m.message = WM_KEYUP;
                m.lparam = static_cast<LParam>(1u | 0xC0000000u);
            }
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

    static void handle_event(WindowSystem& s, const InputEvent& e) {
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
                s.m_screen_dirty = true;
                break;
            case InputEvent::Kind::CloseRequest:
                // Also while the window is disabled (a modal screen or a fill
                // is up): the program decides when to act on it.
                if (Window* d = s.find(s.m_display)) s.post_message(d->m_handle, WM_CLOSE, 0, 0);
                break;
            case InputEvent::Kind::Exposed:
                s.m_screen_dirty = true;
                break;
        }
    }

    static void pump(WindowSystem& s) {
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
        s.present(false);
    }

    static bool matches(WindowSystem& s, const Message& m, Window* filter, uint32_t first, uint32_t last) {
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
    static bool next(WindowSystem& s, Message& out, WindowHandle filter_h, uint32_t first, uint32_t last,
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

    static uint32_t wait_limit(WindowSystem& s) {
        if (s.m_timers.empty()) return UINT32_MAX;
        const uint32_t now = GetClock().now_ms();
        uint32_t best = UINT32_MAX;
        for (const auto& t : s.m_timers) {
            const int32_t left = static_cast<int32_t>(t.next - now);
            best = std::min(best, left <= 0 ? 0u : static_cast<uint32_t>(left));
        }
        return best;
    }

    static void remove_tree(WindowSystem& s, Window* w) {
        s.m_windows.erase(w->m_handle.value);
        w->m_destroyed_fully = true;
        std::erase_if(s.m_timers, [&](const WindowSystem::Timer& t) { return t.window == w->m_handle; });
        for (auto& c : w->m_children) remove_tree(s, c.get());
    }

    static void send_destroy_tree(WindowSystem& s, Window* w) {
        w->m_destroyed = true;
        call(s, w, WM_DESTROY, 0, 0);
        // Children may be added or removed while WM_DESTROY runs: walk handles.
        std::vector<WindowHandle> kids;
        for (auto& c : w->m_children) kids.push_back(c->m_handle);
        for (WindowHandle k : kids) {
            if (Window* c = s.find(k); c && !c->m_destroyed) send_destroy_tree(s, c);
        }
    }
};

// ---------------------------------------------------------------------------

Window::~Window() = default;

Rect Window::screen_rect() const {
    Rect r = m_rect;
    for (const Window* p = m_parent; p; p = p->m_parent) r = r.offset(p->m_rect.left, p->m_rect.top);
    return r;
}

WindowSystem& window_system() {
    if (!g_system) {
        std::fputs("window layer used with no window system\n", stderr);
        std::abort();
    }
    return *g_system;
}
bool has_window_system() { return g_system != nullptr; }

WindowSystem::WindowSystem(std::unique_ptr<Backend> backend)
    : m_backend(std::move(backend)), m_screen(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0u) {
    if (g_system) throw std::logic_error("a WindowSystem exists already");
    if (!m_backend) throw std::invalid_argument("WindowSystem needs a back end");
    g_system = this;
}

WindowSystem::~WindowSystem() {
    // Windows go without messages: their procedures may refer to program
    // state that is already gone.
    for (auto& t : m_top) WindowSystemImpl::remove_tree(*this, t.get());
    m_top.clear();
    m_graveyard.clear();
    m_windows.clear();
    m_backend.reset();
    g_system = nullptr;
}

Window* WindowSystem::find(WindowHandle h) {
    if (!h) return nullptr;
    auto it = m_windows.find(h.value);
    return it == m_windows.end() ? nullptr : it->second;
}

WindowHandle WindowSystem::create_window(WindowSpec spec) {
    Window* parent = nullptr;
    if (spec.kind != WindowKind::TopLevel) {
        parent = find(spec.parent);
        if (!parent) return {};
    }
    if (spec.kind == WindowKind::Button) {
        spec.double_clicks = true;
        if (!spec.proc) spec.proc = button_window_proc;
    }
    if (!spec.proc) return {};

    std::unique_ptr<Window> owned(new Window());
    Window* w = owned.get();
    w->m_system = this;
    w->m_handle = WindowHandle{m_next_handle++};
    if (m_next_handle == 0) m_next_handle = 0x100;
    w->m_rect = spec.rect;
    w->m_visible = false;
    w->m_parent = parent;
    const bool visible = spec.visible;
    w->m_spec = std::move(spec);
    m_windows[w->m_handle.value] = w;
    if (parent) {
        parent->m_children.push_back(std::move(owned));
    } else {
        m_top.push_back(std::move(owned));
    }
    const WindowHandle h = w->m_handle;
    if (w->m_spec.kind == WindowKind::TopLevel && w->m_spec.display && !m_display) {
        m_display = h;
        if (!m_display_open) {
            m_display_open = m_backend->open_display(w->m_spec.title);
        } else {
            m_backend->set_title(w->m_spec.title);  // the display was opened for an earlier box
        }
    }
    const WindowSpec* spec_ptr = &w->m_spec;
    if (send_message(h, WM_CREATE, 0, reinterpret_cast<LParam>(spec_ptr)) == -1) {
        destroy_window(h);
        return {};
    }
    if (!find(h)) return {};
    if (visible) show_window(h, SW_SHOW);
    return h;
}

bool WindowSystem::destroy_window(WindowHandle h) {
    Window* w = find(h);
    if (!w || w->m_destroyed) return false;
    const bool was_visible = WindowSystemImpl::effectively_visible(w);
    const Rect area = w->screen_rect();
    // Focus and capture leave the dying windows first.
    if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) {
        set_focus(w->m_parent ? w->m_parent->m_handle : WindowHandle{});
    }
    if (Window* c = find(m_capture); c && WindowSystemImpl::is_descendant_or_self(c, w)) m_capture = {};
    WindowSystemImpl::send_destroy_tree(*this, w);
    if (!find(h)) return true;  // removed meanwhile
    WindowSystemImpl::remove_tree(*this, w);
    if (m_display == h) {
        m_display = {};
        // With no window left on screen the program has nothing active; a
        // window shown later activates it (and hears WM_ACTIVATEAPP) anew.
        bool any = false;
        for (auto& t : m_top) any = any || (t.get() != w && t->m_visible && !t->m_destroyed);
        if (!any) m_active = false;
    }
    auto& sibs = WindowSystemImpl::siblings(*this, w);
    for (auto it = sibs.begin(); it != sibs.end(); ++it) {
        if (it->get() == w) {
            m_graveyard.push_back(std::move(*it));
            sibs.erase(it);
            break;
        }
    }
    if (was_visible) WindowSystemImpl::expose(*this, area);
    return true;
}

WindowHandle WindowSystem::child_by_id(WindowHandle parent, int32_t id) {
    Window* p = find(parent);
    if (!p) return {};
    for (auto& c : p->m_children) {
        if (c->m_spec.id == id && !c->m_destroyed) return c->m_handle;
    }
    return {};
}

WindowHandle WindowSystem::window_at(Point screen) {
    for (auto it = m_top.rbegin(); it != m_top.rend(); ++it) {
        if (Window* w = WindowSystemImpl::hit_test(it->get(), screen)) return w->m_handle;
    }
    return {};
}

bool WindowSystem::show_window(WindowHandle h, int command) {
    Window* w = find(h);
    if (!w) return false;
    const bool was = w->m_visible;
    if (command == SW_HIDE) {
        if (!was) return false;
        const bool shown = WindowSystemImpl::effectively_visible(w);
        const Rect area = w->screen_rect();
        w->m_visible = false;
        if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) {
            set_focus(w->m_parent ? w->m_parent->m_handle : WindowHandle{});
        }
        if (shown) WindowSystemImpl::expose(*this, area);
        if (h == m_display && m_display_open) {
            m_backend->show_display(false);
            m_display_shown = false;
        }
        return true;
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        w->m_minimized = true;
    } else if (command == SW_RESTORE) {
        if (w->m_minimized && h == m_display) m_backend->raise_display();
        w->m_minimized = false;
    }
    if (!was) {
        w->m_visible = true;
        WindowSystemImpl::invalidate_tree(w, true);
    }
    // Any top-level window on screen needs the display shown (a box may come
    // before the program's window is).
    if (!w->m_parent && m_display_open && !m_display_shown) {
        m_backend->show_display(true);
        m_display_shown = true;
    }
    if (h == m_display) {
        // Showing the program's window makes it the foreground program and
        // gives it the focus, at once.
        if (command != SW_MINIMIZE && command != SW_SHOWMINIMIZED) {
            WindowSystemImpl::set_activation(*this, true);
            if (!m_focus && find(h)) set_focus(h);
        }
    }
    return was;
}

bool WindowSystem::is_minimized(WindowHandle h) {
    Window* w = find(h);
    return w && w->m_minimized;
}

bool WindowSystem::enable_window(WindowHandle h, bool enable) {
    Window* w = find(h);
    if (!w) return false;
    const bool was_disabled = !w->m_enabled;
    if (w->m_enabled == enable) return was_disabled;
    w->m_enabled = enable;
    if (!enable) {
        if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) set_focus({});
        if (Window* c = find(m_capture); c && WindowSystemImpl::is_descendant_or_self(c, w)) {
            send_message(m_capture, WM_CANCELMODE, 0, 0);
            m_capture = {};
        }
    }
    send_message(h, WM_ENABLE, enable ? 1 : 0, 0);
    return was_disabled;
}

bool WindowSystem::is_enabled(WindowHandle h) {
    Window* w = find(h);
    return w && WindowSystemImpl::chain_enabled(w);
}

void WindowSystem::move_window(WindowHandle h, const Rect& r, bool repaint) {
    Window* w = find(h);
    if (!w) return;
    const bool shown = WindowSystemImpl::effectively_visible(w);
    const Rect old = w->screen_rect();
    w->m_rect = r;
    if (shown && repaint) {
        WindowSystemImpl::expose(*this, old);
        WindowSystemImpl::invalidate_tree(w, true);
    }
}

void WindowSystem::set_font(WindowHandle h, const Font* font) {
    if (Window* w = find(h)) w->m_font = font;
}

WindowHandle WindowSystem::set_focus(WindowHandle h) {
    const WindowHandle old = m_focus;
    if (h && !find(h)) return old;
    if (old == h) return old;
    m_focus = h;
    if (find(old)) send_message(old, WM_KILLFOCUS, h.value, 0);
    if (m_focus == h && find(h)) send_message(h, WM_SETFOCUS, old.value, 0);
    return old;
}

void WindowSystem::request_foreground() { m_foreground_request.store(true); }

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
    return true;
}

LResult WindowSystem::send_message(WindowHandle h, uint32_t message, WParam wparam, LParam lparam) {
    return WindowSystemImpl::call(*this, find(h), message, wparam, lparam);
}

void WindowSystem::post_quit_message(int exit_code) {
    m_quit = true;
    m_quit_code = exit_code;
    note_quit_posted();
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

void WindowSystem::invalidate(WindowHandle h, const Rect* r, bool erase) {
    Window* w = find(h);
    if (!w) return;
    const Rect area = r ? r->intersect(w->client_rect()) : w->client_rect();
    if (area.empty()) return;
    w->m_update = w->m_update.unite(area);
    w->m_erase = w->m_erase || erase;
}

void WindowSystem::validate(WindowHandle h) {
    if (Window* w = find(h)) {
        w->m_update = {};
        w->m_erase = false;
    }
}

PaintInfo WindowSystem::begin_paint(WindowHandle h) {
    PaintInfo p;
    Window* w = find(h);
    if (!w) return p;
    const Rect area = w->m_update.intersect(w->client_rect());
    const bool erase = w->m_erase;
    w->m_update = {};
    w->m_erase = false;
    std::vector<Rect> clip = WindowSystemImpl::visible_region(*this, w);
    const Rect sr = w->screen_rect();
    const Rect screen_area = area.offset(sr.left, sr.top);
    for (Rect& c : clip) c = c.intersect(screen_area);
    std::erase_if(clip, [](const Rect& c) { return c.empty(); });
    p.dc = DeviceContext(screen(), Point{sr.left, sr.top}, std::move(clip), &m_screen_dirty);
    p.area = area;
    if (erase && !area.empty()) send_message(h, WM_ERASEBKGND, reinterpret_cast<WParam>(&p.dc), 0);
    return p;
}

void WindowSystem::end_paint(WindowHandle, PaintInfo&) {}

DeviceContext WindowSystem::get_dc(WindowHandle h) {
    Window* w = find(h);
    if (!w) return {};
    const Rect sr = w->screen_rect();
    return DeviceContext(screen(), Point{sr.left, sr.top}, WindowSystemImpl::visible_region(*this, w), &m_screen_dirty);
}

void WindowSystem::update_window(WindowHandle h) {
    for (int guard = 0; guard < 1000; ++guard) {
        Window* w = find(h);
        if (!w) return;
        Window* p = WindowSystemImpl::find_paint_tree(w, w);
        if (!p) return;
        const Rect before = p->m_update;
        send_message(p->m_handle, WM_PAINT, 0, 0);
        // A procedure that does not paint would come back forever.
        if (Window* again = find(p->m_handle); again && again->m_update == before) validate(p->m_handle);
    }
}

SurfaceView WindowSystem::screen() { return SurfaceView{m_screen.data(), kScreenWidth, kScreenHeight, kScreenWidth}; }

void WindowSystem::present(bool force) {
    if (!m_screen_dirty || !m_display_open) return;
    if (m_backend->present(screen(), force)) m_screen_dirty = false;
}

bool WindowSystem::set_timer(WindowHandle h, uintptr_t id, uint32_t period_ms) {
    if (!find(h) || period_ms == 0) return false;
    const uint32_t now = GetClock().now_ms();
    for (auto& t : m_timers) {
        if (t.window == h && t.id == id) {
            t.period = period_ms;
            t.next = now + period_ms;
            return true;
        }
    }
    m_timers.push_back(Timer{h, id, period_ms, now + period_ms});
    return true;
}

bool WindowSystem::kill_timer(WindowHandle h, uintptr_t id) {
    const auto n = std::erase_if(m_timers, [&](const Timer& t) { return t.window == h && t.id == id; });
    return n > 0;
}

Cursor WindowSystem::set_cursor(const Cursor& cursor) {
    Cursor old = m_cursor;
    if (!(cursor == m_cursor)) {
        m_cursor = cursor;
        m_backend->set_cursor(cursor);
    }
    return old;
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
}

void WindowSystem::set_icon(const IconImage& icon) { m_backend->set_icon(icon); }

void WindowSystem::set_margin_art(const MarginArt& art) { m_backend->set_margin_art(art); }

bool WindowSystem::enter_fullscreen(std::string& failed_step) {
    if (!m_display_open) {
        failed_step = "no display";
        return false;
    }
    return m_backend->enter_fullscreen(failed_step);
}

void WindowSystem::leave_fullscreen() {
    if (m_display_open) m_backend->leave_fullscreen();
}

void WindowSystem::sleep(uint32_t ms) {
    present(true);
    m_backend->sleep_ms(ms);
}

void WindowSystem::end_dialog(WindowHandle dialog, int result) {
    if (Window* w = find(dialog)) {
        w->m_dialog_ended = true;
        w->m_dialog_result = result;
    }
}

// ---------------------------------------------------------------------------

LResult default_window_proc(Window& window, uint32_t message, WParam wparam, LParam lparam) {
    WindowSystem& s = window.system();
    switch (message) {
        case WM_CLOSE:
            s.destroy_window(window.handle());
            return 0;
        case WM_PAINT: {
            PaintInfo p = s.begin_paint(window.handle());
            s.end_paint(window.handle(), p);
            return 0;
        }
        case WM_ERASEBKGND: {
            if (!window.m_spec.background || !wparam) return 0;
            auto* dc = reinterpret_cast<DeviceContext*>(wparam);
            dc->fill_rect(window.client_rect(), *window.m_spec.background);
            return 1;
        }
        case WM_SETCURSOR: {
            if (Window* p = window.parent()) {
                if (s.send_message(p->handle(), WM_SETCURSOR, wparam, lparam)) return 1;
            }
            if (window.m_spec.cursor) {
                s.set_cursor(window.m_spec.cursor);
                return 1;
            }
            return 0;
        }
        case WM_SETFONT:
            s.set_font(window.handle(), reinterpret_cast<const Font*>(wparam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LResult>(window.font());
        default:
            return 0;
    }
}

}  // namespace huepad
