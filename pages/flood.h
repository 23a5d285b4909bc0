#pragma once
// The pixel work of the two fills over a width x height colour layer (rows
// bottom-up, stride = width), with no clock, drawing or messages: LoadPages
// drives these and does the pacing around them. Page points are packed as
// y << 16 | x (both below 8192); y counts from the top row.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "util/wake_flag.h"

namespace huepad::flood {

constexpr uint32_t pack(int x, int y) { return (static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x); }

// A first-in, first-out queue of page points. Each pixel enters it at most
// once (it is marked as it is pushed) and the seed once more, so width x
// height + 1 entries always suffice and the queue is a plain array read from
// the front.
struct PointQueue {
    void reset(size_t capacity, uint32_t seed);
    bool empty() const { return head == tail; }

    std::unique_ptr<uint32_t[]> items;
    size_t size = 0;  // capacity of items
    size_t head = 0;
    size_t tail = 0;

    // fill_steps' own copy of what is left to fill, made on its first call
    // after reset: one byte per pixel at the page's own index, 0 once the
    // pixel is pushed or when it is not fillable, with a row of 0 below and
    // above the page so that no vertical neighbour needs a bounds check. While
    // it is in use the queue holds page indexes instead of packed points.
    std::unique_ptr<uint8_t[]> map;
    size_t map_size = 0;
    bool map_ready = false;
    const uint8_t* map_dib = nullptr;  // the page and code the map was made for
    int map_width = 0;
    int map_height = 0;
    uint8_t map_code = 0;
};

// The click fill's breadth-first flood: takes up to `budget` points from the
// queue and, for each, pushes its neighbours above, below, left and right
// that are fillable (not 0, not `code`), setting each to `code` as it is
// pushed. Returns the number of points taken. With `stop`, returns early
// after any point at which *stop reads true (after the first point at the
// latest). The page holds exactly that state whenever it returns; between
// the calls of one fill (from one reset on) nothing else may change the page.
size_t fill_steps(PointQueue& queue, uint8_t* dib, int width, int height, uint8_t code, size_t budget,
                  const WakeFlag* stop = nullptr);

// The same region as fill_steps run to the end from a queue holding only
// (x, y), flooded scan line by scan line: the same pixels end up with the
// same values, but intermediate states are not the breadth-first ones, so it
// serves only when nobody looks before the end. Returns the number of points
// the breadth-first flood would have taken.
uint32_t fill_region(uint8_t* dib, int width, int height, int x, int y, uint8_t code);

// The whole-page sweep's step: takes points while the queue is not empty and
// the point last taken, (cx, cy), has cx + cy < limit; pushes each neighbour
// on the page whose mask byte is not 225, sets that byte to 225, and turns
// its pixel to 225 unless it is 0. Returns the number of points taken.
size_t sweep_steps(PointQueue& queue, uint8_t* dib, uint8_t* mask, int width, int height, int& cx, int& cy, int limit);

}  // namespace huepad::flood
