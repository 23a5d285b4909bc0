/*
 * Turns the unscaled page and strip rectangles into sheet positions for the print job: both share
 * one scaled width and left edge, and the strip sits directly above the page.
 */
#include "print/print_layout.h"

#include "util/diagnostics.h"

namespace huepad {

bool BitmapSizing(PrintRect& page, PrintRect& top, int32_t xPage, int32_t yPage) {
    Log("CPrinter::BitmapSizing BEGIN");
    Log("rcBMPTop-> left %i top %i right %i bottom %i ", top.left, top.top, top.right, top.bottom);
    Log("rcBMPBottom-> left %i top %i right %i bottom %i ", page.left, page.top, page.right, page.bottom);

    // 64-bit products: a large printable area times 588 does not fit 32 bits.
    const int64_t topHeight = top.bottom;
    const int64_t pageHeight = page.bottom;
    const int64_t totalHeight = pageHeight + topHeight;
    Log("GetDeviceCaps : xPage %i  yPage %i", xPage, yPage);
    // page.right is the divisor below, so it must be positive; a zero total height would leave
    // nothing to split.
    if (page.right <= 0 || topHeight < 0 || pageHeight < 0 || totalHeight <= 0 || xPage <= 0 || yPage <= 0) {
        Log("CPrinter::BitmapSizing : nothing to scale");
        return false;
    }

    const int64_t width = int64_t{xPage} * 3 / 4;
    const int64_t left = (xPage - width) / 2;
    // Example: xPage 4800, page.right 844 and a total of 588 give width 3600, left 600 and height
    // 2508.
    const int64_t height = totalHeight * width / page.right;
    const int64_t y = (yPage - height) / 2;
    Log("rcBMP.left %i  top %i  right %i  bottom %i", static_cast<int>(left), static_cast<int>(y),
        static_cast<int>(width), static_cast<int>(height));

    top.left = page.left = static_cast<int32_t>(left);
    top.right = page.right = static_cast<int32_t>(width);
    // With yPage 6600, that example gives y 2046, strip height 204, page top 2250 and page height
    // 2303; truncation leaves the two parts one pixel short of 2508.
    top.bottom = static_cast<int32_t>(height * topHeight / totalHeight);
    top.top = static_cast<int32_t>(y);
    page.top = static_cast<int32_t>(y + top.bottom);
    page.bottom = static_cast<int32_t>(height * pageHeight / totalHeight);

    Log("rcBMPTop-> left %i top %i right %i bottom %i ", top.left, top.top, top.right, top.bottom);
    Log("rcBMPBottom-> left %i top %i right %i bottom %i ", page.left, page.top, page.right, page.bottom);
    Log("totalHeight %i", static_cast<int>(totalHeight));
    Log("rcBMP left %i top %i right %i bottom %i ", static_cast<int>(left), static_cast<int>(y),
        static_cast<int>(width), static_cast<int>(height));
    return true;
}

}  // namespace huepad
