#pragma once
// Keyboard and mouse input of the main window: the letter shortcuts, Enter
// and Space on the intro screen, the page keys, the cursor over the page, the
// click that colours a region, and the Clear command. UI thread only.
#include <cstdint>

#include "platform/window/window.h"

namespace huepad {

// The page area of the screen: a point (x, y) lies on the page at
// (x - 90, y - 138).
constexpr int32_t kPageLeft = 90;
constexpr int32_t kPageTop = 138;
constexpr int32_t kPageRight = 934;   // first column past the page
constexpr int32_t kPageBottom = 678;  // first row past the page

LResult OnChar(WindowHandle window, uint32_t character);
LResult OnKeyDown(WindowHandle window, uint32_t virtual_key);
LResult OnMouseMove(WindowHandle window, LParam position);
LResult OnLeftClick(WindowHandle window, LParam position);
LResult OnClear(WindowHandle window);

// Shows `button` pushed in for 125 ms, lets it out, waits another 125 ms
// when asked (Quit), then posts the command to the main window.
enum class ExtraPause { No, Yes };
void PressButton(WindowHandle window, WindowHandle button, int32_t command, ExtraPause extra);

}  // namespace huepad
