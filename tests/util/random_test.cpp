#include "util/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "util/clock.h"

namespace huepad {
namespace {

// The first draws of the sequence for a few seeds, worked out by hand from
// state = state x 214013 + 2531011, draw = bits 16..30.
struct SeedCase {
    uint32_t seed;
    std::array<int32_t, 10> draws;
};
const SeedCase seed_cases[] = {
    {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612}},
    {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
    {12345, {7584, 19164, 25795, 22125, 5828, 23405, 27477, 5413, 29072, 23404}},
};

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&m_clock);
        std::memset(usedChoices, 0, sizeof usedChoices);
    }
    void TearDown() override {
        SetClock(nullptr);
        std::memset(usedChoices, 0, sizeof usedChoices);
    }
    void seed(uint32_t ms) {
        m_clock.set_ms(ms);
        randomGenerator.Reseed();
    }
    VirtualClock m_clock;
};

TEST_F(RandomTest, ReseedTakesTheClockAndRangeFollowsTheSequence) {
    for (const SeedCase& c : seed_cases) {
        seed(c.seed);
        EXPECT_EQ(randomGenerator.calls_since_seed(), 0);
        // A span of 32767 maps every draw below 32767 to itself.
        for (size_t i = 0; i < c.draws.size(); ++i)
            EXPECT_EQ(randomGenerator.Range(0, 32766), c.draws[i]) << "seed=" << c.seed << " draw " << i;
        EXPECT_EQ(randomGenerator.calls_since_seed(), 10) << "seed=" << c.seed;
    }
}

TEST_F(RandomTest, RangeOneToThirtyFourIsOnePlusDrawModulo34) {
    for (const SeedCase& c : seed_cases) {
        seed(c.seed);
        for (size_t i = 0; i < c.draws.size(); ++i)
            EXPECT_EQ(randomGenerator.Range(1, 34), 1 + c.draws[i] % 34) << "seed=" << c.seed << " draw " << i;
    }
}

TEST_F(RandomTest, WideRangesCombineTwoDraws) {
    struct Case {
        const char* name;
        int32_t lo, hi;
        int32_t expected;  // from seed 1: draws 41 then 18467
        int32_t second;    // what the next call gives
    };
    const Case cases[] = {
        // Below 32767 one draw per call: the second call sees the second draw.
        {"hi 32766", 0, 32766, 41, 18467},
        // 32767 and above: (first << 15) | second, then the third draw.
        {"hi 32767", 0, 32767, ((41 << 15) | 18467) % 32768, ((6334 << 15) | 26500) % 32768},
        {"30-bit span", 0, (1 << 30) - 1, (41 << 15) | 18467, (6334 << 15) | 26500},
        {"offset", 100, 100 + 999999, 100 + ((41 << 15) | 18467) % 1000000, 100 + ((6334 << 15) | 26500) % 1000000},
    };
    for (const Case& c : cases) {
        seed(1);
        EXPECT_EQ(randomGenerator.Range(c.lo, c.hi), c.expected) << c.name;
        EXPECT_EQ(randomGenerator.Range(c.lo, c.hi), c.second) << c.name;
    }
}

TEST_F(RandomTest, DegenerateRangesStayInsideAndDoNotFault) {
    seed(7);
    EXPECT_EQ(randomGenerator.Range(5, 5), 5);
    EXPECT_EQ(randomGenerator.Range(9, 8), 9);  // empty span: no division by zero
    EXPECT_EQ(randomGenerator.Range(3, -10), 3);
    for (int i = 0; i < 200; ++i) {
        const int32_t v = randomGenerator.Range(INT32_MIN, INT32_MAX);
        EXPECT_GE(v, INT32_MIN);
        const int32_t w = randomGenerator.Range(-20, -10);
        EXPECT_GE(w, -20);
        EXPECT_LE(w, -10);
    }
}

TEST_F(RandomTest, The1001stCallReseedsFromTheClockAndThe1000thDoesNot) {
    seed(1);
    RandomGenerator expected_run = randomGenerator;  // same state, replayed below
    for (int i = 0; i < 999; ++i) randomGenerator.Range(0, 32766);
    for (int i = 0; i < 999; ++i) expected_run.Range(0, 32766);
    const int32_t expected_1000th = expected_run.Range(0, 32766);  // still on seed 1

    m_clock.set_ms(12345);  // the clock moves; only a reseed would notice
    EXPECT_EQ(randomGenerator.Range(0, 32766), expected_1000th) << "1000th call";
    EXPECT_EQ(randomGenerator.calls_since_seed(), 1000);

    EXPECT_EQ(randomGenerator.Range(0, 32766), 7584) << "1001st call draws first from the new seed 12345";
    EXPECT_EQ(randomGenerator.calls_since_seed(), 0);
    EXPECT_EQ(randomGenerator.Range(0, 32766), 19164);
    EXPECT_EQ(randomGenerator.calls_since_seed(), 1);
}

TEST_F(RandomTest, NoRepeatReturnsTheDrawOrTheNextFreeValueAbove) {
    // Seed 1: the first Range(1, 34) is 1 + 41 % 34 = 8.
    struct Case {
        const char* name;
        std::vector<int> taken;
        int32_t expected;
    };
    const Case cases[] = {
        {"draw free", {}, 8},
        {"draw free, others taken", {1, 7, 9, 34}, 8},
        {"draw taken", {8}, 9},
        {"run taken", {8, 9, 10, 11}, 12},
        {"wraps past 34 to 1",
         {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34},
         1},
        {"wraps and skips",
         {1,  2,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34},
         3},
        {"only one below the draw left",
         {1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
          19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34},
         7},
    };
    for (const Case& c : cases) {
        std::memset(usedChoices, 0, sizeof usedChoices);
        for (int v : c.taken) usedChoices[v] = 1;
        seed(1);
        EXPECT_EQ(RandomNoRepeat(1, 34), c.expected) << c.name;
        EXPECT_EQ(usedChoices[c.expected], 1) << c.name;
        int marked = 0;
        for (int32_t f : usedChoices) marked += f;
        EXPECT_EQ(marked, static_cast<int>(c.taken.size()) + 1) << c.name << ": only the answer is newly marked";
    }
}

TEST_F(RandomTest, ThirtyFourCallsGiveEveryValueOnceThenANewRoundStarts) {
    for (uint32_t s : {0u, 1u, 12345u, 4000000000u}) {
        std::memset(usedChoices, 0, sizeof usedChoices);
        seed(s);
        std::set<int32_t> seen;
        for (int i = 0; i < 34; ++i) {
            const int32_t v = RandomNoRepeat(1, 34);
            ASSERT_GE(v, 1) << "seed=" << s;
            ASSERT_LE(v, 34) << "seed=" << s;
            EXPECT_TRUE(seen.insert(v).second) << "seed=" << s << " repeated " << v << " at call " << i + 1;
        }
        EXPECT_EQ(usedChoices[0], 0) << "seed=" << s;

        // The 35th call finds its draw taken, clears every flag and returns a
        // fresh draw other than that one, marking only it.
        RandomGenerator probe = randomGenerator;
        const int32_t r = probe.Range(1, 34);
        const int32_t v = RandomNoRepeat(1, 34);
        EXPECT_NE(v, r) << "seed=" << s;
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 34);
        for (int i = 1; i <= 34; ++i) EXPECT_EQ(usedChoices[i], i == v ? 1 : 0) << "seed=" << s << " flag " << i;
    }
}

TEST_F(RandomTest, NoRepeatOutsideItsFlagsNeitherHangsNorWritesOutOfBounds) {
    seed(3);
    // One value: each call is a complete round.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RandomNoRepeat(4, 4), 4) << "call " << i;
    EXPECT_EQ(usedChoices[4], 1);

    // A low bound above 1: the scan wraps to the low bound.
    std::memset(usedChoices, 0, sizeof usedChoices);
    std::set<int32_t> seen;
    for (int i = 0; i < 6; ++i) seen.insert(RandomNoRepeat(5, 10));
    EXPECT_EQ(seen, (std::set<int32_t>{5, 6, 7, 8, 9, 10}));

    // Ranges the flags cannot hold fall back to a plain draw and leave them.
    std::memset(usedChoices, 0, sizeof usedChoices);
    const struct { int32_t lo, hi; } outside[] = {{1, 35}, {0, 34}, {-5, 5}, {1, 1000}, {10, 2}};
    for (const auto& c : outside) {
        const int32_t v = RandomNoRepeat(c.lo, c.hi);
        if (c.lo <= c.hi) {
            EXPECT_GE(v, c.lo) << c.lo << ".." << c.hi;
            EXPECT_LE(v, c.hi) << c.lo << ".." << c.hi;
        }
    }
    EXPECT_TRUE(std::all_of(std::begin(usedChoices), std::end(usedChoices), [](int32_t f) { return f == 0; }));
}

}  // namespace
}  // namespace huepad
