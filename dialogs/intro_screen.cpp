#include "dialogs/intro_screen.h"

#include "ui/buttons.h"
#include "ui/resource_images.h"

namespace huepad {

namespace {
constexpr int32_t kTile = 8;
constexpr int32_t kPictureX = 282;
constexpr int32_t kPictureY = 150;
// The shadow: 58 tiles at x 742 for y 158 to 614, then 57 at y 618 for x 290
// to 738, each run stepping by a tile while it stays within its limit.
constexpr int32_t kShadowRightX = 742;
constexpr int32_t kShadowTopY = 158;
constexpr int32_t kShadowBottomY = 618;
constexpr int32_t kShadowLeftX = 290;
}  // namespace

IntroScreen::IntroScreen(DeviceContext& dc)
    // The shadow tile is a copy of the background tile: one read and decode.
    : m_background(LoadBitmapResource("DotPattern")), m_shadow(m_background) {
    OffscreenDC screen(dc, 1024, 768);
    DeviceContext& image = screen.MemoryDC();
    if (!m_background.empty()) {
        for (int32_t y = 0; y < 768; y += kTile)
            for (int32_t x = 0; x < 1024; x += kTile) image.copy_from(x, y, m_background, 0, 0, kTile, kTile);
    }
    if (!m_shadow.empty()) {
        for (int32_t y = kShadowTopY; y <= kShadowBottomY; y += kTile)
            image.copy_from(kShadowRightX, y, m_shadow, 0, 0, kTile, kTile);
        for (int32_t x = kShadowLeftX; x <= kShadowRightX; x += kTile)
            image.copy_from(x, kShadowBottomY, m_shadow, 0, 0, kTile, kTile);
    }
    DrawIntroPicture(image, kPictureX, kPictureY);
    screen.BlitTo(dc, 0, 0);
}

int32_t DrawIntroPicture(DeviceContext& dc, int32_t x, int32_t y) {
    const Bitmap picture = LoadBitmapResource("IntroScr");
    if (!picture.empty()) dc.copy_from(x, y, picture, 0, 0, picture.width(), picture.height());
    return 1;
}

}  // namespace huepad
