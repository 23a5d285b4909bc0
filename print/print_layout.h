#pragma once
// Where the page goes on the printed sheet. Plain arithmetic over the
// printable area; the print job asks the printer for that area and hands the
// rectangles to the drawing of the strip and the page.
#include <cstdint>

namespace huepad {

// Four signed 32-bit values. Before BitmapSizing right and bottom are the far
// edges of an unscaled layer ({0, 0, 844, 540} for the page); after it left
// and top are a position on the sheet in device pixels and right and bottom
// hold a width and a height.
struct PrintRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

// The unscaled page (colour layer) and top strip.
constexpr PrintRect kUnscaledPageRect{0, 0, 844, 540};
constexpr PrintRect kUnscaledTopRect{0, 0, 844, 48};

// Scales strip and page together to three quarters of the printable width
// (xPage x yPage device pixels), keeping their proportions, centres the
// picture both ways and splits its height between strip and page in the ratio
// of their unscaled heights (each part truncated). Both rectangles are
// updated in place and logged. Returns false, leaving both unchanged, when the
// unscaled rectangles have no width or height to scale or the printable area
// is not positive.
bool BitmapSizing(PrintRect& page, PrintRect& top, int32_t xPage, int32_t yPage);

}  // namespace huepad
