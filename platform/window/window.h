#pragma once
// Windows of the layer: top-level windows (the program's main window, modal
// dialogs, message boxes), child windows and push buttons. Each window has a
// handle, an id, a rectangle in its parent's client coordinates, an enabled
// and a visible state, and a procedure that receives its messages.
//
// Ownership: the WindowSystem owns every window (parents own their children).
// Handles are plain values that may outlive their window; a handle whose
// window is gone finds nothing, and messages sent or posted to it are dropped,
// as are messages to the null handle. Keep handles, not Window pointers.
// Threads: UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/cursor.h"
#include "platform/window/font.h"
#include "platform/window/geometry.h"
#include "platform/window/messages.h"

namespace huepad {

class Window;
class WindowSystem;
class DeviceContext;

// A window's handle: 0 is "no window". The value fits 32 bits, so it can be
// stored in the program's tables and shared cells.
struct WindowHandle {
    uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(const WindowHandle&, const WindowHandle&) = default;
};

// The procedure of a window. It is called on the UI thread with the window
// (valid for the call), the message and its two parameters; it returns the
// message's result. Call default_window_proc for messages it does not handle.
using WindowProc = std::function<LResult(Window& window, uint32_t message, WParam wparam, LParam lparam)>;

enum class WindowKind {
    TopLevel,  // a window on the screen; the first with `display` set is the program's window
    Child,     // a plain child window of `parent`
    Button,    // a push button child of `parent` (see ButtonStyle)
};

enum class ButtonStyle {
    OwnerDraw,  // the parent draws it on WM_DRAWITEM
    Push,       // drawn by the layer with its title as label
    DefaultPush,
};

struct WindowSpec {
    WindowKind kind = WindowKind::TopLevel;
    ButtonStyle button = ButtonStyle::OwnerDraw;
    std::string title;    // the display's title for the display window; a Push button's label
    Rect rect;            // in the parent's client coordinates; screen coordinates for top-level
    WindowHandle parent;  // Child and Button: the parent (required)
    WindowHandle owner;   // TopLevel: stays above its owner (dialogs, message boxes)
    int32_t id = 0;       // control id: in WM_COMMAND, WM_DRAWITEM and dialog_item lookups
    bool visible = false;
    bool display = false;                // TopLevel: shown through the back end's window (title, icon, full screen)
    bool double_clicks = false;          // receives WM_LBUTTONDBLCLK (buttons always do)
    std::optional<uint32_t> background;  // default WM_ERASEBKGND fills with this colour
    Cursor cursor;                       // default WM_SETCURSOR shows this one when set
    WindowProc proc;                     // required except for buttons (which have their own)
    LParam create_param = 0;             // for the procedure's WM_CREATE
};

// The record of WM_DRAWITEM (lparam points at it for the call).
struct DrawItem {
    uint32_t control_type = ODT_BUTTON;
    int32_t control_id = 0;
    uint32_t item_action = ODA_DRAWENTIRE;  // ODA_*
    uint32_t item_state = 0;                // ODS_* bits: SELECTED (pushed in), FOCUS, DISABLED
    WindowHandle item;
    DeviceContext* dc = nullptr;  // the button's own context, clipped to it
    Rect rect;                    // the button's client rectangle (left, top = 0)
};
LResult default_window_proc(Window& window, uint32_t message, WParam wparam, LParam lparam);
// The built-in procedure of buttons (WindowKind::Button without a procedure).
LResult button_window_proc(Window& window, uint32_t message, WParam wparam, LParam lparam);

inline const DrawItem& draw_item_from(LParam lparam) { return *reinterpret_cast<const DrawItem*>(lparam); }

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const { return m_handle; }
    WindowSystem& system() const { return *m_system; }
    int32_t id() const { return m_spec.id; }
    WindowKind kind() const { return m_spec.kind; }
    ButtonStyle button_style() const { return m_spec.button; }
    const std::string& title() const { return m_spec.title; }
    Window* parent() const { return m_parent; }  // non-owning; nullptr for top-level
    WindowHandle owner() const { return m_spec.owner; }
    Rect rect() const { return m_rect; }  // in the parent's client coordinates
    Rect screen_rect() const;
    Rect client_rect() const { return {0, 0, m_rect.width(), m_rect.height()}; }
    bool is_enabled() const { return m_enabled; }
    bool is_visible() const { return m_visible; }  // its own flag (ancestors may still hide it)
    bool is_display() const { return m_spec.display; }
    const std::vector<std::unique_ptr<Window>>& children() const { return m_children; }  // bottom to top
    const Font* font() const { return m_font; }                                          // set by WM_SETFONT
    // Per-window value for the program's or a dialog's own use.
    LParam user_data() const { return m_user_data; }
    void set_user_data(LParam v) { m_user_data = v; }

    // Modal dialogs: whether end_dialog was called, and with what.
    bool dialog_ended() const { return m_dialog_ended; }
    int dialog_result() const { return m_dialog_result; }
    bool is_pushed() const { return m_pushed; }  // buttons: drawn pushed in

private:
    friend class WindowSystem;
    friend class WindowSystemImpl;
    friend LResult default_window_proc(Window&, uint32_t, WParam, LParam);
    friend LResult button_window_proc(Window&, uint32_t, WParam, LParam);
    Window() = default;

    WindowSystem* m_system = nullptr;
    WindowHandle m_handle;
    WindowSpec m_spec;
    Window* m_parent = nullptr;
    std::vector<std::unique_ptr<Window>> m_children;
    Rect m_rect;
    bool m_enabled = true;
    bool m_visible = false;
    bool m_minimized = false;
    bool m_destroyed = false;        // WM_DESTROY sent
    bool m_destroyed_fully = false;  // gone from the system; its procedure is no longer called
    // Paint state: the bounds of the area waiting for WM_PAINT, and whether it
    // gets WM_ERASEBKGND first.
    Rect m_update;
    bool m_erase = false;
    // Buttons.
    bool m_pushed = false;    // pushed in (drawn with ODS_SELECTED)
    bool m_tracking = false;  // left button went down on it and is held
    const Font* m_font = nullptr;
    LParam m_user_data = 0;
    // Modal dialogs.
    bool m_dialog_ended = false;
    int m_dialog_result = 0;
};

}  // namespace huepad
