#pragma once
// What the music needs from the machine: MIDI output ports, a periodic timer
// and a pause. The sequencer and the manager see only these interfaces; the
// real ones live in platform/midi (RtMidi ports, the built-in synthesizer)
// and music/thread_timer.h, tests hand in recording and virtual versions.
#include <cstdint>
#include <memory>
#include <string>

namespace huepad::music {

// One open MIDI output. Calls come from the UI thread and from the timer
// thread, never from both at once (the sequencer stops its timer before the
// UI thread touches the device). Destroying it closes it.
class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    // A packed short message: status in bits 0-7, first data byte in bits
    // 8-15, second in bits 16-23. Words without a status byte are dropped.
    virtual void short_message(uint32_t packed) = 0;
    // Every sounding note on every channel stops.
    virtual void reset() = 0;
    // Releases the port; later calls do nothing.
    virtual void close() = 0;
};

// The list of output devices, ids 0 to count() - 1, plus the built-in
// synthesizer at kMidiMapper. UI thread only.
class MidiOutputPorts {
public:
    static constexpr int32_t kMidiMapper = -1;
    virtual ~MidiOutputPorts() = default;
    virtual uint32_t count() = 0;
    // False when the device's name cannot be read; the name otherwise.
    virtual bool product_name(uint32_t id, std::string& name) = 0;
    // nullptr when the device does not open.
    virtual std::unique_ptr<MidiOutput> open(int32_t id) = 0;
};

// A periodic timer with its callback on a thread of its own.
class PeriodicTimer {
public:
    using Callback = void (*)(uint32_t timer_id, uint32_t message, void* user, uintptr_t word1, uintptr_t word2);
    virtual ~PeriodicTimer() = default;
    virtual uint32_t min_period_ms() = 0;
    // Raising and lowering the system's timer resolution; nothing to do on
    // most machines, counted by the virtual timer.
    virtual void begin_period(uint32_t period_ms) = 0;
    virtual void end_period(uint32_t period_ms) = 0;
    // Calls `callback` every `period_ms`, the first time one period from now.
    // Returns the timer id (never 0).
    virtual uint32_t set_event(uint32_t period_ms, Callback callback, void* user) = 0;
    // From inside a callback of `timer_id`: the next `callbacks` calls will
    // find nothing to do, so they may run late, back to back, right before
    // the one after them, which runs on time. Saves waking every period
    // while nothing is due; a timer may ignore it.
    virtual void hint_quiet(uint32_t timer_id, uint32_t callbacks) {
        (void)timer_id;
        (void)callbacks;
    }
    // No further calls of that timer. Called from any other thread, it also
    // waits until a callback of that timer that is running has returned;
    // called from inside a callback it returns at once. An unknown or dead id
    // is ignored.
    virtual void kill_event(uint32_t timer_id) = 0;
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_ms(uint32_t ms) = 0;
};

// Not owned: the pointers stay valid while they are installed.
struct MusicPlatform {
    MidiOutputPorts* ports = nullptr;
    PeriodicTimer* timer = nullptr;
    Sleeper* sleeper = nullptr;
};

}  // namespace huepad::music
