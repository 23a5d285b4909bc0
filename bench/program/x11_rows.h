#pragma once
// Reads whole rows of the X screen (0x00RRGGBB), kept apart from the
// benchmark so X11's macros meet nothing else.
#include <cstdint>
#include <vector>

namespace huepad::x11 {

class ScreenRows {
public:
    ScreenRows();  // opens $DISPLAY
    ~ScreenRows();
    ScreenRows(const ScreenRows&) = delete;
    ScreenRows& operator=(const ScreenRows&) = delete;
    bool ok() const { return m_display != nullptr; }
    // Row y of the root window, `width` pixels from x 0; empty on failure.
    std::vector<uint32_t> row(int y, int width);

private:
    void* m_display = nullptr;
};

}  // namespace huepad::x11
