/*
 * Provides the cairo drawing primitives the generator's pictures are built from. Colour helpers
 * unpack 0xRRGGBB integers and blend them channel by channel. Path builders only add a closed
 * sub-path and leave filling or stroking to the caller. The widgets (crayon, candy button, sun,
 * cloud, rainbow) draw and paint themselves inside cairo_save/cairo_restore, so the caller's
 * transform and line settings survive them, though set_rgb alone does not. Text is measured and
 * drawn through one internal layout builder, so both use the same font description, and each
 * layout is released within the call that made it.
 */
#include <pango/pangocairo.h>

#include <cmath>

#include "tools/gen/gen.h"

namespace huepad::gen {

// Only bits 23..0 are read, so a value with a top byte set, such as 0xFFFFFFFF, still gives white.
void set_rgb(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Shifts 0, 8 and 16 blend blue, green and red separately, rounding to nearest. mix(0x000000,
// 0xFF0000, 0.5) gives red 127.5, which rounds to 128, so the result is 0x800000. The top byte of
// the result is always 0.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}
// darker(0x808080, 0.5) gives 0x404040; lighter(0x808080, 0.5) gives 191.5, which rounds to 192,
// so 0xC0C0C0.
uint32_t darker(uint32_t rgb, double f) { return mix(rgb, 0x000000, f); }
uint32_t lighter(uint32_t rgb, double f) { return mix(rgb, 0xFFFFFF, f); }

// The four corner arcs are traced clockwise on screen, starting at the top-right corner, and
// cairo_arc joins each arc to the previous end with a straight edge. The new sub-path keeps the
// shape from being joined to whatever point the caller's path ended on.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Even i takes r_out and odd i takes r_in, giving 2*points vertices spaced pi/points apart. The
// -pi/2 term puts the first outer point straight up when rot is 0. With points = 5, the outer
// points fall at -90, -18, 54, 126 and 198 degrees.
void star_path(cairo_t* cr, double cx, double cy, double r_out, double r_in, int points, double rot) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 2 * points; ++i) {
        const double a = rot - M_PI / 2 + i * M_PI / points;
        const double r = (i % 2 == 0) ? r_out : r_in;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// Two mirrored cubic curves run from the bottom point at cy + 0.9s, up through the left lobe to
// the notch at cy - 0.35s, then back down through the right lobe.
void heart_path(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.9);
    cairo_curve_to(cr, cx - s * 1.3, cy + s * 0.1, cx - s * 0.9, cy - s * 0.9, cx, cy - s * 0.35);
    cairo_curve_to(cr, cx + s * 0.9, cy - s * 0.9, cx + s * 1.3, cy + s * 0.1, cx, cy + s * 0.9);
    cairo_close_path(cr);
}

namespace {
// The size is absolute pixels times PANGO_SCALE. desc is freed at once because the layout keeps
// its own copy. The caller owns the returned layout and must g_object_unref it. Centre alignment
// only matters for multi-line text.
PangoLayout* make_layout(cairo_t* cr, const std::string& text, double px, Weight weight) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Andika");
    pango_font_description_set_weight(desc, weight == Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    return layout;
}
}  // namespace

// The ink height covers only the drawn glyphs, while the logical width includes the advances. This
// is the same width text_centered uses to place text and returns.
TextExtents text_extents(cairo_t* cr, const std::string& text, double px, Weight weight) {
    PangoLayout* layout = make_layout(cr, text, px, weight);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    g_object_unref(layout);
    return {static_cast<double>(ink.height), static_cast<double>(logical.width)};
}

double text_width(cairo_t* cr, const std::string& text, double px, Weight weight) {
    return text_extents(cr, text, px, weight).logical_width;
}

// The outline is stroked before the glyphs are filled, so the fill covers the inner half of the
// stroke and only the outer half shows. outline is masked to its colour bytes, so the default
// 0xFFFFFFFF means white.
double text_centered(cairo_t* cr, const std::string& text, double cx, double cy, double px, uint32_t rgb, Weight weight,
                     uint32_t outline, double outline_width) {
    PangoLayout* layout = make_layout(cr, text, px, weight);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Centre the ink of the letters, so the text sits in the middle whatever its ascent.
    const double x = cx - logical.width / 2.0;
    // ink.y is the ink's top measured from the layout's top. With ink.y = 10, ink.height = 20 and
    // cy = 50, y is 30 and the ink spans 40..60.
    const double y = cy - (ink.y + ink.height / 2.0);
    cairo_save(cr);
    cairo_move_to(cr, x, y);
    if (outline_width > 0) {
        pango_cairo_layout_path(cr, layout);
        set_rgb(cr, outline & 0xFFFFFF);
        cairo_set_line_width(cr, outline_width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        // cairo_stroke clears both the path and the current point, so the layout must be
        // positioned again before it is shown.
        cairo_move_to(cr, x, y);
    }
    set_rgb(cr, rgb);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return logical.width;
}

// Layers are painted cone, body, label and stripes, outline, gloss. Because the label fill covers
// the body's first stroke, the body outline is stroked again afterwards. With length 100 and width
// 20, the cone is 22 long, the body spans x -100..-22 with corner radius 3.5, and the label spans
// -72..-32.
void crayon(cairo_t* cr, double x, double y, double length, double width, double angle, uint32_t body) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    // (0, 0) is the tip; the body runs towards negative x.
    const double tip = width * 1.1, w2 = width / 2;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, std::max(1.0, width * 0.12));
    // cone
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, -tip, -w2 * 0.75);
    cairo_line_to(cr, -tip, w2 * 0.75);
    cairo_close_path(cr);
    set_rgb(cr, lighter(body, 0.15));
    cairo_fill_preserve(cr);
    set_rgb(cr, darker(body, 0.55));
    cairo_stroke(cr);
    // body
    rounded_rect(cr, -length, -w2, length - tip, width, w2 * 0.35);
    set_rgb(cr, body);
    cairo_fill_preserve(cr);
    set_rgb(cr, darker(body, 0.55));
    cairo_stroke(cr);
    // paper label with two stripes
    cairo_rectangle(cr, -length * 0.72, -w2, length * 0.4, width);
    set_rgb(cr, lighter(body, 0.55));
    cairo_fill(cr);
    set_rgb(cr, darker(body, 0.2));
    cairo_rectangle(cr, -length * 0.70, -w2, width * 0.14, width);
    cairo_rectangle(cr, -length * 0.35, -w2, width * 0.14, width);
    cairo_fill(cr);
    rounded_rect(cr, -length, -w2, length - tip, width, w2 * 0.35);
    set_rgb(cr, darker(body, 0.55));
    cairo_stroke(cr);
    // gloss
    cairo_rectangle(cr, -length + 2, -w2 + width * 0.18, length - tip - 4, width * 0.14);
    set_rgb(cr, 0xFFFFFF, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
}

void candy_button(cairo_t* cr, double x, double y, double w, double h, double r, uint32_t colour, bool pressed) {
    cairo_save(cr);
    // A pressed button shrinks the drop from 4 to 1 and moves the face down 3 pixels. With h = 40
    // raised, the top face spans y..y+33, the side shows below it to y+38, and the shadow reaches
    // y+40.
    const double drop = pressed ? 1.0 : 4.0;
    const double shift = pressed ? 3.0 : 0.0;
    // shadow
    rounded_rect(cr, x + 1, y + drop + shift, w - 2, h - drop - shift, r);
    set_rgb(cr, 0x000000, 0.22);
    cairo_fill(cr);
    // side (the depth of the button)
    rounded_rect(cr, x, y + shift, w, h - drop - shift + 2, r);
    set_rgb(cr, darker(colour, 0.35));
    cairo_fill(cr);
    // top
    const double th = h - drop - 3 - shift;
    rounded_rect(cr, x, y + shift, w, th, r);
    // This vertical gradient runs exactly over the top face, lighter at the top when raised and
    // darker when pressed. Destroying the pattern after the fill is fine because cairo_set_source
    // holds its own reference.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y + shift, 0, y + shift + th);
    const uint32_t top = pressed ? darker(colour, 0.12) : lighter(colour, 0.25);
    const uint32_t bottom = pressed ? darker(colour, 0.2) : colour;
    cairo_pattern_add_color_stop_rgb(g, 0, ((top >> 16) & 255) / 255.0, ((top >> 8) & 255) / 255.0,
                                     (top & 255) / 255.0);
    cairo_pattern_add_color_stop_rgb(g, 1, ((bottom >> 16) & 255) / 255.0, ((bottom >> 8) & 255) / 255.0,
                                     (bottom & 255) / 255.0);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set_rgb(cr, darker(colour, 0.45));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // gloss
    if (!pressed) {
        // The gloss is inset by r/2 at each side and covers the upper 32% of the face.
        rounded_rect(cr, x + r * 0.5, y + 3, w - r, th * 0.32, r * 0.6);
        set_rgb(cr, 0xFFFFFF, 0.35);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Twelve rays every 30 degrees run from 1.22r to 1.55r and are stroked as a single path. Each fill
// or stroke clears the path, so the eyes, smile and cheeks start without a connecting line. Angles
// 0.2pi..0.8pi lie below the centre in cairo's y-down space, which curves the smile upwards.
void smiling_sun(cairo_t* cr, double cx, double cy, double r) {
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        cairo_move_to(cr, cx + std::cos(a) * r * 1.22, cy + std::sin(a) * r * 1.22);
        cairo_line_to(cr, cx + std::cos(a) * r * 1.55, cy + std::sin(a) * r * 1.55);
    }
    set_rgb(cr, 0xFFB110);
    cairo_set_line_width(cr, r * 0.16);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    set_rgb(cr, 0xFFD90F);
    cairo_fill_preserve(cr);
    set_rgb(cr, 0xE8A200);
    cairo_set_line_width(cr, r * 0.07);
    cairo_stroke(cr);
    set_rgb(cr, 0x5A3A10);
    cairo_arc(cr, cx - r * 0.33, cy - r * 0.15, r * 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + r * 0.33, cy - r * 0.15, r * 0.1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy + r * 0.05, r * 0.45, M_PI * 0.2, M_PI * 0.8);
    cairo_set_line_width(cr, r * 0.09);
    cairo_stroke(cr);
    set_rgb(cr, 0xFF9966, 0.7);
    cairo_arc(cr, cx - r * 0.55, cy + r * 0.2, r * 0.13, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, cx + r * 0.55, cy + r * 0.2, r * 0.13, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

void cloud(cairo_t* cr, double cx, double cy, double s, uint32_t colour) {
    cairo_save(cr);
    // This clears any path the caller left, so only the cloud's sub-paths are filled.
    cairo_new_path(cr);
    cairo_arc(cr, cx - s * 0.9, cy + s * 0.1, s * 0.55, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx - s * 0.2, cy - s * 0.3, s * 0.75, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + s * 0.65, cy, s * 0.6, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    rounded_rect(cr, cx - s * 1.4, cy, s * 2.6, s * 0.6, s * 0.3);
    set_rgb(cr, colour);
    // Every sub-path winds the same way, so where shapes overlap the winding count is 2 and stays
    // filled. An even-odd rule would punch holes there.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    cairo_restore(cr);
}

void rainbow(cairo_t* cr, double cx, double cy, double r_out, double band) {
    const uint32_t bands[] = {0xF04E37, 0xFFA031, 0xFFD90F, 0x62BB46, 0x0099FF, 0x8863DD};
    cairo_save(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 6; ++i) {
        cairo_new_path(cr);
        // Angles pi..2pi draw the upper half circle. The radius r_out - band*(i + 0.5) centres
        // each stroke in its band: with r_out 100 and band 10, band 0 is stroked at radius 95 and
        // covers 90..100.
        cairo_arc(cr, cx, cy, r_out - band * (i + 0.5), M_PI, 2 * M_PI);
        set_rgb(cr, bands[i]);
        // The extra 0.6 makes neighbouring bands overlap by 0.3 on each side, so no background
        // line shows between them after antialiasing.
        cairo_set_line_width(cr, band + 0.6);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace huepad::gen
