/*
 * Reads one row of the root window through an X display connection that is opened when the object
 * is built and closed when it is destroyed; a failed open or a failed image grab gives an empty
 * row.
 */
#include "bench/program/x11_rows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace huepad::x11 {

ScreenRows::ScreenRows() : m_display(XOpenDisplay(nullptr)) {}

ScreenRows::~ScreenRows() {
    if (m_display) XCloseDisplay(static_cast<Display*>(m_display));
}

std::vector<uint32_t> ScreenRows::row(int y, int width) {
    std::vector<uint32_t> out;
    auto* display = static_cast<Display*>(m_display);
    if (!display) return out;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
    if (!image) return out;
    out.reserve(static_cast<size_t>(width));
    // The top byte is cleared, so each pixel reads as 0x00RRGGBB whatever the image holds above
    // bit 23.
    for (int x = 0; x < width; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
}

}  // namespace huepad::x11
