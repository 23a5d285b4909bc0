/*
 * Presents the screen through the X server's shared memory and RENDER. create checks the window's
 * connection for both extensions and for a 24-bit little-endian RGB visual. It then builds a
 * shared XImage, attaches it under a temporary error handler, and makes a server pixmap, two GCs
 * and two pictures. Each refusal logs and returns null, and the destructor of Parts frees whatever
 * was made so far. show updates the scale transform and filter only when the placement changed. It
 * then puts each changed area either straight into the window or into the pixmap, composites the
 * scaled part into the window, and syncs so the shared pixels may be written again.
 */
#include "platform/sdl/x11_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/window/window_system.h"
#include "util/diagnostics.h"

// Last: Xlib's macros (Cursor, CursorShape, None, ...) would clash with the
// program's own names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

namespace huepad {

namespace {

// Set by the error handler that stands in while shared memory is attached:
// a server on another machine refuses it.
bool g_attach_failed = false;
// Xlib error handlers take no pointer of the caller's, so the result goes through a global flag;
// create clears it just before the attach.
int OnAttachError(Display*, XErrorEvent*) {
    g_attach_failed = true;
    return 0;
}

}  // namespace

struct X11Presenter::Parts {
    Display* display = nullptr;
    ::Window window = 0;
    XShmSegmentInfo shm{};
    XImage* image = nullptr;  // the screen, in the shared memory
    Pixmap pixmap = 0;        // the screen, on the server
    GC gc = nullptr;
    Picture screen = 0;  // of the pixmap, scaled by its transform
    Picture shown = 0;   // of the window
    GC window_gc = nullptr;
    ScreenPlacement placed;
    bool has_place = false;

    // Server objects are freed before the shared memory is let go. The sync between detach and
    // shmdt lets the server release the segment before the program unmaps it.
    ~Parts() {
        if (!display) return;
        if (screen) XRenderFreePicture(display, screen);
        if (shown) XRenderFreePicture(display, shown);
        if (gc) XFreeGC(display, gc);
        if (window_gc) XFreeGC(display, window_gc);
        if (pixmap) XFreePixmap(display, pixmap);
        // -1 is shmat's failure value: nothing was mapped, so there is nothing to detach or unmap.
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) {
            if (shm.shmseg) XShmDetach(display, &shm);
            XSync(display, False);
            shmdt(shm.shmaddr);
        }
        if (image) {
            // The data pointer is cleared so that XDestroyImage does not free the shared mapping
            // as if it were heap memory.
            image->data = nullptr;  // the shared memory, gone above
            XDestroyImage(image);
        }
    }
};

X11Presenter::X11Presenter(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
X11Presenter::~X11Presenter() = default;

std::unique_ptr<X11Presenter> X11Presenter::create(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    auto parts = std::make_unique<Parts>();
    Display* display = info.info.x11.display;
    parts->display = display;
    parts->window = info.info.x11.window;
    // The lambda yields nullptr, which converts to the empty result. The Parts made so far are
    // freed on the way out.
    auto refuse = [](const char* why) {
        Log("display: frames go through SDL's window framebuffer and the program scales: %s", why);
        return nullptr;
    };

    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XShmQueryExtension(display)) return refuse("no shared memory with the X server");
    // Filters and transforms came with RENDER 0.6, the clamped edge with 0.10.
    if (!XRenderQueryExtension(display, &event_base, &error_base) || !XRenderQueryVersion(display, &major, &minor) ||
        (major == 0 && minor < 10))
        return refuse("the X server's RENDER extension is missing or older than 0.10");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, parts->window, &attributes) || !attributes.visual)
        return refuse("the window's attributes could not be had");
    Visual* visual = attributes.visual;
    // The frame's pixels are 0x00RRGGBB words, little-endian.
    if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
        visual->blue_mask != 0xFF || ImageByteOrder(display) != LSBFirst)
        return refuse("the window's pixels are not 24-bit RGB");
    XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
    if (!format) return refuse("RENDER has no format for the window's pixels");

    parts->image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &parts->shm, kScreenWidth, kScreenHeight);
    // Rows must be exactly 1024 words apart, as pixels() promises.
    if (!parts->image || parts->image->bits_per_pixel != 32 || parts->image->bytes_per_line != kScreenWidth * 4)
        return refuse("the X server's images are not 32 bits a pixel");
    const size_t bytes = static_cast<size_t>(parts->image->bytes_per_line) * kScreenHeight;
    parts->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (parts->shm.shmid < 0) return refuse("no shared memory segment");
    parts->shm.shmaddr = static_cast<char*>(shmat(parts->shm.shmid, nullptr, 0));
    if (parts->shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(parts->shm.shmid, IPC_RMID, nullptr);
        return refuse("the shared memory segment could not be mapped");
    }
    parts->image->data = parts->shm.shmaddr;
    // The server only ever reads the segment.
    parts->shm.readOnly = True;
    g_attach_failed = false;
    // Syncing before the handler swap sends errors from earlier requests to the previous handler.
    // Syncing after the attach makes any attach error arrive while OnAttachError stands.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(&OnAttachError);
    const Status attached = XShmAttach(display, &parts->shm);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Gone as soon as both sides let go of it, whatever happens to the program.
    shmctl(parts->shm.shmid, IPC_RMID, nullptr);
    if (!attached || g_attach_failed) {
        // A zero shmseg tells the destructor to skip the detach of a segment that was never
        // attached; the segment is still unmapped.
        parts->shm.shmseg = 0;
        return refuse("the X server could not attach the shared memory");
    }

    // The pixmap is the source for scaling, and the window's GC serves the 1 : 1 path.
    parts->pixmap = XCreatePixmap(display, parts->window, kScreenWidth, kScreenHeight, 24);
    parts->gc = XCreateGC(display, parts->pixmap, 0, nullptr);
    parts->window_gc = XCreateGC(display, parts->window, 0, nullptr);
    XRenderPictureAttributes clamped{};
    // RepeatPad clamps the edges: samples past the screen's border take the edge pixel, so
    // bilinear filtering does not pull in black at the borders.
    clamped.repeat = RepeatPad;
    parts->screen = XRenderCreatePicture(display, parts->pixmap, format, CPRepeat, &clamped);
    parts->shown = XRenderCreatePicture(display, parts->window, format, 0, nullptr);
    Log("display: the screen is shared with the X server, which scales it (RENDER %i.%i)", major, minor);
    return std::unique_ptr<X11Presenter>(new X11Presenter(std::move(parts)));
}

void X11Presenter::place(const ScreenPlacement& place) {
    Parts& p = *m_parts;
    // The transform and filter change only when the shown rectangle or the filter changes, which
    // spares two requests on most frames.
    if (p.has_place && p.placed.shown == place.shown && p.placed.filter == place.filter) return;
    // Window pixel centre (x + 0.5) samples the screen at (x + 0.5) * 1024 /
    // shown width, as the program's own scaling does.
    XTransform scale{};
    // The matrix maps window coordinates to screen coordinates. A shown width of 2048 gives 0.5,
    // so each window pixel covers half a screen pixel.
    scale.matrix[0][0] = XDoubleToFixed(static_cast<double>(kScreenWidth) / place.shown.width());
    scale.matrix[1][1] = XDoubleToFixed(static_cast<double>(kScreenHeight) / place.shown.height());
    scale.matrix[2][2] = XDoubleToFixed(1.0);
    XRenderSetPictureTransform(p.display, p.screen, &scale);
    const char* filter = place.filter == ScaleFilter::Smooth ? FilterBilinear : FilterNearest;
    XRenderSetPictureFilter(p.display, p.screen, filter, nullptr, 0);
    p.placed = place;
    p.has_place = true;
}

uint32_t* X11Presenter::pixels() { return reinterpret_cast<uint32_t*>(m_parts->image->data); }

void X11Presenter::show(const std::vector<Rect>& changed, const ScreenScaler& scaler, bool whole) {
    Parts& p = *m_parts;
    // The Copy placement needs no transform: its path in show_area never uses the picture.
    if (scaler.placement().filter != ScaleFilter::Copy) place(scaler.placement());
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    if (whole) {
        show_area(screen, scaler);
    } else {
        // Each changed rectangle is clipped to the screen. One wholly outside becomes empty and
        // show_area skips it.
        for (const Rect& area : changed) show_area(area.intersect(screen), scaler);
    }
    // The server has read the shared pixels and drawn when this returns.
    XSync(p.display, False);
}

void X11Presenter::show_area(const Rect& a, const ScreenScaler& scaler) {
    Parts& p = *m_parts;
    const ScreenPlacement& placement = scaler.placement();
    if (a.empty()) return;
    const auto w = static_cast<unsigned>(a.width());
    const auto h = static_cast<unsigned>(a.height());
    // At 1 : 1 the area goes straight from shared memory into the window, offset by the place
    // where the screen sits.
    if (placement.filter == ScaleFilter::Copy) {
        XShmPutImage(p.display, p.window, p.window_gc, p.image, a.left, a.top, placement.shown.left + a.left,
                     placement.shown.top + a.top, w, h, False);
        return;
    }
    // Otherwise the area is first copied into the server pixmap, and then the window pixels the
    // scaler gives for it are composited.
    XShmPutImage(p.display, p.pixmap, p.gc, p.image, a.left, a.top, a.left, a.top, w, h, False);
    const Rect part = scaler.area_of(a);
    if (part.empty()) return;
    // PictOpSrc replaces the window pixels outright. The source coordinates are window pixels
    // relative to the shown origin, which the picture's transform maps into the screen.
    XRenderComposite(p.display, PictOpSrc, p.screen, 0, p.shown, part.left - placement.shown.left,
                     part.top - placement.shown.top, 0, 0, part.left, part.top, static_cast<unsigned>(part.width()),
                     static_cast<unsigned>(part.height()));
}

}  // namespace huepad
