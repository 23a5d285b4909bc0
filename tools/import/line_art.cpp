/*
 * Turns a grey picture into line art in fixed steps that MakeLineArt runs in order: a threshold
 * marks dark pixels as line, small 8-connected blots are dropped, a closing joins nearby line
 * ends, thin lines are widened, diagonal-only contacts are filled, and blank regions too small to
 * hit become line before the regions are labelled a final time. Every mask is a width x height
 * byte vector indexed y * w + x, and all the helpers share that layout. ColourRegions then gives
 * each final region a palette code, either taken from a coloured solution picture or from a fixed
 * bright list in which neighbouring regions differ. NearestFillCode maps any colour to the
 * palette.
 */
#include "tools/import/line_art.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>

#include "pages/palette.h"

namespace huepad::page_import {
namespace {

using Mask = std::vector<uint8_t>;  // 1 line, 0 not

// Removes 8-connected line blots smaller than kSpeckArea.
void RemoveSpecks(Mask& line, int w, int h) {
    // seen marks pixels already put in some blot, so each line pixel is gathered into exactly one
    // blot.
    std::vector<uint8_t> seen(line.size(), 0);
    std::vector<int> blot;
    for (size_t start = 0; start < line.size(); ++start) {
        if (!line[start] || seen[start]) continue;
        // blot doubles as the breadth-first queue: q walks it while neighbours are appended, so at
        // the end it holds every pixel of the blot.
        blot.assign(1, static_cast<int>(start));
        seen[start] = 1;
        for (size_t q = 0; q < blot.size(); ++q) {
            const int cx = blot[q] % w, cy = blot[q] / w;
            // All eight neighbours count, so pixels touching only at a corner belong to the same
            // blot.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t j = static_cast<size_t>(ny) * w + nx;
                    if (line[j] && !seen[j]) {
                        seen[j] = 1;
                        blot.push_back(static_cast<int>(j));
                    }
                }
        }
        // Example: with a speck area of 24, a 4 x 5 dot of 20 pixels is cleared and a 5 x 5 dot of
        // 25 is kept.
        if (static_cast<int>(blot.size()) < kSpeckArea)
            for (int i : blot) line[static_cast<size_t>(i)] = 0;
    }
}

// Square dilation (grow) or erosion (shrink) by r, as two one-dimensional
// passes. Outside the picture counts as line for erosion, so a closing never
// eats into the drawing at the page's edge.
Mask Morph(const Mask& in, int w, int h, int r, bool grow) {
    // row holds the horizontal pass and the vertical pass reads it, so two strips of 2r+1 pixels
    // make a square window of side 2r+1.
    Mask row(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // v starts at the identity of the operation: false for OR when growing, true for AND
            // when shrinking.
            bool v = !grow;
            for (int d = -r; d <= r; ++d) {
                const int sx = x + d;
                // Pixels beyond the left or right edge read as !grow, which is blank for dilation
                // and line for erosion.
                const bool s = sx < 0 || sx >= w ? !grow : in[static_cast<size_t>(y) * w + sx] != 0;
                v = grow ? (v || s) : (v && s);
            }
            row[static_cast<size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool v = !grow;
            for (int d = -r; d <= r; ++d) {
                const int sy = y + d;
                const bool s = sy < 0 || sy >= h ? !grow : row[static_cast<size_t>(sy) * w + x] != 0;
                v = grow ? (v || s) : (v && s);
            }
            out[static_cast<size_t>(y) * w + x] = v;
        }
    return out;
}

// Where two line pixels meet only at a corner, fills one of the two other
// pixels of that 2 x 2 block, until no such corner is left.
void MakeFourConnected(Mask& line, int w, int h) {
    // Filling one corner can create a new diagonal-only pair with a neighbouring block, so the
    // whole mask is swept again until a sweep changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y + 1 < h; ++y)
            for (int x = 0; x + 1 < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                const bool a = line[i], b = line[i + 1], c = line[i + w], d = line[i + w + 1];
                // For the pattern a . / . d the top-right pixel is filled; for . b / c . the
                // top-left pixel is filled.
                if (a && d && !b && !c) {
                    line[i + 1] = 1;
                    changed = true;
                } else if (b && c && !a && !d) {
                    line[i] = 1;
                    changed = true;
                }
            }
    }
}

// label is -1 on line pixels and a region index elsewhere; regions and square are indexed by that
// same id.
struct Labelled {
    std::vector<int> label;
    std::vector<LineArt::Region> regions;
    std::vector<int> square;  // widest square per region
};

// Labels each 4-connected area of blank pixels, numbering the areas in the reading order of their
// first pixel, then measures for each area the side of the largest axis-aligned square lying
// wholly inside it.
Labelled LabelRegions(const Mask& line, int w, int h) {
    Labelled out;
    out.label.assign(line.size(), -1);
    std::vector<int> queue;
    for (size_t start = 0; start < line.size(); ++start) {
        if (line[start] || out.label[start] >= 0) continue;
        const int id = static_cast<int>(out.regions.size());
        LineArt::Region r;
        r.seed_x = static_cast<int>(start) % w;
        r.seed_y = static_cast<int>(start) / w;
        out.label[start] = id;
        queue.assign(1, static_cast<int>(start));
        for (size_t q = 0; q < queue.size(); ++q) {
            const int cx = queue[q] % w, cy = queue[q] / w;
            // A region with any pixel on the outermost row or column counts as touching the page's
            // edge.
            if (cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1) r.touches_edge = true;
            const int nb[4][2] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
            for (const auto& n : nb) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
                const size_t j = static_cast<size_t>(n[1]) * w + n[0];
                // A pixel is labelled when it is queued, not when it is taken out, so no pixel
                // enters the queue twice.
                if (line[j] || out.label[j] >= 0) continue;
                out.label[j] = id;
                queue.push_back(static_cast<int>(j));
            }
        }
        // The queue ends up holding every pixel of the region, so its length is the area.
        r.area = static_cast<int>(queue.size());
        out.regions.push_back(r);
    }
    out.square.assign(out.regions.size(), 0);
    std::vector<int> side(line.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int id = out.label[i];
            if (id < 0) continue;
            // side[i] is the side of the largest same-label square whose bottom-right corner is
            // this pixel: one more than the smallest of its left, upper and upper-left values.
            // Example: in a 3 x 3 block the top row and left column get 1, (1,1), (2,1) and (1,2)
            // get 2, and (2,2) gets 3.
            int s = 1;
            if (x > 0 && y > 0 && out.label[i - 1] == id && out.label[i - w] == id && out.label[i - w - 1] == id)
                s = 1 + std::min({side[i - 1], side[i - w], side[i - w - 1]});
            side[i] = s;
            out.square[static_cast<size_t>(id)] = std::max(out.square[static_cast<size_t>(id)], s);
        }
    return out;
}

}  // namespace

// Tries every split t from 1 to 255 and keeps the t with the largest below * above * (m0 - m1)^2,
// which is the between-class variance multiplied by the squared total, so no division by the total
// is needed.
int ChooseThreshold(const std::vector<uint8_t>& grey) {
    std::array<double, 256> hist{};
    for (uint8_t g : grey) hist[g] += 1;
    const double total = static_cast<double>(grey.size());
    double sum_all = 0;
    for (int i = 0; i < 256; ++i) sum_all += i * hist[static_cast<size_t>(i)];
    double below = 0, sum_below = 0, best = -1;
    int threshold = 128;
    // Pixels below t are lines.
    for (int t = 1; t < 256; ++t) {
        below += hist[static_cast<size_t>(t - 1)];
        // below and sum_below each grow by one grey level per step, so every t costs constant time
        // once the histogram is built.
        sum_below += (t - 1) * hist[static_cast<size_t>(t - 1)];
        const double above = total - below;
        // A split with an empty side has no mean on that side and is skipped; when every pixel has
        // the same level, no t is scored and 128 is returned.
        if (below == 0 || above == 0) continue;
        const double m0 = sum_below / below, m1 = (sum_all - sum_below) / above;
        const double between = below * above * (m0 - m1) * (m0 - m1);
        // Only a strictly larger spread replaces the best, so ties keep the lowest t.
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

LineArt MakeLineArt(const std::vector<uint8_t>& grey, int width, int height, int threshold) {
    LineArt out;
    out.width = width;
    out.height = height;
    // A threshold of 0 or more is used as given; any negative value chooses one from the
    // histogram.
    out.threshold = threshold >= 0 ? threshold : ChooseThreshold(grey);
    const size_t n = grey.size();
    Mask line(n);
    size_t dark = 0;
    // Each comparison stores 1 or 0 in the mask and adds the same value to the dark count.
    for (size_t i = 0; i < n; ++i) dark += line[i] = grey[i] < out.threshold;
    // The darkness test runs on the raw threshold, before any cleaning.
    if (dark * 2 > n) {
        out.problem = "the picture is mostly dark; it needs dark lines on light paper";
        return out;
    }
    RemoveSpecks(line, width, height);
    size_t kept = 0;
    for (uint8_t v : line) kept += v;
    // Fewer line pixels than a thousandth of the page: no drawing to speak of.
    if (kept * 1000 < n) {
        out.problem = "no lines found in the picture";
        return out;
    }
    // The inner call grows the lines and the outer call shrinks them back, so a bridged gap stays
    // filled while the lines return to about their former width.
    line = Morph(Morph(line, width, height, kGapRadius, true), width, height, kGapRadius, false);
    // Hairlines (a fine pen, a picture scaled down) are hard to see and to
    // keep clear of: when hardly any line pixel has line on all four sides,
    // the lines are drawn a pixel wider each way.
    size_t inner = 0, all = 0;
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            if (!line[i]) continue;
            ++all;
            // inner counts line pixels whose four direct neighbours are all line; pixels on the
            // border are left out of both counts.
            inner += line[i - 1] && line[i + 1] && line[i - width] && line[i + width];
        }
    // When fewer than one line pixel in five has line all round, growing by 1 turns a one-pixel
    // line into a three-pixel one.
    if (inner * 5 < all) line = Morph(line, width, height, 1, true);
    MakeFourConnected(line, width, height);

    // Regions too small to hit become line; what is left is labelled anew.
    Labelled first = LabelRegions(line, width, height);
    for (size_t i = 0; i < n; ++i) {
        const int id = first.label[i];
        if (id < 0) continue;
        const auto& r = first.regions[static_cast<size_t>(id)];
        // A region is dropped if either test fails: an 80 x 5 strip of 400 pixels goes because
        // only 5 fit across, and so does a compact 15 x 15 blob of 225 pixels.
        if (r.area < kMinRegionArea || first.square[static_cast<size_t>(id)] < kMinRegionSquare) line[i] = 1;
    }
    Labelled final_regions = LabelRegions(line, width, height);
    if (final_regions.regions.size() < 2) {
        out.problem = "the lines of the picture close no shapes to colour";
        return out;
    }
    out.art.resize(n);
    // Line pixels take kLineIndex and every other pixel takes kBlankIndex; label and regions are
    // moved out of final_regions, which is not used afterwards.
    for (size_t i = 0; i < n; ++i) out.art[i] = line[i] ? kLineIndex : kBlankIndex;
    out.label = std::move(final_regions.label);
    out.regions = std::move(final_regions.regions);
    return out;
}

// Scans codes 1 to 224 of pageColorTable for the smallest weighted squared distance; only a
// strictly smaller distance replaces the best, so ties keep the lowest code.
int NearestFillCode(uint32_t rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    int best = 1;
    long best_d = -1;
    for (int code = 1; code <= 224; ++code) {
        const uint32_t p = pageColorTable[code];
        const int pr = (p >> 16) & 255, pg = (p >> 8) & 255, pb = p & 255;
        // Weighted by how strongly the eye tells the channels apart.
        const long mean = (r + pr) / 2;
        const long dr = r - pr, dg = g - pg, db = b - pb;
        // Red and blue weights shift with the mean red of the two colours: at mean 0, red weighs
        // 512/256 = 2 and blue 767/256 ≈ 3; at mean 255, red weighs about 3 and blue 2. Green
        // always weighs 4.
        const long d = ((512 + mean) * dr * dr >> 8) + 4 * dg * dg + ((767 - mean) * db * db >> 8);
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = code;
        }
    }
    return best;
}

std::vector<int> ColourRegions(const LineArt& art, const std::vector<uint32_t>* solution) {
    const size_t count = art.regions.size();
    std::vector<int> codes(count, 0);
    const int w = art.width, h = art.height;
    if (solution) {
        // The most common colour, in buckets of 16 levels a channel so the
        // noise of a photo or JPEG does not split it; then its mean.
        std::vector<std::vector<int>> buckets(count, std::vector<int>(4096, 0));
        for (size_t i = 0; i < art.label.size(); ++i)
            if (art.label[i] >= 0) {
                const uint32_t c = (*solution)[i];
                ++buckets[static_cast<size_t>(art.label[i])]
                         [((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF)];
            }
        std::vector<int> top(count);
        for (size_t id = 0; id < count; ++id)
            top[id] = static_cast<int>(std::max_element(buckets[id].begin(), buckets[id].end()) - buckets[id].begin());
        std::vector<std::array<long, 4>> sum(count, {0, 0, 0, 0});
        for (size_t i = 0; i < art.label.size(); ++i) {
            const int id = art.label[i];
            if (id < 0) continue;
            const uint32_t c = (*solution)[i];
            // Only pixels in the winning bucket enter the mean, so colours outside it cannot pull
            // the mean away.
            if ((((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF)) != static_cast<uint32_t>(top[id]))
                continue;
            auto& s = sum[static_cast<size_t>(id)];
            s[0] += (c >> 16) & 255, s[1] += (c >> 8) & 255, s[2] += c & 255, s[3] += 1;
        }
        for (size_t id = 0; id < count; ++id) {
            const auto& s = sum[id];
            // Each region has at least one pixel, and its winning bucket counts at least one of
            // them, so s[3] is at least 1 here.
            const uint32_t mean = static_cast<uint32_t>(((s[0] / s[3]) << 16) | ((s[1] / s[3]) << 8) | (s[2] / s[3]));
            codes[id] = NearestFillCode(mean);
        }
        return codes;
    }

    // Regions that meet across a line: labels within a few pixels of each
    // other through line pixels.
    constexpr int kReach = 4;
    // next_to[a] gets every other region sampled around the same line pixel as a, and the relation
    // is recorded in both directions.
    std::vector<std::set<int>> next_to(count);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Only line pixels act as centres: each samples a 5 x 5 grid at steps of 2, out to 4
            // pixels, and every pair of different regions among the samples becomes neighbours.
            if (art.label[static_cast<size_t>(y) * w + x] >= 0) continue;
            std::set<int> near;
            for (int dy = -kReach; dy <= kReach; dy += 2)
                for (int dx = -kReach; dx <= kReach; dx += 2) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const int id = art.label[static_cast<size_t>(sy) * w + sx];
                    if (id >= 0) near.insert(id);
                }
            for (int a : near)
                for (int b : near)
                    if (a != b) next_to[static_cast<size_t>(a)].insert(b);
        }
    // Pale sky for the largest region at the edge (the paper round the
    // drawing); bright, friendly colours for the rest, largest first.
    constexpr int kSky = 152;  // BEECFF
    constexpr int kBright[] = {12, 15, 11, 10, 13, 40, 21, 17, 16, 49, 44, 24, 20, 45};
    std::vector<int> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = static_cast<int>(i);
    // stable_sort keeps regions of equal area in id order, so the same art always gets the same
    // colouring.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return art.regions[static_cast<size_t>(a)].area > art.regions[static_cast<size_t>(b)].area;
    });
    int sky = -1;
    // The sky is the largest region touching the edge; when no region touches it, sky stays -1 and
    // no region gets the sky code.
    for (int id : order)
        if (art.regions[static_cast<size_t>(id)].touches_edge) {
            sky = id;
            break;
        }
    int turn = 0;
    for (int id : order) {
        if (id == sky) {
            codes[static_cast<size_t>(id)] = kSky;
            continue;
        }
        const int n = static_cast<int>(std::size(kBright));
        // turn counts the non-sky regions coloured so far, so the list is walked in rotation. From
        // that place the first code no neighbour already has is taken, and if all 14 codes are
        // held by neighbours the rotation's own code is used anyway.
        int chosen = kBright[turn % n];
        for (int k = 0; k < n; ++k) {
            const int code = kBright[(turn + k) % n];
            bool used = false;
            // Neighbours not yet coloured still hold 0, which is not in kBright, so only regions
            // earlier in the order can block a code.
            for (int other : next_to[static_cast<size_t>(id)]) used = used || codes[static_cast<size_t>(other)] == code;
            if (!used) {
                chosen = code;
                break;
            }
        }
        codes[static_cast<size_t>(id)] = chosen;
        ++turn;
    }
    return codes;
}

}  // namespace huepad::page_import
