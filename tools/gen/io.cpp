/*
 * Owns the generator's cairo image surfaces and writes them to disk. Canvas pairs a surface with
 * its context, frees both together, and gives direct pixel access that keeps cairo's view of
 * memory consistent. bmp_bytes walks a canvas from its last row up, producing a bottom-up BMP in
 * 24 or 32 bits with padded rows. write_file creates folders and writes the bytes. Every failure
 * ends the generator through fail.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pages/page_file.h"
#include "tools/gen/gen.h"
#include "util/bitmap_blit.h"

namespace huepad::gen {

// m_surface is declared before m_cr, so the surface already exists when cairo_create runs in the
// initializer list.
Canvas::Canvas(int width, int height, cairo_format_t format)
    : m_width(width),
      m_height(height),
      m_surface(cairo_image_surface_create(format, width, height)),
      m_cr(cairo_create(m_surface)) {
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) fail("cannot create a drawing surface");
}

Canvas::~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

// The flush makes pending drawing reach memory before the read. Rows are stride bytes apart, which
// can exceed 4*width. RGB24 leaves the top byte undefined, so it is forced to 0xFF to report an
// opaque pixel.
uint32_t Canvas::pixel(int x, int y) const {
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint32_t v = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x);
    return cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24 ? (v | 0xFF000000u) : v;
}

// argb must already be in the surface's format, premultiplied for ARGB32. mark_dirty makes cairo
// drop anything it cached about the surface.
void Canvas::set_pixel(int x, int y, uint32_t argb) {
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride + 4 * x) = argb;
    cairo_surface_mark_dirty(m_surface);
}

void Canvas::copy_from(const Canvas& src, int sx, int sy) {
    cairo_save(m_cr);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them. The
    // offset maps src point (sx, sy) to (0, 0), and the destination's size sets how much is
    // copied.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(m_cr, src.surface(), -sx, -sy);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

void fail(const std::string& message) {
    // Output printed so far appears before the error message. std::exit runs static destructors
    // but does not unwind the stack.
    std::fflush(stdout);
    std::fprintf(stderr, "huepad-gen: %s\n", message.c_str());
    std::exit(1);
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    // Any existing file is truncated. If the open fails, the write leaves the stream failed, so
    // the single check below catches both cases.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
}

namespace {

// "BM": the ordinary bitmap file magic.
constexpr uint16_t kBmpType = 0x4D42;

std::vector<uint8_t> bmp_bytes(const Canvas& canvas, int bits) {
    const int w = canvas.width(), h = canvas.height();
    const uint32_t stride = static_cast<uint32_t>(dib_stride(w, bits));
    const uint32_t image = stride * static_cast<uint32_t>(h);
    const uint32_t off_bits = kFileHeaderSize + kInfoHeaderSize;
    std::vector<uint8_t> b;
    b.reserve(off_bits + image);
    EncodeFileHeader({kBmpType, off_bits + image, 0, 0, off_bits}, b);
    BitmapInfoHeader info;
    info.biSize = kInfoHeaderSize;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = static_cast<uint16_t>(bits);
    info.biCompression = 0;  // uncompressed
    info.biSizeImage = image;
    info.biXPelsPerMeter = 2835;  // 72 dots per inch
    info.biYPelsPerMeter = 2835;
    EncodeInfoHeader(info, b);
    for (int y = h - 1; y >= 0; --y) {
        const size_t start = b.size();
        for (int x = 0; x < w; ++x) {
            const uint32_t p = canvas.pixel(x, y);
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
            // Premultiplied channels are divided by alpha with rounding: a = 128 and r = 64 give
            // (16320 + 64) / 128 = 128. Alpha 0 and alpha 255 need no change.
            if (bits == 32 && a != 0 && a != 255) {  // undo cairo's premultiplication
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                bl = (bl * 255 + a / 2) / a;
            }
            // BMP stores each pixel in blue, green, red order, with alpha last at 32 bits.
            b.push_back(static_cast<uint8_t>(bl));
            b.push_back(static_cast<uint8_t>(g));
            b.push_back(static_cast<uint8_t>(r));
            if (bits == 32) b.push_back(static_cast<uint8_t>(a));
        }
        while (b.size() - start < stride) b.push_back(0);
    }
    return b;
}

}  // namespace

// 24 bits drops alpha; write_bmp32 keeps it, unpremultiplied.
std::vector<uint8_t> bmp24_bytes(const Canvas& canvas) { return bmp_bytes(canvas, 24); }
void write_bmp24(const fs::path& path, const Canvas& canvas) { write_file(path, bmp_bytes(canvas, 24)); }
void write_bmp32(const fs::path& path, const Canvas& canvas) { write_file(path, bmp_bytes(canvas, 32)); }

}  // namespace huepad::gen
