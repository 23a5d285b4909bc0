#include "dialogs/font_set.h"

#include <new>

namespace huepad {

SizedFont::SizedFont(int32_t points, const char* face)
    : m_heights(pointHeights),
      m_font(std::make_unique<Font>(
          face, points >= 0 && points < kPointHeightCount ? m_heights[static_cast<size_t>(points)] : 0)) {}

SizedFont::~SizedFont() { m_font.reset(); }

FontSet::FontSet(const char* face) : m_face(face) {
    for (int i = 0; i < kFontSizeCount; ++i) {
        // A size that cannot be allocated stays null; the set still works.
        m_fonts[i].reset(new (std::nothrow) SizedFont(kFontPointSizes[i], face));
    }
}

FontSet::~FontSet() {
    for (auto& font : m_fonts) font.reset();
}

namespace {
// Built before main in this order, destroyed after it in the reverse order.
FontSet g_arial("arial");
FontSet g_arial_bold("arial bold");
}  // namespace

FontSet& ArialFonts() { return g_arial; }
FontSet& ArialBoldFonts() { return g_arial_bold; }

const Font* FontSet::GetFont(int size_index) const {
    if (size_index < 0 || size_index >= kFontSizeCount || !m_fonts[size_index]) return nullptr;
    return m_fonts[size_index]->handle();
}

}  // namespace huepad
