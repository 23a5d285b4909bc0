#include "platform/print/pdf_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace huepad::print_backend {

namespace {

// Where the bytes of the PDF go, and the first error writing them.
struct Sink {
    int fd = -1;
    int error = 0;
};

cairo_status_t WriteAll(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<Sink*>(closure);
    while (length > 0) {
        const ssize_t n = write(sink->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->error = n < 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

double ToPoints(int64_t hundredths_mm) { return static_cast<double>(hundredths_mm) * 72.0 / 2540.0; }

}  // namespace

bool WritePdfPage(const std::string& path, const std::vector<PlacedImage>& images, const PrintSettings& settings,
                  std::string& error) {
    const PrintMedia& m = settings.media;
    // The sheet in points, turned for landscape; the printable area starts
    // at the margins (a sheet turned a quarter left has the portrait's
    // bottom margin on its left and its left margin on top).
    double sheet_w = ToPoints(m.width), sheet_h = ToPoints(m.length);
    double margin_x = ToPoints(m.left), margin_y = ToPoints(m.top);
    if (settings.landscape) {
        std::swap(sheet_w, sheet_h);
        margin_x = ToPoints(m.bottom);
        margin_y = ToPoints(m.left);
    }
    if (sheet_w <= 0 || sheet_h <= 0) {
        errno = EINVAL;
        error = "the sheet has no size";
        return false;
    }

    Sink sink;
    sink.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (sink.fd < 0) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(&WriteAll, &sink, sheet_w, sheet_h);
    cairo_t* cr = cairo_create(pdf);
    const PrintableArea area = PrintableAreaOf(settings);
    const double scale = 72.0 / (settings.dpi > 0 ? settings.dpi : 300);
    for (const PlacedImage& placed : images) {
        const PrintRect& d = placed.dest;
        if (placed.width <= 0 || placed.height <= 0 || d.right <= 0 || d.bottom <= 0 ||
            placed.pixels.size() < static_cast<size_t>(placed.width) * static_cast<size_t>(placed.height))
            continue;
        // Only the images go in, each at its own size and scaled by the
        // page's matrix; the rest of the sheet is the paper's own white.
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(placed.pixels.data())), CAIRO_FORMAT_RGB24,
            placed.width, placed.height, placed.width * 4);
        cairo_save(cr);
        cairo_translate(cr, margin_x, margin_y);
        cairo_scale(cr, scale, scale);
        // Device pixels from here: nothing lands outside the printable area.
        cairo_rectangle(cr, 0, 0, area.width, area.height);
        cairo_clip(cr);
        cairo_rectangle(cr, d.left, d.top, d.right, d.bottom);
        cairo_clip(cr);
        cairo_translate(cr, d.left, d.top);
        cairo_scale(cr, static_cast<double>(d.right) / placed.width, static_cast<double>(d.bottom) / placed.height);
        cairo_set_source_surface(cr, image, 0, 0);
        // Picture pixels stay sharp squares: no smoothing when the sheet is rendered.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);

    int fail = sink.error;
    if (status != CAIRO_STATUS_SUCCESS && fail == 0) fail = status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO;
    if (fail == 0 && fsync(sink.fd) != 0) fail = errno;
    if (close(sink.fd) != 0 && fail == 0) fail = errno;
    if (fail != 0) {
        error = std::string("cannot write the PDF file ") + path + ": " + std::strerror(fail);
        errno = fail;
        return false;
    }
    return true;
}

}  // namespace huepad::print_backend
