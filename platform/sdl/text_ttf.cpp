#include "platform/sdl/text_ttf.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace huepad {

namespace {

class TtfFace final : public FontFace {
public:
    explicit TtfFace(TTF_Font* font) : m_font(font) {}
    ~TtfFace() override {
        if (m_font) TTF_CloseFont(m_font);
    }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    int32_t ascent() const override { return TTF_FontAscent(m_font); }
    int32_t line_height() const override { return TTF_FontLineSkip(m_font); }

    Size measure(std::string_view utf8) const override {
        if (utf8.empty()) return {0, TTF_FontHeight(m_font)};
        const std::string text(utf8);
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(m_font, text.c_str(), &w, &h) != 0) return {};
        return {w, h};
    }

    void draw(const SurfaceView& target, int32_t x, int32_t y, std::string_view utf8, uint32_t colour) const override {
        if (utf8.empty() || !target.pixels) return;
        const std::string text(utf8);
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(m_font, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) return;
        SDL_Surface* argb = glyphs;
        if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
            argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(glyphs);
            if (!argb) return;
        }
        SDL_LockSurface(argb);
        const uint32_t cr = (colour >> 16) & 0xFF;
        const uint32_t cg = (colour >> 8) & 0xFF;
        const uint32_t cb = colour & 0xFF;
        const int32_t x0 = std::max(0, -x);
        const int32_t y0 = std::max(0, -y);
        const int32_t x1 = std::min(argb->w, target.width - x);
        const int32_t y1 = std::min(argb->h, target.height - y);
        for (int32_t gy = y0; gy < y1; ++gy) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<ptrdiff_t>(gy) * argb->pitch);
            uint32_t* dst = target.row(y + gy) + x;
            for (int32_t gx = x0; gx < x1; ++gx) {
                const uint32_t a = src[gx] >> 24;
                if (a == 0) continue;
                const uint32_t d = dst[gx];
                const uint32_t r = (cr * a + ((d >> 16) & 0xFF) * (255 - a) + 127) / 255;
                const uint32_t g = (cg * a + ((d >> 8) & 0xFF) * (255 - a) + 127) / 255;
                const uint32_t b = (cb * a + (d & 0xFF) * (255 - a) + 127) / 255;
                dst[gx] = (r << 16) | (g << 8) | b;
            }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }

private:
    TTF_Font* m_font;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class TtfEngine final : public TextEngine {
public:
    std::shared_ptr<FontFace> open(const FontSpec& spec) override {
        if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
        std::string family = lower(spec.face);
        bool bold = spec.weight >= 600;
        // "arial bold" names the bold face of a family.
        const std::string suffix = " bold";
        if (family.size() > suffix.size() && family.ends_with(suffix)) {
            family.resize(family.size() - suffix.size());
            bold = true;
        }
        int index = 0;
        const std::string file = match(family, bold, spec.italic, index);
        if (file.empty()) return nullptr;

        int em = spec.height < 0 ? -spec.height : (spec.height == 0 ? 16 : spec.height);
        if (spec.height > 0) {
            // A positive height is the whole cell: scale the em so the cell fits.
            if (TTF_Font* probe = TTF_OpenFontIndexDPI(file.c_str(), em, index, 72, 72)) {
                const int cell = TTF_FontHeight(probe);
                TTF_CloseFont(probe);
                if (cell > 0) em = std::max(1, static_cast<int>(std::lround(static_cast<double>(em) * em / cell)));
            }
        }
        const auto key = std::make_tuple(file, index, em);
        if (auto it = m_cache.find(key); it != m_cache.end()) {
            if (auto face = it->second.lock()) return face;
        }
        // At 72 dots per inch a point is a pixel, so the size is the em in pixels.
        TTF_Font* font = TTF_OpenFontIndexDPI(file.c_str(), em, index, 72, 72);
        if (!font) return nullptr;
        auto face = std::make_shared<TtfFace>(font);
        m_cache[key] = face;
        return face;
    }

private:
    static std::string match(const std::string& family, bool bold, bool italic, int& index) {
        if (!FcInit()) return {};
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return {};
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!found) return {};
        std::string file;
        FcChar8* path = nullptr;
        if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
            file = reinterpret_cast<const char*>(path);
        }
        int i = 0;
        if (FcPatternGetInteger(found, FC_INDEX, 0, &i) == FcResultMatch) index = i;
        FcPatternDestroy(found);
        return file;
    }

    std::map<std::tuple<std::string, int, int>, std::weak_ptr<FontFace>> m_cache;
};

}  // namespace

TextEngine& ttf_text_engine() {
    static TtfEngine engine;
    return engine;
}

}  // namespace huepad
