/*
 * Holds the slots and faces of the main window's owner-drawn buttons, creates their windows and
 * draws them on request. The slot tables are indexed by an id's offset from the first id of its
 * group, both by FindButtonSlot and by DrawButton. CreatePlayButtons creates the windows and loads
 * the faces that DrawButton later copies from. DeleteButtonFaces empties the faces again, after
 * which the buttons draw nothing. OffscreenDC gives a memory bitmap to compose into before one
 * copy to a window.
 */
#include "ui/buttons.h"

#include "platform/window/window_system.h"
#include "ui/resource_images.h"
#include "ui/ui_state.h"

namespace huepad {

ButtonSlot startButton = {{}, ID_START, 450, 538, 128, 50};

// FindButtonSlot and DrawButton index this table by id - ID_QUIT, so its entries must stay in the
// order of the ids from ID_QUIT to ID_DOWN.
ButtonSlot controlButtons[kControlCount] = {
    {{}, ID_QUIT, 13, 20, 128, 50},  {{}, ID_PRINT, 885, 15, 64, 60}, {{}, ID_CLEAR, 447, 15, 64, 60},
    {{}, ID_SOLVE, 513, 15, 64, 60}, {{}, ID_INFO, 951, 15, 64, 60},  {{}, ID_UP, 350, 694, 64, 60},
    {{}, ID_DOWN, 609, 694, 64, 60},
};

// These names are indexed by the same slot as controlButtons.
const char* const controlFaceUpNames[kControlCount] = {"QuitBtn", "PrintBtn", "ClearBtn", "SolveBtn",
                                                       "InfoBtn", "UpBtn",    "DownBtn"};
const char* const controlFaceDownNames[kControlCount] = {"QuitBtnDn", "PrintBtnDn", "ClearBtnDn", "SolveBtnDn",
                                                         "InfoBtnDn", "UpBtnDn",    "DownBtnDn"};

// Eight along the top, 74 pixels apart; the gap between the fourth and the
// fifth holds Clear and Solve.
ButtonSlot colorButtons[kColorCount] = {
    {{}, 2000, 154, 9, 60, 65}, {{}, 2001, 228, 9, 60, 65}, {{}, 2002, 302, 9, 60, 65}, {{}, 2003, 376, 9, 60, 65},
    {{}, 2004, 589, 9, 60, 65}, {{}, 2005, 663, 9, 60, 65}, {{}, 2006, 737, 9, 60, 65}, {{}, 2007, 811, 9, 60, 65},
};

// A U round the page in steps of 65: down the left side, along the bottom
// (the gap in the middle holds Up, the title and Down), up the right side.
ButtonSlot swatchButtons[kSwatchCount] = {
    {{}, 2008, 15, 109, 64, 64},  {{}, 2009, 15, 174, 64, 64},  {{}, 2010, 15, 239, 64, 64},
    {{}, 2011, 15, 304, 64, 64},  {{}, 2012, 15, 369, 64, 64},  {{}, 2013, 15, 434, 64, 64},
    {{}, 2014, 15, 499, 64, 64},  {{}, 2015, 15, 564, 64, 64},  {{}, 2016, 15, 629, 64, 64},
    {{}, 2017, 15, 694, 64, 64},  {{}, 2018, 80, 694, 64, 64},  {{}, 2019, 145, 694, 64, 64},
    {{}, 2020, 210, 694, 64, 64}, {{}, 2021, 275, 694, 64, 64}, {{}, 2022, 689, 694, 64, 64},
    {{}, 2023, 754, 694, 64, 64}, {{}, 2024, 819, 694, 64, 64}, {{}, 2025, 884, 694, 64, 64},
    {{}, 2026, 949, 694, 64, 64}, {{}, 2027, 949, 629, 64, 64}, {{}, 2028, 949, 564, 64, 64},
    {{}, 2029, 949, 499, 64, 64}, {{}, 2030, 949, 434, 64, 64}, {{}, 2031, 949, 369, 64, 64},
    {{}, 2032, 949, 304, 64, 64}, {{}, 2033, 949, 239, 64, 64}, {{}, 2034, 949, 174, 64, 64},
    {{}, 2035, 949, 109, 64, 64},
};

// These arrays stay empty until CreatePlayButtons loads them.
Bitmap controlFaceUp[kControlCount];
Bitmap controlFaceDown[kControlCount];
Bitmap colorFaces[kColorCount];
// DrawButton picks a face as colorBase plus the swatch's offset from kFirstSwatchId.
Bitmap swatchFaces[kSwatchFaceCount];

// The groups are tested in turn. An id in no group, including one in a gap between groups, gets
// nullptr.
ButtonSlot* FindButtonSlot(int32_t id) {
    if (id == ID_START) return &startButton;
    if (id >= ID_QUIT && id <= ID_DOWN) return &controlButtons[id - ID_QUIT];
    if (id >= kFirstColorId && id <= kLastColorId) return &colorButtons[id - kFirstColorId];
    if (id >= kFirstSwatchId && id <= kLastSwatchId) return &swatchButtons[id - kFirstSwatchId];
    return nullptr;
}

namespace {

// Stores the new window's handle in the slot, which is how DestroyStartButton later finds the
// start button.
void CreateButton(WindowHandle parent, ButtonSlot& slot) {
    WindowSpec spec;
    spec.kind = WindowKind::Button;
    spec.button = ButtonStyle::OwnerDraw;
    spec.rect = Rect::from_size(slot.x, slot.y, slot.width, slot.height);
    spec.parent = parent;
    spec.id = slot.id;
    spec.visible = true;
    slot.hWnd = window_system().create_window(std::move(spec));
}

}  // namespace

int32_t CreateStartButton(WindowHandle mainWindow) {
    CreateButton(mainWindow, startButton);
    return 0;
}

// Always returns 0. The buttons' windows exist before their faces are loaded, and the final
// invalidate asks for the main window to be drawn again with the new buttons.
int32_t CreatePlayButtons(WindowHandle mainWindow) {
    for (ButtonSlot& slot : controlButtons) CreateButton(mainWindow, slot);
    for (int i = 0; i < kControlCount; ++i) {
        controlFaceUp[i] = LoadBitmapResource(controlFaceUpNames[i]);
        controlFaceDown[i] = LoadBitmapResource(controlFaceDownNames[i]);
    }
    for (ButtonSlot& slot : colorButtons) CreateButton(mainWindow, slot);
    for (int i = 0; i < kColorCount; ++i) colorFaces[i] = LoadBitmapResource(kFirstColorFaceId + i);
    for (ButtonSlot& slot : swatchButtons) CreateButton(mainWindow, slot);
    for (int i = 0; i < kSwatchFaceCount; ++i) swatchFaces[i] = LoadBitmapResource(kFirstSwatchFaceId + i);
    window_system().invalidate(mainWindow, nullptr, false);
    return 0;
}

void DestroyStartButton() {
    // The handle is cleared after destroying, so a second call returns here.
    if (!startButton.hWnd) return;
    window_system().destroy_window(startButton.hWnd);
    startButton.hWnd = {};
}

void DeleteButtonFaces() {
    // Each face is replaced with an empty Bitmap. DrawButton then skips it.
    for (Bitmap& face : controlFaceUp) face = Bitmap();
    for (Bitmap& face : controlFaceDown) face = Bitmap();
    for (Bitmap& face : colorFaces) face = Bitmap();
    for (Bitmap& face : swatchFaces) face = Bitmap();
}

int32_t DrawButton(const DrawItem& item) {
    // The start button's faces are loaded anew for each drawing rather than held.
    if (item.control_id == ID_START) return DrawButtonFace(item, "OKButtonDown", "OKButtonUp");
    if (!item.dc) return 1;
    int32_t sx = 0;
    int32_t sy = 0;
    const Bitmap* face = nullptr;
    const int32_t id = item.control_id;
    if (id >= ID_QUIT && id <= ID_DOWN) {
        const int slot = id - ID_QUIT;
        // ODS_SELECTED means the button is held down, and the pushed-in face is shown while it is.
        face = (item.item_state & ODS_SELECTED) ? &controlFaceDown[slot] : &controlFaceUp[slot];
    } else if (id >= kFirstColorId && id <= kLastColorId) {
        face = &colorFaces[id - kFirstColorId];
        // The lower half is the selected look.
        if (id == selectedColor || (item.item_state & ODS_FOCUS)) sy = item.rect.bottom;
    } else if (id >= kFirstSwatchId && id <= kLastSwatchId) {
        const int index = colorBase + (id - kFirstSwatchId);
        // An index outside the 224 faces leaves face null, so nothing is drawn, yet the call still
        // reports 1.
        if (index >= 0 && index < kSwatchFaceCount) face = &swatchFaces[index];
        // The right half is the selected look.
        if (id == selectedSwatch || (item.item_state & ODS_FOCUS)) sx = item.rect.right;
    }
    if (face && !face->empty())
        item.dc->copy_from(item.rect.left, item.rect.top, *face, sx, sy, item.rect.right, item.rect.bottom);
    return 1;
}

int32_t DrawButtonFace(const DrawItem& item, const char* down_name, const char* up_name) {
    // The loaded face is released when this call returns. Unlike DrawButton, this returns 0.
    const Bitmap face = LoadBitmapResource((item.item_state & ODS_SELECTED) ? down_name : up_name);
    if (item.dc && !face.empty()) item.dc->copy_from(0, 0, face, 0, 0, face.width(), face.height());
    return 0;
}

// Members are built in declaration order, so m_bitmap exists before m_memoryDC is made on it. The
// reference context is not used.
OffscreenDC::OffscreenDC(const DeviceContext& /*reference*/, int32_t width, int32_t height)
    : m_bitmap(width, height), m_memoryDC(m_bitmap), m_width(width), m_height(height) {}

void OffscreenDC::BlitTo(DeviceContext& target, int32_t x, int32_t y) const {
    // Always copies the full width x height, whatever was drawn.
    target.copy_from(x, y, m_bitmap, 0, 0, m_width, m_height);
}

}  // namespace huepad
