#pragma once
// The program's pseudo-random source and the non-repeating choice of the fill
// sound. UI thread only; nothing else draws from randomGenerator.
#include <cstdint>

namespace huepad {

// A 32-bit linear congruential sequence (state x 214013 + 2531011), each draw
// giving bits 16 to 30 of the new state (0 to 32767). It reseeds itself from
// the millisecond clock at construction and on every 1001st call of Range, so
// a long session does not walk one fixed sequence.
class RandomGenerator {
public:
    RandomGenerator();
    virtual ~RandomGenerator() = default;

    // Seeds the sequence with the current millisecond clock (GetClock()) and
    // restarts the call counter.
    void Reseed();

    // A pseudo-random integer lo to hi. A hi of 32767 or more takes two draws
    // (30 bits); below that one draw. A range with hi below lo answers lo.
    int32_t Range(int32_t lo, int32_t hi);

    int32_t calls_since_seed() const { return m_calls; }

private:
    int32_t Draw();

    int32_t m_calls = 0;  // calls of Range since the last seeding
    uint32_t m_state = 0;
};

// The process-wide generator, constructed before main after usedChoices.
extern RandomGenerator randomGenerator;

// Flags of the values RandomNoRepeat returned since its last reset, indexed by
// value (index 0 unused). All clear at start; never saved.
constexpr int kUsedChoicesCount = 35;
extern int32_t usedChoices[kUsedChoicesCount];

// A value lo to hi not returned since the last reset: a value already taken
// is replaced by the next free one above it, wrapping to lo; when every value
// is taken, all flags are cleared and a fresh draw other than the taken one is
// returned. Works for 1 <= lo <= hi <= 34 (the flags' range); any other range
// answers Range(lo, hi) without the no-repeat bookkeeping.
int32_t RandomNoRepeat(int32_t lo, int32_t hi);

}  // namespace huepad
