#pragma once
// The SDL2 back end: one real window titled as the program's display window,
// full screen when asked (the 1024 x 768 screen scaled to fit and centred on
// displays of other sizes, sharp for whole-number factors and smooth
// otherwise, the margins painted with the margin art), a plain 1024 x 768
// window when full screen is not possible, mouse positions mapped back
// through the scaling (platform/window/screen_scaling.h).
// All SDL video work runs on one display thread of the back end's own: the
// window, its events (queued for the UI thread) and presenting. Presenting is
// a copy of the screen handed to that thread, at most once per refresh
// interval while the program pumps and at once when it goes idle or sleeps,
// so the program never waits on the display.
//
// Initialises only SDL's video and events (on the display thread); the audio
// subsystem is the audio layer's to start and stop. Real time (the
// SystemClock) stays in place.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/backend.h"

namespace huepad {

// Sets the hints SDL's video runs with, once per process. SDL keeps its hints
// in a list without a lock that its own threads read (the audio device's
// thread does), so start-up calls this before the audio device opens;
// create_sdl_backend calls it too, which then changes nothing.
void set_sdl_hints();

// The class the window is given (WM_CLASS on X11, the application id on
// Wayland): the name of the menu entry, huepad-k.desktop.
inline constexpr const char* kWindowClass = "huepad-k";

// Creates the SDL back end, or nullptr (with the reason in `error`) when SDL's
// video cannot start.
std::unique_ptr<Backend> create_sdl_backend(std::string& error);

// The back end the program runs on, chosen without arguments: headless when
// HUEPAD_BACKEND=headless or SDL_VIDEODRIVER=dummy, else SDL (falling back to
// headless, with the reason in `error`, when SDL's video cannot start).
std::unique_ptr<Backend> create_backend_from_environment(std::string& error);

}  // namespace huepad
