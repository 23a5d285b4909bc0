/*
 * Each function opens its own connection to the display named by DISPLAY, does one thing and
 * closes it, so callers keep no X state between calls; CoveringWindow instead holds its connection
 * from construction to destruction. FindNamed searches the window tree from the root, and
 * SendDeleteWindow, KillClientOf and DestroyWindowNamed act on the window it finds. CurrentCursor
 * copies the XFixes cursor image into plain integers.
 */
#include "tests/xvfb/x11_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

namespace huepad::x11 {

ShownCursor CurrentCursor() {
    ShownCursor c;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return c;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        c.width = image->width;
        c.height = image->height;
        c.hot_x = image->xhot;
        c.hot_y = image->yhot;
        // XFixes stores one ARGB pixel per unsigned long, so each is narrowed to 32 bits; a 16x16
        // cursor gives 256 entries.
        for (int i = 0; i < c.width * c.height; ++i) c.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
        XFree(image);
    }
    XCloseDisplay(display);
    return c;
}

namespace {

// The first window below `parent` (depth first) whose name is `title`.
Window FindNamed(Display* display, Window parent, const char* title) {
    char* name = nullptr;
    // The name is set only when the window has one, and it is freed before the comparison result
    // is used.
    if (XFetchName(display, parent, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        if (same) return parent;
    }
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count)) {
        // The loop stops at the first nonzero result, so the first match in depth-first order
        // wins.
        for (unsigned i = 0; i < count && !found; ++i) found = FindNamed(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

bool SendDeleteWindow(const char* title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window window = FindNamed(display, DefaultRootWindow(display), title);
    bool sent = false;
    if (window) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // XSync pushes the message to the server before the connection is closed below, or it
        // could be lost.
        sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
        XSync(display, False);
    }
    XCloseDisplay(display);
    return sent;
}

namespace {

bool ActOnNamed(const char* title, void (*act)(Display*, Window)) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window window = FindNamed(display, DefaultRootWindow(display), title);
    if (window) act(display, window);
    // The sync also runs when no window was found; the result says only whether the window
    // existed, not whether the act succeeded.
    XSync(display, False);
    XCloseDisplay(display);
    return window != 0;
}

}  // namespace

bool KillClientOf(const char* title) {
    return ActOnNamed(title, [](Display* display, Window window) { XKillClient(display, window); });
}

bool DestroyWindowNamed(const char* title) {
    return ActOnNamed(title, [](Display* display, Window window) { XDestroyWindow(display, window); });
}

CoveringWindow::CoveringWindow(int x, int y, int width, int height, uint32_t colour) {
    Display* display = XOpenDisplay(nullptr);
    // Without a display m_display stays null, so ok() is false and the destructor does nothing.
    if (!display) return;
    m_display = display;
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, colour);
    XMapRaised(display, m_window);
    // Syncing here means the window is requested on top before the constructor returns.
    XSync(display, False);
}

CoveringWindow::~CoveringWindow() {
    if (!m_display) return;
    auto* display = static_cast<Display*>(m_display);
    XDestroyWindow(display, m_window);
    XCloseDisplay(display);
}

}  // namespace huepad::x11
