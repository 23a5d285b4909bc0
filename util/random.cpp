#include "util/random.h"

#include <cstring>

#include "util/clock.h"

namespace huepad {

// Defined in this order so the flags exist before the generator, which seeds
// itself from the clock during static initialisation (the clock is constant-
// initialised and so is usable by then).
int32_t usedChoices[kUsedChoicesCount] = {};
RandomGenerator randomGenerator;

namespace {
// Range reseeds on the call after this many.
constexpr int32_t kCallsPerSeed = 1000;
}  // namespace

RandomGenerator::RandomGenerator() { Reseed(); }

void RandomGenerator::Reseed() {
    m_state = GetClock().now_ms();
    m_calls = 0;
}

int32_t RandomGenerator::Draw() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int32_t>((m_state >> 16) & 0x7fffu);
}

int32_t RandomGenerator::Range(int32_t lo, int32_t hi) {
    if (++m_calls > kCallsPerSeed) Reseed();
    int32_t v = 0;
    if (hi >= 32767) {
        v = Draw() << 15;
        v |= Draw();
    } else {
        v = Draw();
    }
    if (hi < lo) return lo;
    // The span of a wide range does not fit 32 bits; v is never negative, so
    // the remainder is the same in either width.
    const int64_t span = int64_t{hi} - int64_t{lo} + 1;
    return static_cast<int32_t>(int64_t{lo} + int64_t{v} % span);
}

int32_t RandomNoRepeat(int32_t lo, int32_t hi) {
    if (lo < 1 || hi >= kUsedChoicesCount || hi < lo) return randomGenerator.Range(lo, hi);

    const int32_t r = randomGenerator.Range(lo, hi);
    if (usedChoices[r] == 0) {
        usedChoices[r] = 1;
        return r;
    }
    int32_t c = r;
    for (;;) {
        if (++c > hi) c = lo;
        if (c == r) {
            // Every value is taken: start a new round with something other
            // than the value just drawn (a one-value range has no other).
            std::memset(usedChoices, 0, sizeof usedChoices);
            if (lo < hi) {
                do {
                    c = randomGenerator.Range(lo, hi);
                } while (c == r);
            }
        }
        if (usedChoices[c] == 0) {
            usedChoices[c] = 1;
            return c;
        }
    }
}

}  // namespace huepad
