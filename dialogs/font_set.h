#pragma once
// The program's two sets of fonts, "arial" and "arial bold", each in seven
// sizes (8, 10, 11, 12, 18, 24 and 36 points at 96 dots per inch). Both sets
// are built before the program's main function runs and live until it ends.
// The only one any screen uses is size index 1 (10 points) of the bold set,
// on the closing screen's Quit button.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/window/font.h"

namespace huepad {

// Character heights for 0 to 72 points at 96 dots per inch, negative so that
// the font matches the character height rather than the cell height:
// entry p = -(p x 96 / 72, rounded to the nearest integer).
constexpr int kPointHeightCount = 73;
constexpr std::array<int32_t, kPointHeightCount> MakePointHeights() {
    std::array<int32_t, kPointHeightCount> heights{};
    // p x 4 / 3 has a fraction of 0, 1/3 or 2/3, so adding 1 before the
    // division by 3 rounds it to the nearest integer.
    for (int p = 0; p < kPointHeightCount; ++p) heights[static_cast<size_t>(p)] = -((p * 4 + 1) / 3);
    return heights;
}
inline constexpr std::array<int32_t, kPointHeightCount> pointHeights = MakePointHeights();

// The point sizes of the size indexes 0 to 6.
constexpr int kFontSizeCount = 7;
inline constexpr int32_t kFontPointSizes[kFontSizeCount] = {8, 10, 11, 12, 18, 24, 36};

// One font of a set: the face at one point size, default weight, upright.
class SizedFont {
public:
    SizedFont(int32_t points, const char* face);
    virtual ~SizedFont();
    SizedFont(const SizedFont&) = delete;
    SizedFont& operator=(const SizedFont&) = delete;

    const Font* handle() const { return m_font.get(); }

private:
    const std::array<int32_t, kPointHeightCount>& m_heights;
    std::unique_ptr<Font> m_font;  // null once destroyed
};

class FontSet {
public:
    explicit FontSet(const char* face);
    virtual ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The font of size index 0 to 6; nullptr for an index outside that range
    // or a size whose font could not be made.
    const Font* GetFont(int size_index) const;
    const char* face() const { return m_face; }

private:
    const char* m_face;
    std::unique_ptr<SizedFont> m_fonts[kFontSizeCount];
};

// The two process-wide sets.
FontSet& ArialFonts();
FontSet& ArialBoldFonts();

}  // namespace huepad
