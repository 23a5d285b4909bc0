#pragma once
// The resource generator: builds every picture, sound and page of the program
// from the sources in resources/ with cairo, pango and librsvg. Everything it
// writes depends only on those sources (no clock, no random seed from
// outside), so the same sources give the same bytes.
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/translation.h"

namespace huepad::gen {

namespace fs = std::filesystem;

// An RGB image being drawn: a cairo image surface with its context.
class Canvas {
public:
    Canvas(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return m_cr; }
    cairo_surface_t* surface() const { return m_surface; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // 0xAARRGGBB as cairo holds it (premultiplied for ARGB32).
    uint32_t pixel(int x, int y) const;
    void set_pixel(int x, int y, uint32_t argb);
    // Copies a rectangle of another canvas to (0, 0) of this one.
    void copy_from(const Canvas& src, int sx, int sy);

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// Fails the generator with a message naming what went wrong.
[[noreturn]] void fail(const std::string& message);

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes);
// Uncompressed 24-bit bottom-up BMP of the whole canvas.
void write_bmp24(const fs::path& path, const Canvas& canvas);
std::vector<uint8_t> bmp24_bytes(const Canvas& canvas);
// 32-bit BI_RGB bottom-up BMP with straight (not premultiplied) alpha.
void write_bmp32(const fs::path& path, const Canvas& canvas);

// One picture on the contact sheet.
struct SheetItem {
    std::string label;
    std::shared_ptr<Canvas> image;
};

// ---- drawing helpers (draw.cpp) ----
void set_rgb(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
uint32_t mix(uint32_t a, uint32_t b, double t);  // t = 0 gives a
uint32_t darker(uint32_t rgb, double f);         // f 0..1 towards black
uint32_t lighter(uint32_t rgb, double f);        // towards white
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);
void star_path(cairo_t* cr, double cx, double cy, double r_out, double r_in, int points, double rot = 0);
void heart_path(cairo_t* cr, double cx, double cy, double size);
// Centred text in Andika (bold when asked), size in pixels; returns its width.
enum class Weight { Regular, Bold };
double text_centered(cairo_t* cr, const std::string& text, double cx, double cy, double px, uint32_t rgb,
                     Weight weight = Weight::Bold, uint32_t outline = 0xFFFFFFFF, double outline_width = 0);
double text_width(cairo_t* cr, const std::string& text, double px, Weight weight = Weight::Bold);
// The ink and logical extents (pixels) of one line of that text.
struct TextExtents {
    double ink_height = 0;
    double logical_width = 0;
};
TextExtents text_extents(cairo_t* cr, const std::string& text, double px, Weight weight);
// A crayon lying along the direction `angle` (radians, 0 = tip to the right).
void crayon(cairo_t* cr, double x, double y, double length, double width, double angle, uint32_t body);
// A candy button face: rounded, glossy, raised or pressed.
void candy_button(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t colour, bool pressed);
// A friendly sun with a face.
void smiling_sun(cairo_t* cr, double cx, double cy, double r);
void cloud(cairo_t* cr, double cx, double cy, double s, uint32_t colour);
void rainbow(cairo_t* cr, double cx, double cy, double r_out, double band);

// ---- words in pictures (words.cpp) ----

// The words drawn into pictures in one language: English as the code writes
// them, or the translations of a compiled catalogue (a text it lacks stays
// English).
class Words {
public:
    Words() = default;  // English
    Words(std::string language, MessageCatalogue catalogue);
    // The catalogue of `language` in locale/<language>/LC_MESSAGES; nothing
    // when it cannot be read.
    static std::optional<Words> load(const fs::path& locale, const std::string& language);

    const std::string& language() const { return m_language; }
    bool english() const { return !m_catalogue; }
    // `english` where `place` shows it: the catalogue's context ("button",
    // "intro", ...), so a word on a button is translated apart from the same
    // word in a message. xgettext collects these calls (po/extract.sh).
    std::string say(const char* place, const char* english) const;
    // A page title: no context, since messages name the page in the same words.
    std::string title(const std::string& english) const;

private:
    std::string m_language = "en";
    std::optional<MessageCatalogue> m_catalogue;
};

// Where a text may lie in its picture, in the picture's pixels.
struct TextBox {
    const char* picture;
    double x, y, w, h;
};

enum class Wrap { OneLine, UpToTwoLines };

// How a text is drawn: its ink centred on (cx, cy) at px when it fits there
// (the English texts all do), with the outline of text_centered.
struct TextStyle {
    double cx, cy;
    double px;
    uint32_t rgb;
    Weight weight = Weight::Bold;
    uint32_t outline = 0xFFFFFFFF;
    double outline_width = 0;
    Wrap wrap = Wrap::OneLine;
    double line_pitch = 0;  // between the centres of two lines, at px
};

// A text may shrink to this share of its size and no further: below it the
// words are too small for a child's first reading, and a longer translation
// has to be found instead. (Every English text has its full size.)
inline constexpr double kReadableScale = 0.75;

struct PlacedLine {
    std::string text;
    double cx, cy;
};
struct PlacedText {
    double px;
    std::vector<PlacedLine> lines;
};

// Fits a text (lines broken by "\n", or broken in two where style.wrap
// allows) into `box`: at its full size if it can, else a pixel smaller at a
// time down to kReadableScale of it, one line before two. Nothing when it
// cannot fit.
std::optional<PlacedText> fit_text(cairo_t* cr, const std::string& text, const TextBox& box, const TextStyle& style);
// Fits and draws a text; fails the generator, naming the language, the text
// and the box, when it cannot fit. Returns the size drawn at.
double draw_fitted_text(cairo_t* cr, const Words& words, const std::string& text, const TextBox& box,
                        const TextStyle& style);

// ---- the parts (art.cpp, waves.cpp, pages.cpp) ----
struct Context {
    fs::path sources;    // resources/ of the repository
    fs::path out;        // the build folder: contact sheets
    fs::path resources;  // build/resources
    fs::path pristine;   // build/pristine
    fs::path icons;      // build/icons: the desktop icon
    // The languages besides English whose pictures with words are drawn,
    // into resources/lang/<language>/bitmaps.
    std::vector<Words> languages;
    std::vector<SheetItem> sheet;
    // Pictures for a language's contact sheet besides those art.cpp draws.
    std::map<std::string, std::vector<SheetItem>> language_sheets;
};

// The page palette the swatches and pages are drawn in (pageColorTable).
uint32_t palette_colour(int index);

void make_art(Context& ctx);
void make_waves(Context& ctx);
void make_pages(Context& ctx);
void write_contact_sheet(const std::vector<SheetItem>& items, const fs::path& path);

}  // namespace huepad::gen
