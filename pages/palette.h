#pragma once
// The colours of the colour layer's pixel values.
//
//   0         line (black); the border of every fill
//   1..224    fill code = 28 x colour family + swatch + 1
//   225       blank, not yet coloured (light grey EFEFEF)
//   226..255  never written by the program
#include <cstdint>

namespace huepad {

constexpr uint8_t kLineIndex = 0;
constexpr uint8_t kBlankIndex = 225;
constexpr int kColourFamilies = 8;
constexpr int kSwatchesPerFamily = 28;

// The fill code of a colour family (0-7) and swatch (0-27): 1 to 224.
constexpr int FillCode(int family, int swatch) { return kSwatchesPerFamily * family + swatch + 1; }

// Constant colours of indexes 0 to 225 as 0x00RRGGBB. The swatch faces are
// drawn in pageColorTable[FillCode(family, swatch)].
extern const uint32_t pageColorTable[226];

// The program palette: 0-225 from pageColorTable, 226-254 black, 255 white.
// It is the colour table of every colour layer read from a 1-bit file.
extern const uint32_t programPalette[256];

}  // namespace huepad
