/*
 * Builds a new colouring page from a picture file and writes its four layer files into a folder.
 * PlacePicture reads a PNG, JPEG or SVG and paints it, fitted inside a margin and centred, on a
 * white 844 x 540 surface, then returns its pixels or a message for the user. ImportPage turns
 * those pixels into grey and has MakeLineArt and ColourRegions make the line layer and the region
 * codes. It then fills the regions through the page store to draw the finished picture, and makes
 * the top strip and the title card. Only after every layer is encoded in memory does it make the
 * folder, take the first free page number and write each layer under a name that must not exist
 * yet, removing the layers already written if a later write fails.
 */
#include "tools/import/page_import.h"

#include <cairo.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "pages/palette.h"
#include "util/regular_file.h"

namespace huepad::page_import {
namespace {

constexpr int kW = kPageWidth;   // 844
constexpr int kH = kPageHeight;  // 540
// The drawing keeps this far from the page's edge, so its outline closes.
constexpr int kMargin = 10;
// The finished picture fills the solution dialog's picture place.
constexpr int kSolveW = 232;
constexpr int kSolveH = 148;
// Colours shared with the generated pages: the title card's cream and the
// ink of its letters (the strip's sky is kEmptyStripColour).
constexpr uint32_t kCream = 0xFFF6DC;
constexpr uint32_t kInk = 0x3B2A6B;
constexpr int kMaxHints = 8;

// Owns one RGB24 image surface and a context drawing on it, and destroys both together; copying is
// deleted so the pair is never destroyed twice.
struct Surface {
    cairo_surface_t* s;
    cairo_t* cr;
    Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h)), cr(cairo_create(s)) {}
    ~Surface() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // Every pixel as 0xRRGGBB, top row first.
    std::vector<uint32_t> pixels() {
        // flush makes any pending drawing land in the pixel data before that data is read
        // directly.
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                // RGB24 stores each pixel as one native-endian 32-bit word with its top byte
                // unused, so copying the word into a uint32_t and masking gives 0xRRGGBB; the
                // stride can exceed 4 * w, hence the offset per row.
                std::memcpy(&v, data + static_cast<ptrdiff_t>(y) * stride + 4 * x, 4);
                out[static_cast<size_t>(y) * w + x] = v & 0xFFFFFF;
            }
        return out;
    }
};

void set_rgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// Traces the corners clockwise from the top right with quarter arcs; new_sub_path keeps the shape
// from joining any current point, and close_path adds the final straight side.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// ---- Decoding ----

struct SizeCheck {
    // Both loader callbacks below fill this in through their data pointer; it lives on
    // PlacePicture's stack for the whole decode.
    bool huge = false;
    int height = 0;
    int rows_decoded = 0;  // the lowest row any update reached
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        check->huge = true;
        // Decode nothing of it: the picture is refused anyway.
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
    check->height = height;
}

// A picture cut short is not an error to the loaders: they give what they
// had. Its rows that never arrived are what tells it.
void on_area_updated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
    auto* check = static_cast<SizeCheck*>(data);
    // y + height is one past the last row this update covered; the largest such value is later
    // compared with the picture's height.
    check->rows_decoded = std::max(check->rows_decoded, y + height);
}

// Paints a decoded raster picture onto the page surface, fitted and centred.
void paint_pixbuf(GdkPixbuf* pixbuf, cairo_t* cr) {
    const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    // cairo's ARGB32 format holds premultiplied colour, so every pixel is copied into a fresh
    // surface of that format with its channels scaled by alpha; transparent parts then leave the
    // page's white showing.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst = cairo_image_surface_get_data(image);
    const int dst_stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const guchar* p = src + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * channels;
            // Without alpha a pixel is opaque; with alpha the fourth byte is used. Example: red
            // 200 at alpha 128 is stored as 200 * 128 / 255 = 100.
            const uint32_t a = alpha ? p[3] : 255;
            const uint32_t v = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
            std::memcpy(dst + static_cast<ptrdiff_t>(y) * dst_stride + 4 * x, &v, 4);
        }
    // mark_dirty tells cairo that the data was written directly, before the surface is used as a
    // source.
    cairo_surface_mark_dirty(image);
    // Example: a 1000 x 500 picture gets scale min(824 / 1000, 520 / 500) = 0.824, becomes 824 x
    // 412 and is placed at (10, 64); smaller pictures are scaled up the same way.
    const double scale = std::min(double(kW - 2 * kMargin) / w, double(kH - 2 * kMargin) / h);
    cairo_save(cr);
    cairo_translate(cr, (kW - w * scale) / 2, (kH - h * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(image);
}

bool looks_like_svg(const std::vector<uint8_t>& bytes) {
    // Only the first 4096 bytes are searched for "<svg", so an SVG whose root element starts later
    // is not recognised.
    const std::string head(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(std::min<size_t>(bytes.size(), 4096)));
    return head.find("<svg") != std::string::npos;
}

}  // namespace

PlacedPicture PlacePicture(const std::string& path) {
    PlacedPicture out;
    std::vector<uint8_t> bytes;
    const FileReadResult read = ReadRegularFile(path, kMaxPictureBytes, bytes);
    if (read == FileReadResult::TooLarge) {
        out.error = path + ": the picture is too large (over 64 MB)";
        return out;
    }
    if (read != FileReadResult::Ok) {
        out.error = path + ": cannot read the picture (" + DescribeFileRead(read) + ")";
        return out;
    }
    Surface page(kW, kH);
    set_rgb(page.cr, 0xFFFFFF);
    cairo_paint(page.cr);
    // The format is told by the opening bytes, not by the file name: the eight-byte PNG signature,
    // or the JPEG start-of-image marker followed by 0xFF.
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if (png || jpeg) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(png ? "png" : "jpeg", nullptr);
        if (!loader) {
            out.error = path + ": this system cannot read " + (png ? "PNG" : "JPEG") + " pictures";
            return out;
        }
        SizeCheck check;
        // Both handlers write into check, a local that stays in scope until after the loader is
        // released below.
        g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
        g_signal_connect(loader, "area-updated", G_CALLBACK(on_area_updated), &check);
        GError* err = nullptr;
        bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &err) != 0;
        if (err) g_clear_error(&err);
        // close is evaluated before && ok, so the loader is closed even after a failed write; ok
        // ends up true only when both calls succeed.
        ok = gdk_pixbuf_loader_close(loader, &err) != 0 && ok;
        if (err) g_clear_error(&err);
        // The pixbuf belongs to the loader, so it is painted before the loader is released.
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // A huge picture is reported first: it was decoded at 1 x 1, so the other checks say
        // nothing about it.
        if (check.huge)
            out.error =
                path + ": the picture is too large (over " + std::to_string(kMaxPictureSide) + " pixels across)";
        else if (!ok || !pixbuf || check.rows_decoded < gdk_pixbuf_get_height(pixbuf))
            out.error = path + ": the picture is damaged and cannot be read";
        else
            paint_pixbuf(pixbuf, page.cr);
        g_object_unref(loader);
        if (!out.error.empty()) return out;
    } else if (looks_like_svg(bytes)) {
        GError* err = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &err);
        if (err) g_clear_error(&err);
        if (!handle) {
            out.error = path + ": the drawing is damaged and cannot be read";
            return out;
        }
        // rsvg uses this DPI to turn physical units such as millimetres into pixels.
        rsvg_handle_set_dpi(handle, 96);
        // The document is fitted into the viewport and centred in it.
        RsvgRectangle viewport{kMargin, kMargin, double(kW - 2 * kMargin), double(kH - 2 * kMargin)};
        const bool drawn = rsvg_handle_render_document(handle, page.cr, &viewport, &err) != 0;
        if (err) g_clear_error(&err);
        g_object_unref(handle);
        if (!drawn) {
            out.error = path + ": the drawing cannot be drawn";
            return out;
        }
    } else {
        out.error = path + ": not a PNG, JPEG or SVG picture";
        return out;
    }
    // Every path that gets here has the picture painted on white, so out.rgb holds 844 x 540
    // pixels; out.error stays empty.
    out.rgb = page.pixels();
    return out;
}

int NextFreePageNumber(const std::string& folder) {
    // Numbers are tried in ascending order; one is free only when none of its four layer names
    // exists, and -1 means no number in the range is free.
    for (int number = kFirstImportedPageNumber; number <= kLastPageNumber; ++number) {
        bool taken = false;
        for (char layer : {'a', 'b', 'c', 't'}) {
            struct stat st {};
            // lstat finds a name even when it is a symbolic link, dangling or not, so such a link
            // also marks the number as taken.
            taken = taken || ::lstat(PageFileName(folder, number, layer).c_str(), &st) == 0;
        }
        if (!taken) return number;
    }
    return -1;
}

namespace {

std::vector<uint8_t> encode(Surface& surface, int w, int h) { return EncodeTrueColourFile(w, h, 24, surface.pixels()); }

// The strip above the page: the main colours as crayon hints, or, with no
// colours to give, a small picture of the drawing.
std::vector<uint8_t> make_strip(const LineArt& art, const std::vector<int>& codes, bool hints) {
    Surface strip(kTopWidth, kTopHeight);
    cairo_t* cr = strip.cr;
    set_rgb(cr, kEmptyStripColour);
    cairo_paint(cr);
    if (hints) {
        std::map<int, int> area_of_code;
        // Areas are summed per code, since several regions can share a code; at most the kMaxHints
        // largest totals become hints.
        for (size_t id = 0; id < codes.size(); ++id) area_of_code[codes[id]] += art.regions[id].area;
        std::vector<std::pair<int, int>> by_area;
        for (const auto& [code, area] : area_of_code) by_area.push_back({area, code});
        // Sorting the (area, code) pairs in reverse puts the largest area first and, among equal
        // areas, the higher code first.
        std::sort(by_area.rbegin(), by_area.rend());
        if (by_area.size() > static_cast<size_t>(kMaxHints)) by_area.resize(kMaxHints);
        const int n = static_cast<int>(by_area.size());
        // Each hint gets an equal slot across the strip; a card is 10 pixels narrower than its
        // slot but never wider than 90.
        const double slot = double(kTopWidth) / n;
        const double card_w = std::min(slot - 10, 90.0);
        for (int k = 0; k < n; ++k) {
            const double cx = slot * (k + 0.5);
            rounded_rect(cr, cx - card_w / 2, 3, card_w, 42, 12);
            set_rgb(cr, 0xFFFFFF);
            cairo_fill_preserve(cr);
            set_rgb(cr, 0x9BB8E0);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            // A blob of the colour, outlined like the page's lines.
            rounded_rect(cr, cx - card_w / 2 + 10, 10, card_w - 20, 28, 12);
            set_rgb(cr, pageColorTable[by_area[static_cast<size_t>(k)].second]);
            cairo_fill_preserve(cr);
            set_rgb(cr, 0x000000);
            cairo_set_line_width(cr, 2.5);
            cairo_stroke(cr);
        }
    } else {
        Surface drawing(kW, kH);
        set_rgb(drawing.cr, 0xFFFFFF);
        cairo_paint(drawing.cr);
        set_rgb(drawing.cr, 0x000000);
        // Each line pixel adds a 1 x 1 rectangle to one path, which is filled once afterwards.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (art.art[static_cast<size_t>(y) * kW + x] == kLineIndex) cairo_rectangle(drawing.cr, x, y, 1, 1);
        cairo_fill(drawing.cr);
        cairo_surface_flush(drawing.s);
        // A thumbnail 40 high keeps the page's shape, 40 * 844 / 540 ≈ 62.5 wide, centred across
        // the strip.
        const double th = 40, tw = th * kW / kH;
        const double x0 = (kTopWidth - tw) / 2;
        rounded_rect(cr, x0 - 8, 2, tw + 16, 44, 10);
        set_rgb(cr, 0xFFFFFF);
        cairo_fill_preserve(cr);
        set_rgb(cr, 0x9BB8E0);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, x0, 4);
        cairo_scale(cr, tw / kW, th / kH);
        cairo_set_source_surface(cr, drawing.s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    return encode(strip, kTopWidth, kTopHeight);
}

std::vector<uint8_t> make_title(const std::string& text) {
    Surface title(kTitlePictureWidth, kTitlePictureHeight);
    cairo_t* cr = title.cr;
    set_rgb(cr, kCream);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, "Andika");
    pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    // The largest size up to 22 px at which the text fits on the card.
    for (int px = 22; px >= 9; --px) {
        pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
        pango_layout_set_font_description(layout, desc);
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        if (logical.width <= kTitlePictureWidth - 6) break;
    }
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_width(layout, (kTitlePictureWidth - 6) * PANGO_SCALE);
    // The extents are measured again because the width and ellipsis set just above can change
    // them.
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    // Horizontally centred by logical width with logical.x taken off; vertically by the middle of
    // the ink, so the visible letters sit at the card's centre.
    cairo_move_to(cr, (kTitlePictureWidth - logical.width) / 2.0 - logical.x,
                  kTitlePictureHeight / 2.0 - (ink.y + ink.height / 2.0));
    set_rgb(cr, kInk);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return encode(title, kTitlePictureWidth, kTitlePictureHeight);
}

// Writes `bytes` to a name that must not exist yet: through a temporary
// linked to the final name, so a page is never replaced and never half
// written under its own name.
bool write_new_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary name sits beside the final one, so the link below stays within one directory.
    const std::string temp = path + ".tmp";
    ::unlink(temp.c_str());
    // Any leftover temporary was removed just before; O_EXCL then refuses a file that appeared in
    // between.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A failing or zero-length write ends the loop early, and the size check below then
        // reports failure.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // fsync puts the bytes on disk before the final name appears.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link fails when the final name already exists, so an existing page is never replaced; the
    // temporary is removed either way, leaving only the final name after success.
    const bool linked = ok && ::link(temp.c_str(), path.c_str()) == 0;
    ::unlink(temp.c_str());
    return linked;
}

}  // namespace

ImportResult ImportPage(const ImportRequest& request) {
    ImportResult result;
    if (request.title.empty()) {
        result.error = "the page needs a title (--title TEXT)";
        return result;
    }
    const PlacedPicture picture = PlacePicture(request.picture);
    if (!picture.error.empty()) {
        result.error = picture.error;
        return result;
    }
    PlacedPicture solution;
    if (!request.solution.empty()) {
        solution = PlacePicture(request.solution);
        if (!solution.error.empty()) {
            result.error = solution.error;
            return result;
        }
    }
    // Grey is 0.3 red + 0.6 green + 0.1 blue in integers: white gives (765 + 1530 + 255) / 10 =
    // 255, and pure red gives 76.
    std::vector<uint8_t> grey(picture.rgb.size());
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint32_t p = picture.rgb[i];
        grey[i] = static_cast<uint8_t>((((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255)) / 10);
    }
    const LineArt art = MakeLineArt(grey, kW, kH, request.threshold);
    // The threshold is recorded before the problem check, so a failed import still reports which
    // threshold it used.
    result.threshold = art.threshold;
    if (!art.problem.empty()) {
        result.error = request.picture + ": " + art.problem;
        return result;
    }
    // Without a solution the pointer is null and ColourRegions picks the bright colouring;
    // otherwise solution.rgb has the line art's size, since both pictures were placed on the same
    // page.
    const std::vector<int> codes = ColourRegions(art, request.solution.empty() ? nullptr : &solution.rgb);

    // "b", and the finished picture made by the page store's own fill.
    const std::vector<uint8_t> b = EncodeLineArtFile(kW, kH, art.art);
    // The line art is read back through the page store's own loader, and each region is filled
    // from its seed with the store's flood fill, so the finished picture shows what the store's
    // fills produce.
    LoadPages store;
    store.InitPalette();
    MemorySource source(b);
    if (!store.LoadCOLFrom(source, request.picture)) {
        result.error = "the page store does not read the line art made";
        return result;
    }
    for (size_t id = 0; id < art.regions.size(); ++id) {
        const auto& r = art.regions[id];
        // A region whose seed already shows its code is not filled.
        if (store.pixel(r.seed_x, r.seed_y) != codes[id]) store.FillAt(FillHooks{}, r.seed_x, r.seed_y, codes[id]);
    }
    Surface finished(kW, kH);
    {
        cairo_surface_flush(finished.s);
        unsigned char* data = cairo_image_surface_get_data(finished.s);
        const int stride = cairo_image_surface_get_stride(finished.s);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Each stored index is looked up in programPalette, with alpha forced to opaque.
                const uint32_t v = 0xFF000000u | programPalette[store.pixel(x, y)];
                std::memcpy(data + static_cast<ptrdiff_t>(y) * stride + 4 * x, &v, 4);
            }
        cairo_surface_mark_dirty(finished.s);
    }
    Surface solve(kSolveW, kSolveH);
    // The finished page is scaled into the 232 x 148 solution picture; the two factors differ
    // slightly, so the page is stretched to fill it exactly.
    cairo_scale(solve.cr, double(kSolveW) / kW, double(kSolveH) / kH);
    cairo_set_source_surface(solve.cr, finished.s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(solve.cr), CAIRO_FILTER_BEST);
    cairo_paint(solve.cr);
    const std::vector<uint8_t> c = encode(solve, kSolveW, kSolveH);
    // Crayon hints come only with a solution; without one the strip shows a thumbnail of the
    // drawing.
    const std::vector<uint8_t> a = make_strip(art, codes, !request.solution.empty());
    const std::vector<uint8_t> t = make_title(request.title);

    std::error_code made;
    // The folder is made only after every layer is encoded, so an import that fails earlier
    // creates nothing on disk.
    std::filesystem::create_directories(request.folder, made);
    if (made || !std::filesystem::is_directory(request.folder)) {
        result.error = request.folder + ": cannot make the page folder";
        return result;
    }
    const int number = NextFreePageNumber(request.folder);
    if (number < 0) {
        result.error = request.folder + ": every page number is taken";
        return result;
    }
    // The colour layer last: until it is there the page is not one.
    const std::pair<char, const std::vector<uint8_t>*> layers[] = {{'t', &t}, {'a', &a}, {'c', &c}, {'b', &b}};
    for (const auto& [layer, bytes] : layers) {
        const std::string name = PageFileName(request.folder, number, layer);
        if (!write_new_file(name, *bytes)) {
            // Layers already written under this number are removed, so no partial page remains.
            for (const std::string& written : result.files) ::unlink(written.c_str());
            result.files.clear();
            result.error = name + ": cannot write the page (" + std::strerror(errno) + ")";
            return result;
        }
        result.files.push_back(name);
    }
    // number and regions are set only on success; files lists the four layer names in the order
    // they were written.
    result.number = number;
    result.regions = static_cast<int>(art.regions.size());
    return result;
}

}  // namespace huepad::page_import
