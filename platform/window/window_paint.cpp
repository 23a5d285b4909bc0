// Painting: invalid areas, what of a window shows, paint and window device
// contexts, and handing the screen to the back end.
#include <utility>
#include <vector>

#include "platform/window/window_system.h"
#include "platform/window/window_system_impl.h"
#include "util/clock.h"

namespace huepad {

namespace {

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

}  // namespace

// What of the window shows on the screen, in screen coordinates: its
// rectangle cut to its ancestors', without the windows above it (later
// siblings of it and of each ancestor) and without its own children.
std::vector<Rect> WindowSystemImpl::visible_region(WindowSystem& s, Window* w) {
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

void WindowSystemImpl::invalidate_tree(Window* w, bool erase) {
    w->m_update = w->client_rect();
    w->m_erase = w->m_erase || erase;
    for (auto& c : w->m_children) invalidate_tree(c.get(), erase);
}

// Marks the part of `area` (screen) that each visible window covers as
// invalid, so what lay below a vanished window is drawn again.
void WindowSystemImpl::expose(WindowSystem& s, const Rect& area) {
    if (area.empty()) return;
    s.note_paint_check();
    for (auto& t : s.m_top) expose_tree(t.get(), area);
}

void WindowSystemImpl::expose_tree(Window* w, const Rect& area) {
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
Window* WindowSystemImpl::find_paint(WindowSystem& s, Window* filter) {
    for (auto& t : s.m_top) {
        if (Window* w = find_paint_tree(t.get(), filter)) return w;
    }
    return nullptr;
}

Window* WindowSystemImpl::find_paint_tree(Window* w, Window* filter) {
    if (!w->m_visible || w->m_destroyed) return nullptr;
    if (!w->m_update.empty() && (!filter || is_descendant_or_self(w, filter))) return w;
    for (auto& c : w->m_children) {
        if (Window* p = find_paint_tree(c.get(), filter)) return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

void WindowSystem::invalidate(WindowHandle h, const Rect* r, bool erase) {
    Window* w = find(h);
    if (!w) return;
    const Rect area = r ? r->intersect(w->client_rect()) : w->client_rect();
    if (area.empty()) return;
    w->m_update = w->m_update.unite(area);
    w->m_erase = w->m_erase || erase;
    note_paint_check();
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
    p.dc = DeviceContext(screen(), Point{sr.left, sr.top}, std::move(clip), &m_damage);
    p.area = area;
    if (erase && !area.empty()) send_message(h, WM_ERASEBKGND, reinterpret_cast<WParam>(&p.dc), 0);
    return p;
}

void WindowSystem::end_paint(WindowHandle, PaintInfo&) {}

DeviceContext WindowSystem::get_dc(WindowHandle h) {
    Window* w = find(h);
    if (!w) return {};
    const Rect sr = w->screen_rect();
    return DeviceContext(screen(), Point{sr.left, sr.top}, WindowSystemImpl::visible_region(*this, w), &m_damage);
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

bool WindowSystem::frame_due() { return !m_display_open || m_backend->present_due(GetClock().now_ms()); }

uint32_t WindowSystem::wait_for_frame(uint32_t earliest_ms, uint32_t latest_ms) {
    Clock& clock = GetClock();
    const auto before = [](uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; };
    // Only a flag that rises for everything that may come can end a longer
    // sleep in time; a look at a quiet queue takes it down.
    if (!m_wake_supported || !m_display_open || !WindowSystemImpl::quiet(*this))
        return clock.wait_until_ms(earliest_ms);
    uint32_t until = m_backend->next_present_ms(earliest_ms);
    if (before(latest_ms, until)) until = latest_ms;
    for (const auto& t : m_timers)
        if (before(t.next, until)) until = t.next;
    if (!before(earliest_ms, until)) return clock.wait_until_ms(earliest_ms);
    const uint32_t now = clock.wait_until_ms_or(until, m_wake);
    return before(now, earliest_ms) ? clock.wait_until_ms(earliest_ms) : now;
}

void WindowSystem::present(bool force) {
    if (m_damage.empty() || !m_display_open) return;
    if (m_backend->present(screen(), m_damage, force)) m_damage.clear();
}

}  // namespace huepad
