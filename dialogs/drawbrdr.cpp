#include "dialogs/drawbrdr.h"

#include "util/diagnostics.h"

namespace huepad {

Bitmap topBottomBorder;
Bitmap leftRightBorder;

namespace {
constexpr int32_t kScreenW = 1024;
constexpr int32_t kScreenH = 768;
constexpr int32_t kBand = 90;             // thickness of every band
constexpr int32_t kSideBandHeight = 588;  // the left and right bands, between top and bottom
// The border's background repeats every 16 pixels across and every 32 down
// (its rows of dots, each row shifted by half a step), and its outermost 16
// columns hold nothing but that background.
constexpr int32_t kDotStepAcross = 16;
constexpr int32_t kDotStepDown = 32;
}  // namespace

int32_t DrawBorder(DeviceContext& target) {
    int32_t deleted = 0;
    {
        Bitmap composition(kScreenW, kScreenH);
        DeviceContext compose(composition);
        compose.copy_from(0, 0, topBottomBorder, 0, 0, kScreenW, kBand);
        compose.copy_from(0, kScreenH - kBand, topBottomBorder, 0, kBand, kScreenW, kBand);
        compose.copy_from(0, kBand, leftRightBorder, 0, 0, kBand, kSideBandHeight);
        compose.copy_from(kScreenW - kBand, kBand, leftRightBorder, kBand, 0, kBand, kSideBandHeight);
        target.copy_from(0, 0, composition, 0, 0, kScreenW, kScreenH);
        deleted = composition.empty() ? 0 : 1;
    }
    // The composition is released with its scope; an image that was never
    // made is the one failure left to report.
    if (!deleted) return AssertFailed("DeleteObject ( HBMSave )", "Drawbrdr", 112);
    return deleted;
}

MarginArt BorderMarginArt() {
    MarginArt art;
    if (topBottomBorder.empty() || leftRightBorder.empty()) return art;
    Bitmap composition(kScreenW, kScreenH);
    DeviceContext compose(composition);
    DrawBorder(compose);
    art.width = kDotStepAcross;
    art.height = kScreenH;
    art.edge_rows = kDotStepDown;
    art.pixels.resize(static_cast<size_t>(art.width) * art.height);
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x)
            art.pixels[static_cast<size_t>(y) * art.width + x] = composition.pixel(x, y) & 0xFFFFFFu;
    return art;
}

}  // namespace huepad
