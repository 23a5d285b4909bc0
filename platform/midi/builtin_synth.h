#pragma once
// The built-in General MIDI synthesizer (FluidSynth with the TimGM6mb
// SoundFont): the MIDI output the program uses when no system port
// qualifies. It is an AudioSource of the program's one audio stream.
//
// Messages are queued with the time they were sent and applied in the audio
// thread at the sample that time falls on, a fixed latency later, so notes
// keep the sequencer's spacing instead of bunching at block boundaries.
// (FluidSynth itself starts a note at its next 64-frame step, 1.45 ms.)
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "music/music_platform.h"
#include "sound/audio_source.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace huepad::midi {

// Where message stamps come from: the monotonic clock, or an offline
// renderer's own time.
class StampClock {
public:
    virtual ~StampClock() = default;
    virtual int64_t now_ns() = 0;
};

class BuiltInSynth final : public audio::AudioSource {
public:
    // `latency_frames` is how far after its stamp a message sounds; give it
    // at least one block of the audio device so a message sent just after a
    // block was rendered still lands at its own sample in the next one.
    // `clock` nullptr: the monotonic clock. Not owned.
    BuiltInSynth(int sample_rate, int latency_frames, StampClock* clock = nullptr);
    ~BuiltInSynth() override;
    BuiltInSynth(const BuiltInSynth&) = delete;
    BuiltInSynth& operator=(const BuiltInSynth&) = delete;

    // The SoundFont: the system's General MIDI default
    // (/usr/share/sounds/sf2/default-GM.sf2), else TimGM6mb.sf2 there, else
    // TimGM6mb.sf2 in the program's resources or beside it. Empty when there
    // is none.
    static std::string find_soundfont();
    // The same search in other folders; an empty exe_dir skips the last two.
    static std::string find_soundfont(const std::filesystem::path& system_dir, const std::filesystem::path& exe_dir);
    // UI thread, before the synthesizer is attached to a mixer.
    bool load_soundfont(const std::string& path);
    bool ready() const { return m_synth != nullptr && m_fontLoaded; }

    // Any thread, one at a time (the sequencer's stop order sees to that).
    // Never blocks on the audio thread; a full queue drops the message, and
    // the first message dropped after one that was queued is logged.
    void post_short(uint32_t packed);
    void post_reset();
    // A MidiOutput that posts here; closing it resets the synthesizer.
    std::unique_ptr<music::MidiOutput> open_output();

    // Audio thread.
    void mix_into(float* out, int frames, int64_t stream_frame) override;

    uint64_t dropped_messages() const { return m_dropped.load(); }

private:
    struct Event {
        uint32_t packed;  // 0: reset
        int64_t stamp_ns;
    };
    // Queues an event stamped now, or counts it dropped when the queue is full.
    void post(uint32_t packed);
    void apply(uint32_t packed);
    void render(float* out, int from, int to);
    int64_t now_ns();

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    bool m_fontLoaded = false;
    const int m_sampleRate;
    const double m_latencyFrames;
    StampClock* m_clock;
    int64_t m_baseNs = 0;

    static constexpr uint32_t kQueueSize = 8192;  // a power of two
    // FluidSynth passes what it is told to its voices through a queue of its
    // own that it empties once per step of 64 frames, and a burst of a few
    // thousand messages at one instant overflows it. So at most this many
    // messages are applied in one step; the rest of a burst goes on in the
    // steps after (64 a step is 44,000 a second).
    static constexpr int kSynthStepFrames = 64;
    static constexpr int kMaxMessagesPerStep = 64;
    std::vector<Event> m_queue;
    std::atomic<uint64_t> m_head{0};  // written by senders
    std::atomic<uint64_t> m_tail{0};  // written by the audio thread
    std::mutex m_sendMutex;
    std::atomic<uint64_t> m_dropped{0};
    bool m_dropping = false;  // senders, under m_sendMutex

    // Audio thread: stream frame = stamp in frames + offset, smoothed.
    bool m_anchored = false;
    double m_offset = 0.0;
    int64_t m_burstStep = -1;  // the step the last message was applied in
    int m_burstCount = 0;      // messages applied in it
    std::vector<float> m_left, m_right;
};

}  // namespace huepad::midi
