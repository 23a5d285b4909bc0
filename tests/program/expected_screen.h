#pragma once
// The screens the program should show, composed straight from the resource
// pictures and the page files, for tests to compare the real screen with.
// Header-only; the caller has set the resource folder and the working folder.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "dialogs/drawbrdr.h"
#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "platform/window/device_context.h"
#include "ui/buttons.h"
#include "ui/resource_images.h"

namespace huepad::testing {

// Where the screen differs from the expected picture: the count and the first
// differing pixel, for the failure message.
struct Difference {
    int count = 0;
    int x = -1;
    int y = -1;
    uint32_t shown = 0;
    uint32_t expected = 0;
};

inline std::string Describe(const Difference& d) {
    if (d.count == 0) return "same";
    char text[128];
    std::snprintf(text, sizeof text, "%d pixels differ, first at (%d, %d): shown %06X, expected %06X", d.count, d.x,
                  d.y, d.shown, d.expected);
    return text;
}

inline void DrawColorAndSwatchFaces(DeviceContext& dc, int32_t color, int32_t swatch) {
    for (const ButtonSlot& s : colorButtons)
        dc.copy_from(s.x, s.y, LoadBitmapResource(kFirstColorFaceId + s.id - kFirstColorId), 0,
                     s.id == color ? s.height : 0, s.width, s.height);
    const int base = kSwatchCount * (color - kFirstColorId);
    for (const ButtonSlot& s : swatchButtons)
        dc.copy_from(s.x, s.y, LoadBitmapResource(kFirstSwatchFaceId + base + s.id - kFirstSwatchId),
                     s.id == swatch ? s.width : 0, 0, s.width, s.height);
}

// A page screen: border, the page's strip and colour layer as `pages` holds
// them, the title of `page_index`, the control buttons up, and the color and
// swatch buttons with `color` and `swatch` selected.
inline Bitmap ExpectedPageScreen(LoadPages& pages, int page_index, int32_t color, int32_t swatch) {
    Bitmap screen(1024, 768);
    DeviceContext dc(screen);
    Bitmap top = LoadBitmapResource("TopBottomBorder");
    Bitmap sides = LoadBitmapResource("LeftRightBorder");
    std::swap(top, topBottomBorder);
    std::swap(sides, leftRightBorder);
    DrawBorder(dc);
    std::swap(top, topBottomBorder);
    std::swap(sides, leftRightBorder);
    pages.PaintDib(screen.view());
    dc.copy_from(414, 705, LoadBitmapResource("Titles"), 0, 40 * pageNumbers[page_index], 196, 40);
    for (int i = 0; i < kControlCount; ++i) {
        const ButtonSlot& s = controlButtons[i];
        dc.copy_from(s.x, s.y, LoadBitmapResource(controlFaceUpNames[i]), 0, 0, s.width, s.height);
    }
    DrawColorAndSwatchFaces(dc, color, swatch);
    return screen;
}

// `screen` with a dialog screen on top: its background picture at (x, y)
// and each of its buttons' up face at its place (screen pixels).
struct FacePlace {
    const char* up;
    int32_t x, y;
};
inline Bitmap WithDialog(Bitmap screen, const char* background, int32_t x, int32_t y,
                         std::initializer_list<FacePlace> faces) {
    DeviceContext dc(screen);
    const Bitmap picture = LoadBitmapResource(background);
    dc.copy_from(x, y, picture, 0, 0, picture.width(), picture.height());
    for (const FacePlace& f : faces) {
        const Bitmap face = LoadBitmapResource(f.up);
        dc.copy_from(f.x, f.y, face, 0, 0, face.width(), face.height());
    }
    return screen;
}

// The intro screen with its OK button up.
inline Bitmap ExpectedIntroScreen() {
    Bitmap screen(1024, 768);
    DeviceContext dc(screen);
    const Bitmap dots = LoadBitmapResource("DotPattern");
    for (int y = 0; y < 768; y += 8)
        for (int x = 0; x < 1024; x += 8) dc.copy_from(x, y, dots, 0, 0, 8, 8);
    for (int y = 158; y <= 618; y += 8) dc.copy_from(742, y, dots, 0, 0, 8, 8);
    for (int x = 290; x <= 742; x += 8) dc.copy_from(x, 618, dots, 0, 0, 8, 8);
    const Bitmap picture = LoadBitmapResource("IntroScr");
    dc.copy_from(282, 150, picture, 0, 0, picture.width(), picture.height());
    dc.copy_from(450, 538, LoadBitmapResource("OKButtonUp"), 0, 0, 128, 50);
    return screen;
}

}  // namespace huepad::testing
