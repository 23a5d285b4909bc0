#pragma once
// The few X11 calls the real-program test makes, kept apart from the test so
// X11's macros do not meet GoogleTest's names.
#include <cstdint>
#include <vector>

namespace huepad::x11 {

// The cursor the X server shows now (0xAARRGGBB, top row first) and its hot
// spot; empty when there is no display.
struct ShownCursor {
    int width = 0, height = 0;
    int hot_x = 0, hot_y = 0;
    std::vector<uint32_t> argb;
};
ShownCursor CurrentCursor();

// Asks the window titled `title` to close the way a window manager does: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. False when no such
// window was found or the message could not be sent.
bool SendDeleteWindow(const char* title);

// The display going from under the window titled `title`: the X server
// closes the connection of the client that made it (as xkill does, and as
// the server's end at logout does to every client), or another client
// destroys the window. False when no such window was found.
bool KillClientOf(const char* title);
bool DestroyWindowNamed(const char* title);

// A plain window of one colour, mapped on top of everything, until destroyed.
class CoveringWindow {
public:
    CoveringWindow(int x, int y, int width, int height, uint32_t colour);
    ~CoveringWindow();
    CoveringWindow(const CoveringWindow&) = delete;
    CoveringWindow& operator=(const CoveringWindow&) = delete;
    bool ok() const { return m_display != nullptr; }

private:
    void* m_display = nullptr;
    unsigned long m_window = 0;
};

}  // namespace huepad::x11
