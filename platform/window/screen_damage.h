#pragma once
// What of the screen surface changed since it was last handed to the back
// end: the bounds of everything drawn, and a count of drawings that only ever
// grows (a drawer that keeps its own picture on screen compares it with the
// count after its last drawing to learn whether anyone drew since).
#include <atomic>
#include <cstdint>

#include "platform/window/geometry.h"

namespace huepad {

class ScreenDamage {
public:
    // Counts start apart for every screen made, so a count kept from an
    // earlier screen never matches a new one.
    ScreenDamage() : m_changes(next_start()) {}

    void add(const Rect& r) {
        if (r.empty()) return;
        m_area = m_area.unite(r);
        ++m_changes;
    }
    // The whole screen needs showing again without anything drawn (the
    // display lost it); the count stays.
    void add_all(int32_t width, int32_t height) { m_area = m_area.unite({0, 0, width, height}); }
    const Rect& area() const { return m_area; }
    bool empty() const { return m_area.empty(); }
    void clear() { m_area = {}; }
    uint64_t changes() const { return m_changes; }

private:
    static uint64_t next_start() {
        static std::atomic<uint64_t> screens{0};
        return (screens.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
    }

    Rect m_area;
    uint64_t m_changes;
};

}  // namespace huepad
