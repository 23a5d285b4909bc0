// Printing the current page: the strip and the print image of the colour
// layer, each stretched onto its rectangle of the sheet.
#include <exception>

#include "util/diagnostics.h"
#include "pages/load_pages.h"
#include "print/print_image.h"

namespace huepad {

namespace {

// What a failed stretch answers, as the log shows it.
constexpr int kGdiError = -1;

void LogRects(const PrintRect& page, const PrintRect& top) {
    Log("rcDraw.left %i top %i right %i bottom %i", page.left, page.top, page.right, page.bottom);
    Log("rcDrawTop.left %i top %i right %i bottom %i", top.left, top.top, top.right, top.bottom);
}

}  // namespace

int LoadPages::PrintTopDib(PrintDevice& dc, const PrintRect& page, const PrintRect& top) {
    LogRects(page, top);
    int nError = 0;
    try {
        // No top layer: the device is asked with nothing and says so (-1).
        const DibImage image{m_lpDibTop.empty() ? nullptr : m_lpDibTop.data(), m_bmiTop.biWidth, m_bmiTop.biHeight,
                             dib_stride(m_bmiTop.biWidth, m_bmiTop.biBitCount)};
        nError = dc.stretch_dib(top, image, m_bmiTop.biBitCount, nullptr);
    } catch (...) {
        Log("LoadPages::PrintPicDib ERROR3: StretchDIBits %i  GDI_ERROR %i", nError, kGdiError);
        return 0;
    }
    Log("after StretchDIBits nError %i  GDI_ERROR %i", nError, kGdiError);
    return 1;
}

int LoadPages::PrintPicDib(PrintDevice& dc, const PrintRect& page, const PrintRect& top) {
    LogRects(page, top);
    uint32_t table[256];
    ColourTableToRgb(m_bmp, table);
    const ColourLayerView layer{m_lpDib.empty() ? nullptr : m_lpDib.data(), m_width, m_height,
                                m_bmp.bmiHeader.biSizeImage, table};
    PrintDibHeader header;
    if (!MakePrintDib(layer, m_lpDibWork, m_lpDibPrint, header)) return 0;

    int nError = 0;
    try {
        const DibImage image{m_lpDibPrint.data(), header.width, header.height, header.width};
        nError = dc.stretch_dib(page, image, 8, header.colours);
    } catch (...) {
        Log("LoadPages::PrintPicDib ERROR3: StretchDIBits %i  GDI_ERROR %i", nError, kGdiError);
        return 0;
    }
    Log("after StretchDIBits nError %i (lines)  GDI_ERROR %i", nError, kGdiError);
    return 1;
}

}  // namespace huepad
