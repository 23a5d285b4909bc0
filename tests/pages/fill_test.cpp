// The hit test, the click fill and the whole-page fill, driven by a virtual
// clock and recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "page_fixtures.h"
#include "pages/load_pages.h"
#include "pages/palette.h"

namespace huepad {
namespace {

using test::BoxRecorder;
using test::LogOn;
using test::TempDir;

// Loads a colour layer from line art given top row first: '#' line, '.'
// blank, a digit d the value d (for patches of a code), 'z' 255. Rows are
// padded with lines to a multiple of 4 pixels, as page widths are.
void load_picture(LoadPages& store, std::vector<std::string> rows) {
    for (auto& row : rows) row.resize((row.size() + 3) / 4 * 4, '#');
    const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    std::vector<uint8_t> bottom_up(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            bottom_up[static_cast<size_t>(h - 1 - y) * w + x] = c == '#'   ? 0
                                                                : c == '.' ? 225
                                                                : c == 'z' ? 255
                                                                           : static_cast<uint8_t>(c - '0');
        }
    const auto file = test::indexed_file(w, h, bottom_up);
    MemorySource source(file);
    ASSERT_EQ(store.LoadCOLFrom(source, "picture"), 1);
}

// A page of the given size with pseudo-random short lines, so regions have
// ragged borders and the order of the flood matters.
void load_random_page(LoadPages& store, int w, int h, uint32_t seed) {
    uint32_t s = seed;
    auto next = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
    std::vector<uint8_t> bottom_up(static_cast<size_t>(w) * h, 225);
    for (int n = 0; n < w * h / 40; ++n) {
        int x = static_cast<int>(next() % w), y = static_cast<int>(next() % h);
        const bool across = next() & 1;
        for (int k = 0; k < 6; ++k, across ? ++x : ++y)
            if (x < w && y < h) bottom_up[static_cast<size_t>(y) * w + x] = 0;
    }
    const auto file = test::indexed_file(w, h, bottom_up);
    MemorySource source(file);
    ASSERT_EQ(store.LoadCOLFrom(source, "random"), 1);
}

std::vector<uint8_t> pixels_of(const LoadPages& store) {
    const uint8_t* p = store.colour_pixels();
    return {p, p + static_cast<size_t>(store.width()) * store.height()};
}

// Sounds, frames and pumped messages in the order they happened.
struct Recorder final : PagePainter, MessagePump, FillSoundPlayer {
    const LoadPages* store = nullptr;
    VirtualClock* clock = nullptr;
    uint32_t ms_per_paint = 0;
    uint32_t ms_per_pump = 0;
    std::vector<std::string> events;
    std::vector<std::vector<uint8_t>> frames;
    int pumps = 0;

    void PaintPage() override {
        events.push_back("paint");
        frames.push_back(pixels_of(*store));
        if (clock) clock->advance_ms(ms_per_paint);
    }
    bool PumpOne() override {
        ++pumps;
        if (clock) clock->advance_ms(ms_per_pump);
        return false;
    }
    void PlayWave(int i) override { events.push_back("play " + std::to_string(i)); }
    void LoopWave(int i) override { events.push_back("loop " + std::to_string(i)); }
    void StopWave() override { events.push_back("stop"); }

    FillHooks hooks(bool with_pump = true) {
        FillHooks h;
        h.clock = clock;
        h.painter = this;
        h.pump = with_pump ? this : nullptr;
        h.sound = this;
        h.random_no_repeat = [](int lo, int hi) { return lo == 1 && hi == 34 ? 17 : -1; };
        return h;
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e != "paint") out.push_back(e);
        return out;
    }
};

TEST(IsPointOnDIBFillLocation, AcceptsOnlyFillablePointsOnThePage) {
    LoadPages store;
    LogOn log;
    TempDir dir;
    EXPECT_EQ(store.IsPointOnDIBFillLocation(0, 0, 5), 0) << "no page: every point refused";
    load_picture(store, {"#..5", "...."});
    struct Case {
        int x, y, code, expected;
    };
    const Case cases[] = {
        {1, 0, 5, 1}, {0, 0, 5, 0},  {3, 0, 5, 0}, {3, 0, 6, 1},   {3, 1, 225, 0}, {3, 1, 224, 1}, {-1, 0, 5, 0},
        {4, 0, 5, 0}, {0, -1, 5, 0}, {0, 2, 5, 0}, {1, 0, 300, 0}, {1, 0, -1, 0},  {2, 1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.IsPointOnDIBFillLocation(c.x, c.y, c.code), c.expected)
            << "x " << c.x << " y " << c.y << " code " << c.code;
    const std::string text = test::read_text("log.txt");
    EXPECT_NE(text.find("LoadPages::IsPointOnDIBFillLocation NOT x -1 y 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("LoadPages::IsPointOnDIBFillLocation NOT x 0 y 0\n"), std::string::npos) << text;
}

TEST(FillAt, FillsTheRegionAroundTheSeedOnly) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int x, y, code;
        std::vector<std::string> after;
        uint32_t taken;
    };
    const Case cases[] = {
        {"single enclosed pixel keeps its value", {"###", "#.#", "###"}, 1, 1, 5, {"###", "#.#", "###"}, 1},
        {"region bounded by lines and edges", {"..#..", "..#..", "###.."}, 0, 0, 7, {"77#..", "77#..", "###.."}, 5},
        {"pixels holding the code are borders",
         {".....", ".#5#.", ".#.#.", ".###.", "....."},
         0,
         0,
         5,
         {"55555", "5#5#5", "5#.#5", "5###5", "55555"},
         17},
        {"a coloured region is refilled with another code", {"3#.", "3#.", "33#"}, 0, 2, 4, {"4#.", "4#.", "44#"}, 5},
        {"value 255 is fillable like any other", {"z.#"}, 0, 0, 2, {"22#"}, 3},
    };
    for (const Case& c : cases) {
        LoadPages store;
        Recorder r;
        load_picture(store, c.before);
        r.store = &store;
        const FillStats stats = store.FillAt(r.hooks(), c.x, c.y, c.code);
        LoadPages expected;
        load_picture(expected, c.after);
        EXPECT_EQ(pixels_of(store), pixels_of(expected)) << c.name;
        EXPECT_EQ(stats.taken, c.taken) << c.name;
        EXPECT_EQ(stats.frames, 0u) << c.name;
        EXPECT_EQ(r.pumps, static_cast<int>(c.taken)) << c.name << ": one message after every pixel";
        EXPECT_EQ(r.sounds(), (std::vector<std::string>{"play 17"})) << c.name;
        EXPECT_EQ(r.frames.size(), 1u) << c.name << ": drawn once, at the end";
    }
}

TEST(FillAt, RefillWithTheSameCodeIsRefusedAnotherCodeTakesTheWholeRegion) {
    LoadPages store;
    load_picture(store, {"..#", "..#", "###"});
    Recorder r;
    r.store = &store;
    ASSERT_EQ(store.IsPointOnDIBFillLocation(0, 0, 40), 1);
    store.FillAt(r.hooks(), 0, 0, 40);
    EXPECT_EQ(store.IsPointOnDIBFillLocation(1, 1, 40), 0);
    ASSERT_EQ(store.IsPointOnDIBFillLocation(1, 1, 41), 1);
    store.FillAt(r.hooks(), 1, 1, 41);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(store.pixel(x, y), 41) << x << "," << y;
}

// A region of n pixels: the first n pixels of a 100 x 40 page in reading
// order are blank, the rest lines.
void load_region_of(LoadPages& store, int n) {
    std::vector<std::string> rows(40, std::string(100, '#'));
    for (int i = 0; i < n; ++i) rows[static_cast<size_t>(i / 100)][static_cast<size_t>(i % 100)] = '.';
    load_picture(store, rows);
}

TEST(FillAt, FrameAfterEvery2501PixelsTaken) {
    struct Case {
        int region;
        uint32_t taken, frames;
    };
    // The seed is taken twice: one pixel more than the region.
    const Case cases[] = {{2499, 2500, 0}, {2500, 2501, 1}, {3999, 4000, 1}, {4000, 4001, 1}, {1, 1, 0}};
    for (const Case& c : cases) {
        for (const bool pump : {true, false}) {
            LoadPages store;
            load_region_of(store, c.region);
            Recorder r;
            VirtualClock clock(1000, 1);
            r.store = &store;
            r.clock = &clock;
            const FillStats stats = store.FillAt(r.hooks(pump), 0, 0, 9);
            EXPECT_EQ(stats.taken, c.taken) << "region " << c.region << " pump " << pump;
            EXPECT_EQ(stats.frames, c.frames) << "region " << c.region << " pump " << pump;
            EXPECT_EQ(r.frames.size(), c.frames + 1) << "region " << c.region;
            EXPECT_EQ(r.sounds(), (std::vector<std::string>{"play 17"})) << "no loop without 450 ms";
        }
    }
}

// A pump with a pending flag: PumpOne records how many pixels were set when
// it was called; the flag stays up for the first `up_for` calls (a message
// after each of those pixels) and rises again at every frame drawn.
struct FlagPump final : PagePainter, MessagePump {
    const LoadPages* store = nullptr;
    uint8_t code = 0;
    WakeFlag flag;
    bool offer_flag = true;
    int up_for = 0;
    bool raise_at_frames = false;
    std::vector<size_t> set_at_pump;
    int frames = 0;

    size_t set_now() const {
        const auto pixels = pixels_of(*store);
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), code));
    }
    void PaintPage() override {
        ++frames;
        if (raise_at_frames) flag.raise();
    }
    bool PumpOne() override {
        set_at_pump.push_back(set_now());
        if (up_for > 0) --up_for;
        if (up_for > 0) {
            flag.raise();
        } else {
            flag.take();
        }
        return false;
    }
    const WakeFlag* PendingFlag() override { return offer_flag ? &flag : nullptr; }
};

TEST(FillAt, WithAPendingFlagAMessageIsTakenAfterThePixelAtWhichItRose) {
    constexpr uint8_t kCode = 9;
    const auto run = [&](FlagPump& pump, uint32_t& taken) {
        LoadPages store;
        load_picture(store, std::vector<std::string>(60, std::string(100, '.')));
        VirtualClock clock(1000, 1);
        pump.store = &store;
        pump.code = kCode;
        FillHooks hooks;
        hooks.clock = &clock;
        hooks.painter = &pump;
        hooks.pump = &pump;
        taken = store.FillAt(hooks, 0, 0, kCode).taken;
        EXPECT_EQ(pump.set_now(), 6000u);
    };
    // Without a flag: a look after every pixel, the reference.
    FlagPump every;
    every.offer_flag = false;
    uint32_t taken = 0;
    run(every, taken);
    ASSERT_EQ(every.set_at_pump.size(), taken);

    // Up from the start and for 100 pixels: a look after each of the first
    // 100 pixels, in the same page states; then none until the next frame.
    FlagPump first;
    first.flag.raise();
    first.up_for = 100;
    uint32_t first_taken = 0;
    run(first, first_taken);
    EXPECT_EQ(first_taken, taken);
    ASSERT_GE(first.set_at_pump.size(), 101u);
    for (size_t k = 0; k < 100; ++k) EXPECT_EQ(first.set_at_pump[k], every.set_at_pump[k]) << "look " << k;
    EXPECT_EQ(first.set_at_pump[100], every.set_at_pump[2500]) << "the next look comes with the first frame";

    // Rising at each frame: a look right after the frame's pixel, and after
    // the last pixel.
    FlagPump frames;
    frames.raise_at_frames = true;
    uint32_t frames_taken = 0;
    run(frames, frames_taken);
    EXPECT_EQ(frames.set_at_pump,
              (std::vector<size_t>{every.set_at_pump[2500], every.set_at_pump[5001], every.set_at_pump[taken - 1]}));
}

TEST(FillAt, LoopSoundFromTheFirstFrameLaterThan450ms) {
    LoadPages store;
    std::vector<std::string> rows(100, std::string(200, '.'));
    load_picture(store, rows);  // 20000 pixels: 7 frames
    Recorder r;
    VirtualClock clock(5000, 1);
    r.store = &store;
    r.clock = &clock;
    r.ms_per_paint = 230;  // each frame takes 230 ms to show
    const FillStats stats = store.FillAt(r.hooks(), 10, 10, 3);
    EXPECT_EQ(stats.taken, 20001u);
    EXPECT_EQ(stats.frames, 7u);
    // Frames at about 0, 230 and 460 ms: the third is the first past 450.
    const std::vector<std::string> expected = {"play 17", "paint", "paint", "loop 35", "paint", "paint",
                                               "paint",   "paint", "paint", "paint",   "stop"};
    EXPECT_EQ(r.events, expected);
}

TEST(FillAt, AtMostOneFramePerTick) {
    // A clock that moves only every third reading: each frame must wait for
    // the next tick, so no two frames share a tick.
    struct SlowClock final : Clock {
        uint32_t t = 0, reads = 0;
        uint32_t now_ms() override { return (++reads % 3 == 0) ? ++t : t; }
    } clock;
    struct TickPainter final : PagePainter {
        SlowClock* clock;
        std::vector<uint32_t> ticks;
        void PaintPage() override { ticks.push_back(clock->t); }
    } painter;
    painter.clock = &clock;
    LoadPages store;
    load_picture(store, std::vector<std::string>(100, std::string(200, '.')));
    FillHooks hooks;
    hooks.clock = &clock;
    hooks.painter = &painter;
    const FillStats stats = store.FillAt(hooks, 0, 0, 3);
    ASSERT_EQ(stats.frames, 7u);
    for (size_t i = 1; i < stats.frames; ++i) EXPECT_LT(painter.ticks[i - 1], painter.ticks[i]) << "frame " << i;
}

// The two fills over a whole blank 844 x 540 page, and their frame counts.
struct WholePageFill {
    const char* name;
    bool clear;
    uint32_t frames;
};
constexpr WholePageFill kWholePageFills[] = {{"click fill", false, 182}, {"clear", true, 116}};
FillStats RunWholePageFill(LoadPages& store, const FillHooks& hooks, const WholePageFill& fill) {
    load_picture(store, std::vector<std::string>(540, std::string(844, '.')));
    return fill.clear ? store.ClearPage(hooks) : store.FillAt(hooks, 422, 270, 7);
}

// Both fills wait for the next tick by handing the clock a deadline, the
// start of the tick after the last frame's, never by reading it round and
// round: the real clock sleeps there. Every frame still gets a tick of its
// own, and the fills take as many frames as before.
TEST(Fills, WaitForTheNextTickWithADeadlineInsteadOfReadingTheClock) {
    // Time moves to a deadline waited for, and otherwise only after a
    // hundred readings in a row; the readings are counted.
    struct StillClock final : Clock {
        uint32_t t = 1000, reads = 0, reads_in_a_row = 0;
        std::vector<uint32_t> deadlines;
        uint32_t now_ms() override {
            ++reads;
            if (++reads_in_a_row == 100) ++t, reads_in_a_row = 0;
            return t;
        }
        uint32_t wait_until_ms(uint32_t deadline) override {
            reads_in_a_row = 0;
            deadlines.push_back(deadline);
            if (static_cast<int32_t>(deadline - t) > 0) t = deadline;
            return t;
        }
    };
    struct TickPainter final : PagePainter {
        StillClock* clock = nullptr;
        std::vector<uint32_t> ticks;
        void PaintPage() override { ticks.push_back(clock->t); }
    };
    for (const WholePageFill& c : kWholePageFills) {
        StillClock clock;
        TickPainter painter;
        painter.clock = &clock;
        LoadPages store;
        FillHooks hooks;
        hooks.clock = &clock;
        hooks.painter = &painter;
        const FillStats stats = RunWholePageFill(store, hooks, c);
        EXPECT_EQ(stats.frames, c.frames) << c.name;
        ASSERT_EQ(clock.deadlines.size(), stats.frames) << c.name << ": one wait per frame";
        for (size_t i = 0; i < clock.deadlines.size(); ++i)
            ASSERT_EQ(clock.deadlines[i], 1001 + i)
                << c.name << ": wait " << i << " is for the tick after the last frame's";
        EXPECT_LE(clock.reads, 2 * stats.frames + 1)
            << c.name << ": the clock is read once at the start and once a frame";
        ASSERT_EQ(painter.ticks.size(), stats.frames + 1) << c.name;
        for (size_t i = 1; i < stats.frames; ++i)
            EXPECT_LT(painter.ticks[i - 1], painter.ticks[i]) << c.name << " frame " << i;
    }
}

// A pump that sleeps on past the tick asked for (the program's does while no
// frame would reach the display): the frames of the ticks it slept through
// follow at once and only the last is painted, so every page painted is the
// page a fill waiting tick by tick painted at that same tick; each frame is
// still followed by a look at the messages, the fill wakes about a fifth as
// often, and it ends at most the longest sleep later (Clear on time).
TEST(Fills, FramesOfTicksAPumpSleptThroughFollowAtOnceAndOnlyTheLastIsPainted) {
    struct TickPump final : PagePainter, MessagePump {
        VirtualClock* clock = nullptr;
        const LoadPages* store = nullptr;
        bool sleeps_on = false;
        std::map<uint32_t, std::vector<uint8_t>> frames;  // tick -> page painted
        std::vector<uint8_t> end_page;
        uint32_t end_tick = 0;
        int waits = 0;
        int pumps = 0;
        void PaintFrame() override { frames[clock->now_ms()] = pixels_of(*store); }
        void PaintPage() override {
            end_tick = clock->now_ms();
            end_page = pixels_of(*store);
        }
        bool PumpOne() override {
            ++pumps;
            return false;
        }
        uint32_t WaitForFrame(Clock& c, uint32_t earliest_ms, uint32_t latest_ms) override {
            ++waits;
            EXPECT_LE(earliest_ms, latest_ms);
            return c.wait_until_ms(sleeps_on ? latest_ms : earliest_ms);
        }
    };
    for (const WholePageFill& c : kWholePageFills) {
        TickPump runs[2];
        for (const bool sleeps_on : {false, true}) {
            TickPump& pump = runs[sleeps_on];
            VirtualClock clock(1000);
            LoadPages store;
            pump.clock = &clock;
            pump.store = &store;
            pump.sleeps_on = sleeps_on;
            FillHooks hooks;
            hooks.clock = &clock;
            hooks.painter = &pump;
            hooks.pump = &pump;
            const FillStats stats = RunWholePageFill(store, hooks, c);
            EXPECT_EQ(stats.frames, c.frames) << c.name;
            if (c.clear) {
                EXPECT_EQ(pump.pumps, static_cast<int>(c.frames)) << c.name << ": a look after every frame";
            }
        }
        const TickPump& every = runs[0];
        const TickPump& sleepy = runs[1];
        EXPECT_EQ(every.frames.size(), c.frames) << c.name;
        EXPECT_EQ(every.waits, static_cast<int>(c.frames)) << c.name;
        EXPECT_LE(sleepy.waits, static_cast<int>(c.frames) / 5 + 1) << c.name;
        EXPECT_GE(sleepy.pumps, every.pumps) << c.name;
        EXPECT_LE(sleepy.frames.size(), c.frames / 5 + 1) << c.name;
        for (const auto& [tick, page] : sleepy.frames) {
            const auto same = every.frames.find(tick);
            ASSERT_NE(same, every.frames.end()) << c.name << ": a frame at tick " << tick;
            EXPECT_TRUE(page == same->second) << c.name << ": the page painted at tick " << tick;
        }
        EXPECT_TRUE(sleepy.end_page == every.end_page) << c.name;
        // Clear knows how many frames may still come and ends on its tick.
        EXPECT_LE(sleepy.end_tick, every.end_tick + (c.clear ? 0 : 4)) << c.name;
    }
}

// The flood as a plain breadth-first search over a std::deque, the way the
// order is defined; the frames it would show are compared with FillAt's.
std::vector<std::vector<uint8_t>> reference_fill_frames(std::vector<uint8_t> dib, int w, int h, int x, int y,
                                                        uint8_t code, uint32_t& taken) {
    std::vector<std::vector<uint8_t>> frames;
    std::deque<std::pair<int, int>> queue{{x, y}};
    auto at = [&](int px, int py) -> uint8_t& { return dib[static_cast<size_t>(w) * (h - 1 - py) + px]; };
    int counter = 0;
    taken = 0;
    while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        const std::pair<int, int> next[] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
        for (const auto& [nx, ny] : next) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            uint8_t& v = at(nx, ny);
            if (v != 0 && v != code) {
                queue.emplace_back(nx, ny);
                v = code;
            }
        }
        queue.pop_front();
        ++taken;
        if (++counter > 2500) {
            counter = 0;
            frames.push_back(dib);
        }
    }
    frames.push_back(dib);
    return frames;
}

TEST(FillAt, FramesShowTheBreadthFirstOrderExactly) {
    for (const bool pump : {true, false}) {
        LoadPages store;
        load_random_page(store, 300, 200, 7);
        // A seed in the big open area.
        int sx = 150, sy = 100;
        while (store.pixel(sx, sy) == 0) ++sx;
        uint32_t expected_taken = 0;
        const auto expected = reference_fill_frames(pixels_of(store), 300, 200, sx, sy, 77, expected_taken);
        ASSERT_GT(expected.size(), 3u) << "the region should span several frames";
        Recorder r;
        VirtualClock clock(0, 1);
        r.store = &store;
        r.clock = &clock;
        const FillStats stats = store.FillAt(r.hooks(pump), sx, sy, 77);
        EXPECT_EQ(stats.taken, expected_taken);
        ASSERT_EQ(r.frames.size(), expected.size()) << "pump " << pump;
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(r.frames[i] == expected[i]) << "frame " << i;
    }
}

// A fill nobody watches (no clock, painter or pump) takes a faster path; it
// must end exactly where the shown, breadth-first one ends.
TEST(FillAt, UnwatchedFillEndsLikeTheShownOne) {
    struct Case {
        const char* name;
        int w, h;
        uint32_t seed;
        int x, y, code;
    };
    const Case cases[] = {
        {"large ragged region", 300, 200, 7, 150, 100, 77},     {"seed on a line", 300, 200, 7, -1, -1, 9},
        {"corner of the page", 300, 200, 11, 0, 0, 3},          {"last pixel of the page", 300, 200, 11, 299, 199, 3},
        {"dense lines, small regions", 64, 48, 5, 10, 10, 200}, {"narrow page", 4, 300, 2, 1, 150, 1},
    };
    for (const Case& c : cases) {
        LoadPages shown, unwatched;
        load_random_page(shown, c.w, c.h, c.seed);
        load_random_page(unwatched, c.w, c.h, c.seed);
        int x = c.x, y = c.y;
        if (x < 0) {  // the first line pixel with a fillable right neighbour
            for (int i = 0; x < 0 && i < (c.w - 1) * c.h; ++i)
                if (shown.pixel(i % (c.w - 1), i / (c.w - 1)) == 0 &&
                    shown.pixel(i % (c.w - 1) + 1, i / (c.w - 1)) != 0)
                    x = i % (c.w - 1), y = i / (c.w - 1);
            ASSERT_GE(x, 0) << c.name;
        }
        // Patches already holding the code act as borders in both.
        for (int k = 0; k < c.w; k += 9) {
            const int py = (k * 7) % c.h;
            if (shown.IsPointOnDIBFillLocation(k, py, c.code)) {
                shown.FillAt(FillHooks{}, k, py, c.code == 1 ? 2 : c.code - 1);
                unwatched.FillAt(FillHooks{}, k, py, c.code == 1 ? 2 : c.code - 1);
            }
        }
        for (size_t i = 0; i < 40; ++i) {  // and single pixels of the code
            const int px = static_cast<int>((i * 37) % c.w), py = static_cast<int>((i * 53) % c.h);
            if (shown.pixel(px, py) != 0) {
                shown.colour_pixels()[static_cast<size_t>(c.w) * (c.h - 1 - py) + px] = static_cast<uint8_t>(c.code);
                unwatched.colour_pixels()[static_cast<size_t>(c.w) * (c.h - 1 - py) + px] =
                    static_cast<uint8_t>(c.code);
            }
        }
        ASSERT_EQ(pixels_of(shown), pixels_of(unwatched)) << c.name;
        VirtualClock clock(0, 1);
        FillHooks watched;
        watched.clock = &clock;
        const FillStats a = shown.FillAt(watched, x, y, c.code);
        const FillStats b = unwatched.FillAt(FillHooks{}, x, y, c.code);
        EXPECT_EQ(a.taken, b.taken) << c.name;
        EXPECT_EQ(a.frames, b.frames) << c.name;
        EXPECT_TRUE(pixels_of(shown) == pixels_of(unwatched)) << c.name;
    }
    // A lone fillable pixel keeps its value on both paths.
    for (const bool watch : {true, false}) {
        LoadPages store;
        load_picture(store, {"###", "#.#", "###"});
        VirtualClock clock(0, 1);
        FillHooks hooks;
        if (watch) hooks.clock = &clock;
        EXPECT_EQ(store.FillAt(hooks, 1, 1, 5).taken, 1u);
        EXPECT_EQ(store.pixel(1, 1), 225);
    }
}

TEST(FillAt, SeedOffThePageOrNoPageDoesNothing) {
    Recorder r;
    LoadPages empty;
    r.store = &empty;
    EXPECT_EQ(empty.FillAt(r.hooks(), 0, 0, 5).taken, 0u);
    LoadPages store;
    load_picture(store, {"....", "...."});
    r.store = &store;
    const auto before = pixels_of(store);
    const int seeds[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 2}, {100000, 100000}};
    for (const auto& s : seeds) {
        EXPECT_EQ(store.FillAt(r.hooks(), s[0], s[1], 5).taken, 0u) << s[0] << "," << s[1];
        EXPECT_EQ(pixels_of(store), before);
    }
    EXPECT_EQ(store.FillAt(r.hooks(), 0, 0, 256).taken, 0u);
    EXPECT_EQ(store.FillAt(r.hooks(), 0, 0, -1).taken, 0u);
    EXPECT_EQ(pixels_of(store), before);
    EXPECT_TRUE(r.events.empty());
}

// Messages dispatched during a fill run other code; the window is disabled
// then, but whatever such a message does to the store must not break the fill.
TEST(Fills, MessagesDispatchedDuringAFillCannotPullTheBuffersAway) {
    struct Meddler final : MessagePump {
        LoadPages* store = nullptr;
        std::function<void()> action;
        int calls = 0;
        FillStats nested;
        bool PumpOne() override {
            if (++calls == 10) action();
            return true;
        }
    };
    const auto other_page = test::indexed_file(8, 2, std::vector<uint8_t>(16, 225));
    struct Case {
        const char* name;
        bool clear;
        std::function<void(Meddler&)> action;
    };
    const Case cases[] = {
        {"fill starts a fill", false, [](Meddler& m) { m.nested = m.store->FillAt(FillHooks{}, 5, 5, 9); }},
        {"fill starts a clear", false, [](Meddler& m) { m.nested = m.store->ClearPage(FillHooks{}); }},
        {"clear starts a fill", true, [](Meddler& m) { m.nested = m.store->FillAt(FillHooks{}, 5, 5, 9); }},
        {"fill loads a smaller page", false,
         [&other_page](Meddler& m) {
             MemorySource source(other_page);
             m.store->LoadCOLFrom(source, "other");
         }},
        {"clear loads a smaller page", true,
         [&other_page](Meddler& m) {
             MemorySource source(other_page);
             m.store->LoadCOLFrom(source, "other");
         }},
        {"clear loses its work buffer", true, [](Meddler& m) { m.store->work_buffer() = std::vector<uint8_t>(3); }},
        // As printing does: the work buffer written where it is.
        {"clear's work buffer written over", true,
         [](Meddler& m) { std::fill(m.store->work_buffer().begin(), m.store->work_buffer().end(), 0); }},
    };
    for (const Case& c : cases) {
        LoadPages store;
        load_picture(store, std::vector<std::string>(200, std::string(300, '.')));
        Meddler pump;
        pump.store = &store;
        pump.action = [&pump, &c] { c.action(pump); };
        VirtualClock clock(0, 1);
        FillHooks hooks;
        hooks.clock = &clock;
        hooks.pump = &pump;
        const FillStats stats = c.clear ? store.ClearPage(hooks) : store.FillAt(hooks, 1, 1, 3);
        EXPECT_GE(pump.calls, 10) << c.name;
        EXPECT_EQ(pump.nested.taken, 0u) << c.name << ": no fill inside a fill";
        EXPECT_GT(stats.taken, 0u) << c.name;
        // Each pixel taken once at most (and the seed once more).
        EXPECT_LE(stats.taken, 300u * 200u + 1u) << c.name;
    }
}

// ---- ClearPage ----

// The sweep written out plainly; returns the frames and counts.
struct SweepResult {
    std::vector<std::vector<uint8_t>> frames;
    uint32_t taken = 0;
    uint32_t first_frame_after = 0;
};
SweepResult reference_sweep(std::vector<uint8_t> dib, int w, int h) {
    SweepResult out;
    std::vector<uint8_t> mask(dib.size(), 1);
    const int sx = w / 2, sy = h / 2;
    int cx = sx, cy = sy, fx = sx, fy = sy;
    std::deque<std::pair<int, int>> queue{{sx, sy}};
    for (;;) {
        while (!queue.empty() && cx + cy < fx + fy + 6) {
            std::tie(cx, cy) = queue.front();
            const std::pair<int, int> next[] = {{cx, cy - 1}, {cx, cy + 1}, {cx - 1, cy}, {cx + 1, cy}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const size_t i = static_cast<size_t>(w) * (h - 1 - ny) + nx;
                if (mask[i] == 225) continue;
                queue.emplace_back(nx, ny);
                mask[i] = 225;
                if (dib[i] != 0) dib[i] = 225;
            }
            queue.pop_front();
            ++out.taken;
        }
        fx = cx;
        fy = cy;
        if (out.frames.empty()) out.first_frame_after = out.taken;
        out.frames.push_back(dib);
        if (queue.empty()) break;
    }
    out.frames.push_back(dib);
    return out;
}

TEST(ClearPage, SweepsTheWholePageInAGrowingDiamond) {
    LoadPages store;
    load_random_page(store, 844, 540, 3);
    // Colour a few regions first: whatever the picture, only lines survive.
    FillHooks quiet;
    for (int k = 0; k < 20; ++k) {
        const int x = 40 * k + 5, y = 25 * k + 3;
        if (store.IsPointOnDIBFillLocation(x, y, 100 + k)) store.FillAt(quiet, x, y, 100 + k);
    }
    const auto before = pixels_of(store);
    const SweepResult expected = reference_sweep(before, 844, 540);
    ASSERT_EQ(expected.taken, 455761u);
    ASSERT_EQ(expected.frames.size(), 117u);
    ASSERT_EQ(expected.first_frame_after, 74u);

    // What a print left in the work buffer: the sweep keeps its own mask.
    store.work_buffer().assign(1000, 7);
    Recorder r;
    VirtualClock clock(0, 1);
    r.store = &store;
    r.clock = &clock;
    r.ms_per_paint = 10;
    const FillStats stats = store.ClearPage(r.hooks());
    EXPECT_EQ(stats.taken, 455761u);
    EXPECT_EQ(stats.frames, 116u);
    EXPECT_EQ(r.pumps, 116) << "one message per frame";
    ASSERT_EQ(r.frames.size(), 117u);
    for (size_t i = 0; i < r.frames.size(); ++i) ASSERT_TRUE(r.frames[i] == expected.frames[i]) << "frame " << i;
    const auto after = pixels_of(store);
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], before[i] == 0 ? 0 : 225) << i;
    EXPECT_EQ(store.work_buffer(), std::vector<uint8_t>(1000, 7)) << "the work buffer is the print's alone";
    // Sounds: 37 at once, 36 looped from the first frame past 450 ms, stopped.
    const auto sounds = r.sounds();
    EXPECT_EQ(sounds, (std::vector<std::string>{"play 37", "loop 36", "stop"}));
    EXPECT_EQ(r.events.front(), "play 37");
    EXPECT_EQ(r.events.back(), "stop");
}

// The rows Clear says it changed (TakeChangedRows, which the program's paint
// of a frame draws) hold every pixel that changed since the frame before,
// on pages of many shapes, without telling much more than changed.
TEST(ClearPage, EveryFrameTellsTheRowsOfEveryPixelItChanged) {
    struct ChangeWatch final : PagePainter {
        LoadPages* store = nullptr;
        std::vector<uint8_t> before;
        std::vector<LoadPages::ChangedRow> rows;
        int frames = 0;
        int64_t changed = 0, told = 0, untold = 0;
        void PaintPage() override {
            ++frames;
            const std::vector<uint8_t> now = pixels_of(*store);
            const int w = store->width(), h = store->height();
            std::vector<uint8_t> in_rows(now.size(), 0);  // page rows top-down
            store->TakeChangedRows(rows);
            for (const LoadPages::ChangedRow& r : rows) {
                told += r.right - r.left;
                for (int x = r.left; x < r.right; ++x) in_rows[static_cast<size_t>(r.y) * w + x] = 1;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t i = static_cast<size_t>(h - 1 - y) * w + x;  // bottom-up
                    if (now[i] == before[i]) continue;
                    ++changed;
                    if (!in_rows[static_cast<size_t>(y) * w + x]) ++untold;
                }
            before = now;
        }
    };
    struct Case {
        int width, height;
    };
    const Case cases[] = {{844, 540}, {100, 7}, {12, 12}, {8, 3}, {4, 1}, {4, 2}, {8, 40}};
    for (const Case& c : cases) {
        LoadPages store;
        load_random_page(store, c.width, c.height, 11);
        // Every pixel not a line coloured, so every one changes.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (store.IsPointOnDIBFillLocation(x, y, 40)) store.FillAt(FillHooks{}, x, y, 40);
        ChangeWatch watch;
        watch.store = &store;
        watch.before = pixels_of(store);
        std::vector<LoadPages::ChangedRow> stale;
        store.TakeChangedRows(stale);
        VirtualClock clock(0, 1);
        FillHooks hooks;
        hooks.clock = &clock;
        hooks.painter = &watch;
        store.ClearPage(hooks);
        const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_GT(watch.changed, 0) << name;
        EXPECT_EQ(watch.untold, 0) << name << ": changed pixels outside the rows told, over " << watch.frames
                                   << " frames";
        EXPECT_LE(watch.told, 2 * static_cast<int64_t>(c.width) * c.height) << name;
    }
}

TEST(ClearPage, ShortSweepPlaysOnlyItsStartSound) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"tiny page", {"1#3.", "5#.."}},
        {"single pixel", {"7"}},
        {"only lines", {"####", "####"}},
    };
    for (const Case& c : cases) {
        LoadPages store;
        load_picture(store, c.rows);
        const auto before = pixels_of(store);
        Recorder r;
        VirtualClock clock(0, 1);
        r.store = &store;
        r.clock = &clock;
        const FillStats stats = store.ClearPage(r.hooks());
        EXPECT_EQ(stats.taken, before.size() + 1) << c.name;
        const auto after = pixels_of(store);
        for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i] == 0 ? 0 : 225) << c.name << " " << i;
        EXPECT_EQ(r.sounds(), (std::vector<std::string>{"play 37"})) << c.name;
    }
    LoadPages empty;
    Recorder r;
    r.store = &empty;
    EXPECT_EQ(empty.ClearPage(r.hooks()).taken, 0u);
    EXPECT_TRUE(r.events.empty());
}

}  // namespace
}  // namespace huepad
