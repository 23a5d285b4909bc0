// The click fill's breadth-first steps on odd page shapes, against the flood
// written out plainly: after every call the page must hold exactly what the
// plain flood holds after taking as many points.
#include "pages/flood.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace huepad::flood {
namespace {

// Pixels are bottom-up rows; (x, y) counts y from the top row.
struct PlainFlood {
    // The page the plain flood paints in place; after each call it must equal the page that
    // fill_steps paints.
    std::vector<uint8_t> dib;
    int w, h;
    uint8_t code;
    // Points whose neighbours are still to be looked at; the test puts the click point in it
    // before the first call.
    std::deque<std::pair<int, int>> queue;

    // Rows are stored bottom-up, so y from the top maps to stored row h - 1 - y: with h = 3, y = 0
    // is the last stored row, at offset 2 * w + x.
    uint8_t& at(int x, int y) { return dib[static_cast<size_t>(h - 1 - y) * w + x]; }
    // Takes up to budget points from the front of the queue and returns how many it took, fewer
    // once the queue runs dry. Each point looks up, down, left and right, in that order. A
    // neighbour that is neither a line (0) nor already the code is painted and queued. The point
    // taken is not painted here, so the seed gets the code only when a neighbour's step reaches
    // back to it.
    size_t take(size_t budget) {
        size_t taken = 0;
        for (; taken < budget && !queue.empty(); ++taken) {
            const auto [cx, cy] = queue.front();
            queue.pop_front();
            const std::pair<int, int> next[] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                uint8_t& v = at(nx, ny);
                // Painting on queueing rather than on taking keeps a pixel from entering the queue
                // twice, since a second look finds it already holding the code.
                if (v != 0 && v != code) {
                    v = code;
                    queue.emplace_back(nx, ny);
                }
            }
        }
        return taken;
    }
};

// Lines (0), pixels already holding the code, and any other value.
std::vector<uint8_t> random_page(int w, int h, uint8_t code, uint32_t seed, int line_percent) {
    uint32_t s = seed;
    // A fixed linear congruential generator gives the same page for the same seed on every run;
    // the shift drops the low eight bits.
    auto next = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    std::vector<uint8_t> dib(static_cast<size_t>(w) * h);
    for (auto& v : dib) {
        // With line_percent 25, r from 0 to 24 gives a line, 25 to 27 the code, and 28 to 99 a
        // value from 1 to 255, which may itself equal the code but is never 0.
        const uint32_t r = next() % 100;
        v = r < static_cast<uint32_t>(line_percent)       ? 0
            : r < static_cast<uint32_t>(line_percent) + 3 ? code
                                                          : static_cast<uint8_t>(1 + next() % 255);
    }
    return dib;
}

TEST(FillSteps, EveryCallEndsInThePlainFloodsState) {
    struct Case {
        const char* name;
        int w, h, x, y;
        uint8_t code;
        int line_percent;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 0, 0, 7, 0},
        {"one row", 37, 1, 20, 0, 7, 5},
        {"one column", 1, 29, 0, 3, 7, 5},
        {"map rows just fit a power of two", 62, 9, 61, 8, 7, 10},
        {"map rows one past a power of two", 63, 11, 0, 10, 7, 10},
        {"open page, seed in a corner", 40, 30, 0, 0, 200, 0},
        {"open page, seed on the right edge", 40, 30, 39, 17, 200, 0},
        {"ragged page, code 255", 50, 41, 25, 20, 255, 25},
        {"ragged page, code 1", 50, 41, 3, 40, 1, 25},
        {"seed on a line", 30, 20, 15, 10, 9, -1},
        {"seed already holds the code", 30, 20, 14, 9, 9, -2},
    };
    // Budgets 1 and 3 split the fill over many calls, while SIZE_MAX lets a single call run until
    // the queue is empty.
    const size_t budgets[] = {1, 3, 2501, SIZE_MAX};
    for (const Case& c : cases) {
        for (const size_t budget : budgets) {
            // Each budget gets a fresh page, and seed 99 makes it the same page each time. The
            // negative line_percent cases build a 20 percent page and then force the seed pixel.
            PlainFlood plain{
                random_page(c.w, c.h, c.code, 99, c.line_percent < 0 ? 20 : c.line_percent), c.w, c.h, c.code, {}};
            if (c.line_percent == -1) plain.at(c.x, c.y) = 0;
            if (c.line_percent == -2) plain.at(c.x, c.y) = c.code;
            // The copy is taken before either queue holds the seed, so both floods start from the
            // same bytes.
            std::vector<uint8_t> dib = plain.dib;
            plain.queue.emplace_back(c.x, c.y);
            PointQueue queue;
            queue.reset(dib.size() + 1, pack(c.x, c.y));
            size_t calls = 0;
            while (!queue.empty()) {
                // Both sides get the same budget, and the taken count and the page must match
                // after every call, not only at the end.
                const size_t taken = fill_steps(queue, dib.data(), c.w, c.h, c.code, budget);
                ASSERT_EQ(taken, plain.take(budget)) << c.name << ", budget " << budget << ", call " << calls;
                ASSERT_EQ(dib, plain.dib) << c.name << ", budget " << budget << ", call " << calls;
                ++calls;
            }
            // The plain flood must be finished as well; otherwise fill_steps stopped early.
            EXPECT_TRUE(plain.queue.empty()) << c.name << ", budget " << budget;
        }
    }
}

TEST(FillSteps, QueueOfAnotherPageGivesNothing) {
    // 225 is neither a line nor the code 5, so the whole 8x8 page is fillable. The queue starts on
    // page a; handed page b, fill_steps takes nothing, empties the queue and leaves b as it was.
    std::vector<uint8_t> a(64, 225), b(64, 225);
    PointQueue queue;
    queue.reset(a.size() + 1, pack(4, 4));
    ASSERT_EQ(fill_steps(queue, a.data(), 8, 8, 5, 3), 3u);
    EXPECT_EQ(fill_steps(queue, b.data(), 8, 8, 5, 3), 0u);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(b, std::vector<uint8_t>(64, 225));
}

}  // namespace
}  // namespace huepad::flood
