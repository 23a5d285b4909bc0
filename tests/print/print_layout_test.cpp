/*
 * Checks BitmapSizing, which scales the unscaled strip and page rectangles onto a printer's
 * printable area. The picture is centred at three quarters of the width, and the strip sits
 * directly above the page. The table cases hold hand-worked results for several areas. The refusal
 * cases check that input which cannot be scaled leaves both rectangles as they were. The last test
 * reads back the lines the function writes to log.txt in the current folder.
 */
#include "print/print_layout.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "util/diagnostics.h"

namespace huepad {
namespace {

// Worked by hand: width = x * 3 / 4, left = (x - width) / 2,
// height = 588 * width / 844, y = (yPage - height) / 2, strip = height * 48 / 588,
// page = height * 540 / 588, all truncated toward zero.
struct LayoutCase {
    const char* name;
    int32_t x_page, y_page;
    PrintRect top, page;
};
// Letter landscape traced: width 3300 × 3 / 4 = 2475, left 825 / 2 = 412, height 588 × 2475 / 844
// = 1724, top (2550 − 1724) / 2 = 413, strip 1724 × 48 / 588 = 140, page 1724 × 540 / 588 = 1583.
// Right and bottom hold width and height. An area too short for the picture gives a negative top:
// (1000 − 1724) / 2 = −362.
const LayoutCase layout_cases[] = {
    {"letter landscape 300 dpi", 3300, 2550, {412, 413, 2475, 140}, {412, 553, 2475, 1583}},
    {"screen sized", 1024, 768, {128, 116, 768, 43}, {128, 159, 768, 491}},
    {"square", 1000, 1000, {125, 239, 750, 42}, {125, 281, 750, 479}},
    {"picture taller than the area", 3300, 1000, {412, -362, 2475, 140}, {412, -222, 2475, 1583}},
    {"tiny", 7, 5, {1, 1, 5, 0}, {1, 1, 5, 2}},
};

TEST(BitmapSizing, PlacesStripAndPageForEachPrintableArea) {
    for (const LayoutCase& c : layout_cases) {
        PrintRect page = kUnscaledPageRect;
        PrintRect top = kUnscaledTopRect;
        ASSERT_TRUE(BitmapSizing(page, top, c.x_page, c.y_page)) << c.name;
        EXPECT_EQ(top, c.top) << c.name << ": top " << top.left << ' ' << top.top << ' ' << top.right << ' '
                              << top.bottom;
        EXPECT_EQ(page, c.page) << c.name << ": page " << page.left << ' ' << page.top << ' ' << page.right << ' '
                                << page.bottom;
        // The page starts right under the strip; the two may fall a pixel short of the whole height.
        EXPECT_EQ(page.top, top.top + top.bottom) << c.name;
    }
}

// Each case either makes a divisor of the worked formulas zero or leaves no printable area. The
// call must then return false and leave both rectangles unchanged.
TEST(BitmapSizing, RefusesWhatCannotBeScaledAndLeavesTheRectangles) {
    const struct {
        const char* name;
        PrintRect page, top;
        int32_t x_page, y_page;
    } cases[] = {
        {"no printable width", kUnscaledPageRect, kUnscaledTopRect, 0, 2550},
        {"negative printable height", kUnscaledPageRect, kUnscaledTopRect, 3300, -1},
        {"page without width", {0, 0, 0, 540}, kUnscaledTopRect, 3300, 2550},
        {"nothing tall", {0, 0, 844, 0}, {0, 0, 844, 0}, 3300, 2550},
    };
    for (const auto& c : cases) {
        PrintRect page = c.page;
        PrintRect top = c.top;
        EXPECT_FALSE(BitmapSizing(page, top, c.x_page, c.y_page)) << c.name;
        EXPECT_EQ(page, c.page) << c.name;
        EXPECT_EQ(top, c.top) << c.name;
    }
}

TEST(BitmapSizing, LargestPrintableAreaStaysInRange) {
    PrintRect page = kUnscaledPageRect;
    PrintRect top = kUnscaledTopRect;
    // The results must still come out positive, although INT32_MAX × 3 alone does not fit in 32
    // bits.
    ASSERT_TRUE(BitmapSizing(page, top, INT32_MAX, INT32_MAX));
    EXPECT_GT(page.right, 0);
    EXPECT_GT(page.bottom, 0);
    EXPECT_GT(page.top, top.top);
}

TEST(BitmapSizing, LogsTheLayout) {
    // The log goes to log.txt in the current folder, so the test moves into a folder of its own,
    // named by process id, and moves back before reading.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("huepad-print-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    logEnabled = 1;
    PrintRect page = kUnscaledPageRect;
    PrintRect top = kUnscaledTopRect;
    BitmapSizing(page, top, 3300, 2550);
    logEnabled = 0;
    std::filesystem::current_path(old);

    std::ifstream in(dir / "log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Each line starts with the clock stamp "<n>:  ".
        const size_t at = line.find(":  ");
        lines.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    std::filesystem::remove_all(dir);
    // The rectangles are logged before and after scaling, followed by 588, the combined height of
    // the unscaled strip and page.
    const std::vector<std::string> expected = {
        "CPrinter::BitmapSizing BEGIN",
        "rcBMPTop-> left 0 top 0 right 844 bottom 48 ",
        "rcBMPBottom-> left 0 top 0 right 844 bottom 540 ",
        "GetDeviceCaps : xPage 3300  yPage 2550",
        "rcBMP.left 412  top 413  right 2475  bottom 1724",
        "rcBMPTop-> left 412 top 413 right 2475 bottom 140 ",
        "rcBMPBottom-> left 412 top 553 right 2475 bottom 1583 ",
        "totalHeight 588",
        "rcBMP left 412 top 413 right 2475 bottom 1724 ",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace huepad
