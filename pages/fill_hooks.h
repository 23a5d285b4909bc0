#pragma once
// What the two animated fills (LoadPages::FillAt and ClearPage) need from the
// rest of the program: a clock to pace frames, a painter that shows a frame, a
// message pump that keeps the program responsive, and the sound effects.
// The program hands in its window layer and sound player; tests hand in a
// VirtualClock and recording fakes; the resources generator hands in nothing.
// All calls come from the UI thread, inside the fill, in the order the fill
// makes them.
#include <cstdint>
#include <functional>

#include "util/clock.h"

namespace huepad {

// Draws the page now (not "invalidate and repaint later"): the program's
// implementation is PaintPage on the main window, which calls
// LoadPages::PaintDib with the window's surface. PaintFrame is called for
// each frame that is the latest at its moment (see FillHooks), PaintPage once
// more when the fill ends.
class PagePainter {
public:
    virtual ~PagePainter() = default;
    virtual void PaintPage() = 0;
    // A frame of a fill or Clear. A painter whose screen reaches the display
    // only now and then may leave a frame nobody would see unpainted: the
    // page keeps what changed until the next paint, so the frames that do
    // reach the display are the same.
    virtual void PaintFrame() { PaintPage(); }
};

// Takes at most one pending message of the UI thread (any window, any
// message number), removing it from the queue, and translates and dispatches
// it. Returns true when one was taken. FillAt calls it after every pixel it
// takes, so the path with nothing pending must be cheap (a look at the queue).
class MessagePump {
public:
    virtual ~MessagePump() = default;
    virtual bool PumpOne() = 0;
    // Asked after each PumpOne: true when the program is ending and the fill
    // must stop at once. The pixels coloured so far stay as they are, every
    // one of them whole, so the page can be saved as it stands.
    virtual bool StopRequested() { return false; }
    // A flag that reads false only while PumpOne would take nothing, raised
    // (from any thread) by whatever makes a message pending. Given one,
    // FillAt reads it after every pixel and calls PumpOne only when it is up
    // or a frame was drawn; nullptr: PumpOne after every pixel.
    virtual const WakeFlag* PendingFlag() { return nullptr; }
    // Called when a frame comes in the same tick as the one before: sleeps
    // until `clock` reads `earliest_ms`, and may sleep on while a frame
    // drawn would not reach the display yet and nothing is pending, up to
    // `latest_ms`. Returns the clock's reading when it woke.
    virtual uint32_t WaitForFrame(Clock& clock, uint32_t earliest_ms, uint32_t latest_ms) {
        (void)latest_ms;
        return clock.wait_until_ms(earliest_ms);
    }
};

// The sound effects by their wave numbers (1-34 fill starts, 35 click-fill
// loop, 36 clear loop, 37 clear start). Each call returns at once; a new play
// replaces the sound that is playing.
class FillSoundPlayer {
public:
    virtual ~FillSoundPlayer() = default;
    virtual void PlayWave(int index) = 0;
    virtual void LoopWave(int index) = 0;
    virtual void StopWave() = 0;
};

// Wave numbers of the fills.
constexpr int kFirstFillWave = 1;
constexpr int kLastFillWave = 34;
constexpr int kFillLoopWave = 35;
constexpr int kClearLoopWave = 36;
constexpr int kClearStartWave = 37;

// Everything a fill may call. Any member may be left null:
// - clock null: no pacing (no wait for the next tick) and no loop sound;
// - painter null: frames are counted but not drawn;
// - pump null: no messages are taken;
// - sound null: silent;
// - random_no_repeat empty: the start sound of FillAt is wave 1.
// With clock, painter and pump all null nobody can see the region grow, and
// FillAt floods it by scan lines instead of breadth-first: the same pixels
// and counts at the end, much faster (the resources generator's path).
//
// The clock is read at the start of a fill and at each frame (a tick count
// read between frames would be seen by nobody). At a frame in the same tick
// as the one before, the fill waits for the next tick through
// MessagePump::WaitForFrame (Clock::wait_until_ms without a pump): the system
// clock sleeps until it begins, a VirtualClock jumps there (or, with a step
// per read, is read until then). When the wait ends ticks later (the pump
// slept on to the display's next frame, or the system woke the thread late),
// the frames of the ticks in between follow at once, one tick each, without
// reading the clock, and only the last of them is painted; each is still
// followed by a look at the messages. A frame whose own work ran past its
// tick is not made up for: the next one comes a tick after it.
struct FillHooks {
    Clock* clock = nullptr;
    PagePainter* painter = nullptr;
    MessagePump* pump = nullptr;
    FillSoundPlayer* sound = nullptr;
    // RandomNoRepeat(lo, hi): a value lo..hi not returned since the last
    // reset. FillAt asks it for (1, 34).
    std::function<int(int lo, int hi)> random_no_repeat;
};

// What a fill did: pixels taken from its queue, and frames drawn before the
// final drawing (the final drawing is not counted).
struct FillStats {
    uint32_t taken = 0;
    uint32_t frames = 0;
    bool stopped = false;  // ended before its region was done (another page, or a stop request)
};

}  // namespace huepad
