#pragma once
// Message numbers, notification codes, owner-draw flags and virtual-key codes
// of the window layer. The values are the classic desktop ones, so a window
// procedure's message map reads with the familiar names and numbers, and the
// program's own messages (2024, 2026, ...) sit above WM_USER.
#include <cstdint>

#include "platform/window/geometry.h"

namespace huepad {

// First and second message parameter and a procedure's result. Wide enough to
// carry a pointer (WM_DRAWITEM's record, WM_ERASEBKGND's device context).
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

enum : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,  // lparam: const WindowSpec*; return -1 to refuse creation
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_SETFOCUS = 0x0007,   // wparam: handle value of the window that lost the focus (or 0)
    WM_KILLFOCUS = 0x0008,  // wparam: handle value of the window that gets the focus (or 0)
    WM_ENABLE = 0x000A,     // wparam: 1 enabled, 0 disabled
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,       // default: destroy the window
    WM_QUIT = 0x0012,        // wparam: exit code; ends get_message
    WM_ERASEBKGND = 0x0014,  // wparam: DeviceContext*; return nonzero when erased
    WM_ENDSESSION = 0x0016,  // wparam 1: the program is asked to end now (a termination
                             // signal): keep what must be kept and end without asking
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,  // wparam: 1 the program became the foreground one, 0 it lost it
    WM_CANCELMODE = 0x001F,
    WM_SETCURSOR = 0x0020,  // wparam: handle value of the window under the mouse;
                            // lparam: make_lparam(HTCLIENT, mouse message)
    WM_DRAWITEM = 0x002B,   // wparam: control id; lparam: const DrawItem*
    WM_SETFONT = 0x0030,    // wparam: const Font* (may be null); lparam: redraw flag
    WM_GETFONT = 0x0031,
    WM_KEYFIRST = 0x0100,
    WM_KEYDOWN = 0x0100,  // wparam: virtual-key code
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,  // wparam: character code (Latin-1)
    WM_KEYLAST = 0x0108,
    WM_INITDIALOG = 0x0110,  // wparam: handle value of the first item; lparam: the run's parameter
    WM_COMMAND = 0x0111,     // wparam: make_wparam(id, notification); lparam: handle value of the control
    WM_TIMER = 0x0113,       // wparam: timer id
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136,  // wparam: DeviceContext*; return a const Brush* as LResult (0: default)
    WM_CTLCOLORSTATIC = 0x0138,
    WM_MOUSEFIRST = 0x0200,
    WM_MOUSEMOVE = 0x0200,  // wparam: MK_* keys; lparam: make_lparam(x, y) in client coordinates
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,  // only to windows created with double_clicks (buttons)
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSELAST = 0x0209,
    WM_USER = 0x0400,
};

// Button messages and notifications.
enum : uint32_t {
    BM_GETSTATE = 0x00F2,  // returns BST_* bits
    BM_SETSTATE = 0x00F3,  // wparam 1: pushed in, 0: released; redraws at once when it changes
    BM_CLICK = 0x00F5,     // as if clicked: pushed, released, BN_CLICKED
};
enum : uint32_t { BN_CLICKED = 0, BN_DOUBLECLICKED = 5 };
enum : uint32_t { BST_PUSHED = 0x0004, BST_FOCUS = 0x0008 };

// Owner draw.
enum : uint32_t { ODT_BUTTON = 4 };
enum : uint32_t { ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004 };
enum : uint32_t { ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_FOCUS = 0x0010 };

// Mouse key state (WM_MOUSEMOVE etc. wparam) and hit test.
enum : uint32_t {
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010
};
enum : uint32_t { HTCLIENT = 1 };

// show_window commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };

// Virtual-key codes (WM_KEYDOWN / WM_KEYUP wparam). Letters and digits are
// their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,  // Page Up
    VK_NEXT = 0x22,   // Page Down
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
};

// WM_KEYDOWN's lparam: the character the key types in bits 16-23, and
// which of Ctrl and Shift were held, for key chords.
constexpr uint32_t kKeyHeldControl = 1u << 25;
constexpr uint32_t kKeyHeldShift = 1u << 26;

constexpr WParam make_wparam(uint32_t low, uint32_t high) { return (low & 0xFFFFu) | ((high & 0xFFFFu) << 16); }
constexpr LParam make_lparam(int32_t low, int32_t high) {
    return static_cast<LParam>(static_cast<uint32_t>(low & 0xFFFF) | (static_cast<uint32_t>(high & 0xFFFF) << 16));
}
constexpr uint32_t low_word(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFFu); }
constexpr uint32_t high_word(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFFu); }
// Signed coordinates out of a mouse message's lparam.
constexpr int32_t x_from_lparam(LParam l) { return static_cast<int16_t>(low_word(static_cast<uintptr_t>(l))); }
constexpr int32_t y_from_lparam(LParam l) { return static_cast<int16_t>(high_word(static_cast<uintptr_t>(l))); }

}  // namespace huepad
