#pragma once
// Command and button ids, the custom messages of the main window, and the
// start states. Every button is a child window whose id is the command it
// sends.
#include <cstdint>

namespace huepad {

// Control buttons and the intro screen's OK button.
constexpr int32_t ID_QUIT = 1001;
constexpr int32_t ID_PRINT = 1002;
constexpr int32_t ID_CLEAR = 1003;
constexpr int32_t ID_SOLVE = 1004;
constexpr int32_t ID_INFO = 1005;
constexpr int32_t ID_UP = 1006;
constexpr int32_t ID_DOWN = 1007;
constexpr int32_t ID_START = 1008;

// Color buttons: color index = id - kFirstColorId. Swatch buttons: swatch
// index = id - kFirstSwatchId.
constexpr int32_t kFirstColorId = 2000;
constexpr int32_t kLastColorId = 2007;
constexpr int32_t kFirstSwatchId = 2008;
constexpr int32_t kLastSwatchId = 2035;
constexpr int kColorCount = 8;
constexpr int kSwatchCount = 28;
constexpr int kControlCount = 7;

// Posted by the paint handler to the main window itself, both parameters 0.
constexpr uint32_t UM_CREATE_PLAY_BUTTONS = 2024;
constexpr uint32_t UM_CREATE_START_BUTTON = 2026;

// appState: a one-way start sequence from the first paint to the first page.
constexpr int32_t StatePlaying = 0;
constexpr int32_t StateStarting = 1;
constexpr int32_t StateIntro = 2;
constexpr int32_t StateFirstPaint = 3;

// The fill code a color and swatch selection gives: 28 x color index +
// swatch index + 1.
constexpr int32_t FillCodeFor(int32_t color_id, int32_t swatch_id) {
    return swatch_id + (color_id - kFirstColorId) * kSwatchCount - (kFirstSwatchId - 1);
}

}  // namespace huepad
