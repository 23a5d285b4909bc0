/*
 * Bitmaps own their pixels; DeviceContexts only borrow a SurfaceView, turn context coordinates
 * into surface coordinates by adding m_origin, and cut each drawing step to every clip rectangle.
 * Each piece drawn is reported to the ScreenDamage when one was given. Frames, single pixels and
 * opaque text backgrounds all go through fill_rect, while outside drawers, images and glyphs go
 * through draw_clipped. Clip rectangles are cut to the surface when the context is made, so no
 * drawing step checks the surface bounds again.
 */
#include "platform/window/device_context.h"

#include <cstring>

namespace huepad {

Bitmap::Bitmap(int32_t width, int32_t height) {
    // A zero or negative size leaves an empty bitmap whose view has no pixels, so a context over
    // it gets no clip and draws nothing.
    if (width <= 0 || height <= 0) return;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

SurfaceView Bitmap::view() {
    if (m_pixels.empty()) return {};
    // Rows are packed, so the pitch equals the width.
    return SurfaceView{m_pixels.data(), m_width, m_height, m_width};
}

const Brush* hollow_brush() {
    static const Brush hollow{0, true};
    return &hollow;
}

DeviceContext::DeviceContext(Bitmap& bitmap) : m_surface(bitmap.view()) {
    if (m_surface.pixels) m_clip.push_back({0, 0, m_surface.width, m_surface.height});
}

DeviceContext::DeviceContext(const SurfaceView& surface, Point origin, std::vector<Rect> clip, ScreenDamage* damage)
    : m_surface(surface), m_origin(origin), m_damage(damage) {
    const Rect bounds{0, 0, surface.width, surface.height};
    for (const Rect& r : clip) {
        const Rect c = r.intersect(bounds);
        // Pieces outside the surface are dropped, and every piece is dropped when the surface has
        // no pixels.
        if (!c.empty() && surface.pixels) m_clip.push_back(c);
    }
}

void DeviceContext::fill_rect(const Rect& r, uint32_t colour) {
    // Example: origin (100, 50) and r {0, 0, 10, 10} fill surface {100, 50, 110, 60}, cut to and
    // marked once per clip piece.
    const Rect s = r.offset(m_origin.x, m_origin.y);
    for (const Rect& c : m_clip) {
        const Rect a = s.intersect(c);
        if (a.empty()) continue;
        for (int32_t y = a.top; y < a.bottom; ++y) {
            uint32_t* p = m_surface.row(y) + a.left;
            std::fill(p, p + a.width(), colour);
        }
        mark_dirty(a);
    }
}

void DeviceContext::fill_rect(const Rect& r, const Brush& brush) {
    if (!brush.hollow) fill_rect(r, brush.colour);
}

// Four one-pixel strips inside r; corners are filled twice. Example: r {0, 0, 4, 3} gives rows y 0
// and 2 and columns x 0 and 3.
void DeviceContext::frame_rect(const Rect& r, uint32_t colour) {
    if (r.empty()) return;
    fill_rect({r.left, r.top, r.right, r.top + 1}, colour);
    fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fill_rect({r.left, r.top, r.left + 1, r.bottom}, colour);
    fill_rect({r.right - 1, r.top, r.right, r.bottom}, colour);
}

void DeviceContext::set_pixel(int32_t x, int32_t y, uint32_t colour) { fill_rect({x, y, x + 1, y + 1}, colour); }

uint32_t DeviceContext::pixel(int32_t x, int32_t y) const {
    const int32_t sx = x + m_origin.x;
    const int32_t sy = y + m_origin.y;
    // Checked against the surface, not the clip, so pixels hidden from drawing can still be read.
    if (!m_surface.pixels || sx < 0 || sy < 0 || sx >= m_surface.width || sy >= m_surface.height) return 0;
    return m_surface.at(sx, sy);
}

void DeviceContext::copy_from(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext& source, int32_t sx,
                              int32_t sy) {
    if (w <= 0 || h <= 0 || !source.m_surface.pixels) return;
    // Source rectangle in source-surface coordinates, cut to the source surface;
    // the destination moves with any cut.
    Rect src = Rect::from_size(sx + source.m_origin.x, sy + source.m_origin.y, w, h);
    // When the source is cut, the destination moves by the same amount. Example: origin 0 and sx =
    // -2 cut two columns off, so the copy starts at x + 2 and is w - 2 wide.
    const Rect src_cut = src.intersect({0, 0, source.m_surface.width, source.m_surface.height});
    if (src_cut.empty()) return;
    const int32_t dx0 = x + m_origin.x + (src_cut.left - src.left);
    const int32_t dy0 = y + m_origin.y + (src_cut.top - src.top);
    const Rect dst = Rect::from_size(dx0, dy0, src_cut.width(), src_cut.height());
    const bool same = source.m_surface.pixels == m_surface.pixels;
    std::vector<uint32_t> scratch;
    for (const Rect& c : m_clip) {
        const Rect a = dst.intersect(c);
        if (a.empty()) continue;
        const int32_t ox = src_cut.left - dst.left;
        const int32_t oy = src_cut.top - dst.top;
        const auto row_bytes = static_cast<size_t>(a.width()) * sizeof(uint32_t);
        // Within one surface the source and destination rows may overlap (a scroll by one row,
        // say); reading every row into scratch before writing any keeps rows from being
        // overwritten before they are read.
        if (same) {
            // Copy through a scratch block so overlapping areas come out right.
            scratch.resize(static_cast<size_t>(a.width()) * a.height());
            for (int32_t yy = a.top; yy < a.bottom; ++yy) {
                std::memcpy(&scratch[static_cast<size_t>(yy - a.top) * a.width()],
                            source.m_surface.row(yy + oy) + a.left + ox, row_bytes);
            }
            for (int32_t yy = a.top; yy < a.bottom; ++yy) {
                std::memcpy(m_surface.row(yy) + a.left, &scratch[static_cast<size_t>(yy - a.top) * a.width()],
                            row_bytes);
            }
        } else {
            for (int32_t yy = a.top; yy < a.bottom; ++yy) {
                std::memcpy(m_surface.row(yy) + a.left, source.m_surface.row(yy + oy) + a.left + ox, row_bytes);
            }
        }
        mark_dirty(a);
    }
}

void DeviceContext::copy_from(int32_t x, int32_t y, const Bitmap& source, int32_t sx, int32_t sy, int32_t w,
                              int32_t h) {
    if (source.empty()) return;
    // The context over the bitmap is only read from in the copy below.
    DeviceContext src(const_cast<Bitmap&>(source));
    copy_from(x, y, w, h, src, sx, sy);
}

template <typename Mark>
void DeviceContext::draw_clipped(const Rect* bounds, const DrawFunction& draw, Mark mark) {
    for (const Rect& clip : m_clip) {
        const Rect c = bounds ? clip.intersect(bounds->offset(m_origin.x, m_origin.y)) : clip;
        if (c.empty()) continue;
        // The view starts at the clip piece's top-left with the surface's pitch. Example: origin
        // (100, 50) and a piece at (120, 60) give origin (-20, -10), so context point (30, 20)
        // lands at view (10, 10), surface (130, 70).
        SurfaceView v{m_surface.row(c.top) + c.left, c.width(), c.height(), m_surface.pitch};
        draw(v, Point{m_origin.x - c.left, m_origin.y - c.top});
        mark(c);
    }
}

void DeviceContext::draw_with(const DrawFunction& draw) {
    draw_clipped(nullptr, draw, [this](const Rect& c) { mark_dirty(c); });
}

void DeviceContext::draw_with(const Rect& bounds, const DrawFunction& draw) {
    draw_clipped(&bounds, draw, [this](const Rect& c) { mark_dirty(c); });
}

void DeviceContext::draw_with(const Rect& bounds, const std::vector<Rect>& changed, const DrawFunction& draw) {
    draw_clipped(&bounds, draw, [&](const Rect& c) {
        // Only the given pieces count as changed here, not the whole area handed to the drawer.
        if (m_damage) m_damage->add_pieces(changed, m_origin, c);
    });
}

void DeviceContext::blit_indexed8(int32_t x, int32_t y, const DibImage& image, const uint32_t table[256]) {
    draw_with([&](const SurfaceView& view, Point origin) {
        huepad::blit_indexed8(view, x + origin.x, y + origin.y, image, table);
    });
}

bool DeviceContext::blit_true_colour(int32_t x, int32_t y, const DibImage& image, int bits_per_pixel) {
    // Other depths are refused before anything is drawn.
    if (bits_per_pixel != 16 && bits_per_pixel != 24 && bits_per_pixel != 32) return false;
    draw_with([&](const SurfaceView& view, Point origin) {
        huepad::blit_true_colour(view, x + origin.x, y + origin.y, image, bits_per_pixel);
    });
    return true;
}

const Font* DeviceContext::select_font(const Font* font) {
    // Each setter returns the value it replaces, so a caller can put it back afterwards.
    const Font* old = m_font;
    m_font = font;
    return old;
}

uint32_t DeviceContext::set_text_colour(uint32_t colour) {
    const uint32_t old = m_text_colour;
    m_text_colour = colour;
    return old;
}

BackgroundMode DeviceContext::set_background_mode(BackgroundMode mode) {
    const BackgroundMode old = m_background_mode;
    m_background_mode = mode;
    return old;
}

uint32_t DeviceContext::set_background_colour(uint32_t colour) {
    const uint32_t old = m_background_colour;
    m_background_colour = colour;
    return old;
}

Size DeviceContext::measure_text(std::string_view utf8) const { return m_font ? m_font->measure(utf8) : Size{}; }

void DeviceContext::draw_text(int32_t x, int32_t y, std::string_view utf8) {
    const FontFace* face = m_font ? m_font->face() : nullptr;
    if (!face || utf8.empty()) return;
    // The measured line box is filled before the glyphs go on top; going through fill_rect clips
    // it and marks it changed.
    if (m_background_mode == BackgroundMode::Opaque) {
        const Size s = face->measure(utf8);
        fill_rect(Rect::from_size(x, y, s.width, s.height), m_background_colour);
    }
    draw_with([&](const SurfaceView& view, Point origin) {
        face->draw(view, x + origin.x, y + origin.y, utf8, m_text_colour);
    });
}

// Splits at '\n' into paragraphs, then adds space-separated words while the measured line fits. A
// word wider than `width` still gets a line of its own and is never split. Example: "a\n" gives
// "a" and an empty last line. Without a font every width measures 0, so each paragraph stays one
// line.
std::vector<std::string> DeviceContext::wrap_text(std::string_view utf8, int32_t width) const {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= keeps a trailing newline, giving a final empty paragraph.
    while (start <= utf8.size()) {
        const size_t nl = utf8.find('\n', start);
        const std::string_view para =
            utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string_view::npos) j = para.size();
            const std::string word(para.substr(i, j - i));
            const std::string candidate = line.empty() ? word : line + " " + word;
            // The first word of a line is always taken, so a line is never empty unless its
            // paragraph is.
            if (!line.empty() && measure_text(candidate).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = j + 1;
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

int32_t DeviceContext::draw_text_in(const Rect& r, std::string_view utf8, uint32_t flags) {
    const FontFace* face = m_font ? m_font->face() : nullptr;
    if (!face) return 0;
    std::vector<std::string> lines;
    if (flags & DT_WORDBREAK) {
        lines = wrap_text(utf8, r.width());
    } else {
        lines.emplace_back(utf8);
    }
    const int32_t line_height = face->line_height();
    const auto total = static_cast<int32_t>(lines.size()) * line_height;
    int32_t y = r.top;
    // Example: height 20, one line of height 14 puts y at top + 3; text taller than r starts above
    // r.top and is cut only by the clip, not by r.
    if (flags & DT_VCENTER) y = r.top + (r.height() - total) / 2;
    for (const std::string& line : lines) {
        const int32_t w = face->measure(line).width;
        int32_t x = r.left;
        // DT_CENTER wins over DT_RIGHT when both are set.
        if (flags & DT_CENTER)
            x = r.left + (r.width() - w) / 2;
        else if (flags & DT_RIGHT)
            x = r.right - w;
        draw_text(x, y, line);
        y += line_height;
    }
    return total;
}

Rect DeviceContext::clip_box() const {
    Rect box;
    // Bounds of the union: it may cover gaps between clip pieces. With no clip the result is an
    // empty Rect.
    for (const Rect& c : m_clip) box = box.unite(c);
    return box.empty() ? Rect{} : box.offset(-m_origin.x, -m_origin.y);
}

bool DeviceContext::is_visible(const Rect& r) const {
    // Moved into surface coordinates to compare with the clip pieces.
    const Rect s = r.offset(m_origin.x, m_origin.y);
    for (const Rect& c : m_clip) {
        if (s.intersects(c)) return true;
    }
    return false;
}

}  // namespace huepad
