/*
 * Turns a font request into SDL_ttf faces. The engine lower-cases the face name, strips a trailing
 * " bold", asks fontconfig for a file, tries fixed paths when nothing opens, sizes the em, and
 * hands out faces shared through a weak cache keyed by file, index and em. Each face splits its
 * text into runs, one per TTF_Font, and sends characters its own font lacks to a process-wide
 * table of fallback faces found by character. Measuring sums the widths of the runs. Drawing
 * renders each run white and blends the wanted colour into the target by the glyph alpha, with the
 * runs' baselines lined up.
 */
#include "platform/sdl/text_ttf.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "util/diagnostics.h"

namespace huepad {

namespace {

// Where the faces the package depends on (fonts-liberation) lie, for when
// fontconfig finds nothing (a broken or empty configuration): text that
// shows is better than dialogs without a word.
constexpr const char* kRegularByPath[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
};
constexpr const char* kBoldByPath[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
};

// One code point from the UTF-8 at `at` (advanced past it); U+FFFD for a
// byte that starts no valid sequence.
uint32_t next_code_point(std::string_view s, size_t& at) {
    // The caller must keep `at` below s.size(); the loop in runs does. A byte below 0x80 is its
    // own code point.
    const auto b0 = static_cast<uint8_t>(s[at++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    uint32_t cp = 0;
    // The lead byte's high bits give the count of continuation bytes and its low bits the start of
    // the value. For example 0xC3 gives extra 1 and cp 0x03.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        // A lone continuation byte (10xxxxxx) or a byte of 0xF8 and above starts no sequence: that
        // one byte is consumed.
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        // A short or broken sequence stops at the offending byte without consuming it, so the next
        // call reads it afresh. Each continuation adds six bits: 0xC3 0xA9 gives (0x03 << 6) |
        // 0x29 = 0xE9.
        if (at >= s.size() || (static_cast<uint8_t>(s[at]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<uint8_t>(s[at++]) & 0x3F);
    }
    return cp;
}

// The script a right-to-left character is shaped in; null for the rest.
const char* right_to_left_script(uint32_t cp) {
    if ((cp >= 0x0590 && cp <= 0x05FF) || (cp >= 0xFB1D && cp <= 0xFB4F)) return "Hebr";
    if ((cp >= 0x0600 && cp <= 0x08FF) || (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF))
        return "Arab";
    return nullptr;
}

// Faces that stand in for glyphs the asked-for face lacks (CJK, Arabic,
// symbols in a printer's name), found through fontconfig by the character
// they must hold and kept open for the process.
class Fallbacks {
public:
    // A face at `em` pixels holding `cp`, or null when fontconfig knows none.
    // A right-to-left character gets a face of its own set to shape its
    // script right to left, so no face changes direction between runs.
    TTF_Font* font_for(uint32_t cp, int em, bool bold) {
        // Answers are cached per character, size and weight, misses included as null, so a
        // character that no face holds costs one fontconfig query.
        const auto key = std::make_tuple(cp, em, bold);
        if (auto it = m_by_char.find(key); it != m_by_char.end()) return it->second;
        TTF_Font* font = nullptr;
        int index = 0;
        const std::string file = match_char(cp, bold, index);
        const char* script = right_to_left_script(cp);
        if (!file.empty()) {
            // Open faces are shared by file, index, size and script. Characters of one font and
            // one direction therefore reuse one TTF_Font, and a right-to-left face never shares a
            // TTF_Font with a left-to-right face of the same file.
            const auto face_key = std::make_tuple(file, index, em, std::string(script ? script : ""));
            if (auto it = m_open.find(face_key); it != m_open.end()) {
                font = it->second;
            } else if ((font = TTF_OpenFontIndexDPI(file.c_str(), em, index, 72, 72)) != nullptr) {
                if (script) {
                    TTF_SetFontDirection(font, TTF_DIRECTION_RTL);
                    TTF_SetFontScriptName(font, script);
                }
                m_open[face_key] = font;
            }
            // The face stays open in m_open even when it lacks this glyph; only this character's
            // answer becomes null.
            if (font && !TTF_GlyphIsProvided32(font, cp)) font = nullptr;
        }
        // Bounded: a name is short, but text could be anything.
        if (m_by_char.size() < 4096) m_by_char[key] = font;
        return font;
    }

private:
    // Asks fontconfig for the best scalable face of the weight that covers cp. The file (and its
    // collection index through `index`) is returned only when that match really holds cp;
    // otherwise the result is an empty string and `index` is left as it was.
    static std::string match_char(uint32_t cp, bool bold, int& index) {
        if (!FcInit()) return {};
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* wanted = FcCharSetCreate();
        if (!pattern || !wanted) {
            if (pattern) FcPatternDestroy(pattern);
            if (wanted) FcCharSetDestroy(wanted);
            return {};
        }
        FcCharSetAddChar(wanted, cp);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        std::string file;
        if (found) {
            // The best match is not always one that holds the character.
            FcCharSet* has = nullptr;
            FcChar8* path = nullptr;
            if (FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch && has && FcCharSetHasChar(has, cp) &&
                FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch && path) {
                file = reinterpret_cast<const char*>(path);
                int i = 0;
                if (FcPatternGetInteger(found, FC_INDEX, 0, &i) == FcResultMatch) index = i;
            }
            FcPatternDestroy(found);
        }
        FcCharSetDestroy(wanted);
        return file;
    }

    std::map<std::tuple<uint32_t, int, bool>, TTF_Font*> m_by_char;
    std::map<std::tuple<std::string, int, int, std::string>, TTF_Font*> m_open;
};

Fallbacks& fallbacks() {
    static Fallbacks f;  // its faces stay open for the process, as the engine's do
    return f;
}

// Owns its own TTF_Font and closes it when destroyed. Fallback fonts that appear in its runs
// belong to the fallback table.
class TtfFace final : public FontFace {
public:
    TtfFace(TTF_Font* font, int em, bool bold) : m_font(font), m_em(em), m_bold(bold) {}
    ~TtfFace() override {
        if (m_font) TTF_CloseFont(m_font);
    }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    int32_t ascent() const override { return TTF_FontAscent(m_font); }
    int32_t line_height() const override { return TTF_FontLineSkip(m_font); }

    // The height is always the height of the face's own font, and the widths of the runs add up.
    // If any run cannot be sized, the whole result is a default Size.
    Size measure(std::string_view utf8) const override {
        if (utf8.empty()) return {0, TTF_FontHeight(m_font)};
        Size total{0, TTF_FontHeight(m_font)};
        for (const Run& run : runs(utf8)) {
            int w = 0;
            int h = 0;
            if (!size_of(run, w, h)) return {};
            total.width += w;
        }
        return total;
    }

    // If a run cannot be sized, drawing stops there; the runs drawn before it stay on the target.
    void draw(const SurfaceView& target, int32_t x, int32_t y, std::string_view utf8, uint32_t colour) const override {
        if (utf8.empty() || !target.pixels) return;
        for (const Run& run : runs(utf8)) {
            int w = 0;
            int h = 0;
            if (!size_of(run, w, h)) return;
            // Runs of another face sit on the same baseline.
            draw_run(target, x, y + TTF_FontAscent(m_font) - TTF_FontAscent(run.font), run, colour);
            x += w;
        }
    }

private:
    // A stretch of the text that one face draws.
    struct Run {
        TTF_Font* font = nullptr;
        std::string text;
    };

    // Each code point goes to the own font when it holds the glyph, else to a fallback face, else
    // it stays with the own font and is drawn as that font's missing glyph. Neighbouring code
    // points of one font join a single run, so "ab中c" with a fallback for 中 gives three runs.
    std::vector<Run> runs(std::string_view utf8) const {
        std::vector<Run> out;
        for (size_t at = 0; at < utf8.size();) {
            const size_t begin = at;
            const uint32_t cp = next_code_point(utf8, at);
            TTF_Font* font = m_font;
            // Spaces and controls stay with the run they are in.
            if (cp > 0x20 && cp != 0xFFFD && !TTF_GlyphIsProvided32(m_font, cp)) {
                if (TTF_Font* other = fallbacks().font_for(cp, m_em, m_bold)) font = other;
            } else if (cp <= 0x20 && !out.empty()) {
                font = out.back().font;
            }
            if (out.empty() || out.back().font != font) out.push_back({font, {}});
            out.back().text.append(utf8.substr(begin, at - begin));
        }
        return out;
    }

    static bool size_of(const Run& run, int& w, int& h) {
        return TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) == 0;
    }

    static void draw_run(const SurfaceView& target, int32_t x, int32_t y, const Run& run, uint32_t colour) {
        // The run is rendered in white so that the alpha channel alone carries coverage; the
        // colour is applied in the loop below.
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!glyphs) return;
        SDL_Surface* argb = glyphs;
        // After conversion each pixel is a 32-bit 0xAARRGGBB word, which the loop reads directly.
        if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
            argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(glyphs);
            if (!argb) return;
        }
        SDL_LockSurface(argb);
        const uint32_t cr = (colour >> 16) & 0xFF;
        const uint32_t cg = (colour >> 8) & 0xFF;
        const uint32_t cb = colour & 0xFF;
        // Clips to the target: x0..x1 and y0..y1 are glyph coordinates whose pixels land inside
        // it. For example, x = -3 skips the first three columns, and a glyph 40 wide at x = 1000
        // on a target 1024 wide draws 24 columns.
        const int32_t x0 = std::max(0, -x);
        const int32_t y0 = std::max(0, -y);
        const int32_t x1 = std::min(argb->w, target.width - x);
        const int32_t y1 = std::min(argb->h, target.height - y);
        for (int32_t gy = y0; gy < y1; ++gy) {
            const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                static_cast<ptrdiff_t>(gy) * argb->pitch);
            // Rows are only taken inside the target; adding x and then indexing by gx reaches
            // target column x + gx.
            uint32_t* dst = target.row(y + gy) + x;
            for (int32_t gx = x0; gx < x1; ++gx) {
                const uint32_t a = src[gx] >> 24;
                if (a == 0) continue;
                const uint32_t d = dst[gx];
                // The glyph is blended over the target pixel with rounding. Colour 255 over 0 at
                // alpha 128 gives (32640 + 127) / 255 = 128.
                const uint32_t r = (cr * a + ((d >> 16) & 0xFF) * (255 - a) + 127) / 255;
                const uint32_t g = (cg * a + ((d >> 8) & 0xFF) * (255 - a) + 127) / 255;
                const uint32_t b = (cb * a + (d & 0xFF) * (255 - a) + 127) / 255;
                // The top byte of the target pixel is written as zero.
                dst[gx] = (r << 16) | (g << 8) | b;
            }
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
    }

    TTF_Font* m_font;
    int m_em;
    bool m_bold;
};

// Lower-cases ASCII only. Each byte goes through unsigned char so that bytes above 127 never reach
// tolower as negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

class TtfEngine final : public TextEngine {
public:
    std::shared_ptr<FontFace> open(const FontSpec& spec) override {
        // SDL_ttf is started on first use, without SDL's video.
        if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
        std::string family = lower(spec.face);
        // A weight of 600 or more counts as bold.
        bool bold = spec.weight >= 600;
        // "arial bold" names the bold face of a family.
        const std::string suffix = " bold";
        if (family.size() > suffix.size() && family.ends_with(suffix)) {
            family.resize(family.size() - suffix.size());
            bold = true;
        }
        int index = 0;
        std::string file = match(family, bold, spec.italic, index);
        // A negative height is the em itself and zero picks 16. A positive height is first taken
        // as the em and then refined below.
        int em = spec.height < 0 ? -spec.height : (spec.height == 0 ? 16 : spec.height);
        // The probe checks that the file opens, and it measures the cell for the positive-height
        // case.
        TTF_Font* probe = file.empty() ? nullptr : TTF_OpenFontIndexDPI(file.c_str(), em, index, 72, 72);
        if (!probe) {
            // Fontconfig found nothing usable: the package's own faces by path.
            const std::string wanted = file.empty() ? "no font" : "no usable font (" + file + ")";
            file.clear();
            index = 0;
            // The fixed paths are tried in order at index 0; the first one that opens is used.
            for (const char* path : bold ? kBoldByPath : kRegularByPath) {
                if ((probe = TTF_OpenFontIndexDPI(path, em, 0, 72, 72)) != nullptr) {
                    file = path;
                    break;
                }
            }
            // Logged once per family and weight: insert's second member is false for a name
            // already seen.
            if (m_logged_fallback.insert(family + (bold ? " bold" : "")).second)
                Log("TtfEngine: fontconfig gave %s for \"%s%s\"; %s%s", wanted.c_str(), family.c_str(),
                    bold ? " bold" : "", file.empty() ? "no font of the package's either: no text shows" : "using ",
                    file.c_str());
            if (!probe) return nullptr;
        }

        if (spec.height > 0) {
            // A positive height is the whole cell: scale the em so the cell fits.
            const int cell = TTF_FontHeight(probe);
            // One pass scales the em by em / cell, so the cell ends near the asked height but not
            // always exactly on it. Asking for 20 and getting a 24-pixel cell gives round(400 /
            // 24) = 17.
            if (cell > 0) em = std::max(1, static_cast<int>(std::lround(static_cast<double>(em) * em / cell)));
        }
        TTF_CloseFont(probe);
        // The key uses the final em, so requests that reach the same file, index and em share one
        // face while any caller still holds it. An expired entry is replaced.
        const auto key = std::make_tuple(file, index, em);
        if (auto it = m_cache.find(key); it != m_cache.end()) {
            if (auto face = it->second.lock()) return face;
        }
        // At 72 dots per inch a point is a pixel, so the size is the em in pixels.
        TTF_Font* font = TTF_OpenFontIndexDPI(file.c_str(), em, index, 72, 72);
        if (!font) return nullptr;
        auto face = std::make_shared<TtfFace>(font, em, bold);
        m_cache[key] = face;
        return face;
    }

private:
    // Unlike match_char, this returns fontconfig's best match even when it is not the family asked
    // for; fontconfig's substitution decides. `index` is set only when the match carries an index.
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

    // Weak, so a face closes once no caller holds it; its expired entry stays in the map until
    // that key is asked for again.
    std::map<std::tuple<std::string, int, int>, std::weak_ptr<FontFace>> m_cache;
    std::set<std::string> m_logged_fallback;
};

}  // namespace

TextEngine& ttf_text_engine() {
    static TtfEngine engine;
    return engine;
}

}  // namespace huepad
