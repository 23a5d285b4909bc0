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
    // A margin below 0 would put the printable area beyond the sheet's edge;
    // such an answer is taken as no margin.
    const auto margin = [](int32_t v) { return std::max<int64_t>(0, v); };
    const int64_t across = int64_t{m.width} - margin(m.left) - margin(m.right);
    const int64_t down = int64_t{m.length} - margin(m.top) - margin(m.bottom);
    PrintableArea area{ToDevicePixels(across, dpi), ToDevicePixels(down, dpi)};
    if (settings.landscape) std::swap(area.width, area.height);
    return area;
}

int32_t DpiFromAnswer(int32_t x, bool per_cm, int32_t max_dpi, int32_t fallback) {
    // 64 bits: a printer may answer any 32-bit value per centimetre.
    const int64_t dpi = per_cm ? int64_t{x} * 254 / 100 : x;
    if (dpi <= 0) return fallback;
    return static_cast<int32_t>(std::min<int64_t>(dpi, max_dpi));
}

PrintService* GetPrintService() { return installedService; }

PrintServiceScope::PrintServiceScope(PrintService* service) : m_previous(installedService) {
    installedService = service;
}

PrintServiceScope::~PrintServiceScope() { installedService = m_previous; }

}  // namespace huepad
