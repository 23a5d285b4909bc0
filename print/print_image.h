#pragma once
// The printed picture of a page: the colour layer as the child sees it, except
// that blank areas come out white, framed in black on the left, right and
// bottom (the strip adjoins the top). Plain pixel work over the page store's
// buffers; the print back end places the result on the sheet.
//
// UI thread only, inside the print job. Nothing the screen shows is changed:
// only the caller's work and print buffers are written.
#include <cstdint>
#include <vector>

#include "print/print_layout.h"
#include "util/surface.h"

namespace huepad {

// Columns of frame on the left and on the right, rows of frame at the bottom.
constexpr int kPrintFrameSide = 6;
constexpr int kPrintFrameBottom = 6;
// Blank (light grey on screen) prints as index 56, white in the program palette.
constexpr uint8_t kPrintBlankIndex = 225;
constexpr uint8_t kPrintWhiteIndex = 56;

// The colour layer as the page store holds it: width x height bytes, stride
// width, rows bottom-up, and its 256-entry colour table (0x00RRGGBB).
struct ColourLayerView {
    const uint8_t* pixels = nullptr;  // null: no colour layer loaded
    int32_t width = 0;
    int32_t height = 0;
    uint32_t imageSize = 0;  // the layer's biSizeImage, as its header says
    const uint32_t* colours = nullptr;
};

// The header of the print image: the colour layer's, widened by the frame,
// with image size 0, and a copy of its colour table.
struct PrintDibHeader {
    int32_t width = 0;   // layer width + 12
    int32_t height = 0;  // layer height + 6
    uint32_t imageSize = 0;
    uint32_t colours[256] = {};
};

// Builds the print image into `print` ((w + 12) x (h + 6) bytes, stride
// w + 12, rows bottom-up, the page at column 6 and row 6, index 0 round it)
// and the grey-to-white copy of the layer into `work`. Both buffers are
// replaced on every call (the print job keeps them until the next print).
// Returns 1; 0 when no colour layer is loaded, its dimensions are not
// positive, or a buffer cannot be allocated (then `print` is left empty).
int MakePrintDib(const ColourLayerView& layer, std::vector<uint8_t>& work, std::vector<uint8_t>& print,
                 PrintDibHeader& header);

// The print image in true colour at its own size (header.width x
// header.height), top row first, for the back end that scales it onto the
// sheet. `dst` must be at least that size. Returns false when it is smaller
// or `print` does not hold the image.
bool ExpandPrintDib(const std::vector<uint8_t>& print, const PrintDibHeader& header, const SurfaceView& dst);

// Maps the whole of `src` onto the rectangle `dest` of `dst` (left and top a
// position, right and bottom a width and height, as BitmapSizing gives them),
// nearest pixel, clipped to `dst`. What a device-resolution back end uses in
// place of a printer's own stretch.
void StretchToRect(const SurfaceView& src, const SurfaceView& dst, const PrintRect& dest);

}  // namespace huepad
