#pragma once
// Drawing: off-screen bitmaps and device contexts. A DeviceContext is a painter
// over a 32-bit surface (0x00RRGGBB) with an origin and a clip made of
// rectangles. Contexts of windows draw into the one 1024 x 768 screen surface,
// offset to the window's client area and clipped to the part of it that is
// visible (children, and windows above it, are cut out, so a child always
// stays above its parent). Contexts of bitmaps draw into the bitmap.
//
// All coordinates are the context's own (client coordinates for a window).
// Threads: UI thread only. A context must not outlive the window or bitmap it
// draws into; it owns nothing and needs no release.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/window/font.h"
#include "platform/window/geometry.h"
#include "platform/window/screen_damage.h"
#include "util/bitmap_blit.h"
#include "util/surface.h"

namespace huepad {

// An off-screen 32-bit image, black when made. Movable; its pixels stay put
// when it is moved, so a context over it stays valid.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int32_t width, int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool empty() const { return m_pixels.empty(); }
    SurfaceView view();
    uint32_t pixel(int32_t x, int32_t y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }

private:
    std::vector<uint32_t> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// A fill for backgrounds. The hollow brush fills nothing.
struct Brush {
    uint32_t colour = 0;
    bool hollow = false;
};
const Brush* hollow_brush();  // the one stock hollow brush, valid for the whole run

enum class BackgroundMode { Transparent, Opaque };

// Text placement for draw_text_in (single line unless WordBreak).
enum : uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_WORDBREAK = 0x10,
};

class DeviceContext {
public:
    DeviceContext() = default;  // draws nowhere
    // A context over an off-screen bitmap: origin (0, 0), clipped to the bitmap.
    explicit DeviceContext(Bitmap& bitmap);
    // A context over any surface with an origin (where the context's (0, 0)
    // lies in the surface) and a clip in surface coordinates. `damage`, when
    // given, gets every area drawn (the screen's record of what changed).
    DeviceContext(const SurfaceView& surface, Point origin, std::vector<Rect> clip, ScreenDamage* damage = nullptr);

    // Drawing.
    void fill_rect(const Rect& r, uint32_t colour);
    void fill_rect(const Rect& r, const Brush& brush);
    void frame_rect(const Rect& r, uint32_t colour);  // one pixel wide, inside r
    void set_pixel(int32_t x, int32_t y, uint32_t colour);
    // Copies w x h pixels from (sx, sy) of `source` to (x, y) of this context
    // (a straight copy). Source pixels outside the source's surface are skipped.
    // Overlapping copies within one surface are handled.
    void copy_from(int32_t x, int32_t y, int32_t w, int32_t h, const DeviceContext& source, int32_t sx, int32_t sy);
    void copy_from(int32_t x, int32_t y, const Bitmap& source, int32_t sx, int32_t sy, int32_t w, int32_t h);

    // For drawers written against a plain SurfaceView (the DIB blits of
    // util/bitmap_blit.h, the page store): calls `draw` once per visible
    // rectangle with a view of just that rectangle and the position of this
    // context's (0, 0) relative to the view's top-left. A drawer that clips to
    // the view it gets thereby honours the context's clip.
    using DrawFunction = std::function<void(const SurfaceView& view, Point origin)>;
    void draw_with(const DrawFunction& draw);
    // The same for a drawer that touches only `bounds` (context coordinates):
    // the views are cut to it, and only it counts as changed.
    void draw_with(const Rect& bounds, const DrawFunction& draw);
    // The same for a drawer that changes only the pieces `changed` of
    // `bounds` (context coordinates, each within bounds): only they count as
    // changed.
    void draw_with(const Rect& bounds, const std::vector<Rect>& changed, const DrawFunction& draw);

    // Device-independent images (rows stored bottom-up) at (x, y), one source
    // pixel to one pixel, clipped: 8-bit through a 256-entry 0x00RRGGBB table,
    // or true colour of 16, 24 or 32 bits (false for another depth).
    void blit_indexed8(int32_t x, int32_t y, const DibImage& image, const uint32_t table[256]);
    bool blit_true_colour(int32_t x, int32_t y, const DibImage& image, int bits_per_pixel);

    // Reads a pixel in context coordinates; 0 outside the surface.
    uint32_t pixel(int32_t x, int32_t y) const;

    // Text. The selected font (none: nothing is drawn), the text colour and
    // the background mode/colour apply as in the classic model.
    const Font* select_font(const Font* font);  // returns the previous one
    const Font* font() const { return m_font; }
    uint32_t set_text_colour(uint32_t colour);
    BackgroundMode set_background_mode(BackgroundMode mode);
    uint32_t set_background_colour(uint32_t colour);
    void draw_text(int32_t x, int32_t y, std::string_view utf8);  // (x, y): top-left of the line's cell
    // Draws text inside `r` with DT_* flags; DT_WORDBREAK wraps at spaces and
    // at '\n'. Returns the height used.
    int32_t draw_text_in(const Rect& r, std::string_view utf8, uint32_t flags);
    // Size of one line in the selected font ({0, 0} without a font).
    Size measure_text(std::string_view utf8) const;
    // The lines DT_WORDBREAK would make within `width` pixels.
    std::vector<std::string> wrap_text(std::string_view utf8, int32_t width) const;

    // The visible area in context coordinates (the union's bounds).
    Rect clip_box() const;
    bool is_visible(const Rect& r) const;  // some of r is inside the clip
    Point origin() const { return m_origin; }
    const SurfaceView& surface() const { return m_surface; }
    const std::vector<Rect>& clip_rects() const { return m_clip; }  // surface coordinates

private:
    // Calls `draw` once per visible rectangle (cut to `bounds` unless null)
    // and `mark` with each rectangle drawn.
    template <typename Mark>
    void draw_clipped(const Rect* bounds, const DrawFunction& draw, Mark mark);
    void mark_dirty(const Rect& surface_area) {
        if (m_damage) m_damage->add(surface_area);
    }

    SurfaceView m_surface;
    Point m_origin;
    std::vector<Rect> m_clip;
    ScreenDamage* m_damage = nullptr;
    const Font* m_font = nullptr;
    uint32_t m_text_colour = 0;
    uint32_t m_background_colour = 0xFFFFFF;
    BackgroundMode m_background_mode = BackgroundMode::Opaque;
};

}  // namespace huepad
