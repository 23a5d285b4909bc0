#include "platform/sdl/x11_connection.h"

#include <SDL_syswm.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "util/diagnostics.h"
#include "platform/window/termination.h"

namespace huepad {

namespace {

std::atomic<unsigned long> g_window{0};
std::atomic<bool> g_gone{false};
int (*g_previous_error_handler)(Display*, XErrorEvent*) = nullptr;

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

// Errors about the program's own window, once it was destroyed from outside,
// and every error after that, are the display going; anything else goes to
// the handler before (Xlib's own, which ends the process).
int OnError(Display* display, XErrorEvent* error) {
    const unsigned long window = g_window.load();
    if (g_gone.load() || (window != 0 && error->resourceid == window &&
                          (error->error_code == BadWindow || error->error_code == BadDrawable))) {
        DisplayGone("the window was destroyed from outside");
        return 0;
    }
    return g_previous_error_handler ? g_previous_error_handler(display, error) : 0;
}

}  // namespace

void InstallX11ErrorHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_previous_error_handler = XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnIOError);
}

void WatchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_window.store(info.info.x11.window);
    XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionLost, nullptr);
}

}  // namespace huepad
