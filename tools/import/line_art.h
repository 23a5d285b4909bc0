#pragma once
// Turning a picture into a colouring page's line art, and colouring its
// regions. Plain code over grey and RGB buffers of the page's size
// (844 x 540, top row first); decoding and drawing live in page_import.h.
//
//   1. threshold: darker than the threshold is a line (chosen from the
//      picture's histogram unless given);
//   2. specks: dark blots too small to be part of a drawing are dropped;
//   3. gaps: small gaps between line ends are closed, and hairlines made
//      three pixels wide;
//   4. barriers: where two line pixels touch only at a corner, the corner is
//      filled, so the 4-connected fill never slips between them;
//   5. small regions: a region a child cannot hit becomes line.
#include <cstdint>
#include <string>
#include <vector>

namespace huepad::page_import {

// A region a child can hit at 1024 x 768: at least this many pixels, and a
// square of this side fits inside it. The generated pages obey the same.
constexpr int kMinRegionArea = 300;
constexpr int kMinRegionSquare = 11;
// Dark blots of fewer pixels than this (8-connected) are scanner noise.
constexpr int kSpeckArea = 24;
// Gaps up to twice this many pixels between line ends are closed.
constexpr int kGapRadius = 2;

struct LineArt {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> art;  // width x height, top row first: 0 line, 225 blank
    std::vector<int> label;    // the region of each blank pixel, -1 on lines
    struct Region {
        int area = 0;
        int seed_x = 0, seed_y = 0;  // first pixel in reading order
        bool touches_edge = false;
    };
    std::vector<Region> regions;
    int threshold = 0;  // the one used
    // Empty when the picture made a page; otherwise why not, for the user.
    std::string problem;
};

// The threshold that best splits the grey levels into two groups (Otsu's
// method): lines and paper.
int ChooseThreshold(const std::vector<uint8_t>& grey);

// `grey` holds width x height levels (0 black), top row first. threshold
// -1 chooses one. The result's problem says why a picture is unusable: no
// lines, mostly dark, or nothing closed to colour.
LineArt MakeLineArt(const std::vector<uint8_t>& grey, int width, int height, int threshold);

// The fill code of each region. With `solution` (width x height 0xRRGGBB, the
// coloured picture placed like the drawing), the palette colour nearest to the
// region's most common colour; with none, a cheerful colouring in which
// regions that meet across a line differ and the largest region touching the
// page's edge takes a pale sky.
std::vector<int> ColourRegions(const LineArt& art, const std::vector<uint32_t>* solution);

// The index 1-224 of the fill colour nearest to rgb.
int NearestFillCode(uint32_t rgb);

}  // namespace huepad::page_import
