#pragma once
// Making a colouring page from a parent's picture (PNG, JPEG or SVG): the
// line art ("b"), the strip above it ("a"), the finished picture for Solve
// ("c") and the title ("t"), written as a further page into a page folder
// under the lowest free number from kFirstImportedPageNumber up, never over
// a page.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/import/line_art.h"

namespace huepad::page_import {

// Pages a parent makes are numbered from here: the numbers 100 to 499 are
// kept for the books that come with the program (the launcher copies those
// into the user's folder), so a later book never meets a parent's page.
constexpr int kFirstImportedPageNumber = 500;
// Pictures larger than these are refused before they are decoded.
constexpr uint64_t kMaxPictureBytes = 64ull << 20;
constexpr int kMaxPictureSide = 12000;
// The title picture: placed on the empty title card, centred.
constexpr int kTitlePictureWidth = 160;
constexpr int kTitlePictureHeight = 28;

struct ImportRequest {
    std::string picture;
    std::string title;
    std::string solution;  // empty: no coloured solution
    int threshold = -1;    // -1: chosen from the picture
    std::string folder;    // the page folder to write into
};

struct ImportResult {
    int number = -1;    // the page made; -1 when none
    std::string error;  // why nothing was written, for the user
    int regions = 0;
    int threshold = 0;
    std::vector<std::string> files;  // what was written
};

// Reads, converts and writes. On any failure writes nothing and says why.
ImportResult ImportPage(const ImportRequest& request);

// A picture decoded and placed on the page: scaled to fit 844 x 540 (never
// enlarged more than needed), centred, over white. 0xRRGGBB, top row first.
struct PlacedPicture {
    std::vector<uint32_t> rgb;
    std::string error;
};
PlacedPicture PlacePicture(const std::string& path);

// The lowest number from kFirstImportedPageNumber up with none of the page's files in `folder`;
// -1 when all are taken.
int NextFreePageNumber(const std::string& folder);

}  // namespace huepad::page_import
