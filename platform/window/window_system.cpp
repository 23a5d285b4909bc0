// The window tree: making, showing, moving and destroying windows, who owns
// them, the focus and activation, and the display window's look.
#include "platform/window/window_system.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/window/termination.h"
#include "platform/window/window_system_impl.h"

namespace huepad {

namespace {

// The one live system, set by the constructor and cleared by the destructor; window_system()
// aborts while it is null, and the constructor refuses to run while it is set.
WindowSystem* g_system = nullptr;

}  // namespace

// Walks up to the top-level window: a visible child of a hidden parent is not on screen. A window
// marked m_destroyed counts as not shown from the moment its WM_DESTROY starts.
bool WindowSystemImpl::effectively_visible(const Window* w) {
    for (; w; w = w->m_parent) {
        if (!w->m_visible || w->m_destroyed) return false;
    }
    return true;
}

// Only the window's own flag and its ancestors' flags count. A child whose own flag is true still
// reads as disabled under a disabled parent.
bool WindowSystemImpl::chain_enabled(const Window* w) {
    for (; w; w = w->m_parent) {
        if (!w->m_enabled) return false;
    }
    return true;
}

// Destroy, hide and disable use this to tell whether the focus or the capture sits inside the
// subtree they affect.
bool WindowSystemImpl::is_descendant_or_self(const Window* w, const Window* ancestor) {
    for (; w; w = w->m_parent) {
        if (w == ancestor) return true;
    }
    return false;
}

// Returns the vector that owns `w`, so destroy_window can move the owning pointer out of it.
std::vector<std::unique_ptr<Window>>& WindowSystemImpl::siblings(WindowSystem& s, Window* w) {
    return w->m_parent ? w->m_parent->m_children : s.m_top;
}

// A point outside a parent never reaches its children, even when a child's rect sticks out of the
// parent. Children are stored bottom to top, so they are walked in reverse.
Window* WindowSystemImpl::hit_test(Window* w, Point p) {
    if (!w->m_visible || w->m_destroyed || !w->screen_rect().contains(p)) return nullptr;
    // Topmost child first.
    for (auto it = w->m_children.rbegin(); it != w->m_children.rend(); ++it) {
        if (Window* h = hit_test(it->get(), p)) return h;
    }
    return w;
}

LResult WindowSystemImpl::call(WindowSystem& s, Window* w, uint32_t message, WParam wparam, LParam lparam) {
    // Returns 0 for a null window, one already unregistered, or one without a procedure.
    if (!w || w->m_destroyed_fully || !w->m_spec.proc) return 0;
    // m_depth counts nested calls; the graveyard is freed only at depth 0, so a destroyed Window
    // stays allocated while any procedure is still on the stack.
    ++s.m_depth;
    // Hold the procedure so a window destroyed inside its own procedure
    // keeps it alive until the call returns.
    const WindowProc proc = w->m_spec.proc;
    const LResult r = proc(*w, message, wparam, lparam);
    --s.m_depth;
    return r;
}

void WindowSystemImpl::set_activation(WindowSystem& s, bool active) {
    if (s.m_active == active) return;
    s.m_active = active;
    if (!active) {
        // Saved before set_focus({}) below clears m_focus, so reactivation can give the focus
        // back.
        s.m_saved_focus = s.m_focus;
    }
    // Every top-level window hears it; collect handles first, since a
    // procedure may make or destroy windows.
    std::vector<WindowHandle> tops;
    for (auto& t : s.m_top) tops.push_back(t->m_handle);
    for (WindowHandle h : tops) s.send_message(h, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    if (active) {
        WindowHandle f = s.m_saved_focus;
        // find() also rejects a null saved handle, so the display window is the fallback; if that
        // is gone too, the focus is left as it is.
        if (!s.find(f)) f = s.m_display;
        if (s.find(f)) s.set_focus(f);
    } else {
        s.set_focus({});
    }
}

// Unregisters the handle, so find() fails, and marks the window so call() skips it. It also drops
// its timers and recurses into the children. Nothing is freed here: the owning pointers stay in
// the tree or the graveyard.
void WindowSystemImpl::remove_tree(WindowSystem& s, Window* w) {
    s.m_windows.erase(w->m_handle.value);
    w->m_destroyed_fully = true;
    std::erase_if(s.m_timers, [&](const WindowSystem::Timer& t) { return t.window == w->m_handle; });
    for (auto& c : w->m_children) remove_tree(s, c.get());
}

void WindowSystemImpl::send_destroy_tree(WindowSystem& s, Window* w) {
    // Set before WM_DESTROY so that a nested destroy_window on the same window returns false. The
    // parent hears WM_DESTROY before its children.
    w->m_destroyed = true;
    call(s, w, WM_DESTROY, 0, 0);
    // Children may be added or removed while WM_DESTROY runs: walk handles.
    std::vector<WindowHandle> kids;
    for (auto& c : w->m_children) kids.push_back(c->m_handle);
    for (WindowHandle k : kids) {
        // Skips children that a procedure already destroyed or unregistered during the parent's
        // WM_DESTROY.
        if (Window* c = s.find(k); c && !c->m_destroyed) send_destroy_tree(s, c);
    }
}

// ---------------------------------------------------------------------------

Window::~Window() = default;

Rect Window::screen_rect() const {
    Rect r = m_rect;
    // Adds each ancestor's left and top. For example, a child at (5,5) inside a parent at (100,50)
    // under a top-level window at (0,0) gets left 105 and top 55.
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
    // The whole screen starts as damaged, so the first present hands the back end every pixel.
    m_damage.add_all(kScreenWidth, kScreenHeight);
    g_system = this;
    // Records whether the back end can raise m_wake; pending_flag() returns nullptr when it
    // cannot.
    m_wake_supported = m_backend->set_wake_flag(&m_wake);
    set_termination_wake_flag(&m_wake);
}

// The back end is reset only after every window is freed, and g_system is cleared last.
WindowSystem::~WindowSystem() {
    // Windows go without messages: their procedures may refer to program
    // state that is already gone.
    for (auto& t : m_top) WindowSystemImpl::remove_tree(*this, t.get());
    m_top.clear();
    m_graveyard.clear();
    m_windows.clear();
    m_backend.reset();
    set_termination_wake_flag(nullptr);
    g_system = nullptr;
}

Window* WindowSystem::find(WindowHandle h) {
    if (!h) return nullptr;
    auto it = m_windows.find(h.value);
    return it == m_windows.end() ? nullptr : it->second;
}

WindowHandle WindowSystem::create_window(WindowSpec spec) {
    Window* parent = nullptr;
    // A child or a button needs a live parent; a stale parent handle yields the null handle before
    // anything is made.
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
    // When the counter wraps to 0 it restarts at 0x100, so handles below 0x100, including the null
    // handle 0, are never issued.
    if (m_next_handle == 0) m_next_handle = 0x100;
    w->m_rect = spec.rect;
    // Starts hidden even when spec.visible is set. The flag is copied first because the spec is
    // moved next, and show_window then invalidates the window and shows the display.
    w->m_visible = false;
    w->m_parent = parent;
    const bool visible = spec.visible;
    w->m_spec = std::move(spec);
    // Registered before WM_CREATE so the procedure can find() its own handle.
    m_windows[w->m_handle.value] = w;
    if (parent) {
        parent->m_children.push_back(std::move(owned));
    } else {
        m_top.push_back(std::move(owned));
    }
    const WindowHandle h = w->m_handle;
    // Only the first display window, while none is current, becomes m_display. If an earlier
    // display window already opened the back end, only the title changes.
    if (w->m_spec.kind == WindowKind::TopLevel && w->m_spec.display && !m_display) {
        m_display = h;
        if (!m_display_open) {
            m_display_open = m_backend->open_display(w->m_spec.title);
            note_pending();
        } else {
            m_backend->set_title(w->m_spec.title);  // the display was opened for an earlier box
        }
    }
    const WindowSpec* spec_ptr = &w->m_spec;
    // lparam points at the stored spec. A result of -1 refuses creation: the window is destroyed
    // and the null handle returned.
    if (send_message(h, WM_CREATE, 0, reinterpret_cast<LParam>(spec_ptr)) == -1) {
        destroy_window(h);
        return {};
    }
    // The procedure may have destroyed the window during WM_CREATE.
    if (!find(h)) return {};
    if (visible) show_window(h, SW_SHOW);
    return h;
}

bool WindowSystem::destroy_window(WindowHandle h) {
    Window* w = find(h);
    // An m_destroyed window is already being torn down, so a nested call from its WM_DESTROY does
    // nothing.
    if (!w || w->m_destroyed) return false;
    // Read before send_destroy_tree sets m_destroyed, which would make it false.
    const bool was_visible = WindowSystemImpl::effectively_visible(w);
    const Rect area = w->screen_rect();
    // Focus and capture leave the dying windows first.
    if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) {
        // The focus moves to the parent, or is cleared for a top-level window.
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
        // `w` is skipped because it is still in m_top at this point; it is moved to the graveyard
        // below.
        for (auto& t : m_top) any = any || (t.get() != w && t->m_visible && !t->m_destroyed);
        if (!any) m_active = false;
    }
    auto& sibs = WindowSystemImpl::siblings(*this, w);
    for (auto it = sibs.begin(); it != sibs.end(); ++it) {
        if (it->get() == w) {
            // The graveyard keeps the object alive while a procedure that runs on it has not
            // returned yet.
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
        // The first live match in creation order wins; children that are still in the list but
        // marked destroyed are skipped.
        if (c->m_spec.id == id && !c->m_destroyed) return c->m_handle;
    }
    return {};
}

WindowHandle WindowSystem::window_at(Point screen) {
    // m_top is bottom to top, so the topmost window is tested first.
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
        // Hiding an already hidden window changes nothing and returns false.
        if (!was) return false;
        const bool shown = WindowSystemImpl::effectively_visible(w);
        const Rect area = w->screen_rect();
        w->m_visible = false;
        if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) {
            // As with destroy, the focus leaves the hidden subtree for the parent.
            set_focus(w->m_parent ? w->m_parent->m_handle : WindowHandle{});
        }
        if (shown) WindowSystemImpl::expose(*this, area);
        if (h == m_display && m_display_open) {
            m_backend->show_display(false);
            m_display_shown = false;
        }
        return true;
    }
    // Minimising still sets m_visible below, so a minimised window counts as shown.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        w->m_minimized = true;
    } else if (command == SW_RESTORE) {
        // The back end's display is raised only when the display window itself comes back from
        // being minimised.
        if (w->m_minimized && h == m_display) m_backend->raise_display();
        w->m_minimized = false;
    }
    if (!was) {
        w->m_visible = true;
        // Only a hidden-to-shown change invalidates the subtree (with erase); showing an already
        // visible window repaints nothing.
        WindowSystemImpl::invalidate_tree(w, true);
        note_paint_check();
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
            // Activation's WM_ACTIVATEAPP handlers may have set the focus or destroyed the window,
            // hence both checks.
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
    // Reports the earlier state even when nothing changes. Disabling an enabled window returns
    // false; disabling it again returns true.
    if (w->m_enabled == enable) return was_disabled;
    w->m_enabled = enable;
    if (!enable) {
        // Unlike destroy and hide, this clears the focus instead of handing it to the parent.
        if (Window* f = find(m_focus); f && WindowSystemImpl::is_descendant_or_self(f, w)) set_focus({});
        if (Window* c = find(m_capture); c && WindowSystemImpl::is_descendant_or_self(c, w)) {
            // The capture holder hears WM_CANCELMODE before the capture is dropped.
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
    // Without `repaint`, or while the window is not on screen, only the rect changes and neither
    // the old nor the new area is redrawn.
    if (shown && repaint) {
        WindowSystemImpl::expose(*this, old);
        WindowSystemImpl::invalidate_tree(w, true);
        note_paint_check();
    }
}

void WindowSystem::set_font(WindowHandle h, const Font* font) {
    if (Window* w = find(h)) w->m_font = font;
}

WindowHandle WindowSystem::set_focus(WindowHandle h) {
    const WindowHandle old = m_focus;
    // An unknown non-null handle is ignored; the null handle clears the focus.
    if (h && !find(h)) return old;
    if (old == h) return old;
    // Set before the messages go out, so both procedures see the new focus.
    m_focus = h;
    if (find(old)) send_message(old, WM_KILLFOCUS, h.value, 0);
    // A WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS then goes to nobody.
    if (m_focus == h && find(h)) send_message(h, WM_SETFOCUS, old.value, 0);
    return old;
}

Cursor WindowSystem::set_cursor(const Cursor& cursor) {
    Cursor old = m_cursor;
    // The back end hears only of a real change.
    if (!(cursor == m_cursor)) {
        m_cursor = cursor;
        m_backend->set_cursor(cursor);
    }
    return old;
}

void WindowSystem::set_icon(const IconImage& icon) { m_backend->set_icon(icon); }

void WindowSystem::set_margin_art(const MarginArt& art) { m_backend->set_margin_art(art); }

bool WindowSystem::enter_fullscreen(std::string& failed_step) {
    if (!m_display_open) {
        // Set here only when no display is open; otherwise the back end fills in `failed_step`.
        failed_step = "no display";
        return false;
    }
    return m_backend->enter_fullscreen(failed_step);
}

void WindowSystem::leave_fullscreen() {
    if (m_display_open) m_backend->leave_fullscreen();
}

void WindowSystem::end_dialog(WindowHandle dialog, int result) {
    if (Window* w = find(dialog)) {
        // Only records the result; nothing is destroyed or sent here.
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
            // wparam carries the device context. It returns 0, meaning not erased, when there is
            // no background colour or no context.
            if (!window.m_spec.background || !wparam) return 0;
            auto* dc = reinterpret_cast<DeviceContext*>(wparam);
            dc->fill_rect(window.client_rect(), *window.m_spec.background);
            return 1;
        }
        case WM_SETCURSOR: {
            if (Window* p = window.parent()) {
                // The parent answers first, so a nonzero reply from the parent overrides the
                // child's own cursor.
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
            // The stored font pointer goes back as the result, 0 when none was set.
            return reinterpret_cast<LResult>(window.font());
        default:
            return 0;
    }
}

}  // namespace huepad
