#pragma once
// Fonts. A Font is a description (face name, height, weight) that can be made
// at any time, even before the program's main function runs; the glyphs are
// opened from the installed TextEngine the first time the font draws or
// measures. The real engine (fontconfig + SDL2_ttf, platform/sdl/text_ttf.h)
// is installed by both back ends; "arial" resolves to a metric-compatible face.
//
// Threads: UI thread only (fonts may also be made during static construction).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/geometry.h"
#include "util/surface.h"

namespace huepad {

enum : int { FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700 };

struct FontSpec {
    std::string face;    // family name as the program asks for it ("arial"); a trailing " bold" asks for bold
    int32_t height = 0;  // < 0: character (em) height in pixels; > 0: cell height; 0: a default of 16 px
    int32_t weight = FW_DONTCARE;
    bool italic = false;
};

// Glyphs of one opened face at one size. Made by a TextEngine.
class FontFace {
public:
    virtual ~FontFace() = default;
    virtual int32_t ascent() const = 0;       // pixels above the baseline
    virtual int32_t line_height() const = 0;  // baseline to baseline
    virtual Size measure(std::string_view utf8) const = 0;
    // Draws one line with its cell's top-left at (x, y) of `target`, clipped to
    // `target`'s bounds, blending `colour` (0x00RRGGBB) by glyph coverage.
    virtual void draw(const SurfaceView& target, int32_t x, int32_t y, std::string_view utf8,
                      uint32_t colour) const = 0;
};

class TextEngine {
public:
    virtual ~TextEngine() = default;
    // Opens the best match for the description; nullptr when no face at all
    // can be found (the caller then draws no text).
    virtual std::shared_ptr<FontFace> open(const FontSpec& spec) = 0;
};

// The process-wide engine; not owned. nullptr (the start) means fonts measure
// as empty and draw nothing.
void SetTextEngine(TextEngine* engine);
TextEngine* GetTextEngine();

class Font {
public:
    explicit Font(FontSpec spec) : m_spec(std::move(spec)) {}
    Font(std::string face, int32_t height, int32_t weight = FW_DONTCARE)
        : m_spec{std::move(face), height, weight, false} {}

    const FontSpec& spec() const { return m_spec; }
    // The opened face, or nullptr when no engine is installed or nothing matched.
    // Opened once per engine; re-opened if the engine changes.
    const FontFace* face() const;
    Size measure(std::string_view utf8) const;

private:
    FontSpec m_spec;
    mutable std::shared_ptr<FontFace> m_face;
    mutable const TextEngine* m_opened_by = nullptr;
};

}  // namespace huepad
