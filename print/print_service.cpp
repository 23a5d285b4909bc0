#include "print/print_service.h"

#include <algorithm>

namespace huepad {

namespace {

PrintService* installedService = nullptr;

// Hundredths of a millimetre to device pixels: 2540 of them make an inch.
int32_t ToDevicePixels(int64_t hundredths_mm, int32_t dpi) {
    return static_cast<int32_t>(std::max<int64_t>(0, hundredths_mm) * dpi / 2540);
}

}  // namespace

PrintableArea PrintableAreaOf(const PrintSettings& settings) {
    const PrintMedia& m = settings.media;
    const int32_t dpi = settings.dpi > 0 ? settings.dpi : 300;
    const int64_t across = int64_t{m.width} - m.left - m.right;
    const int64_t down = int64_t{m.length} - m.top - m.bottom;
    PrintableArea area{ToDevicePixels(across, dpi), ToDevicePixels(down, dpi)};
    if (settings.landscape) std::swap(area.width, area.height);
    return area;
}

PrintService* GetPrintService() { return installedService; }

PrintServiceScope::PrintServiceScope(PrintService* service) : m_previous(installedService) {
    installedService = service;
}

PrintServiceScope::~PrintServiceScope() { installedService = m_previous; }

}  // namespace huepad
