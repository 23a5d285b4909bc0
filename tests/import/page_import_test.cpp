// Pictures into pages: each fixture is drawn here, imported into a folder of
// its own, and the page written is checked with the page store itself.
#include "tools/import/page_import.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/palette.h"
#include "print/print_service.h"
#include "tools/import/line_art.h"

namespace huepad::page_import {
namespace {

namespace fs = std::filesystem;

// A scratch folder from mkdtemp, removed with its contents when the object dies; the error_code
// form of remove_all keeps the destructor from throwing.
class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/huepad-import-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // The page folder the import writes into; it lies inside the scratch folder.
    std::string pages() const { return (m_path / "SaveK001").string(); }
    // An empty list when the page folder was never made, so a failed import that created nothing
    // also passes the nothing-written check.
    std::vector<std::string> page_files() const {
        std::vector<std::string> names;
        if (fs::exists(pages()))
            for (const auto& e : fs::directory_iterator(pages())) names.push_back(e.path().filename().string());
        return names;
    }

private:
    fs::path m_path;
};

// A drawing on white paper, `w` x `h`, made by `draw`; black unless it says.
using Draw = std::function<void(cairo_t*)>;
// White RGB24 sheet with the source set to black before `draw` runs. The caller owns the surface
// and must destroy it; the flush makes the pixel data current for direct reads.
cairo_surface_t* drawn(int w, int h, const Draw& draw) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

void save_png(const std::string& path, int w, int h, const Draw& draw) {
    cairo_surface_t* s = drawn(w, h, draw);
    // An ASSERT here returns only from save_png, so the calling test goes on and fails later when
    // the file is missing.
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

// Copies the cairo pixels into a three-byte RGB pixbuf, because that pixbuf is what gets saved as
// the JPEG.
void save_jpeg(const std::string& path, int w, int h, const Draw& draw) {
    cairo_surface_t* s = drawn(w, h, draw);
    GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    const unsigned char* src = cairo_image_surface_get_data(s);
    const int sstride = cairo_image_surface_get_stride(s);
    guchar* dst = gdk_pixbuf_get_pixels(pb);
    const int dstride = gdk_pixbuf_get_rowstride(pb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            // Each RGB24 pixel is one 32-bit word with red in bits 16 to 23, read through memcpy
            // so it keeps the host's byte order.
            std::memcpy(&v, src + y * sstride + 4 * x, 4);
            guchar* p = dst + y * dstride + 3 * x;
            p[0] = (v >> 16) & 255, p[1] = (v >> 8) & 255, p[2] = v & 255;
        }
    // Quality 85 adds compression artefacts round the lines, which the import has to cope with.
    ASSERT_TRUE(gdk_pixbuf_save(pb, path.c_str(), "jpeg", nullptr, "quality", "85", nullptr));
    g_object_unref(pb);
    cairo_surface_destroy(s);
}

// The common fixture: a box and a round window in it, 4 px lines, on a
// 422 x 270 sheet (half the page: the import doubles it).
void box_and_circle(cairo_t* cr) {
    // A 300 x 190 box at 60, 40 and a circle of radius 50 round 210, 135, both 4 px strokes,
    // leaving three regions: paper, box and circle.
    cairo_set_line_width(cr, 4);
    cairo_rectangle(cr, 60, 40, 300, 190);
    cairo_stroke(cr);
    cairo_arc(cr, 210, 135, 50, 0, 2 * M_PI);
    cairo_stroke(cr);
}
// Points of the page (844 x 540, the fixture doubled and centred with the
// 10 px margin kept) inside each of the three regions: paper, box, circle.
struct PagePoint {
    int x, y;
};
// kBox is roughly 100, 75 on the sheet, inside the box and 110 px left of the circle's centre;
// kCircle is near the doubled centre.
constexpr PagePoint kPaper{20, 20}, kBox{200, 150}, kCircle{422, 270};

// Imports `picture` into the folder's page folder; expects success.
ImportResult import_ok(const Folder& folder, const std::string& picture, const std::string& solution = {}) {
    // Each import is titled "My Drawing"; the solution stays empty unless given.
    ImportRequest request;
    request.picture = picture;
    request.title = "My Drawing";
    request.solution = solution;
    request.folder = folder.pages();
    ImportResult result = ImportPage(request);
    // EXPECT rather than ASSERT, so the result is returned even on an error and the caller's
    // number check reports it.
    EXPECT_EQ(result.error, "") << picture;
    return result;
}

// Every region of the page written stays closed: each point's region is
// filled with a code of its own by the page store's fill, and no fill reaches
// another point. Returns the number of pixels each fill took.
std::vector<uint32_t> fill_each(LoadPages& page, const std::vector<PagePoint>& points) {
    // Pixel counts of each fill, in the order of `points`.
    std::vector<uint32_t> taken;
    for (size_t i = 0; i < points.size(); ++i) {
        // Each point is checked to take a fill before it is filled with the code 100 + i, unique
        // to that point.
        EXPECT_TRUE(page.IsPointOnDIBFillLocation(points[i].x, points[i].y, 100 + static_cast<int>(i)))
            << "point " << i << " lies in a region";
        // Default hooks; `taken` is the number of pixels the fill coloured.
        taken.push_back(page.FillAt(FillHooks{}, points[i].x, points[i].y, 100 + static_cast<int>(i)).taken);
    }
    // Checked after all fills: if a later fill had leaked into an earlier point's region, that
    // point would hold the later code.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(page.pixel(points[i].x, points[i].y), 100 + static_cast<int>(i)) << "region " << i << " was reached";
    return taken;
}

// Counts the regions of the loaded page itself: pixels of value 0 count as line, and every other
// value as paper.
int count_regions(const LoadPages& page) {
    LineArt art;
    std::vector<uint8_t> grey(static_cast<size_t>(kPageWidth) * kPageHeight);
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x)
            grey[static_cast<size_t>(y) * kPageWidth + x] = page.pixel(x, y) == 0 ? 0 : 255;
    // The page's own regions, counted by the same 4-connected rule.
    std::vector<int> label(grey.size(), -1);
    int regions = 0;
    std::vector<int> queue;
    // Each unlabelled paper pixel starts a breadth-first walk; `queue` is reused and its index q
    // is the read position.
    for (size_t s = 0; s < grey.size(); ++s) {
        if (!grey[s] || label[s] >= 0) continue;
        label[s] = regions;
        queue.assign(1, static_cast<int>(s));
        for (size_t q = 0; q < queue.size(); ++q) {
            const int cx = queue[q] % kPageWidth, cy = queue[q] / kPageWidth;
            const int nb[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
            for (const auto& n : nb) {
                // Neighbours off the page are skipped, so regions do not wrap at the edges.
                if (n[0] < 0 || n[1] < 0 || n[0] >= kPageWidth || n[1] >= kPageHeight) continue;
                const size_t j = static_cast<size_t>(n[1]) * kPageWidth + n[0];
                if (grey[j] && label[j] < 0) {
                    label[j] = regions;
                    queue.push_back(static_cast<int>(j));
                }
            }
        }
        ++regions;
    }
    return regions;
}

// A printer that accepts every call and adds up the rows sent to it, so a print can be checked
// without a device.
struct NullDevice : PrintDevice {
    int rows = 0;
    int32_t handle() const override { return 1; }
    PrintableArea printable_area() const override { return {3300, 2550}; }
    int start_doc(const std::string&) override { return 1; }
    int start_page() override { return 1; }
    // Returning the image height is taken as success, and the rows are counted for the whole-page
    // check.
    int stretch_dib(const PrintRect&, const DibImage& image, int, const uint32_t*) override {
        rows += image.height;
        return image.height;
    }
    int end_page() override { return 1; }
    int end_doc() override { return 1; }
    void abort_doc() override {}
    std::string last_error() const override { return {}; }
    std::string saved_file() const override { return {}; }
};

struct Fixture {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> make;
};

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each fixture gets a new folder, so its import always finds 500 free and is numbered 500.
TEST(PageImport, FixturesBecomePagesWhoseRegionsStayClosed) {
    const Fixture fixtures[] = {
        {"clean line drawing", "clean.png", [](const std::string& p) { save_png(p, 422, 270, box_and_circle); }},
        {"a one-pixel gap in the box", "gap.png",
         [](const std::string& p) {
             save_png(p, 422, 270, [](cairo_t* cr) {
                 box_and_circle(cr);
                 cairo_set_source_rgb(cr, 1, 1, 1);
                 // A white 1 x 8 strip at x 150 crosses the top side, which runs from y 38 to 42,
                 // leaving a one-pixel gap; three regions are still expected.
                 cairo_rectangle(cr, 150, 36, 1, 8);  // through the top side
                 cairo_fill(cr);
             });
         }},
        {"lines that step diagonally only", "diagonal.png",
         [](const std::string& p) {
             // The box drawn as single pixels: its sides are a staircase whose
             // pixels meet at their corners only; the circle as before.
             cairo_surface_t* s = drawn(422, 270, [](cairo_t* cr) {
                 // Only the circle is drawn by cairo here; the box is inked pixel by pixel below.
                 cairo_set_line_width(cr, 4);
                 cairo_arc(cr, 210, 135, 50, 0, 2 * M_PI);
                 cairo_stroke(cr);
             });
             unsigned char* data = cairo_image_surface_get_data(s);
             const int stride = cairo_image_surface_get_stride(s);
             auto ink = [&](int x, int y) { std::memset(data + y * stride + 4 * x, 0, 4); };
             // The top and bottom sides alternate between two rows, so consecutive pixels such as
             // 60, 40 and 61, 41 touch only at a corner.
             for (int i = 0; i <= 150; ++i) {
                 ink(60 + i, 40 + (i % 2));   // top: zigzag of corners
                 ink(60 + i, 230 - (i % 2));  // bottom
             }
             // The left and right sides alternate between two columns in the same way.
             for (int j = 0; j <= 190; ++j) {
                 ink(60 + (j % 2), 40 + j);
                 ink(360 - (j % 2), 40 + j);
             }
             // The rest of the top and bottom, up to x 360, with i 150 inked a second time.
             for (int i = 150; i <= 300; ++i) {
                 ink(60 + i, 40 + (i % 2));
                 ink(60 + i, 230 - (i % 2));
             }
             // Tells cairo that the pixels were written directly before the surface is saved.
             cairo_surface_mark_dirty(s);
             cairo_surface_write_to_png(s, p.c_str());
             cairo_surface_destroy(s);
         }},
        {"a scan with grey noise and specks", "scan.png",
         [](const std::string& p) {
             cairo_surface_t* s = drawn(422, 270, box_and_circle);
             unsigned char* data = cairo_image_surface_get_data(s);
             const int stride = cairo_image_surface_get_stride(s);
             // Fixed seed, so the noise and dust are the same on every run.
             std::mt19937 random(7);
             for (int y = 0; y < 270; ++y)
                 for (int x = 0; x < 422; ++x) {
                     uint32_t v;
                     std::memcpy(&v, data + y * stride + 4 * x, 4);
                     // Each pixel's lowest byte serves as its shade. White paper becomes 196 to
                     // 255 after subtracting 0 to 59, while fully black ink becomes a dark grey of
                     // 0 to 49.
                     const int shade = std::clamp(int(v & 255) - int(random() % 60), 0, 255);
                     const int paper = (v & 255) ? shade : int(random() % 50);
                     // The same grey is written to all three channels.
                     v = (uint32_t(paper) << 16) | (uint32_t(paper) << 8) | uint32_t(paper);
                     std::memcpy(data + y * stride + 4 * x, &v, 4);
                 }
             // Dust: 2 x 2 dark specks over the paper and inside the shapes.
             for (int k = 0; k < 120; ++k) {
                 // Each speck's top-left corner is kept at least 5 px from the sheet's edges, so a
                 // speck can land on the paper or inside either shape.
                 const int x = 5 + int(random() % 410), y = 5 + int(random() % 258);
                 for (int dy = 0; dy < 2; ++dy)
                     for (int dx = 0; dx < 2; ++dx) std::memset(data + (y + dy) * stride + 4 * (x + dx), 20, 3);
             }
             cairo_surface_mark_dirty(s);
             cairo_surface_write_to_png(s, p.c_str());
             cairo_surface_destroy(s);
         }},
        {"an SVG drawing", "drawing.svg",
         [](const std::string& p) {
             // The same box and circle as box_and_circle, as vector shapes.
             write_text(p,
                        "<svg xmlns='http://www.w3.org/2000/svg' width='422' height='270' viewBox='0 0 422 270'>"
                        "<rect x='60' y='40' width='300' height='190' fill='none' stroke='#000' stroke-width='4'/>"
                        "<circle cx='210' cy='135' r='50' fill='none' stroke='#000' stroke-width='4'/></svg>");
         }},
        {"a JPEG photo of the drawing", "photo.jpg",
         [](const std::string& p) { save_jpeg(p, 422, 270, box_and_circle); }},
    };
    for (const Fixture& f : fixtures) {
        Folder folder;
        const std::string picture = folder.file(f.file);
        f.make(picture);
        const ImportResult result = import_ok(folder, picture);
        ASSERT_EQ(result.number, 500) << f.name;
        // The import's own count must agree with the page: paper, box and circle.
        EXPECT_EQ(result.regions, 3) << f.name;
        LoadPages page;
        // The palette is set up before the page's files are loaded.
        page.InitPalette();
        ASSERT_TRUE(page.LoadCOL(PageFileName(folder.pages(), 500, 'b'), PageFileName(folder.pages(), 500, 'a')))
            << f.name;
        EXPECT_EQ(count_regions(page), 3) << f.name << ": paper, box and circle";
        const std::vector<uint32_t> taken = fill_each(page, {kPaper, kBox, kCircle});
        // The box region is the box minus the circle and its ring, which is still more pixels than
        // the circle.
        EXPECT_GT(taken[1], taken[2]) << f.name << ": the box is larger than its window";
        // The page prints and solves like the program's own.
        NullDevice device;
        // The return value 1 is taken as a successful print.
        EXPECT_EQ(page.PrintPicDib(device, {0, 0, 3300, 2112}, {0, 0, 3300, 188}), 1) << f.name;
        // Every row of the page must have reached the device, whatever the print split it into.
        EXPECT_GE(device.rows, kPageHeight) << f.name << ": the whole page went to the printer";
        ASSERT_TRUE(page.LoadSolveBMP(PageFileName(folder.pages(), 500, 'c'))) << f.name;
        // The solve layer is 232 pixels wide and the top strip has the page store's own width.
        EXPECT_EQ(page.solve_info().biWidth, 232) << f.name;
        EXPECT_EQ(page.top_info().biWidth, kTopWidth) << f.name;
    }
}

TEST(PageImport, ASolutionGivesEachRegionItsNearestPaletteColour) {
    Folder folder;
    save_png(folder.file("lines.png"), 422, 270, box_and_circle);
    save_png(folder.file("coloured.png"), 422, 270, [](cairo_t* cr) {
        // Pure red, 0xFF0000, which is a palette colour by the check below.
        cairo_set_source_rgb(cr, 1, 0, 0);  // the box red (a little off the palette's)
        cairo_rectangle(cr, 60, 40, 300, 190);
        cairo_fill(cr);
        // 0.05 of 255 is 12.75, stored as 13, so the window is 0xFFFF0D.
        cairo_set_source_rgb(cr, 1, 1, 0.05);  // the window yellow
        cairo_arc(cr, 210, 135, 50, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The lines are drawn last so they lie over the filled areas.
        box_and_circle(cr);
    });
    // The coloured picture is passed as the solution; the line picture alone defines the regions.
    const ImportResult result = import_ok(folder, folder.file("lines.png"), folder.file("coloured.png"));
    ASSERT_EQ(result.number, 500);
    LoadPages solve;
    ASSERT_TRUE(solve.LoadSolveBMP(PageFileName(folder.pages(), 500, 'c')));
    // The solve layer is the page at 232 x 148: read back its colours at the
    // three points (scaled), rows bottom-up, 24 bits.
    auto colour_at = [&](PagePoint p) {
        // Scales a page point to the 232 x 148 solve layer: kBox at 200, 150 on an 844 x 540 page
        // gives 54, 41. The row stride of 232 x 3 = 696 bytes is already a multiple of 4.
        const int x = p.x * 232 / kPageWidth, y = p.y * 148 / kPageHeight;
        const int stride = (232 * 3 + 3) & ~3;
        // Rows are stored bottom-up, so row y is row 147 - y in memory.
        const uint8_t* px = solve.solve_pixels().data() + static_cast<size_t>(147 - y) * stride + 3 * x;
        // The pixel's bytes are blue, green, red and are packed back into 0xRRGGBB.
        return (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
    };
    EXPECT_EQ(colour_at(kBox), pageColorTable[NearestFillCode(0xFF0000)]);
    // Pure red maps exactly to code 117.
    EXPECT_EQ(NearestFillCode(0xFF0000), 117) << "FF0000 is in the palette";
    EXPECT_EQ(colour_at(kCircle), pageColorTable[NearestFillCode(0xFFFF0D)]);
    EXPECT_EQ(colour_at(kPaper), pageColorTable[NearestFillCode(0xFFFFFF)]);
}

TEST(PageImport, WithoutASolutionNeighboursDifferAndThePaperIsSky) {
    Folder folder;
    save_png(folder.file("lines.png"), 422, 270, box_and_circle);
    ASSERT_EQ(import_ok(folder, folder.file("lines.png")).number, 500);
    LoadPages solve;
    ASSERT_TRUE(solve.LoadSolveBMP(PageFileName(folder.pages(), 500, 'c')));
    auto colour_at = [&](PagePoint p) {
        const int x = p.x * 232 / kPageWidth, y = p.y * 148 / kPageHeight;
        const int stride = (232 * 3 + 3) & ~3;
        const uint8_t* px = solve.solve_pixels().data() + static_cast<size_t>(147 - y) * stride + 3 * x;
        return (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
    };
    // Without a solution, the paper gets this fixed sky colour.
    EXPECT_EQ(colour_at(kPaper), 0xBEECFFu);
    EXPECT_NE(colour_at(kBox), colour_at(kCircle));
    EXPECT_NE(colour_at(kBox), colour_at(kPaper));
    // 0xEFEFEF would mean that the region was left without a colour.
    for (PagePoint p : {kPaper, kBox, kCircle}) EXPECT_NE(colour_at(p), 0xEFEFEFu) << "nothing left blank";
}

TEST(PageImport, NeverReplacesAPageAndTakesTheLowestFreeNumberFrom500) {
    Folder folder;
    save_png(folder.file("lines.png"), 422, 270, box_and_circle);
    fs::create_directories(folder.pages());
    // A file of any letter holds its number, so 500 with only a 'b' file and 502 with only a 't'
    // file are both taken.
    write_text(PageFileName(folder.pages(), 500, 'b'), "a child's page");
    write_text(PageFileName(folder.pages(), 502, 't'), "a title alone still holds its number");
    // The first free number from 500 is 501; once 501 is written, the next is 503.
    EXPECT_EQ(import_ok(folder, folder.file("lines.png")).number, 501);
    EXPECT_EQ(import_ok(folder, folder.file("lines.png")).number, 503);
    // The existing page at 500 must still hold its own text, not a new page.
    std::ifstream kept(PageFileName(folder.pages(), 500, 'b'));
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "a child's page");
    // The pages made are whole further pages of the ring.
    EXPECT_EQ(ScanFurtherPages(folder.pages()), 2);
    // The first page after the ring's six is now the first page imported.
    EXPECT_EQ(RingPageNumber(kPageCount), 501);
    // Clears the further pages found, so later tests see only the six.
    ForgetFurtherPages();
}

// Each case must give an error containing the expected words, number -1, and an empty page folder.
TEST(PageImport, UnusablePicturesSayWhyAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<std::string(const Folder&)> make;  // the picture's path
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](const Folder& f) { return f.file("nothing.png"); }, "cannot read the picture (missing)"},
        {"a folder",
         [](const Folder& f) {
             // A folder with a picture's name, which cannot be read as a file.
             fs::create_directory(f.file("dir.png"));
             return f.file("dir.png");
         },
         "cannot read the picture"},
        {"a FIFO",
         [](const Folder& f) {
             // A FIFO with no writer, which the import must turn down rather than wait on.
             mkfifo(f.file("fifo.png").c_str(), 0600);
             return f.file("fifo.png");
         },
         "cannot read the picture"},
        {"empty",
         [](const Folder& f) {
             write_text(f.file("empty.png"), "");
             return f.file("empty.png");
         },
         "not a PNG, JPEG or SVG picture"},
        {"text",
         [](const Folder& f) {
             write_text(f.file("notes.txt"), "just some words");
             return f.file("notes.txt");
         },
         "not a PNG, JPEG or SVG picture"},
        {"a PNG cut short",
         [](const Folder& f) {
             save_png(f.file("whole.png"), 422, 270, box_and_circle);
             std::ifstream in(f.file("whole.png"), std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             // The first third of a valid PNG: the signature is right but the data ends early.
             write_text(f.file("cut.png"), bytes.substr(0, bytes.size() / 3));
             return f.file("cut.png");
         },
         "damaged"},
        {"a damaged SVG",
         [](const Folder& f) {
             write_text(f.file("bad.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='10'><rect");
             return f.file("bad.svg");
         },
         "damaged"},
        {"blank paper",
         [](const Folder& f) {
             save_png(f.file("blank.png"), 422, 270, [](cairo_t*) {});
             return f.file("blank.png");
         },
         "no lines found"},
        {"only dust",
         [](const Folder& f) {
             save_png(f.file("dust.png"), 422, 270, [](cairo_t* cr) {
                 // 40 specks of 2 x 2, too small to count as lines.
                 for (int k = 0; k < 40; ++k) cairo_rectangle(cr, 10 * k, 7 * k % 260, 2, 2);
                 cairo_fill(cr);
             });
             return f.file("dust.png");
         },
         "no lines found"},
        {"mostly dark",
         [](const Folder& f) {
             save_png(f.file("night.png"), 422, 270, [](cairo_t* cr) {
                 // The whole sheet black with only a white disc of radius 40, so most of the sheet
                 // is dark.
                 cairo_paint(cr);
                 cairo_set_source_rgb(cr, 1, 1, 1);
                 cairo_arc(cr, 210, 135, 40, 0, 2 * M_PI);
                 cairo_fill(cr);
             });
             return f.file("night.png");
         },
         "mostly dark"},
        {"lines that close nothing",
         [](const Folder& f) {
             save_png(f.file("open.png"), 422, 270, [](cairo_t* cr) {
                 cairo_set_line_width(cr, 4);
                 cairo_move_to(cr, 50, 50);
                 // A single open stroke, which has paper on both sides but encloses no shape.
                 cairo_line_to(cr, 300, 200);
                 cairo_stroke(cr);
             });
             return f.file("open.png");
         },
         "close no shapes"},
        {"huge",
         [](const Folder& f) {
             // 13000 px wide, though only 4 high, must be refused for its size.
             save_png(f.file("huge.png"), 13000, 4, [](cairo_t*) {});
             return f.file("huge.png");
         },
         "too large"},
    };
    for (const Case& c : cases) {
        Folder folder;
        ImportRequest request;
        request.picture = c.make(folder);
        request.title = "Nope";
        request.folder = folder.pages();
        const ImportResult result = ImportPage(request);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ(result.number, -1) << c.name;
        EXPECT_TRUE(folder.page_files().empty()) << c.name << ": something was written";
    }
}

TEST(LineArt, ThresholdSplitsInkFromPaperWhateverTheirShades) {
    struct Case {
        const char* name;
        uint8_t ink, paper;
    };
    const Case cases[] = {{"black on white", 0, 255}, {"pencil on grey paper", 90, 200}, {"faint", 150, 230}};
    for (const Case& c : cases) {
        std::vector<uint8_t> grey(1000, c.paper);
        // Every tenth pixel is ink, so a tenth of the sheet is ink and the rest is paper.
        for (int i = 0; i < 100; ++i) grey[static_cast<size_t>(i) * 10] = c.ink;
        const int t = ChooseThreshold(grey);
        // The threshold must lie above the ink shade and no higher than the paper shade, so ink
        // and paper end up on different sides.
        EXPECT_GT(t, c.ink) << c.name;
        EXPECT_LE(t, c.paper) << c.name;
    }
}

TEST(LineArt, RegionsTooSmallToHitBecomeLine) {
    // A page with a big box and a row of tiny boxes inside it (7 x 7 inside,
    // too narrow for the 11 x 11 square a child's click needs).
    const int w = 200, h = 120;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
    auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) grey[static_cast<size_t>(y) * w + x] = 0;
    };
    auto box = [&](int x0, int y0, int x1, int y1) {
        // Each side is three pixels thick.
        line(x0, y0, x1, y0 + 2), line(x0, y1 - 2, x1, y1), line(x0, y0, x0 + 2, y1), line(x1 - 2, y0, x1, y1);
    };
    box(20, 20, 180, 100);
    // Each tiny box is 13 px square with 3 px sides, leaving 7 x 7 inside, from 33 to 39 for the
    // first box.
    for (int k = 0; k < 5; ++k) box(30 + 20 * k, 30, 30 + 20 * k + 12, 42);
    const LineArt art = MakeLineArt(grey, w, h, -1);
    ASSERT_EQ(art.problem, "");
    EXPECT_EQ(art.regions.size(), 2u) << "paper and the big box; the tiny boxes are line now";
    // 36, 36 lies inside the first tiny box, which must now be line.
    EXPECT_EQ(art.art[static_cast<size_t>(36) * w + 36], kLineIndex);
    // Every region kept is at least the minimum area.
    for (const auto& r : art.regions) EXPECT_GE(r.area, kMinRegionArea);
}

TEST(LineArt, HairlinesComeOutThreePixelsWideAndBoldLinesAsTheyWere) {
    struct Case {
        const char* name;
        int width;     // of the drawn lines
        int expected;  // across a line in the result
    };
    const Case cases[] = {{"a hairline", 1, 3}, {"two pixels", 2, 4}, {"bold", 5, 5}};
    for (const Case& c : cases) {
        // A frame round the middle of a 160 x 100 sheet.
        const int w = 160, h = 100;
        std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
        for (int y = 20; y < 80; ++y)
            for (int x = 30; x < 130; ++x) {
                // A pixel is ink when it lies within `width` of the frame's outer edge.
                const bool edge = x < 30 + c.width || x >= 130 - c.width || y < 20 + c.width || y >= 80 - c.width;
                if (edge) grey[static_cast<size_t>(y) * w + x] = 0;
            }
        const LineArt art = MakeLineArt(grey, w, h, -1);
        ASSERT_EQ(art.problem, "") << c.name;
        int across = 0;
        // Counts the line pixels along row 50 from x 0 to 59, which crosses only the frame's left
        // side at x 30.
        for (int x = 0; x < 60; ++x) across += art.art[static_cast<size_t>(50) * w + x] == kLineIndex;
        EXPECT_EQ(across, c.expected) << c.name;
        // Whatever the line width, there are two regions: outside and inside the frame.
        EXPECT_EQ(art.regions.size(), 2u) << c.name;
    }
}

TEST(LineArt, LinesComeOutAsFourConnectedBarriersWithoutCornerSteps) {
    // A line of single pixels stepping diagonally across the page, and a
    // frame of corner-touching pixels round a square.
    const int w = 120, h = 80;
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 255);
    auto ink = [&](int x, int y) { grey[static_cast<size_t>(y) * w + x] = 0; };
    // A staircase from 20, 0 to 99, 79 crossing the whole height, so it splits the page in two.
    for (int i = 0; i < 80; ++i) ink(20 + i, i);  // corner to corner steps
    // A 30 x 30 square frame at 70, 10 whose sides alternate rows or columns, so its pixels meet
    // only at corners.
    for (int i = 0; i <= 30; ++i) {
        ink(70 + i, 10 + (i % 2)), ink(70 + i, 40 - (i % 2));
        ink(70 + (i % 2), 10 + i), ink(100 - (i % 2), 10 + i);
    }
    const LineArt art = MakeLineArt(grey, w, h, -1);
    ASSERT_EQ(art.problem, "");
    // No 2 x 2 window may hold two line pixels that touch only at a corner, so each line in the
    // result is a 4-connected chain.
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            auto line = [&](int dx, int dy) { return art.art[static_cast<size_t>(y + dy) * w + x + dx] == kLineIndex; };
            EXPECT_FALSE(line(0, 0) && line(1, 1) && !line(1, 0) && !line(0, 1)) << x << "," << y;
            EXPECT_FALSE(line(1, 0) && line(0, 1) && !line(0, 0) && !line(1, 1)) << x << "," << y;
        }
    // Left of the diagonal, right of it, and the square's inside.
    ASSERT_EQ(art.regions.size(), 3u);
    // In row 60 the diagonal is at x 80, so x 5 and x 110 must lie in different regions.
    EXPECT_NE(art.label[static_cast<size_t>(60) * w + 5], art.label[static_cast<size_t>(60) * w + 110]);
    // The inside of the square must belong to a region, not be marked as line.
    EXPECT_GE(art.label[static_cast<size_t>(25) * w + 85], 0);
}

}  // namespace
}  // namespace huepad::page_import
