// The six colouring pages. Each page is an SVG drawing (resources/pages/
// pNNNN.svg) whose shapes carry class names, and a colouring key beside it
// (pNNNN.key) that gives each class its fill code and lists the parts shown
// in the strip above the page. From them:
//   "b"  the line art: the drawing with every shape white, lines black,
//        thresholded to one bit; checked for bold lines, closed regions and
//        regions big enough for a child to hit;
//   "c"  the finished picture: the line art loaded into the page store and
//        every region filled by the program's own fill with its key code,
//        then scaled to the solution dialog's picture place;
//   "a"  the strip: each listed part drawn alone in its key colours.
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "pages/load_pages.h"
#include "pages/page_file.h"
#include "pages/palette.h"
#include "tools/gen/gen.h"

namespace huepad::gen {
namespace {

constexpr int kW = kPageWidth;   // 844
constexpr int kH = kPageHeight;  // 540
// The finished picture fills the solution dialog's picture place: 232 x 148
// at (40, 36), above its button row (page proportions kept).
constexpr int kSolveW = 232;
constexpr int kSolveH = 148;
// A region a child can hit: at least this many pixels, and a square of this
// side fits inside it.
constexpr int kMinRegionArea = 300;
constexpr int kMinRegionSquare = 11;
// Specks this small are the pixels a stroke leaves uncovered in the sharp tip
// of a shape; they are inked over. Anything bigger must pass the rules above.
constexpr int kSpeckArea = 30;
// Lines are at least this many pixels across.
constexpr int kMinLineWidth = 3;
// Pages numbered from here follow the six in the ring (the second book).
constexpr int kFirstFurtherPage = 100;

struct Key {
    std::map<std::string, int> codes;  // class -> fill code
    std::vector<std::string> strip;    // element ids shown in the strip
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Key read_key(const fs::path& path) {
    Key key;
    std::istringstream in(read_text(path));
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        line = line.substr(0, line.find('#'));
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "strip") {
            while (ls >> word) key.strip.push_back(word);
            continue;
        }
        int code = 0;
        if (!(ls >> code) || code < 1 || code > 224)
            fail(path.string() + ":" + std::to_string(line_no) + ": expected a class and a fill code 1-224");
        key.codes[word] = code;
    }
    return key;
}

std::string hex(uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
    return buf;
}

// The drawing with a style sheet put in front of its shapes: every keyed
// class gets its key colour, or white for the line art.
std::string styled(const std::string& svg, const Key& key, bool coloured) {
    std::string css = "<style type=\"text/css\">";
    for (const auto& [cls, code] : key.codes)
        css += "." + cls + "{fill:" + (coloured ? hex(palette_colour(code)) : std::string("#FFFFFF")) + "}";
    css += ".ink{fill:#000000}</style>";
    const size_t svg_tag = svg.find("<svg");
    const size_t end = svg.find('>', svg_tag);
    if (svg_tag == std::string::npos || end == std::string::npos) fail("not an SVG drawing");
    return svg.substr(0, end + 1) + css + svg.substr(end + 1);
}

struct Handle {
    RsvgHandle* h = nullptr;
    explicit Handle(const std::string& text, const std::string& name) {
        GError* err = nullptr;
        h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &err);
        if (!h) fail(name + ": " + (err ? err->message : "cannot read the drawing"));
        rsvg_handle_set_dpi(h, 96);
    }
    ~Handle() { g_object_unref(h); }
};

void render(const Handle& handle, Canvas& canvas, const std::string& name) {
    set_rgb(canvas.cr(), 0xFFFFFF);
    cairo_paint(canvas.cr());
    RsvgRectangle viewport{0, 0, double(canvas.width()), double(canvas.height())};
    GError* err = nullptr;
    if (!rsvg_handle_render_document(handle.h, canvas.cr(), &viewport, &err))
        fail(name + ": " + (err ? err->message : "cannot draw"));
    cairo_surface_flush(canvas.surface());
}

struct Region {
    int area = 0;
    int seed_x = 0, seed_y = 0;  // first pixel in reading order
    int largest_square = 0;
    std::map<int, int> votes;  // fill code -> pixels of that key colour
};

struct Page {
    int number;
    std::string title;
};

void make_page(Context& ctx, int number) {
    char stem[16];
    std::snprintf(stem, sizeof stem, "p%04d", number);
    const fs::path dir = ctx.sources / "pages";
    const std::string name = std::string(stem) + ".svg";
    const std::string svg = read_text(dir / name);
    const Key key = read_key(dir / (std::string(stem) + ".key"));
    // Every class the drawing uses has a code (a shape with an unknown class
    // would be drawn black, as a line).
    for (size_t at = svg.find("class=\""); at != std::string::npos; at = svg.find("class=\"", at + 7)) {
        const size_t end = svg.find('"', at + 7);
        const std::string cls = svg.substr(at + 7, end - (at + 7));
        if (cls != "ink" && !key.codes.count(cls)) fail(name + ": class '" + cls + "' has no fill code in the key");
    }
    // The key's codes by their exact colour: each must be told apart from the others and from the lines.
    std::map<uint32_t, int> code_of_colour;
    for (const auto& [cls, code] : key.codes) {
        const uint32_t c = palette_colour(code);
        const auto [it, fresh] = code_of_colour.emplace(c, code);
        if (c == 0 || (!fresh && it->second != code))
            fail(name + ": the colour of class '" + cls + "' cannot be told apart from another class or the lines");
    }

    Canvas lines(kW, kH), coloured(kW, kH);
    {
        Handle plain(styled(svg, key, false), name);
        render(plain, lines, name);
        Handle painted(styled(svg, key, true), name);
        render(painted, coloured, name);
    }

    // One bit per pixel: dark is a line.
    std::vector<uint8_t> art(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t p = lines.pixel(x, y);
            const int lum = ((p >> 16) & 255) * 3 + ((p >> 8) & 255) * 6 + (p & 255);
            art[static_cast<size_t>(y) * kW + x] = lum < 128 * 10 ? kLineIndex : kBlankIndex;
        }
    auto at = [&](int x, int y) { return art[static_cast<size_t>(y) * kW + x]; };

    // Bold lines: a line pixel lies in a square of line pixels of the minimum
    // width, or next to one (the rounded ends and corners of a stroke).
    std::vector<uint8_t> core(art.size(), 0);
    for (int y = 0; y + kMinLineWidth <= kH; ++y)
        for (int x = 0; x + kMinLineWidth <= kW; ++x) {
            bool all = true;
            for (int dy = 0; dy < kMinLineWidth && all; ++dy)
                for (int dx = 0; dx < kMinLineWidth && all; ++dx) all = at(x + dx, y + dy) == kLineIndex;
            if (!all) continue;
            for (int dy = 0; dy < kMinLineWidth; ++dy)
                for (int dx = 0; dx < kMinLineWidth; ++dx) core[static_cast<size_t>(y + dy) * kW + x + dx] = 1;
        }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (at(x, y) != kLineIndex) continue;
            bool near_core = false;
            for (int dy = -1; dy <= 1 && !near_core; ++dy)
                for (int dx = -1; dx <= 1 && !near_core; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    near_core = sx >= 0 && sy >= 0 && sx < kW && sy < kH && core[static_cast<size_t>(sy) * kW + sx];
                }
            if (!near_core)
                fail(name + ": the line at (" + std::to_string(x) + ", " + std::to_string(y) + ") is thinner than " +
                     std::to_string(kMinLineWidth) + " pixels");
        }

    // Regions: 4-connected, as the fill spreads.
    std::vector<int> label(art.size(), -1);
    std::vector<Region> regions;
    std::vector<int> queue;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y) * kW + x;
            if (art[i] == kLineIndex || label[i] >= 0) continue;
            const int id = static_cast<int>(regions.size());
            regions.push_back({0, x, y, 0, {}});
            label[i] = id;
            queue.assign(1, static_cast<int>(i));
            for (size_t q = 0; q < queue.size(); ++q) {
                const int cur = queue[q], cx = cur % kW, cy = cur / kW;
                const int nb[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
                for (const auto& n : nb) {
                    if (n[0] < 0 || n[1] < 0 || n[0] >= kW || n[1] >= kH) continue;
                    const size_t j = static_cast<size_t>(n[1]) * kW + n[0];
                    if (art[j] == kLineIndex || label[j] >= 0) continue;
                    label[j] = id;
                    queue.push_back(static_cast<int>(j));
                }
            }
        }
    // Ink over specks and label the rest afresh.
    {
        std::vector<int> area(regions.size(), 0);
        for (int id : label)
            if (id >= 0) ++area[id];
        std::vector<int> renumber(regions.size(), -1);
        std::vector<Region> kept;
        for (size_t id = 0; id < regions.size(); ++id) {
            if (area[id] > kSpeckArea) {
                renumber[id] = static_cast<int>(kept.size());
                kept.push_back(regions[id]);
            }
        }
        for (size_t i = 0; i < art.size(); ++i) {
            if (label[i] < 0) continue;
            label[i] = renumber[label[i]];
            if (label[i] < 0) art[i] = kLineIndex;
        }
        regions = std::move(kept);
    }
    // Largest square inside each region, area and the key colours under it.
    std::vector<int> square(art.size(), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = static_cast<size_t>(y) * kW + x;
            const int id = label[i];
            if (id < 0) continue;
            int s = 1;
            if (x > 0 && y > 0 && label[i - 1] == id && label[i - kW] == id && label[i - kW - 1] == id)
                s = 1 + std::min({square[i - 1], square[i - kW], square[i - kW - 1]});
            square[i] = s;
            Region& r = regions[id];
            r.largest_square = std::max(r.largest_square, s);
            ++r.area;
            const auto found = code_of_colour.find(coloured.pixel(x, y) & 0xFFFFFF);
            if (found != code_of_colour.end()) ++r.votes[found->second];
        }

    std::map<int, std::string> class_of_code;
    for (const auto& [cls, code] : key.codes) class_of_code[code] = cls;
    auto where = [&](const Region& r) {
        return "the region at (" + std::to_string(r.seed_x) + ", " + std::to_string(r.seed_y) + ")";
    };
    std::vector<int> region_code(regions.size(), 0);
    for (size_t id = 0; id < regions.size(); ++id) {
        const Region& r = regions[id];
        if (r.area < kMinRegionArea || r.largest_square < kMinRegionSquare)
            fail(name + ": " + where(r) + " is too small for a child to hit (" + std::to_string(r.area) +
                 " pixels, widest square " + std::to_string(r.largest_square) + ")");
        std::vector<std::pair<int, int>> votes;  // pixels, code
        for (const auto& [code, n] : r.votes) votes.push_back({n, code});
        std::sort(votes.rbegin(), votes.rend());
        if (votes.empty()) fail(name + ": " + where(r) + " has no colour in the key");
        // Two keyed shapes in one region means the lines between them leak.
        if (votes.size() > 1 && votes[1].first * 8 > r.area)
            fail(name + ": " + where(r) + " joins '" + class_of_code[votes[0].second] + "' and '" +
                 class_of_code[votes[1].second] + "': the lines between them are not closed");
        region_code[id] = votes[0].second;
    }

    // "b": the line art.
    const std::vector<uint8_t> b = EncodeLineArtFile(kW, kH, art);
    const fs::path out = ctx.pristine / "SaveK001";
    write_file(out / (std::string(stem) + "b.hpk"), b);

    // "c": fill every region with our own fill, in the page store.
    LoadPages store;
    store.InitPalette();
    MemorySource source(b);
    if (!store.LoadCOLFrom(source, name)) fail(name + ": the page store does not read its own line art");
    const FillHooks quiet{};
    for (size_t id = 0; id < regions.size(); ++id) {
        const Region& r = regions[id];
        if (store.pixel(r.seed_x, r.seed_y) == region_code[id]) continue;
        if (r.area == 1) fail(name + ": " + where(r) + " is a single pixel");
        store.FillAt(quiet, r.seed_x, r.seed_y, region_code[id]);
    }
    auto finished = std::make_shared<Canvas>(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t v = store.pixel(x, y);
            if (v == kBlankIndex)
                fail(name + ": the fill left (" + std::to_string(x) + ", " + std::to_string(y) + ") blank");
            finished->set_pixel(x, y, 0xFF000000u | programPalette[v]);
        }
    auto solve = std::make_shared<Canvas>(kSolveW, kSolveH);
    {
        cairo_t* cr = solve->cr();
        cairo_scale(cr, double(kSolveW) / kW, double(kSolveH) / kH);
        cairo_set_source_surface(cr, finished->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
        cairo_paint(cr);
    }
    std::vector<uint32_t> rgb(static_cast<size_t>(kSolveW) * kSolveH);
    for (int y = 0; y < kSolveH; ++y)
        for (int x = 0; x < kSolveW; ++x) rgb[static_cast<size_t>(y) * kSolveW + x] = solve->pixel(x, y) & 0xFFFFFF;
    write_file(out / (std::string(stem) + "c.hpk"), EncodeTrueColourFile(kSolveW, kSolveH, 24, rgb));

    // "a": the strip of parts in their colours.
    auto strip = std::make_shared<Canvas>(kTopWidth, kTopHeight);
    {
        cairo_t* cr = strip->cr();
        set_rgb(cr, kEmptyStripColour);
        cairo_paint(cr);
        Handle painted(styled(svg, key, true), name);
        const int n = static_cast<int>(key.strip.size());
        if (n == 0) fail(name + ": the key lists no parts for the strip");
        const double slot = double(kTopWidth) / n;
        for (int k = 0; k < n; ++k) {
            const std::string id = "#" + key.strip[k];
            // The part's place on the page: its outline box, widened by half a
            // line (the ink box librsvg gives for unfilled strokes is not usable).
            RsvgRectangle page{0, 0, double(kW), double(kH)}, ink, box;
            GError* err = nullptr;
            if (!rsvg_handle_get_geometry_for_layer(painted.h, id.c_str(), &page, &ink, &box, &err))
                fail(name + ": no part '" + key.strip[k] + "' for the strip");
            box.x -= 4, box.y -= 4, box.width += 8, box.height += 8;
            // Each part on a white card of its own.
            const double scale = std::min(36.0 / box.height, (slot - 30) / box.width);
            const double w = box.width * scale, h = box.height * scale;
            const double cx = slot * (k + 0.5);
            const double card_w = std::min(slot - 10, std::max(w + 24, 64.0));
            rounded_rect(cr, cx - card_w / 2, 3, card_w, 42, 12);
            set_rgb(cr, 0xFFFFFF);
            cairo_fill_preserve(cr);
            set_rgb(cr, 0x9BB8E0);
            cairo_set_line_width(cr, 2);
            cairo_stroke(cr);
            cairo_save(cr);
            cairo_translate(cr, cx - w / 2, 24 - h / 2);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -box.x, -box.y);
            err = nullptr;
            const bool drawn = rsvg_handle_render_layer(painted.h, cr, id.c_str(), &page, &err);
            cairo_restore(cr);
            if (!drawn) fail(name + ": cannot draw part '" + key.strip[k] + "'");
        }
    }
    std::vector<uint32_t> top(static_cast<size_t>(kTopWidth) * kTopHeight);
    for (int y = 0; y < kTopHeight; ++y)
        for (int x = 0; x < kTopWidth; ++x) top[static_cast<size_t>(y) * kTopWidth + x] = strip->pixel(x, y) & 0xFFFFFF;
    write_file(out / (std::string(stem) + "a.hpk"), EncodeTrueColourFile(kTopWidth, kTopHeight, 24, top));

    auto art_canvas = std::make_shared<Canvas>(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) art_canvas->set_pixel(x, y, at(x, y) == kLineIndex ? 0xFF000000u : 0xFFEFEFEFu);
    ctx.sheet.push_back({std::string(stem) + "a", strip});
    ctx.sheet.push_back({std::string(stem) + "b (" + std::to_string(regions.size()) + " regions)", art_canvas});
    ctx.sheet.push_back({std::string(stem) + " finished", finished});
    ctx.sheet.push_back({std::string(stem) + "c", solve});
}

// A further page's title ("t"): its name in the title card's letters on the
// card's cream, small enough to sit inside the empty card the program draws
// under it.
constexpr int kTitlePictureWidth = 160;
constexpr int kTitlePictureHeight = 28;
constexpr uint32_t kTitleCream = 0xFFF6DC;
constexpr uint32_t kTitleInk = 0x3B2A6B;

std::map<int, std::string> read_further_titles(const fs::path& list) {
    std::map<int, std::string> titles;
    std::istringstream in(read_text(list));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        int row = -1;
        ls >> row;
        std::string text;
        std::getline(ls, text);
        text.erase(0, text.find_first_not_of(' '));
        if (row >= kFirstFurtherPage) titles[row] = text;
    }
    return titles;
}

// The title picture and its page file in the language of `words`.
std::pair<std::shared_ptr<Canvas>, std::vector<uint8_t>> title_picture(const Words& words, int number,
                                                                       const std::string& english) {
    auto title = std::make_shared<Canvas>(kTitlePictureWidth, kTitlePictureHeight);
    cairo_t* cr = title->cr();
    set_rgb(cr, kTitleCream);
    cairo_paint(cr);
    char picture[16];
    std::snprintf(picture, sizeof picture, "p%04dt", number);
    draw_fitted_text(cr, words, words.title(english), {picture, 3, 1, kTitlePictureWidth - 6, kTitlePictureHeight - 2},
                     {kTitlePictureWidth / 2.0, kTitlePictureHeight / 2.0, 22, kTitleInk});
    std::vector<uint32_t> rgb(static_cast<size_t>(kTitlePictureWidth) * kTitlePictureHeight);
    for (int y = 0; y < kTitlePictureHeight; ++y)
        for (int x = 0; x < kTitlePictureWidth; ++x)
            rgb[static_cast<size_t>(y) * kTitlePictureWidth + x] = title->pixel(x, y) & 0xFFFFFF;
    return {title, EncodeTrueColourFile(kTitlePictureWidth, kTitlePictureHeight, 24, rgb)};
}

// A further page's title as shipped (English, in the page folder), the same
// again in the resource folder for the program to know it by, and each
// language's own where it differs.
void make_title(Context& ctx, int number, const std::string& text) {
    char name[16];
    std::snprintf(name, sizeof name, "p%04dt.hpk", number);
    const auto [title, bytes] = title_picture(Words(), number, text);
    write_file(ctx.pristine / "SaveK001" / name, bytes);
    write_file(ctx.resources / "titles" / name, bytes);
    ctx.sheet.push_back({std::string(name, 5) + " title", title});
    for (const Words& words : ctx.languages) {
        const auto [own, own_bytes] = title_picture(words, number, text);
        if (own_bytes != bytes) write_file(ctx.resources / "lang" / words.language() / "titles" / name, own_bytes);
        ctx.language_sheets[words.language()].push_back({std::string(name, 5) + " title", own});
    }
}

}  // namespace

void make_pages(Context& ctx) {
    for (int number : {6, 11, 14, 22, 49, 0}) make_page(ctx, number);
    // The second book: every further page drawn in the sources, in number
    // order, each with its title.
    std::vector<int> further;
    for (const auto& entry : fs::directory_iterator(ctx.sources / "pages")) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 9 || name[0] != 'p' || entry.path().extension() != ".svg") continue;
        const int number = std::atoi(name.substr(1, 4).c_str());
        if (number >= kFirstFurtherPage) further.push_back(number);
    }
    std::sort(further.begin(), further.end());
    const std::map<int, std::string> titles = read_further_titles(ctx.sources / "pages" / "titles.txt");
    for (int number : further) {
        const auto title = titles.find(number);
        if (title == titles.end() || title->second.empty())
            fail("page " + std::to_string(number) + " has no title in titles.txt");
        make_page(ctx, number);
        make_title(ctx, number, title->second);
    }
}

}  // namespace huepad::gen
