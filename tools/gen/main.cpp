// huepad-gen [--art-only] SOURCES OUT [LOCALE LANGUAGE...]: builds every
// resource from the text sources in SOURCES (the repository's resources/
// folder) into OUT/resources and OUT/pristine, and writes
// OUT/contact-sheet.png with every picture on it. With LOCALE, the pictures
// that hold words are drawn again in each LANGUAGE from its compiled
// catalogue LOCALE/<language>/LC_MESSAGES/huepad-k.mo into
// OUT/resources/lang/<language>/bitmaps, with OUT/contact-sheet-<language>.png;
// a text that cannot fit its box fails the run. --art-only leaves out the
// pages and the sounds.
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pages/palette.h"
#include "tools/gen/gen.h"

namespace huepad::gen {

uint32_t palette_colour(int index) { return pageColorTable[index] & 0xFFFFFF; }

void write_contact_sheet(const std::vector<SheetItem>& items, const fs::path& path) {
    // Pictures in rows, scaled down where they are large, each with its label.
    const int sheet_w = 2400;
    struct Placed {
        const SheetItem* item;
        double x, y, scale;
    };
    std::vector<Placed> placed;
    double x = 10, y = 10, row_h = 0;
    for (const SheetItem& item : items) {
        const int w = item.image->width(), h = item.image->height();
        double scale = 1.0;
        if (w >= 800) scale = 0.5;
        if (h > 600) scale = std::min(scale, 600.0 / h);
        const double sw = w * scale, sh = h * scale + 16;
        if (x + sw > sheet_w - 10) {
            x = 10;
            y += row_h + 10;
            row_h = 0;
        }
        placed.push_back({&item, x, y, scale});
        x += std::max(sw, 60.0) + 10;
        row_h = std::max(row_h, sh);
    }
    const int sheet_h = static_cast<int>(y + row_h + 10);
    Canvas sheet(sheet_w, sheet_h);
    cairo_t* cr = sheet.cr();
    set_rgb(cr, 0x808080);
    cairo_paint(cr);
    for (const Placed& p : placed) {
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_scale(cr, p.scale, p.scale);
        // Transparent pictures (icon, cursor) show on a checker so the clear parts are visible.
        if (cairo_image_surface_get_format(p.item->image->surface()) == CAIRO_FORMAT_ARGB32) {
            for (int cy = 0; cy < p.item->image->height(); cy += 4)
                for (int cx = 0; cx < p.item->image->width(); cx += 4) {
                    cairo_rectangle(cr, cx, cy, 4, 4);
                    set_rgb(cr, ((cx + cy) / 4) % 2 ? 0xC0C0FF : 0xFFC0C0);
                    cairo_fill(cr);
                }
        }
        cairo_set_source_surface(cr, p.item->image->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        text_centered(cr, p.item->label, p.x + p.item->image->width() * p.scale / 2,
                      p.y + p.item->image->height() * p.scale + 8, 11, 0xFFFFFF, Weight::Regular);
    }
    fs::create_directories(path.parent_path());
    if (cairo_surface_write_to_png(sheet.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        fail("cannot write " + path.string());
}

}  // namespace huepad::gen

int main(int argc, char** argv) {
    using namespace huepad::gen;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool art_only = !args.empty() && args[0] == "--art-only";
    if (art_only) args.erase(args.begin());
    if (args.size() < 2 || args.size() == 3) {
        std::fprintf(stderr, "usage: huepad-gen [--art-only] SOURCES OUT [LOCALE LANGUAGE...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Context ctx;
    ctx.sources = args[0];
    const fs::path out = args[1];
    ctx.out = out;
    for (size_t i = 3; i < args.size(); ++i) {
        std::optional<Words> words = Words::load(args[2], args[i]);
        if (!words) fail("language " + args[i] + ": no catalogue that can be read in " + args[2]);
        ctx.languages.push_back(std::move(*words));
    }
    ctx.resources = out / "resources";
    ctx.pristine = out / "pristine";
    ctx.icons = out / "icons";
    fs::create_directories(ctx.resources / "bitmaps");
    fs::create_directories(ctx.resources / "waves");
    fs::create_directories(ctx.pristine / "SaveK001");
    // The pictures of another language come afresh each run: one that now
    // comes out as the English one must not stay behind.
    fs::remove_all(ctx.resources / "lang");
    // Pages first: their checks are the ones a change to the sources most
    // often fails, so a bad drawing stops the build at once.
    if (!art_only) make_pages(ctx);
    std::vector<SheetItem> pages = std::move(ctx.sheet);
    ctx.sheet.clear();
    make_art(ctx);
    if (!art_only) make_waves(ctx);
    ctx.sheet.insert(ctx.sheet.end(), pages.begin(), pages.end());
    write_contact_sheet(ctx.sheet, out / "contact-sheet.png");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t page_files = 0;
    for (const auto& e : fs::directory_iterator(out / "pristine" / "SaveK001"))
        page_files += e.path().extension() == ".hpk";
    std::printf("huepad-gen: %zu pictures, %d waves, %zu page files, %zu more languages in %.1f s; contact sheet %s\n",
                ctx.sheet.size(), art_only ? 0 : 38, page_files, ctx.languages.size(), seconds,
                (out / "contact-sheet.png").c_str());
    return 0;
}
