// What reaches the display while the fills run: the program draws only the
// rows a fill changed and hands the back end only the row spans that changed,
// so every frame the back end takes is checked against the whole screen (the
// spans it was told about must hold every changed pixel) and the page on it
// against the whole page drawn afresh from the store (drawing only the changed
// rows must give the same picture); with the layer looking at the clock at
// every look at the queue and with the back end raising its wake flag, with a
// display that takes every frame and with one that takes a frame now and then
// (the program then leaves the frames in between unpainted).
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "pages/load_pages.h"
#include "pages/page_counter.h"
#include "pages/page_file.h"
#include "tests/program/program_fixture.h"
#include "ui/ui_state.h"
#include "util/bitmap_blit.h"

namespace huepad::testing {
namespace {

// Follows the frames the back end takes with a copy of the display made only
// from the areas it was told changed.
struct FrameWatch {
    std::vector<uint32_t> shown;  // what the display holds
    int frames = 0;
    int page_changes = 0;  // frames whose page area differs from the frame before
    int uncovered = 0;     // frames with a changed pixel outside the area told
    int unlike_whole = 0;  // such frames whose page differs from the whole page drawn afresh
    int64_t told = 0;      // pixels told as changed, over all frames
    std::vector<uint32_t> page_before;

    void start(const SurfaceView& screen) {
        shown.assign(static_cast<size_t>(screen.width) * screen.height, 0);
        for (int y = 0; y < screen.height; ++y)
            std::copy(screen.row(y), screen.row(y) + screen.width, &shown[static_cast<size_t>(y) * screen.width]);
        page_before = page_of(screen);
    }

    static std::vector<uint32_t> page_of(const SurfaceView& screen) {
        std::vector<uint32_t> page;
        page.reserve(static_cast<size_t>(kPageWidth) * kPageHeight);
        for (int y = 0; y < kPageHeight; ++y) {
            const uint32_t* row = screen.row(kColourLayerTop + y) + kColourLayerLeft;
            page.insert(page.end(), row, row + kPageWidth);
        }
        return page;
    }

    void frame(const SurfaceView& screen, const ScreenDamage& changed) {
        ++frames;
        // Only the spans told: a pixel outside them keeps what it showed.
        for (int y = changed.area().top; y < changed.area().bottom; ++y) {
            const RowSpan* spans = changed.row(y);
            for (int k = 0; k < ScreenDamage::kSpansPerRow; ++k)
                for (int x = spans[k].left; x < spans[k].right; ++x)
                    shown[static_cast<size_t>(y) * screen.width + x] = screen.row(y)[x];
            told += std::max(0, spans[0].right - spans[0].left) + std::max(0, spans[1].right - spans[1].left);
        }
        bool covered = true;
        for (int y = 0; y < screen.height && covered; ++y)
            covered =
                std::equal(screen.row(y), screen.row(y) + screen.width, &shown[static_cast<size_t>(y) * screen.width]);
        if (!covered) ++uncovered;
        // The whole page as the store holds it now, drawn afresh.
        const LoadPages& store = GetLoadPages();
        uint32_t table[256];
        ColourTableToRgb(store.bitmap_info(), table);
        std::vector<uint32_t> whole(static_cast<size_t>(kPageWidth) * kPageHeight, 0);
        const SurfaceView target{whole.data(), kPageWidth, kPageHeight, kPageWidth};
        blit_indexed8(target, 0, 0, DibImage{store.colour_pixels(), store.width(), store.height(), store.width()},
                      table);
        // A frame that changes the page follows a drawing of it at once
        // (the store has not moved on yet).
        std::vector<uint32_t> page = page_of(screen);
        if (page != page_before) {
            ++page_changes;
            if (page != whole) ++unlike_whole;
        }
        page_before.swap(page);
    }
};

struct Setup {
    bool wake_flag;  // false: the layer reads the clock at every look at the queue
    bool paced;      // the display takes a frame at most every 16 ms, not every one offered
};

// Without the wake flag the fill pumps after every pixel; with it (as the SDL
// back end does) only when the flag rose or after a frame. Paced, as a real
// display is, the program paints only the frames that will reach it.
class PresentedFramesTest : public ProgramTest, public ::testing::WithParamInterface<Setup> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        m_wake_support = GetParam().wake_flag;
        m_frame_interval_ms = GetParam().paced ? 16 : 0;
    }

    // The first page without a single line: a click fills all of it.
    void MakeFirstPageBlank() {
        const auto bytes = EncodeLineArtFile(kPageWidth, kPageHeight,
                                             std::vector<uint8_t>(static_cast<size_t>(kPageWidth) * kPageHeight, 225));
        std::ofstream out(colFileNames[0], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
};

TEST_P(PresentedFramesTest, WholePageFillAndClearShowTheWholePagePathsFramesAndTellEveryChangedPixel) {
    const bool paced = GetParam().paced;
    MakeFirstPageBlank();
    StartToFirstPage();
    FrameWatch watch;
    // Idle: the last frame taken is the screen as it stands.
    watch.start(screen().screen());
    backend().set_frame_observer([&](const SurfaceView& s, const ScreenDamage& changed) { watch.frame(s, changed); });
    backend().clock().set_step_per_read(1);  // the fills pace themselves on the clock

    Click(kColourLayerLeft + kPageWidth / 2, kColourLayerTop + kPageHeight / 2);
    const LoadPages& store = GetLoadPages();
    ASSERT_EQ(store.pixel(0, 0), fillCode);
    ASSERT_EQ(store.pixel(kPageWidth - 1, kPageHeight - 1), fillCode);
    EXPECT_EQ(watch.uncovered, 0) << "of " << watch.frames << " frames";
    // Every frame shown holds the page as it stands then, however many
    // frames went unpainted before it.
    EXPECT_EQ(watch.unlike_whole, 0) << "of " << watch.frames << " frames";
    if (!paced) {
        // 455,760 pixels: a frame every 2501 of them and the last drawing.
        EXPECT_EQ(watch.page_changes, 455760 / 2501 + 1);
    } else if (GetParam().wake_flag) {
        // A frame every 16 ms of a fill of 182 ms: a dozen or two shown.
        // (Reading the clock at every look moves the test's clock a
        // millisecond a read, so there every frame is due.)
        EXPECT_GE(watch.page_changes, 5);
        EXPECT_LE(watch.page_changes, 40);
    }
    // Only what changed travels: each pixel of the page is told a few times
    // at most (the fill's front, and the spans joined across it), not once
    // per frame as the bounds of each frame's rows would be.
    EXPECT_LT(watch.told, 4 * 455760) << "over " << watch.frames << " frames";

    const int fill_changes = watch.page_changes;
    backend().type('c');
    session().run_until_idle();
    ASSERT_EQ(store.pixel(0, 0), 225);
    ASSERT_EQ(store.pixel(kPageWidth - 1, kPageHeight - 1), 225);
    EXPECT_EQ(watch.uncovered, 0) << "of " << watch.frames << " frames";
    EXPECT_EQ(watch.unlike_whole, 0) << "of " << watch.frames << " frames";
    EXPECT_GT(watch.page_changes - fill_changes, paced ? 3 : 50) << "the clear shows its diamond grow";
}

INSTANTIATE_TEST_SUITE_P(LookAtTheQueue, PresentedFramesTest,
                         ::testing::Values(Setup{false, false}, Setup{true, false}, Setup{false, true},
                                           Setup{true, true}),
                         [](const ::testing::TestParamInfo<Setup>& info) {
                             return std::string(info.param.wake_flag ? "WakeFlag" : "ClockRead") +
                                    (info.param.paced ? "Paced" : "EveryFrame");
                         });

}  // namespace
}  // namespace huepad::testing
