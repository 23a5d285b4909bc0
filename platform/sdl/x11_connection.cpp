#include "platform/sdl/x11_connection.h"

#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/window/termination.h"
#include "util/diagnostics.h"

namespace huepad {

namespace {

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_gone{false};

// How long the program may take to keep the page once the display is gone,
// and then to end by itself: SDL's own clean-up on a dead connection can wait
// for ever (leaving full screen waits for an answer that never comes).
constexpr auto kKeepLimit = std::chrono::seconds(5);
constexpr auto kEndGrace = std::chrono::milliseconds(500);

void DisplayGone(const char* why) {
    if (g_gone.exchange(true)) return;
    Log("display: %s; the program ends as for a termination request", why);
    request_termination();
    std::thread([] {
        const auto limit = std::chrono::steady_clock::now() + kKeepLimit;
        while (!quit_posted() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool kept = quit_posted();
        std::this_thread::sleep_for(kEndGrace);
        Log("display: gone, and the program did not end by itself; ending it%s", kept ? "" : " without its page");
        std::_Exit(kept ? 0 : 1);
    }).detach();
}

// Called where Xlib would end the process after a lost connection. Returning
// leaves the connection dead (every later call on it does nothing) and the
// program running until it has saved the page and ended.
void OnConnectionLost(Display*, void*) { DisplayGone("the connection to the X server was lost"); }

// The first word of a lost connection, on whichever of SDL's connections
// (it keeps more than one) finds it first: that connection too is kept from
// ending the process.
int OnIOError(Display* display) {
    XSetIOErrorExitHandler(display, &OnConnectionLost, nullptr);
    DisplayGone("the connection to the X server was lost");
    return 0;
}

// So many lines of errors at most: a request that fails every frame would
// otherwise fill the log.
constexpr int kLoggedErrors = 20;
std::atomic<int> g_errors{0};

// Errors about the program's own window, once it was destroyed from outside,
// and every error after that, are the display going. Any other error is
// about a request the program can do without (an icon the server finds too
// large, a property, a cursor): Xlib's own handler would end the process
// for it, losing the page, so it is logged and ignored instead.
int OnError(Display* display, XErrorEvent* error) {
    const unsigned long window = g_window.load();
    if (g_gone.load() || (window != 0 && error->resourceid == window &&
                          (error->error_code == BadWindow || error->error_code == BadDrawable))) {
        DisplayGone("the window was destroyed from outside");
        return 0;
    }
    const int count = g_errors.fetch_add(1) + 1;
    if (count <= kLoggedErrors) {
        // The text comes from Xlib's own table: no request goes to the server.
        char text[128] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        Log("display: X error %i (%s) for request %i.%i on 0x%lx, ignored", error->error_code, text,
            error->request_code, error->minor_code, error->resourceid);
        if (count == kLoggedErrors) Log("display: later X errors are ignored without a line");
    }
    return 0;
}

}  // namespace

void InstallX11ErrorHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnIOError);
}

int IgnoredX11Errors() { return g_errors.load(); }

void WatchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_window.store(info.info.x11.window);
    XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionLost, nullptr);
}

}  // namespace huepad
