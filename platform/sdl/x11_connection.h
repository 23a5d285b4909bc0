#pragma once
// Ways the X display can go from under the program: the connection to the X
// server lost (the server ending at logout, a client killed with xkill) or
// the program's window destroyed by another client. Xlib's own answer to
// either, and to any error the server answers a request with, is to end the
// process at once (exit code 1), losing the colouring of the page. Once
// watched, either way of going becomes a termination request, as a SIGTERM
// does: the program saves the page and ends with 0.
#include <SDL.h>

namespace huepad {

// Xlib's error handlers of the process, before SDL's video starts (SDL
// keeps whatever handler it found and puts it back when its video ends,
// while it still closes connections that may hold an error). An X error
// that is not the display going (a request the server refused: an icon
// too large for it, a property) is logged and ignored, never the end of the
// process.
void InstallX11ErrorHandlers();

// How many X errors were ignored so far (for tests and diagnostics).
int IgnoredX11Errors();

// Watches the X connection and window of `window` (display thread). Nothing
// on any other video driver.
void WatchX11Connection(SDL_Window* window);

}  // namespace huepad
