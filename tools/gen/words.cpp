// Words drawn into pictures: chosen from a language's catalogue and fitted
// to the box they have in the picture.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "tools/gen/gen.h"
#include "util/regular_file.h"

namespace huepad::gen {

Words::Words(std::string language, MessageCatalogue catalogue)
    : m_language(std::move(language)), m_catalogue(std::move(catalogue)) {}

// Reads locale/language/LC_MESSAGES/<text domain>.mo; a failed read, including a file over 16 MiB,
// or a catalogue that does not parse gives no Words at all rather than one that falls back to
// English.
std::optional<Words> Words::load(const fs::path& locale, const std::string& language) {
    const fs::path file = locale / language / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
    std::vector<uint8_t> bytes;
    // Our own catalogues hold a few kilobytes.
    if (ReadRegularFile(file, 16u << 20, bytes) != FileReadResult::Ok) return std::nullopt;
    std::optional<MessageCatalogue> catalogue = MessageCatalogue::Parse(bytes);
    if (!catalogue) return std::nullopt;
    return Words(language, std::move(*catalogue));
}

// Looks the text up under its context; when there is no catalogue or no entry for that pair, the
// English text itself is returned.
std::string Words::say(const char* place, const char* english) const {
    if (m_catalogue) {
        // gettext keeps a text with a context under "context EOT text".
        const std::string key = std::string(place) + '\x04' + english;
        if (const std::string* translated = m_catalogue->Find(key)) return *translated;
    }
    return english;
}

// Unlike say, titles are looked up by their English text alone, with no context.
std::string Words::title(const std::string& english) const {
    if (m_catalogue) {
        if (const std::string* translated = m_catalogue->Find(english)) return *translated;
    }
    return english;
}

namespace {

// Splits at every newline and keeps empty pieces: "a\nb" gives two lines, "a\n" gives "a" and an
// empty line, and "" gives one empty line, so the result always has at least one element.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}

// A line broken in two at the space that makes the longer half shortest.
std::optional<std::vector<std::string>> balanced_break(cairo_t* cr, const std::string& line, double px, Weight weight) {
    std::optional<std::vector<std::string>> best;
    double best_width = 0;
    // Every space is tried; a break that leaves an empty half, such as a space at either end, is
    // skipped. Only a strictly narrower break replaces the best, so ties keep the earlier one, and
    // a line with no usable space gives nullopt.
    for (size_t at = line.find(' '); at != std::string::npos; at = line.find(' ', at + 1)) {
        std::vector<std::string> halves = {line.substr(0, at), line.substr(at + 1)};
        if (halves[0].empty() || halves[1].empty()) continue;
        const double w = std::max(text_width(cr, halves[0], px, weight), text_width(cr, halves[1], px, weight));
        if (!best || w < best_width) {
            best = std::move(halves);
            best_width = w;
        }
    }
    return best;
}

std::string describe(const TextBox& box) {
    char text[160];
    // Output longer than the buffer is cut short by snprintf.
    std::snprintf(text, sizeof text, "%s box %g x %g at (%g, %g)", box.picture, box.w, box.h, box.x, box.y);
    return text;
}

}  // namespace

std::optional<PlacedText> fit_text(cairo_t* cr, const std::string& text, const TextBox& box, const TextStyle& style) {
    const std::vector<std::string> given = split_lines(text);
    const double min_px = std::ceil(style.px * kReadableScale);
    // Sizes step down one pixel at a time from the style's size to the smallest readable one, and
    // the first size at which any layout fits wins. Example: 20 px with a minimum of 16 tries 20,
    // 19, 18, 17 and 16.
    for (double px = style.px; px >= min_px; px -= 1) {
        // The text's own lines are tried first, so a balanced break is used only when they do not
        // fit at this size.
        std::vector<std::vector<std::string>> layouts = {given};
        if (given.size() == 1 && style.wrap == Wrap::UpToTwoLines)
            if (auto two = balanced_break(cr, given[0], px, style.weight)) layouts.push_back(std::move(*two));
        for (const std::vector<std::string>& lines : layouts) {
            // Layouts over the line limit are skipped: a text with two newlines never fits, and
            // without UpToTwoLines a text with any newline never fits.
            if (lines.size() > static_cast<size_t>(style.wrap == Wrap::UpToTwoLines ? 2 : 1)) continue;
            // Line spacing shrinks in proportion to the size: a pitch of 24 at 20 px becomes 19.2
            // at 16 px.
            const double pitch = style.line_pitch * px / style.px;
            // Half the outline's width spills past each glyph, so it is added on every side.
            const double pad = style.outline_width / 2;
            // The lines' extents around the anchor: logical widths (so a
            // fitted text keeps its letters' side room), ink heights.
            double half_width = 0, top = 0, bottom = 0;
            const double n = static_cast<double>(lines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                const TextExtents e = text_extents(cr, lines[i], px, style.weight);
                // Lines are centred around the anchor: with two lines and a pitch of 20 their
                // centres sit at -10 and +10; a single line sits at 0.
                const double centre = (static_cast<double>(i) - (n - 1) / 2) * pitch;
                half_width = std::max(half_width, e.logical_width / 2.0 + pad);
                top = std::min(top, centre - e.ink_height / 2.0 - pad);
                bottom = std::max(bottom, centre + e.ink_height / 2.0 + pad);
            }
            // This check also keeps the clamps below valid: a text no wider and no taller than the
            // box gives each clamp a lower bound no greater than its upper bound.
            if (2 * half_width > box.w || bottom - top > box.h) continue;
            // At the anchor when the text fits there, else as near it as the box allows.
            const double cx = std::clamp(style.cx, box.x + half_width, box.x + box.w - half_width);
            // top is at most 0, so box.y - top puts the highest ink exactly at the box's top edge
            // when the anchor would push it above.
            const double cy = std::clamp(style.cy, box.y - top, box.y + box.h - bottom);
            PlacedText placed;
            placed.px = px;
            for (size_t i = 0; i < lines.size(); ++i)
                placed.lines.push_back({lines[i], cx, cy + (static_cast<double>(i) - (n - 1) / 2) * pitch});
            return placed;
        }
    }
    return std::nullopt;
}

double draw_fitted_text(cairo_t* cr, const Words& words, const std::string& text, const TextBox& box,
                        const TextStyle& style) {
    const std::optional<PlacedText> placed = fit_text(cr, text, box, style);
    if (!placed) {
        // Newlines are shown as '|' so the message stays on one line; the size it quotes is the
        // smallest one fit_text tries.
        std::string shown = text;
        std::replace(shown.begin(), shown.end(), '\n', '|');
        fail("language " + words.language() + ": \"" + shown + "\" does not fit the " + describe(box) + " at " +
             std::to_string(static_cast<int>(std::ceil(style.px * kReadableScale))) + " px or more");
    }
    // What had to give, for whoever reads the build's output beside the contact sheet.
    if (placed->px != style.px ||
        placed->lines.size() > 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n')))
        std::printf("huepad-gen: %s: \"%s\" at %g px of %g on %zu line(s) in the %s\n", words.language().c_str(),
                    placed->lines[0].text.c_str(), placed->px, style.px, placed->lines.size(), describe(box).c_str());
    // Each line is drawn centred on its own point, at the one size chosen for the whole text.
    for (const PlacedLine& line : placed->lines)
        text_centered(cr, line.text, line.cx, line.cy, placed->px, style.rgb, style.weight, style.outline,
                      style.outline_width);
    // The size actually used is returned, which can be below style.px.
    return placed->px;
}

}  // namespace huepad::gen
