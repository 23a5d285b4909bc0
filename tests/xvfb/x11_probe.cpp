#include "tests/xvfb/x11_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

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
        for (int i = 0; i < c.width * c.height; ++i) c.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
        XFree(image);
    }
    XCloseDisplay(display);
    return c;
}

CoveringWindow::CoveringWindow(int x, int y, int width, int height, uint32_t colour) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    m_display = display;
    m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, colour);
    XMapRaised(display, m_window);
    XSync(display, False);
}

CoveringWindow::~CoveringWindow() {
    if (!m_display) return;
    auto* display = static_cast<Display*>(m_display);
    XDestroyWindow(display, m_window);
    XCloseDisplay(display);
}

}  // namespace huepad::x11
