// The program's own pictures: the screen frame and everything cut from it
// (button faces, swatches, titles), the dialogs, the intro and closing
// screens, the dot tile, the icon and the cursor.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/version.h"
#include "pages/page_counter.h"
#include "tools/gen/gen.h"

namespace huepad::gen {
namespace {

constexpr uint32_t kSky = 0xCFEAFF;
constexpr uint32_t kCream = 0xFFF6DC;
constexpr uint32_t kInk = 0x3B2A6B;  // dark purple of outlines and text
constexpr uint32_t kFrame = 0x8863DD;

struct Rect {
    int x, y, w, h;
};

// Where the buttons lie on the screen (the program's fixed layout).
constexpr Rect kControlSlots[7] = {{13, 20, 128, 50}, {885, 15, 64, 60},  {447, 15, 64, 60}, {513, 15, 64, 60},
                                   {951, 15, 64, 60}, {350, 694, 64, 60}, {609, 694, 64, 60}};
constexpr int kColorX[8] = {154, 228, 302, 376, 589, 663, 737, 811};
constexpr int kColorY = 9;
constexpr Rect kTitleSlot = {414, 705, 196, 40};

Rect swatch_slot(int n) {
    if (n <= 9) return {15, 109 + 65 * n, 64, 64};
    if (n <= 13) return {80 + 65 * (n - 10), 694, 64, 64};
    if (n <= 18) return {689 + 65 * (n - 14), 694, 64, 64};
    return {949, 629 - 65 * (n - 19), 64, 64};
}

// Four swatches that stand for each colour family on its button.
constexpr int kFamilyShowcase[8][4] = {{3, 11, 9, 10},  {8, 17, 9, 10}, {3, 17, 15, 16}, {14, 19, 2, 11},
                                       {4, 11, 17, 22}, {3, 7, 21, 11}, {2, 9, 24, 21},  {3, 8, 12, 22}};

void save(Context& ctx, const std::string& name, const std::shared_ptr<Canvas>& c) {
    write_bmp24(ctx.resources / "bitmaps" / (name + ".bmp"), *c);
    ctx.sheet.push_back({name, c});
}

void polka_dots(cairo_t* cr, int w, int h, uint32_t dot, double alpha) {
    set_rgb(cr, dot, alpha);
    for (int y = 6, row = 0; y < h + 12; y += 16, ++row) {
        for (int x = (row % 2) ? 14 : 6; x < w + 12; x += 16) {
            cairo_arc(cr, x, y, 2.6, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
}

// The whole 1024 x 768 frame with its sockets; faces and bands are cut from it.
std::shared_ptr<Canvas> screen_frame() {
    auto c = std::make_shared<Canvas>(1024, 768);
    cairo_t* cr = c->cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 768);
    cairo_pattern_add_color_stop_rgb(g, 0, 0xBF / 255.0, 0xE4 / 255.0, 0xFF / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0xD6 / 255.0, 0xF1 / 255.0, 0xFF / 255.0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    polka_dots(cr, 1024, 768, 0xFFFFFF, 0.6);
    // A crayon-box rim round the page and its strip.
    rounded_rect(cr, 79, 79, 866, 610, 12);
    set_rgb(cr, kFrame);
    cairo_fill(cr);
    rounded_rect(cr, 83, 83, 858, 602, 9);
    set_rgb(cr, 0xFFD90F);
    cairo_fill(cr);
    cairo_rectangle(cr, 87, 87, 850, 594);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    // Sockets the swatches sit in.
    for (int n = 0; n < 28; ++n) {
        const Rect r = swatch_slot(n);
        rounded_rect(cr, r.x + 3, r.y + 3, r.w - 6, r.h - 6, 14);
        set_rgb(cr, 0xFFFFFF, 0.55);
        cairo_fill_preserve(cr);
        set_rgb(cr, 0x9BB8E0);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // Little stars in the free corners.
    const double stars[][3] = {{45, 92, 7}, {979, 92, 7}, {700, 738, 0}, {300, 82, 0}};
    for (const auto& s : stars) {
        if (s[2] <= 0) continue;
        star_path(cr, s[0], s[1], s[2], s[2] * 0.45, 5);
        set_rgb(cr, 0xFFB110);
        cairo_fill(cr);
    }
    return c;
}

std::shared_ptr<Canvas> cut(const Canvas& from, Rect r) {
    auto c = std::make_shared<Canvas>(r.w, r.h);
    c->copy_from(from, r.x, r.y);
    return c;
}

// ---- icons drawn on the control buttons, centred on (0, 0), about 40 px ----

void outline_fill(cairo_t* cr, uint32_t fill, double width = 2.5) {
    set_rgb(cr, fill);
    cairo_fill_preserve(cr);
    set_rgb(cr, kInk);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void icon_printer(cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // sheet coming out, with a little picture on it
    cairo_rectangle(cr, -10, -19, 20, 16);
    outline_fill(cr, 0xFFFFFF);
    // body
    rounded_rect(cr, -18, -6, 36, 17, 5);
    outline_fill(cr, 0xE9EEF7);
    // printed sheet in front
    cairo_rectangle(cr, -11, 5, 22, 13);
    outline_fill(cr, 0xFFFFFF);
    cairo_arc(cr, -4, 11, 3, 0, 2 * M_PI);
    set_rgb(cr, 0xFFB110);
    cairo_fill(cr);
    cairo_move_to(cr, -9, 17);
    cairo_line_to(cr, 0, 13);
    cairo_line_to(cr, 9, 17);
    set_rgb(cr, 0x62BB46);
    cairo_fill(cr);
    cairo_arc(cr, 13, -1, 2, 0, 2 * M_PI);
    set_rgb(cr, 0x32AE4C);
    cairo_fill(cr);
}

void icon_eraser(cairo_t* cr) {
    cairo_save(cr);
    cairo_rotate(cr, -0.55);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    rounded_rect(cr, -17, -8, 34, 16, 4);
    outline_fill(cr, 0xFF8FB3);
    cairo_rectangle(cr, 3, -8, 14, 16);
    set_rgb(cr, 0x6EA8FF);
    cairo_fill(cr);
    rounded_rect(cr, -17, -8, 34, 16, 4);
    set_rgb(cr, kInk);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_restore(cr);
    // sparkles of a clean page
    set_rgb(cr, 0xFFFFFF);
    star_path(cr, -13, 13, 6, 2.2, 4);
    cairo_fill(cr);
    star_path(cr, 14, -14, 5, 1.8, 4);
    cairo_fill(cr);
}

// A light bulb with rays above it: the button's icon and, scaled up, the
// picture of the "show the finished picture?" frame.
void bulb(cairo_t* cr, uint32_t rays, double outline_width) {
    set_rgb(cr, rays);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 2.5);
    for (int i = 0; i < 7; ++i) {
        const double a = M_PI + i * M_PI / 6;
        cairo_move_to(cr, std::cos(a) * 15, -5 + std::sin(a) * 15);
        cairo_line_to(cr, std::cos(a) * 20, -5 + std::sin(a) * 20);
    }
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 0, -5, 11, M_PI * 0.78, M_PI * 2.22);
    cairo_line_to(cr, 5, 10);
    cairo_line_to(cr, -5, 10);
    cairo_close_path(cr);
    outline_fill(cr, 0xFFEE55, outline_width);
    rounded_rect(cr, -6, 10, 12, 8, 2);
    outline_fill(cr, 0xC8CCD8, outline_width);
    cairo_arc(cr, -4, -8, 3, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
}

void icon_bulb(cairo_t* cr) { bulb(cr, 0xFFFFFF, 2.5); }

void icon_info(cairo_t* cr) {
    cairo_arc(cr, 0, 0, 17, 0, 2 * M_PI);
    outline_fill(cr, 0xFFFFFF);
    text_centered(cr, "i", 0, 1, 30, kFrame);
}

void icon_arrow(cairo_t* cr, int dir) {  // dir -1 points left, +1 right
    cairo_save(cr);
    cairo_scale(cr, dir, 1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 19, 0);
    cairo_line_to(cr, 2, -16);
    cairo_line_to(cr, 2, -7);
    cairo_line_to(cr, -17, -7);
    cairo_line_to(cr, -17, 7);
    cairo_line_to(cr, 2, 7);
    cairo_line_to(cr, 2, 16);
    cairo_close_path(cr);
    outline_fill(cr, 0xFFFFFF, 3);
    cairo_restore(cr);
}

void icon_door(cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_rectangle(cr, -12, -17, 22, 34);
    outline_fill(cr, 0x6B4A2B);
    // the open door leaf
    cairo_move_to(cr, -12, -17);
    cairo_line_to(cr, 2, -13);
    cairo_line_to(cr, 2, 21);
    cairo_line_to(cr, -12, 17);
    cairo_close_path(cr);
    outline_fill(cr, 0xC98A4B);
    cairo_arc(cr, -1, 3, 1.8, 0, 2 * M_PI);
    set_rgb(cr, 0xFFD90F);
    cairo_fill(cr);
    // arrow going out
    cairo_move_to(cr, 22, 0);
    cairo_line_to(cr, 14, -7);
    cairo_line_to(cr, 14, -3);
    cairo_line_to(cr, 6, -3);
    cairo_line_to(cr, 6, 3);
    cairo_line_to(cr, 14, 3);
    cairo_line_to(cr, 14, 7);
    cairo_close_path(cr);
    outline_fill(cr, 0xFFFFFF, 2);
}

void icon_check(cairo_t* cr, double s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, -s, 0);
    cairo_line_to(cr, -s * 0.3, s * 0.7);
    cairo_line_to(cr, s, -s * 0.7);
    set_rgb(cr, kInk);
    cairo_set_line_width(cr, s * 0.62);
    cairo_stroke_preserve(cr);
    set_rgb(cr, 0xFFFFFF);
    cairo_set_line_width(cr, s * 0.38);
    cairo_stroke(cr);
}

void icon_cross(cairo_t* cr, double s) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        cairo_move_to(cr, -s, -s);
        cairo_line_to(cr, s, s);
        cairo_move_to(cr, s, -s);
        cairo_line_to(cr, -s, s);
        set_rgb(cr, pass == 0 ? kInk : 0xFFFFFF);
        cairo_set_line_width(cr, pass == 0 ? s * 0.62 : s * 0.38);
        cairo_stroke(cr);
    }
}

using IconFn = void (*)(cairo_t*);

// A 64 x 60 control face on its piece of the frame.
std::shared_ptr<Canvas> control_face(const Canvas& frame, Rect slot, uint32_t colour, IconFn icon, bool pressed) {
    auto c = cut(frame, slot);
    cairo_t* cr = c->cr();
    candy_button(cr, 2, 1, slot.w - 4, slot.h - 2, 14, colour, pressed);
    cairo_save(cr);
    cairo_translate(cr, slot.w / 2.0, 27 + (pressed ? 3 : 0));
    icon(cr);
    cairo_restore(cr);
    return c;
}

// A 128 x 50 (or 124 x 52) face with an icon and a word. The word has the
// top of the button right of the icon, which ends at icon_right.
template <typename Icon>
std::shared_ptr<Canvas> word_face(std::shared_ptr<Canvas> c, const char* name, uint32_t colour, Icon icon,
                                  double icon_right, const Words& words, const std::string& word, bool pressed) {
    cairo_t* cr = c->cr();
    const double w = c->width(), h = c->height();
    candy_button(cr, 2, 1, w - 4, h - 2, 16, colour, pressed);
    const double dy = pressed ? 3 : 0;
    cairo_save(cr);
    cairo_translate(cr, 30, h / 2 - 2 + dy);
    icon(cr);
    cairo_restore(cr);
    // The button's top: inside its 2-pixel rim, 43 pixels high, 3 lower when pressed.
    const TextBox box{name, icon_right, 3 + dy, w - 4 - icon_right, 39};
    draw_fitted_text(cr, words, word, box,
                     {30 + (w - 30) / 2 + 2, h / 2 - 2 + dy, 25, 0xFFFFFF, Weight::Bold, kInk, 4});
    return c;
}

std::shared_ptr<Canvas> plain(int w, int h, uint32_t colour) {
    auto c = std::make_shared<Canvas>(w, h);
    set_rgb(c->cr(), colour);
    cairo_paint(c->cr());
    return c;
}

// A swatch face: unselected at the left, selected at the right; the centre of
// each half is exactly the colour.
std::shared_ptr<Canvas> swatch_face(const Canvas& frame, int n, uint32_t colour) {
    const Rect slot = swatch_slot(n);
    auto c = std::make_shared<Canvas>(128, 64);
    auto bg = cut(frame, slot);
    c->copy_from(*bg, 0, 0);
    cairo_t* cr = c->cr();
    cairo_save(cr);
    cairo_set_source_surface(cr, bg->surface(), 64, 0);
    cairo_rectangle(cr, 64, 0, 64, 64);
    cairo_fill(cr);
    cairo_restore(cr);
    const uint32_t edge = (colour & 0xFFFFFF) == 0 ? 0x555555 : darker(colour, 0.45);
    // unselected: a paint drop in its socket
    cairo_arc(cr, 32, 32, 21, 0, 2 * M_PI);
    set_rgb(cr, colour);
    cairo_fill_preserve(cr);
    set_rgb(cr, edge);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_arc(cr, 24, 24, 4.5, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF, 0.45);
    cairo_fill(cr);
    // selected: a glowing socket, a bigger drop in a white and purple ring, a star
    rounded_rect(cr, 64 + 2, 2, 60, 60, 15);
    set_rgb(cr, 0xFFE45C);
    cairo_fill_preserve(cr);
    set_rgb(cr, 0xFF8A00);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_arc(cr, 96, 32, 27, 0, 2 * M_PI);
    set_rgb(cr, kFrame);
    cairo_fill(cr);
    cairo_arc(cr, 96, 32, 24, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    cairo_arc(cr, 96, 32, 20, 0, 2 * M_PI);
    set_rgb(cr, colour);
    cairo_fill(cr);
    cairo_arc(cr, 89, 25, 4.5, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF, 0.45);
    cairo_fill(cr);
    star_path(cr, 119, 8, 7, 3, 5);
    set_rgb(cr, 0xFF8A00);
    cairo_fill(cr);
    // the centres, to the byte
    c->set_pixel(32, 32, 0xFF000000u | colour);
    c->set_pixel(96, 32, 0xFF000000u | colour);
    return c;
}

std::shared_ptr<Canvas> color_button(const Canvas& frame, int family) {
    const Rect slot = {kColorX[family], kColorY, 60, 65};
    auto bg = cut(frame, slot);
    auto c = std::make_shared<Canvas>(60, 130);
    cairo_t* cr = c->cr();
    for (int half = 0; half < 2; ++half) {
        const bool selected = half == 1;
        const double oy = 65.0 * half;
        cairo_save(cr);
        cairo_set_source_surface(cr, bg->surface(), 0, oy);
        cairo_rectangle(cr, 0, oy, 60, 65);
        cairo_fill(cr);
        rounded_rect(cr, 2, oy + 2, 56, 61, 12);
        set_rgb(cr, selected ? 0xFFE45C : 0xFFFFFF, selected ? 1.0 : 0.6);
        cairo_fill_preserve(cr);
        set_rgb(cr, selected ? 0xFF8A00 : 0x9BB8E0);
        cairo_set_line_width(cr, selected ? 3.5 : 2);
        cairo_stroke(cr);
        for (int k = 0; k < 4; ++k) {
            const uint32_t col = palette_colour(28 * family + kFamilyShowcase[family][k] + 1);
            const double cx = 12 + 12 * k;
            const double lift = selected ? 5 : 0;
            const double tip = oy + 8 + ((k % 2) ? 4 : 0) - lift;
            crayon(cr, cx, tip, 46, 10.5, M_PI / 2 * 3, col);
        }
        if (selected) {
            star_path(cr, 50, oy + 10, 6, 2.6, 5);
            set_rgb(cr, 0xFFFFFF);
            cairo_fill_preserve(cr);
            set_rgb(cr, 0xFF8A00);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }
    return c;
}

std::shared_ptr<Canvas> titles(const Canvas& frame, const fs::path& list, const Words& words) {
    auto bg = cut(frame, kTitleSlot);
    auto c = std::make_shared<Canvas>(196, 2040);
    cairo_t* cr = c->cr();
    std::vector<std::string> row_text(51);
    std::ifstream in(list);
    if (!in) fail("cannot read " + list.string());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        int row = -1;
        ls >> row;
        std::string text;
        std::getline(ls, text);
        text.erase(0, text.find_first_not_of(' '));
        // Pages from 100 on carry their title in a picture of their own.
        if (row >= 100 && !text.empty()) continue;
        if (row < 0 || row > 50 || text.empty()) fail("bad title line: " + line);
        // The empty card under the further pages' own titles.
        if (row == 50) fail("title row 50 must stay empty: " + line);
        row_text[row] = text;
    }
    for (int r = 0; r < 51; ++r) {
        const double oy = 40.0 * r;
        cairo_set_source_surface(cr, bg->surface(), 0, oy);
        cairo_rectangle(cr, 0, oy, 196, 40);
        cairo_fill(cr);
        rounded_rect(cr, 2, oy + 2, 192, 36, 13);
        set_rgb(cr, kCream);
        cairo_fill_preserve(cr);
        set_rgb(cr, kFrame);
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        if (row_text[r].empty()) continue;
        // Inside the rim, with a little room at the rounded ends.
        const TextBox box{"Titles", 10, oy + 5, 176, 30};
        draw_fitted_text(cr, words, words.title(row_text[r]), box, {98, oy + 20, 25, kInk});
    }
    return c;
}

// A cream card with a coloured rim, the common look of the dialogs.
void card(cairo_t* cr, int w, int h, uint32_t rim) {
    set_rgb(cr, rim);
    cairo_paint(cr);
    rounded_rect(cr, 6, 6, w - 12, h - 12, 18);
    set_rgb(cr, 0xFFD90F);
    cairo_fill(cr);
    rounded_rect(cr, 10, 10, w - 20, h - 20, 15);
    set_rgb(cr, kCream);
    cairo_fill(cr);
}

void heart(cairo_t* cr, double x, double y, double s, uint32_t col) {
    heart_path(cr, x, y, s);
    set_rgb(cr, col);
    cairo_fill(cr);
}

// "Version <major>.<minor>" of the build's version: what a parent compares
// with the package (a bug-fix release keeps the picture).
std::string about_version_text(const Words& words) {
    const std::string version = kHuepadVersion;
    const size_t first_dot = version.find('.');
    const size_t second_dot = first_dot == std::string::npos ? first_dot : version.find('.', first_dot + 1);
    // Translators: under the About box's words, small, in a box of 320 x 20
    // pixels; %s is the version number, such as 1.2.
    std::string text = words.say("about", "Version %s");
    const size_t at = text.find("%s");
    if (at == std::string::npos) fail("language " + words.language() + ": \"" + text + "\" lost its %s");
    return text.replace(at, 2, version.substr(0, second_dot));
}

std::shared_ptr<Canvas> about_frame(const Words& words) {
    auto c = std::make_shared<Canvas>(360, 360);
    cairo_t* cr = c->cr();
    card(cr, 360, 360, kFrame);
    rainbow(cr, 180, 120, 95, 9);
    smiling_sun(cr, 70, 70, 18);
    cloud(cr, 290, 95, 22, 0xFFFFFF);
    text_centered(cr, "Huepad K", 180, 140, 46, kFrame, Weight::Bold, 0xFFFFFF, 5);
    // how to colour: pick a crayon, pick a dot, touch the picture
    const double y = 205;
    crayon(cr, 88, y - 18, 44, 12, M_PI / 2 * 3, 0xF04E37);
    cairo_arc(cr, 180, y, 15, 0, 2 * M_PI);
    set_rgb(cr, 0xF04E37);
    cairo_fill_preserve(cr);
    set_rgb(cr, darker(0xF04E37, 0.45));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    heart_path(cr, 272, y, 20);
    set_rgb(cr, 0xF04E37);
    cairo_fill_preserve(cr);
    set_rgb(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (double ax : {128.0, 222.0}) {
        cairo_move_to(cr, ax - 10, y);
        cairo_line_to(cr, ax + 8, y);
        cairo_move_to(cr, ax + 2, y - 7);
        cairo_line_to(cr, ax + 9, y);
        cairo_line_to(cr, ax + 2, y + 7);
        set_rgb(cr, kInk);
        cairo_set_line_width(cr, 3.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    }
    // Translators: the About box's invitation, for a child; one line of 320 x
    // 26 pixels between the little pictures and the version.
    const std::string invitation = words.say("about", "Colour the pictures!");
    draw_fitted_text(cr, words, invitation, {"AboutTextFrame", 20, 237, 320, 26}, {180, 250, 22, kInk});
    // The version line is small already: it keeps its size.
    TextStyle version{180, 276, 15, 0x7A6AA0, Weight::Regular};
    draw_fitted_text(cr, words, about_version_text(words), {"AboutTextFrame", 20, 267, 320, 20}, version);
    heart(cr, 40, 320, 10, 0xFF7EB0);
    heart(cr, 320, 320, 10, 0xFF7EB0);
    return c;
}

std::shared_ptr<Canvas> ask_frame(const Words& words) {
    auto c = std::make_shared<Canvas>(312, 290);
    cairo_t* cr = c->cr();
    card(cr, 312, 290, 0x22B8B0);
    // a big light bulb: the idea of the finished picture
    cairo_save(cr);
    cairo_translate(cr, 156, 88);
    cairo_scale(cr, 2.6, 2.6);
    cairo_arc(cr, 0, -3, 22, 0, 2 * M_PI);
    set_rgb(cr, 0xFFE45C, 0.55);
    cairo_fill(cr);
    bulb(cr, 0xFFB110, 1.6);
    cairo_restore(cr);
    // Translators: the question before the finished picture is shown, on
    // two lines (break it with \n where it reads best), each at most 272
    // pixels wide, above the Yes and No buttons.
    const std::string text = words.say("question", "Show the finished\npicture?");
    TextStyle question{156, 182, 23, kInk};
    question.wrap = Wrap::UpToTwoLines;
    question.line_pitch = 28;
    draw_fitted_text(cr, words, text, {"SolutionAreYouSureFrame", 20, 146, 272, 76}, question);
    return c;
}

std::shared_ptr<Canvas> solution_frame(const Words& words) {
    auto c = std::make_shared<Canvas>(312, 290);
    cairo_t* cr = c->cr();
    card(cr, 312, 290, 0xF2574A);
    // a golden picture frame round the finished picture at (40, 36), 232 x 148
    rounded_rect(cr, 28, 24, 256, 172, 8);
    set_rgb(cr, 0xE0A21A);
    cairo_fill(cr);
    cairo_rectangle(cr, 33, 29, 246, 162);
    set_rgb(cr, 0xFFD35A);
    cairo_fill(cr);
    cairo_rectangle(cr, 37, 33, 238, 154);
    set_rgb(cr, 0xB07A10);
    cairo_fill(cr);
    cairo_rectangle(cr, 40, 36, 232, 148);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    for (double sx : {50.0, 262.0}) {
        star_path(cr, sx, 251, 13, 5.5, 5);
        set_rgb(cr, 0xFFD90F);
        cairo_fill_preserve(cr);
        set_rgb(cr, 0xE08A00);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // Translators: a cheer under the finished picture, one line of 200 x 26
    // pixels between the golden frame and the OK button.
    const std::string cheer = words.say("solution", "Ta-da!");
    draw_fitted_text(cr, words, cheer, {"SolutionFrame", 56, 197, 200, 26}, {156, 209, 20, 0xF2574A});
    return c;
}

std::shared_ptr<Canvas> hills_scene(int w, int h) {
    auto c = std::make_shared<Canvas>(w, h);
    cairo_t* cr = c->cr();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0x8F / 255.0, 0xD3 / 255.0, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0xE2 / 255.0, 0xF6 / 255.0, 1.0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    return c;
}

std::shared_ptr<Canvas> ending_screen(const Words& words) {
    auto c = hills_scene(1024, 768);
    cairo_t* cr = c->cr();
    rainbow(cr, 512, 600, 460, 34);
    smiling_sun(cr, 160, 150, 70);
    cloud(cr, 820, 140, 60, 0xFFFFFF);
    cloud(cr, 430, 110, 40, 0xFFFFFF);
    // hills
    cairo_move_to(cr, 0, 560);
    cairo_curve_to(cr, 200, 470, 400, 520, 520, 560);
    cairo_curve_to(cr, 680, 610, 850, 470, 1024, 520);
    cairo_line_to(cr, 1024, 768);
    cairo_line_to(cr, 0, 768);
    cairo_close_path(cr);
    set_rgb(cr, 0x73C044);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 640);
    cairo_curve_to(cr, 250, 580, 600, 660, 1024, 610);
    cairo_line_to(cr, 1024, 768);
    cairo_line_to(cr, 0, 768);
    cairo_close_path(cr);
    set_rgb(cr, 0x5FA777);
    cairo_fill(cr);
    // flowers along the hill
    const uint32_t petals[] = {0xFF7EB0, 0xFFD90F, 0xFFFFFF, 0xBF30D0, 0xFFA031};
    for (int i = 0; i < 14; ++i) {
        const double x = 40 + i * 72 + (i % 3) * 9, y = 662 + (i % 2) * 30 + (i % 3) * 6;
        if (x > 410 && x < 615) continue;  // keep the button's place clear
        for (int p = 0; p < 5; ++p) {
            const double a = p * 2 * M_PI / 5;
            cairo_arc(cr, x + std::cos(a) * 8, y + std::sin(a) * 8, 6, 0, 2 * M_PI);
            set_rgb(cr, petals[i % 5]);
            cairo_fill(cr);
        }
        cairo_arc(cr, x, y, 5, 0, 2 * M_PI);
        set_rgb(cr, 0xFFB110);
        cairo_fill(cr);
    }
    // Translators: the closing screen's farewell, very large, one line of at
    // most 940 x 150 pixels under the sun.
    const std::string farewell = words.say("goodbye", "Bye-bye!");
    draw_fitted_text(cr, words, farewell, {"EndingScrn", 42, 256, 940, 150},
                     {512, 330, 120, 0xF04E37, Weight::Bold, 0xFFFFFF, 14});
    // Translators: under the farewell, large, one line of at most 460 x 84
    // pixels between two hearts.
    const std::string see_you = words.say("goodbye", "See you soon!");
    draw_fitted_text(cr, words, see_you, {"EndingScrn", 282, 408, 460, 84},
                     {512, 450, 60, kFrame, Weight::Bold, 0xFFFFFF, 10});
    heart(cr, 250, 450, 22, 0xFF7EB0);
    heart(cr, 774, 450, 22, 0xFF7EB0);
    return c;
}

std::shared_ptr<Canvas> intro_picture(const Words& words) {
    auto c = std::make_shared<Canvas>(460, 468);
    cairo_t* cr = c->cr();
    card(cr, 460, 468, kFrame);
    rainbow(cr, 230, 200, 180, 16);
    cloud(cr, 70, 190, 28, 0xFFFFFF);
    cloud(cr, 392, 190, 28, 0xFFFFFF);
    smiling_sun(cr, 230, 150, 36);
    text_centered(cr, "Huepad K", 230, 255, 64, 0xF04E37, Weight::Bold, 0xFFFFFF, 8);
    // Translators: the greeting on the first screen, for a child; one or two
    // lines in a box of 400 x 92 pixels between the name and the crayons.
    const std::string hello = words.say("intro", "Let's colour!");
    TextStyle greeting{230, 315, 30, kFrame};
    greeting.wrap = Wrap::UpToTwoLines;
    greeting.line_pitch = 34;
    draw_fitted_text(cr, words, hello, {"IntroScr", 30, 288, 400, 92}, greeting);
    // a fan of crayons on both sides of the button
    const uint32_t crayons[] = {0xF04E37, 0xFFA031, 0xFFD90F, 0x32AE4C, 0x0099FF, 0x8863DD};
    for (int i = 0; i < 3; ++i) {
        crayon(cr, 60 + i * 30, 385, 62, 15, M_PI / 2 * 3 + (i - 1) * 0.2, crayons[i]);
        crayon(cr, 340 + i * 30, 385, 62, 15, M_PI / 2 * 3 + (i - 1) * 0.2, crayons[i + 3]);
    }
    return c;
}

std::shared_ptr<Canvas> dot_tile() {
    auto c = std::make_shared<Canvas>(8, 8);
    cairo_t* cr = c->cr();
    set_rgb(cr, 0xBFE4FF);
    cairo_paint(cr);
    cairo_arc(cr, 4, 4, 1.7, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    return c;
}

std::shared_ptr<Canvas> icon(int size) {
    auto c = std::make_shared<Canvas>(size, size, CAIRO_FORMAT_ARGB32);
    cairo_t* cr = c->cr();
    cairo_scale(cr, size / 32.0, size / 32.0);
    const uint32_t slices[] = {0xF04E37, 0xFFA031, 0xFFD90F, 0x32AE4C, 0x0099FF, 0x8863DD};
    for (int i = 0; i < 6; ++i) {
        cairo_move_to(cr, 16, 16);
        cairo_arc(cr, 16, 16, 15, i * M_PI / 3, (i + 1) * M_PI / 3);
        cairo_close_path(cr);
        set_rgb(cr, slices[i]);
        cairo_fill(cr);
    }
    cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
    set_rgb(cr, kInk);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 16, 7, 0, 2 * M_PI);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    crayon(cr, 6, 6, 30, 8, M_PI * 1.25, 0xFF7EB0);
    return c;
}

// A crayon whose tip is the top-left pixel, in black and white with clear
// background: drawn without smoothing, then every pixel made fully one of the three.
std::shared_ptr<Canvas> cursor() {
    auto c = std::make_shared<Canvas>(32, 32, CAIRO_FORMAT_ARGB32);
    cairo_t* cr = c->cr();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // outline shape
    auto shape = [&](double grow) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 11 + grow, 4 - grow);
        cairo_line_to(cr, 29 + grow, 22 - grow);
        cairo_line_to(cr, 22 - grow, 29 + grow);
        cairo_line_to(cr, 4 - grow, 11 + grow);
        cairo_close_path(cr);
    };
    shape(0);
    set_rgb(cr, 0x000000);
    cairo_fill(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, 4, 4);
    cairo_line_to(cr, 11, 6.5);
    cairo_line_to(cr, 27, 22.5);
    cairo_line_to(cr, 22.5, 27);
    cairo_line_to(cr, 6.5, 11);
    cairo_close_path(cr);
    set_rgb(cr, 0xFFFFFF);
    cairo_fill(cr);
    // the coloured-in tip and the label line stay black
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 7, 3);
    cairo_line_to(cr, 3, 7);
    cairo_close_path(cr);
    set_rgb(cr, 0x000000);
    cairo_fill(cr);
    cairo_move_to(cr, 10, 16);
    cairo_line_to(cr, 16, 10);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const uint32_t p = c->pixel(x, y);
            const uint32_t a = p >> 24;
            if (a < 128) {
                c->set_pixel(x, y, 0);
            } else {
                const uint32_t lum = ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
                c->set_pixel(x, y, lum > 3 * 128 * a / 255 ? 0xFFFFFFFFu : 0xFF000000u);
            }
        }
    }
    c->set_pixel(0, 0, 0xFF000000u);
    return c;
}

// The rows of the title strip that the six pages show, one under another:
// the whole strip is too tall to read on a contact sheet.
std::shared_ptr<Canvas> title_rows_in_use(const Canvas& strip) {
    auto c = std::make_shared<Canvas>(196, 40 * kPageCount);
    for (int i = 0; i < kPageCount; ++i) {
        cairo_set_source_surface(c->cr(), strip.surface(), 0, 40.0 * (i - pageNumbers[i]));
        cairo_rectangle(c->cr(), 0, 40.0 * i, 196, 40);
        cairo_fill(c->cr());
    }
    return c;
}

// Every picture that holds words, in the language of `words`, by name.
std::vector<std::pair<std::string, std::shared_ptr<Canvas>>> word_pictures(const Context& ctx, const Canvas& frame,
                                                                           const Words& words) {
    std::vector<std::pair<std::string, std::shared_ptr<Canvas>>> out;
    out.emplace_back("Titles", titles(frame, ctx.sources / "pages" / "titles.txt", words));
    const auto check = [](cairo_t* cr) { icon_check(cr, 12); };
    const auto cross = [](cairo_t* cr) { icon_cross(cr, 10); };
    // Where each icon ends on the face (with its outline; the arrow of the
    // door may touch the first letter's side room): the word has the rest.
    constexpr double kDoorRight = 50, kCheckRight = 48, kCrossRight = 46;
    // Translators: on the red button that ends the program, beside a door;
    // one word of at most 74 x 39 pixels (70 on the closing screen).
    const std::string quit = words.say("button", "Quit");
    // Translators: on the green button with a tick that closes a box or
    // starts colouring; at most 78 x 39 pixels.
    const std::string ok = words.say("button", "OK");
    // Translators: the green button with a tick that answers "Show the
    // finished picture?"; at most 78 x 39 pixels.
    const std::string yes = words.say("button", "Yes");
    // Translators: the red button with a cross beside Yes; at most 80 x 39
    // pixels.
    const std::string no = words.say("button", "No");
    for (bool pressed : {false, true}) {
        const char* name = pressed ? "QuitBtnDn" : "QuitBtn";
        out.emplace_back(
            name, word_face(cut(frame, kControlSlots[0]), name, 0xFF6B5A, icon_door, kDoorRight, words, quit, pressed));
    }
    for (bool pressed : {false, true}) {
        const char* ok_name = pressed ? "OKButtonDown" : "OKButtonUp";
        out.emplace_back(ok_name,
                         word_face(plain(128, 50, kCream), ok_name, 0x4CC34C, check, kCheckRight, words, ok, pressed));
        const char* yes_name = pressed ? "YesButtonDown" : "YesButtonUp";
        out.emplace_back(
            yes_name, word_face(plain(128, 50, kCream), yes_name, 0x4CC34C, check, kCheckRight, words, yes, pressed));
        const char* no_name = pressed ? "NoButtonDown" : "NoButtonUp";
        out.emplace_back(no_name,
                         word_face(plain(128, 50, kCream), no_name, 0xF2574A, cross, kCrossRight, words, no, pressed));
    }
    out.emplace_back("AboutTextFrame", about_frame(words));
    out.emplace_back("SolutionAreYouSureFrame", ask_frame(words));
    out.emplace_back("SolutionFrame", solution_frame(words));
    const auto ending = ending_screen(words);
    out.emplace_back("EndingScrn", ending);
    for (bool pressed : {false, true}) {
        const char* name = pressed ? "QuitBtnDnEnd" : "QuitBtnUpEnd";
        out.emplace_back(name, word_face(cut(*ending, {450, 696, 124, 52}), name, 0xFF6B5A, icon_door, kDoorRight,
                                         words, quit, pressed));
    }
    out.emplace_back("IntroScr", intro_picture(words));
    return out;
}

}  // namespace

void make_art(Context& ctx) {
    const auto frame = screen_frame();
    ctx.sheet.push_back({"(screen frame)", frame});
    {
        auto tb = std::make_shared<Canvas>(1024, 180);
        tb->copy_from(*frame, 0, 0);
        cairo_set_source_surface(tb->cr(), frame->surface(), 0, 90 - 678);
        cairo_rectangle(tb->cr(), 0, 90, 1024, 90);
        cairo_fill(tb->cr());
        save(ctx, "TopBottomBorder", tb);
        auto lr = std::make_shared<Canvas>(180, 588);
        lr->copy_from(*frame, 0, 90);
        cairo_set_source_surface(lr->cr(), frame->surface(), 90 - 934, -90);
        cairo_rectangle(lr->cr(), 90, 0, 90, 588);
        cairo_fill(lr->cr());
        save(ctx, "LeftRightBorder", lr);
    }
    const auto english = word_pictures(ctx, *frame, Words());
    for (const auto& [name, picture] : english) save(ctx, name, picture);

    // The control faces without words: Print, Clear, Solve, Info, Up, Down.
    struct Control {
        const char* up;
        const char* down;
        uint32_t colour;
        IconFn icon;
    };
    const Control controls[6] = {
        {"PrintBtn", "PrintBtnDn", 0x4B9BFF, icon_printer},
        {"ClearBtn", "ClearBtnDn", 0xFF7EB0, icon_eraser},
        {"SolveBtn", "SolveBtnDn", 0x22B8B0, icon_bulb},
        {"InfoBtn", "InfoBtnDn", 0xA77BF3, icon_info},
        {"UpBtn", "UpBtnDn", 0x52C456, [](cairo_t* cr) { icon_arrow(cr, -1); }},
        {"DownBtn", "DownBtnDn", 0x52C456, [](cairo_t* cr) { icon_arrow(cr, 1); }},
    };
    for (int i = 0; i < 6; ++i) {
        for (bool pressed : {false, true})
            save(ctx, pressed ? controls[i].down : controls[i].up,
                 control_face(*frame, kControlSlots[i + 1], controls[i].colour, controls[i].icon, pressed));
    }

    // The same pictures in every other language. One that comes out as the
    // English one (a word every language spells alike) is not written: the
    // program falls back to the English picture.
    for (const Words& words : ctx.languages) {
        std::vector<SheetItem> sheet;
        const fs::path folder = ctx.resources / "lang" / words.language() / "bitmaps";
        fs::create_directories(folder);
        const auto pictures = word_pictures(ctx, *frame, words);
        for (size_t i = 0; i < pictures.size(); ++i) {
            const auto& [name, picture] = pictures[i];
            sheet.push_back({name, name == "Titles" ? title_rows_in_use(*picture) : picture});
            if (bmp24_bytes(*picture) != bmp24_bytes(*english[i].second))
                write_bmp24(folder / (name + ".bmp"), *picture);
        }
        const auto more = ctx.language_sheets.find(words.language());
        if (more != ctx.language_sheets.end()) sheet.insert(sheet.end(), more->second.begin(), more->second.end());
        write_contact_sheet(sheet, ctx.out / ("contact-sheet-" + words.language() + ".png"));
    }
    save(ctx, "DotPattern", dot_tile());

    for (int family = 0; family < 8; ++family) {
        const auto face = color_button(*frame, family);
        write_bmp24(ctx.resources / "bitmaps" / (std::to_string(91 + family) + ".bmp"), *face);
        ctx.sheet.push_back({std::to_string(91 + family), face});
    }
    for (int family = 0; family < 8; ++family) {
        for (int n = 0; n < 28; ++n) {
            const int id = 101 + 28 * family + n;
            const auto face = swatch_face(*frame, n, palette_colour(28 * family + n + 1));
            write_bmp24(ctx.resources / "bitmaps" / (std::to_string(id) + ".bmp"), *face);
            ctx.sheet.push_back({std::to_string(id), face});
        }
    }
    const auto ic = icon(32);
    write_bmp32(ctx.resources / "HPDIcon.bmp", *ic);
    ctx.sheet.push_back({"HPDIcon", ic});
    // The same icon for the desktop menu, in the usual hicolor sizes.
    fs::create_directories(ctx.icons);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const fs::path png = ctx.icons / ("huepad-k-" + std::to_string(size) + ".png");
        if (cairo_surface_write_to_png(icon(size)->surface(), png.c_str()) != CAIRO_STATUS_SUCCESS)
            fail("cannot write " + png.string());
    }
    const auto cur = cursor();
    write_bmp32(ctx.resources / "EditCursor.bmp", *cur);
    ctx.sheet.push_back({"EditCursor", cur});
}

}  // namespace huepad::gen
