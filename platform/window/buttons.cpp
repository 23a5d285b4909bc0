// The built-in push button: pressed while the left button is held on it,
// clicked when released on it, BM_SETSTATE for the pushed look, Space as a
// click while it has the focus. Owner-drawn buttons ask their parent to draw
// (WM_DRAWITEM); plain push buttons draw themselves with their title.
#include <string>

#include "platform/window/device_context.h"
#include "platform/window/window_system.h"

namespace huepad {

namespace {

// Colours of the built-in look, 0x00RRGGBB like the surface: separate face and border colours for
// the pushed state, a border colour for keyboard focus, and text colours for enabled and disabled
// buttons.
constexpr uint32_t kFace = 0xE1E1E1;
constexpr uint32_t kFacePushed = 0xCCE4F7;
constexpr uint32_t kBorder = 0xADADAD;
constexpr uint32_t kBorderPushed = 0x005499;
constexpr uint32_t kBorderFocus = 0x0078D7;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kTextDisabled = 0x838383;

// A function-local static, so the font is made on first use and then shared by every button that
// has no font of its own.
const Font& button_font() {
    static const Font font("arial", -12);
    return font;
}

// Builds the ODS_* bits that both drawing paths read: ODS_SELECTED while the button looks pushed,
// ODS_FOCUS while it holds the keyboard focus, ODS_DISABLED while it is disabled.
uint32_t item_state(WindowSystem& s, Window& w) {
    uint32_t state = 0;
    if (w.is_pushed()) state |= ODS_SELECTED;
    if (s.focus() == w.handle()) state |= ODS_FOCUS;
    if (!s.is_enabled(w.handle())) state |= ODS_DISABLED;
    return state;
}

// Paints face, border, focus ring, then text, so the text lies on top. A focused button that is
// not pushed gets two focus-coloured frames, the border and a ring one pixel inside it; a pushed
// one gets only the pushed border.
void draw_push_button(DeviceContext& dc, const Window& w, uint32_t state) {
    const Rect r = w.client_rect();
    const bool pushed = state & ODS_SELECTED;
    dc.fill_rect(r, pushed ? kFacePushed : kFace);
    dc.frame_rect(r, pushed ? kBorderPushed : (state & ODS_FOCUS) ? kBorderFocus : kBorder);
    if ((state & ODS_FOCUS) && !pushed) dc.frame_rect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBorderFocus);
    const Font* font = w.font() ? w.font() : &button_font();
    // The previous font is put back at the end, so the caller's context is left as it was.
    const Font* old = dc.select_font(font);
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.set_text_colour((state & ODS_DISABLED) ? kTextDisabled : kText);
    // Moving the text one pixel right and down while pushed gives the pressed look.
    const Rect text = pushed ? r.offset(1, 1) : r;
    dc.draw_text_in(text, w.title(), DT_CENTER | DT_VCENTER);
    dc.select_font(old);
}

void draw(Window& w, DeviceContext& dc, uint32_t action, bool owner_draw) {
    WindowSystem& s = w.system();
    const uint32_t state = item_state(s, w);
    // The DrawItem points at this stack frame's context; send_message is synchronous, so the
    // parent must draw during the call. Without a parent nothing is drawn.
    if (owner_draw) {
        DrawItem item;
        item.control_type = ODT_BUTTON;
        item.control_id = w.id();
        item.item_action = action;
        item.item_state = state;
        item.item = w.handle();
        item.dc = &dc;
        item.rect = w.client_rect();
        if (Window* p = w.parent())
            s.send_message(p->handle(), WM_DRAWITEM, static_cast<WParam>(w.id()), reinterpret_cast<LParam>(&item));
    } else {
        draw_push_button(dc, w, state);
    }
}

// WM_COMMAND carries the id and notification code packed in wparam and the button's handle value
// in lparam; a button without a parent notifies no one.
void notify(Window& w, uint32_t code) {
    if (Window* p = w.parent()) {
        w.system().send_message(p->handle(), WM_COMMAND, make_wparam(static_cast<uint32_t>(w.id()), code),
                                static_cast<LParam>(w.handle().value));
    }
}

}  // namespace

LResult button_window_proc(Window& w, uint32_t message, WParam wparam, LParam lparam) {
    WindowSystem& s = w.system();
    const WindowHandle h = w.handle();
    const bool owner_draw = w.m_spec.button == ButtonStyle::OwnerDraw;
    // Redraws at once with the new pushed state, when it changes.
    auto set_pushed = [&](bool pushed) {
        // The early return means repeated BM_SETSTATE, key repeat or mouse moves inside the button
        // cause no redraw.
        if (w.m_pushed == pushed) return;
        w.m_pushed = pushed;
        DeviceContext dc = s.get_dc(h);
        draw(w, dc, ODA_SELECT, owner_draw);
    };
    switch (message) {
        case WM_PAINT: {
            PaintInfo p = s.begin_paint(h);
            draw(w, p.dc, ODA_DRAWENTIRE, owner_draw);
            s.end_paint(h, p);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the drawing covers it all
        // Only owner-drawn buttons report double clicks; a plain button treats the second click as
        // an ordinary press, so a quick double click still gives a second BN_CLICKED.
        case WM_LBUTTONDBLCLK:
            if (owner_draw) {
                notify(w, BN_DOUBLECLICKED);
                return 0;
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            s.set_focus(h);
            // set_focus sends messages of its own; when the window no longer exists afterwards, no
            // capture or tracking is started for it.
            if (!s.find(h)) return 0;
            s.set_capture(h);
            w.m_tracking = true;
            set_pushed(true);
            return 0;
        case WM_MOUSEMOVE:
            // The capture keeps moves arriving while the pointer is outside, so dragging off pops
            // the button up and dragging back pushes it again.
            if (w.m_tracking) set_pushed(w.client_rect().contains({x_from_lparam(lparam), y_from_lparam(lparam)}));
            return 0;
        case WM_LBUTTONUP: {
            if (!w.m_tracking) return 0;
            w.m_tracking = false;
            if (s.capture() == h) s.release_capture();
            const bool inside = w.client_rect().contains({x_from_lparam(lparam), y_from_lparam(lparam)});
            set_pushed(false);
            // A release counts as a click only over the button, and only after capture is released
            // and the button redrawn up.
            if (inside) notify(w, BN_CLICKED);
            return 0;
        }
        case WM_KEYDOWN:
            if (wparam == VK_SPACE) set_pushed(true);
            return 0;
        case WM_KEYUP:
            // Space gives a click only while the button still looks pushed, so a WM_CANCELMODE or
            // BM_SETSTATE(0) between key down and up drops the click.
            if (wparam == VK_SPACE && w.m_pushed) {
                set_pushed(false);
                notify(w, BN_CLICKED);
            }
            return 0;
        case WM_CANCELMODE:
            w.m_tracking = false;
            if (s.capture() == h) s.release_capture();
            set_pushed(false);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Losing focus in the middle of a mouse press ends it without a click; m_pushed is
            // cleared directly because the ODA_FOCUS draw below repaints the button anyway.
            if (message == WM_KILLFOCUS && w.m_tracking) {
                w.m_tracking = false;
                if (s.capture() == h) s.release_capture();
                w.m_pushed = false;
            }
            DeviceContext dc = s.get_dc(h);
            draw(w, dc, ODA_FOCUS, owner_draw);
            return 0;
        }
        case WM_ENABLE:
            s.invalidate(h, nullptr, false);
            return 0;
        case BM_SETSTATE:
            set_pushed(wparam != 0);
            return 0;
        case BM_GETSTATE:
            return (w.m_pushed ? LResult{BST_PUSHED} : 0) | (s.focus() == h ? LResult{BST_FOCUS} : 0);
        // Pushes and releases at once (two redraws) and notifies, whatever the mouse and keyboard
        // are doing.
        case BM_CLICK:
            set_pushed(true);
            set_pushed(false);
            notify(w, BN_CLICKED);
            return 0;
        default:
            return default_window_proc(w, message, wparam, lparam);
    }
}

}  // namespace huepad
