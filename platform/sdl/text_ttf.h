#pragma once
// The real text engine: fontconfig finds the file for a face name ("arial"
// gives Liberation Sans, "arial bold" or a bold weight its bold face) and
// SDL2_ttf draws the glyphs. Characters the face lacks (CJK, Arabic,
// symbols) are drawn from a face fontconfig finds holding them; when
// fontconfig finds nothing at all (a broken configuration), the faces of
// fonts-liberation are opened by path and that is logged. Works without
// SDL's video, so the headless back end uses it too.
#include "platform/window/font.h"

namespace huepad {

// The process-wide engine (made on first call, lives for the process).
TextEngine& ttf_text_engine();

}  // namespace huepad
