#pragma once
// What of the screen surface changed since it was last handed to the back
// end: per row at most two spans of changed pixels (a fill's front crosses a
// row twice, left and right of its middle; a third piece is joined to the
// nearer one), their bounds, and a count of drawings that only ever grows (a
// drawer that keeps its own picture on screen compares it with the count
// after its last drawing to learn whether anyone drew since).
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/window/geometry.h"

namespace huepad {

// Pixels [left, right) of one row; empty when left >= right.
struct RowSpan {
    int32_t left = 0;
    int32_t right = 0;
    bool empty() const { return left >= right; }
};

class ScreenDamage {
public:
    static constexpr int kSpansPerRow = 2;

    // Rows 0 to `height` - 1 (what lies below is never recorded). Counts start
    // apart for every screen made, so a count kept from an earlier screen
    // never matches a new one.
    explicit ScreenDamage(int32_t height = 768)
        : m_rows(static_cast<size_t>(height > 0 ? height : 0) * kSpansPerRow), m_changes(next_start()) {}

    void add(const Rect& r) {
        if (r.empty()) return;
        add_area(r);
        ++m_changes;
    }
    // The whole screen needs showing again without anything drawn (the
    // display lost it); the count stays.
    void add_all(int32_t width, int32_t height) { add_area({0, 0, width, height}); }
    // One drawing of many pieces (each moved by `offset`, then cut to `clip`),
    // such as the row ranges of a page paint.
    void add_pieces(const std::vector<Rect>& pieces, Point offset, const Rect& clip);
    // Adds what `other` holds (its spans), without counting a drawing.
    void add_spans_of(const ScreenDamage& other);
    const Rect& area() const { return m_area; }  // the bounds of every span
    bool empty() const { return m_area.empty(); }
    void clear();
    uint64_t changes() const { return m_changes; }

    // Row `y`'s spans, left to right (either may be empty). Only rows within
    // area() hold any.
    const RowSpan* row(int32_t y) const { return &m_rows[static_cast<size_t>(y) * kSpansPerRow]; }
    // Rectangles that hold every changed pixel: the rows' spans gathered
    // into bands. Tight: a band holds at most a quarter more pixels than
    // changed (plus 64), for work that costs by the pixel (scaling). Loose:
    // at most twice (plus 4096), so few rectangles, for work that costs by
    // the rectangle (a request to the display).
    enum class Bands { Tight, Loose };
    void to_rects(std::vector<Rect>& out, Bands bands) const;

private:
    static uint64_t next_start() {
        static std::atomic<uint64_t> screens{0};
        return (screens.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
    }
    void add_area(const Rect& r);
    void add_span(int32_t y, int32_t left, int32_t right);

    std::vector<RowSpan> m_rows;
    Rect m_area;
    uint64_t m_changes;
};

}  // namespace huepad
