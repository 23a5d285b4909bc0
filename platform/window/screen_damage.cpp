/*
 * Records changed screen pixels as at most two spans per row plus their bounding rectangle, and
 * turns them back into rectangles. Every add path ends in add_span, which keeps a row's two spans
 * ordered left to right and apart, merging whatever touches. m_area grows with each add and bounds
 * every row that holds a span, and clear relies on that to reset only those rows. Only add and
 * add_pieces count a drawing; add_area, add_all and add_spans_of leave the count alone.
 */
#include "platform/window/screen_damage.h"

#include <algorithm>

namespace huepad {

namespace {

// True when the spans overlap or merely meet: [0,5) and [5,8) touch, so they become the one span
// [0,8) rather than two.
bool touch(const RowSpan& a, int32_t left, int32_t right) { return left <= a.right && a.left <= right; }

}  // namespace

// Inlined into the loops below: it runs for every row of every piece.
[[gnu::always_inline]] inline void ScreenDamage::add_span(int32_t y, int32_t left, int32_t right) {
    RowSpan* const s = &m_rows[static_cast<size_t>(y) * kSpansPerRow];
    // An empty first slot means the row holds nothing, since merges only ever empty the second
    // slot.
    if (s[0].empty()) {
        s[0] = {left, right};
        return;
    }
    // Growing the first span can reach the second; then both become one and the second slot
    // empties, so the two stay apart.
    if (touch(s[0], left, right)) {
        s[0] = {std::min(s[0].left, left), std::max(s[0].right, right)};
        if (!s[1].empty() && touch(s[1], s[0].left, s[0].right)) {
            s[0].right = std::max(s[0].right, s[1].right);
            s[1] = {};
        }
        return;
    }
    if (s[1].empty()) {
        // Keeps slot 0 the leftmost, which the merges below and row()'s left-to-right order rely
        // on.
        if (left < s[0].left) {
            s[1] = s[0];
            s[0] = {left, right};
        } else {
            s[1] = {left, right};
        }
        return;
    }
    if (touch(s[1], left, right)) {
        s[1] = {std::min(s[1].left, left), std::max(s[1].right, right)};
        // A widened second span that reaches the first is folded into it; the first keeps its left
        // edge, being already the leftmost.
        if (touch(s[0], s[1].left, s[1].right)) {
            s[0].right = std::max(s[0].right, s[1].right);
            s[1] = {};
        }
        return;
    }
    // Three pieces apart: the two with the smallest gap between them become one.
    RowSpan p[3] = {s[0], s[1], {left, right}};
    std::sort(p, p + 3, [](const RowSpan& a, const RowSpan& b) { return a.left < b.left; });
    // Ties join the left pair. Example: [0,4), [10,12) and [30,40) have gaps 6 and 18, so the row
    // keeps [0,12) and [30,40) and counts pixels 4 to 9 as changed too.
    if (p[1].left - p[0].right <= p[2].left - p[1].right) {
        s[0] = {p[0].left, std::max(p[0].right, p[1].right)};
        s[1] = p[2];
    } else {
        s[0] = p[0];
        s[1] = {p[1].left, std::max(p[1].right, p[2].right)};
    }
}

void ScreenDamage::add_area(const Rect& r) {
    const auto rows = static_cast<int32_t>(m_rows.size() / kSpansPerRow);
    // Only rows are clipped, to 0 up to the height; columns pass unchanged, so a span may start
    // left of 0 or end past the screen width.
    const Rect clipped{r.left, std::max(r.top, 0), r.right, std::min(r.bottom, rows)};
    if (clipped.empty()) return;
    m_area = m_area.unite(clipped);
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) add_span(y, clipped.left, clipped.right);
}

void ScreenDamage::add_pieces(const std::vector<Rect>& pieces, Point offset, const Rect& clip) {
    const auto rows = static_cast<int32_t>(m_rows.size() / kSpansPerRow);
    const Rect limit{clip.left, std::max(clip.top, 0), clip.right, std::min(clip.bottom, rows)};
    Rect bounds;
    for (const Rect& piece : pieces) {
        const Rect c = piece.offset(offset.x, offset.y).intersect(limit);
        if (c.empty()) continue;
        bounds = bounds.unite(c);
        for (int32_t y = c.top; y < c.bottom; ++y) add_span(y, c.left, c.right);
    }
    // A drawing whose pieces all fall outside the clip counts nothing, so a drawer comparing
    // counts sees no change.
    if (bounds.empty()) return;
    m_area = m_area.unite(bounds);
    ++m_changes;
}

void ScreenDamage::add_spans_of(const ScreenDamage& other) {
    const auto rows = static_cast<int32_t>(m_rows.size() / kSpansPerRow);
    const Rect& a = other.area();
    // Only rows inside other's bounds can hold spans; rows of other past this screen's height are
    // dropped.
    for (int32_t y = std::max(a.top, 0); y < std::min(a.bottom, rows); ++y) {
        const RowSpan* s = other.row(y);
        for (int k = 0; k < kSpansPerRow; ++k) {
            if (s[k].empty()) continue;
            add_span(y, s[k].left, s[k].right);
            m_area = m_area.unite({s[k].left, y, s[k].right, y + 1});
        }
    }
}

void ScreenDamage::clear() {
    // Only rows inside m_area hold spans, so resetting them empties everything in time set by the
    // changed height, not the screen's.
    for (int32_t y = m_area.top; y < m_area.bottom; ++y) {
        RowSpan* const s = &m_rows[static_cast<size_t>(y) * kSpansPerRow];
        for (int k = 0; k < kSpansPerRow; ++k) s[k] = {};
    }
    m_area = {};
}

void ScreenDamage::to_rects(std::vector<Rect>& out, Bands kind) const {
    out.clear();
    // One band per span slot, grown downwards while its area stays within
    // the slack: a slanted front a few pixels wide makes bands of a dozen
    // rows (tight) or some tens (loose).
    const bool tight = kind == Bands::Tight;
    struct Band {
        Rect rect;
        int64_t pixels = 0;
    };
    Band bands[kSpansPerRow];
    const auto close = [&](Band& b) {
        if (!b.rect.empty()) out.push_back(b.rect);
        b = {};
    };
    for (int32_t y = m_area.top; y < m_area.bottom; ++y) {
        const RowSpan* s = row(y);
        for (int k = 0; k < kSpansPerRow; ++k) {
            // Slot k of a row extends only the band of slot k in the rows above, and an empty slot
            // ends that band.
            Band& b = bands[k];
            if (s[k].empty()) {
                close(b);
                continue;
            }
            const Rect piece{s[k].left, y, s[k].right, y + 1};
            if (!b.rect.empty()) {
                const Rect grown = b.rect.unite(piece);
                const int64_t pixels = b.pixels + piece.width();
                const int64_t area = static_cast<int64_t>(grown.width()) * grown.height();
                // area is the band's box, pixels the changed ones. Example, tight: ten rows of
                // [0,10) (100 pixels) meeting [40,50) would make a box of 50 by 11, 550, above 110
                // + 27 + 64 = 201, so the band closes and [40,50) starts a new one.
                if (tight ? area <= pixels + pixels / 4 + 64 : area <= 2 * pixels + 4096) {
                    b.rect = grown;
                    b.pixels = pixels;
                    continue;
                }
                close(b);
            }
            b.rect = piece;
            b.pixels = piece.width();
        }
    }
    for (Band& b : bands) close(b);
}

}  // namespace huepad
