#pragma once
// The owner-drawn push buttons of the main window: the intro screen's OK
// button, seven control buttons, eight color buttons along the top and 28
// swatch buttons round the page. Their tables (positions in screen pixels,
// which equal the main window's client coordinates), their faces, how they are
// made and how they are drawn. Also the off-screen image the paint handler and
// the intro screen draw through. UI thread only.
#include <cstdint>

#include "platform/window/device_context.h"
#include "platform/window/window.h"
#include "ui/ids.h"

namespace huepad {

struct ButtonSlot {
    WindowHandle hWnd;  // null until created
    int32_t id;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

extern ButtonSlot startButton;
extern ButtonSlot controlButtons[kControlCount];
extern ButtonSlot colorButtons[kColorCount];
extern ButtonSlot swatchButtons[kSwatchCount];

// Faces of the control buttons by slot: up and pushed in.
extern const char* const controlFaceUpNames[kControlCount];
extern const char* const controlFaceDownNames[kControlCount];

// Resource ids of the color faces (91 + color index) and swatch faces
// (101 + 28 x color index + swatch index).
constexpr int kFirstColorFaceId = 91;
constexpr int kFirstSwatchFaceId = 101;
constexpr int kSwatchFaceCount = kColorCount * kSwatchCount;  // 224

// Faces held from the play buttons' creation until shut-down. A face whose
// loading failed stays empty and draws nothing.
extern Bitmap controlFaceUp[kControlCount];
extern Bitmap controlFaceDown[kControlCount];
extern Bitmap colorFaces[kColorCount];
extern Bitmap swatchFaces[kSwatchFaceCount];

// The slot holding `id` among the 43 play buttons and the start button;
// nullptr for any other id.
ButtonSlot* FindButtonSlot(int32_t id);

int32_t CreateStartButton(WindowHandle mainWindow);
int32_t CreatePlayButtons(WindowHandle mainWindow);
void DestroyStartButton();
// The owner-draw of every button of the main window.
int32_t DrawButton(const DrawItem& item);
// Draws `down_name` while the item is pushed in, else `up_name`, loaded for
// this drawing only. Shared with the dialog screens.
int32_t DrawButtonFace(const DrawItem& item, const char* down_name, const char* up_name);
// Releases every held face (shut-down).
void DeleteButtonFaces();

// An off-screen image of width x height for composing a screen before one
// copy to the window.
class OffscreenDC {
public:
    OffscreenDC(const DeviceContext& reference, int32_t width, int32_t height);
    virtual ~OffscreenDC() = default;
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    DeviceContext& MemoryDC() { return m_memoryDC; }
    void BlitTo(DeviceContext& target, int32_t x, int32_t y) const;

private:
    Bitmap m_bitmap;
    DeviceContext m_memoryDC;
    int32_t m_width;
    int32_t m_height;
};

}  // namespace huepad
