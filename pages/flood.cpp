#include "pages/flood.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace huepad::flood {

void PointQueue::reset(size_t capacity, uint32_t seed) {
    if (size < capacity) {
        items = std::make_unique_for_overwrite<uint32_t[]>(capacity);
        size = capacity;
    }
    head = 0;
    tail = 0;
    items[tail++] = seed;
    map_ready = false;
}

namespace {

// Bits of a fill map byte of a pixel still to be filled. The page's rows
// follow each other in memory, so the pixel left of a row's first one is the
// last one of the row below: a pixel in the first column may not be entered
// from its left, one in the last column not from its right.
constexpr uint8_t kOpen = 1;       // every such byte has it
constexpr uint8_t kFromRight = 2;  // not in the last column
constexpr uint8_t kFromLeft = 4;   // not in the first column
constexpr uint8_t kOpenInside = kOpen | kFromRight | kFromLeft;

// Builds queue.map for a fill of `code` over the page and turns the queued
// packed points into page indexes. Out of line: fill_steps is also called a
// pixel at a time and should stay small.
[[gnu::noinline]] void make_fill_map(PointQueue& queue, const uint8_t* dib, int width, int height, uint8_t code) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t bytes = count + 2 * static_cast<size_t>(width);
    if (queue.map_size < bytes) {
        queue.map = std::make_unique_for_overwrite<uint8_t[]>(bytes);
        queue.map_size = bytes;
    }
    uint8_t* const map = queue.map.get() + width;
    std::memset(map - width, 0, static_cast<size_t>(width));
    std::memset(map + count, 0, static_cast<size_t>(width));
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), code16 = _mm_set1_epi8(static_cast<char>(code));
    const __m128i open = _mm_set1_epi8(kOpenInside);
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dib + i));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, code16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(map + i), _mm_andnot_si128(stop, open));
    }
#endif
    for (; i < count; ++i) map[i] = dib[i] != 0 && dib[i] != code ? kOpenInside : 0;
    for (size_t row = 0; row < count; row += static_cast<size_t>(width)) {
        map[row] &= static_cast<uint8_t>(~kFromLeft);
        map[row + static_cast<size_t>(width) - 1] &= static_cast<uint8_t>(~kFromRight);
    }
    for (size_t k = queue.head; k < queue.tail; ++k) {
        const uint32_t point = queue.items[k];
        queue.items[k] = static_cast<uint32_t>((height - 1 - static_cast<int>(point >> 16)) * width +
                                               static_cast<int>(point & 0xFFFF));
    }
    queue.map_dib = dib;
    queue.map_width = width;
    queue.map_height = height;
    queue.map_code = code;
    queue.map_ready = true;
}

}  // namespace

namespace {

// The flood loop of fill_steps; with Watch, *stop is read after every point.
template <bool Watch>
size_t fill_run(PointQueue& queue, uint8_t* dib, int width, size_t budget, uint8_t code,
                const WakeFlag* stop) {
    uint32_t* const items = queue.items.get();
    uint8_t* const map = queue.map.get() + width;
    // Rows run bottom-up: the pixel above is one row on.
    const ptrdiff_t row = width;
    size_t head = queue.head;
    size_t tail = queue.tail;
    const size_t start = head;
    const size_t stop_at = budget < SIZE_MAX - head ? head + budget : SIZE_MAX;
    // One test of a map byte per neighbour, no bounds checks (the rows of 0
    // and the column bits stand for the page's edges), and a pushed pixel
    // reads 0. Branches, not selects: in open areas they are well predicted,
    // and only pushed pixels cost stores. Within a run up to the present tail
    // (or the budget) only the head moves on, so the loop tests one bound.
    while (head < tail && head < stop_at) {
        for (const size_t limit = std::min(tail, stop_at); head < limit;) {
            const uint32_t i = items[head++];
            uint8_t* const m = map + i;
            uint8_t* const p = dib + i;
            if (m[row]) {
                m[row] = 0;
                p[row] = code;
                items[tail++] = static_cast<uint32_t>(i + row);
            }
            if (m[-row]) {
                m[-row] = 0;
                p[-row] = code;
                items[tail++] = static_cast<uint32_t>(i - row);
            }
            if (m[-1] & kFromRight) {
                m[-1] = 0;
                p[-1] = code;
                items[tail++] = i - 1;
            }
            if (m[1] & kFromLeft) {
                m[1] = 0;
                p[1] = code;
                items[tail++] = i + 1;
            }
            if constexpr (Watch) {
                if (stop->up()) [[unlikely]] {
                    queue.head = head;
                    queue.tail = tail;
                    return head - start;
                }
            }
        }
    }
    queue.head = head;
    queue.tail = tail;
    return head - start;
}

}  // namespace

size_t fill_steps(PointQueue& queue, uint8_t* dib, int width, int height, uint8_t code, size_t budget,
                  const WakeFlag* stop) {
    if (!queue.map_ready) [[unlikely]] {
        make_fill_map(queue, dib, width, height, code);
    } else if (queue.map_dib != dib || queue.map_code != code || queue.map_width != width || queue.map_height != height)
        [[unlikely]] {
        // A queue left from another page or fill has nothing for this one.
        queue.head = queue.tail;
        return 0;
    }
    return stop ? fill_run<true>(queue, dib, width, budget, code, stop)
                : fill_run<false>(queue, dib, width, budget, code, nullptr);
}

namespace {

// Scan-line flood of the 4-connected fillable pixels around (x, y), which
// must be fillable (Heckbert's seed fill): each span of a row is filled at
// once, then the rows above and below it are searched for more. Returns the
// number of pixels set.
class SpanFill {
public:
    SpanFill(uint8_t* dib, int width, int height, uint8_t code) : m_dib(dib), m_w(width), m_h(height), m_code(code) {}

    size_t run(int x, int y) {
        m_count = 0;
        m_stack.clear();
        push(y, x, x, 1);
        push(y + 1, x, x, -1);
        while (!m_stack.empty()) {
            const Span s = m_stack.back();
            m_stack.pop_back();
            const int row_y = s.y + s.dy;
            uint8_t* row = row_ptr(row_y);
            int x1 = s.x1;
            const int x2 = s.x2;
            int l;
            int cx = fill_left(row, x1);  // first unfilled position left of x1 (may be x1 itself)
            if (cx >= x1) goto skip;
            l = cx + 1;
            if (l < x1) push(row_y, l, x1 - 1, -s.dy);
            cx = x1 + 1;
            do {
                cx = fill_right(row, cx);
                push(row_y, l, cx - 1, s.dy);
                if (cx > x2 + 1) push(row_y, x2 + 1, cx - 1, -s.dy);
            skip:
                for (++cx; cx <= x2 && !fillable(row[cx]); ++cx) {
                }
                l = cx;
            } while (cx <= x2);
        }
        return m_count;
    }

private:
    struct Span {
        int y, x1, x2, dy;
    };
    bool fillable(uint8_t v) const { return v != 0 && v != m_code; }
    uint8_t* row_ptr(int y) const { return m_dib + static_cast<int64_t>(m_h - 1 - y) * m_w; }
    void push(int y, int x1, int x2, int dy) {
        if (y + dy >= 0 && y + dy < m_h) m_stack.push_back({y, x1, x2, dy});
    }

    // Fills from x leftwards while fillable; returns the position left of the
    // filled run (x itself when row[x] is not fillable).
    int fill_left(uint8_t* row, int x) {
        int i = x;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), code = _mm_set1_epi8(static_cast<char>(m_code));
        while (i - 15 >= 0) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 15));
            const unsigned stop = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, code))));
            if (stop == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i - 15), code);
                m_count += 16;
                i -= 16;
                continue;
            }
            // The highest stopping byte is the first one met going left.
            const int run = __builtin_clz(stop) - 16;
            std::memset(row + i - run + 1, m_code, static_cast<size_t>(run));
            m_count += static_cast<size_t>(run);
            return i - run;
        }
#endif
        for (; i >= 0 && fillable(row[i]); --i) row[i] = m_code, ++m_count;
        return i;
    }

    // Fills from x rightwards while fillable; returns the position right of
    // the filled run.
    int fill_right(uint8_t* row, int x) {
        int i = x;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), code = _mm_set1_epi8(static_cast<char>(m_code));
        while (i + 16 <= m_w) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
            const unsigned stop = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, code))));
            if (stop == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), code);
                m_count += 16;
                i += 16;
                continue;
            }
            const int run = __builtin_ctz(stop);
            std::memset(row + i, m_code, static_cast<size_t>(run));
            m_count += static_cast<size_t>(run);
            return i + run;
        }
#endif
        for (; i < m_w && fillable(row[i]); ++i) row[i] = m_code, ++m_count;
        return i;
    }

    uint8_t* m_dib;
    int m_w, m_h;
    uint8_t m_code;
    size_t m_count = 0;
    std::vector<Span> m_stack;
};

}  // namespace

uint32_t fill_region(uint8_t* dib, int width, int height, int x, int y, uint8_t code) {
    const auto at = [&](int px, int py) -> uint8_t& { return dib[static_cast<int64_t>(height - 1 - py) * width + px]; };
    const auto fillable = [code](uint8_t v) { return v != 0 && v != code; };
    SpanFill span(dib, width, height, code);
    if (fillable(at(x, y))) {
        // The breadth-first flood sets the seed only when a neighbour finds
        // it again, so a lone fillable pixel keeps its value.
        const uint8_t seed = at(x, y);
        const size_t count = span.run(x, y);
        if (count == 1) {
            at(x, y) = seed;
            return 1;
        }
        return static_cast<uint32_t>(count + 1);
    }
    // A seed that is not fillable (the click handler never passes one): the
    // flood still spreads from its fillable neighbours, each of which is set
    // even when it is alone.
    size_t count = 0;
    const int nx[4] = {x, x, x - 1, x + 1};
    const int ny[4] = {y - 1, y + 1, y, y};
    for (int k = 0; k < 4; ++k)
        if (nx[k] >= 0 && nx[k] < width && ny[k] >= 0 && ny[k] < height && fillable(at(nx[k], ny[k])))
            count += span.run(nx[k], ny[k]);
    return static_cast<uint32_t>(count + 1);
}

size_t sweep_steps(PointQueue& queue, uint8_t* dib, uint8_t* mask, int width, int height, int& cx, int& cy, int limit) {
    constexpr uint8_t kVisited = 225;
    constexpr uint8_t kBlank = 225;
    uint32_t* const items = queue.items.get();
    size_t head = queue.head;
    size_t tail = queue.tail;
    const size_t start = head;
    const int64_t base = static_cast<int64_t>(height - 1) * width;
    const uint32_t last_x = static_cast<uint32_t>(width - 1);
    const uint32_t last_y = static_cast<uint32_t>(height - 1);
    uint32_t x = static_cast<uint32_t>(cx), y = static_cast<uint32_t>(cy);
    while (head < tail && static_cast<int>(x + y) < limit) {
        const uint32_t point = items[head++];
        x = point & 0xFFFF;
        y = point >> 16;
        const int64_t i = base - static_cast<int64_t>(y) * width + x;
        const auto visit = [&](int64_t j, uint32_t next) {
            if (mask[j] == kVisited) return;
            items[tail++] = next;
            mask[j] = kVisited;
            // Lines stay 0, everything else turns blank: a select, since
            // whether a pixel is a line follows the picture, not the sweep.
            dib[j] = dib[j] != 0 ? kBlank : 0;
        };
        if (x - 1 < last_x - 1 && y - 1 < last_y - 1) {
            // Inside the page's frame all four neighbours exist.
            visit(i + width, point - 0x10000);
            visit(i - width, point + 0x10000);
            visit(i - 1, point - 1);
            visit(i + 1, point + 1);
            continue;
        }
        if (y > 0) visit(i + width, point - 0x10000);
        if (y < last_y) visit(i - width, point + 0x10000);
        if (x > 0) visit(i - 1, point - 1);
        if (x < last_x) visit(i + 1, point + 1);
    }
    queue.head = head;
    queue.tail = tail;
    cx = static_cast<int>(x);
    cy = static_cast<int>(y);
    return head - start;
}

}  // namespace huepad::flood
