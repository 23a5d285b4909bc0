// Timing accuracy in real time: a dense 16-track song played for SECONDS
// (default 60) by the sequencer on its own timer thread, and by FluidSynth's
// MIDI file player on the same file, with both of its timing sources. For
// every message: the time it left the sequencer against its ideal time from
// the file. Usage: music_timing_accuracy [SECONDS]
#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/music/dense_song.h"
#include "music/midimessages.h"
#include "music/timers.h"
#include "platform/midi/builtin_synth.h"

namespace huepad::music::bench {
namespace {

using Clock = std::chrono::steady_clock;

double us_since(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::micro>(t - t0).count();
}

// Messages with the time they arrived, recorded without allocating.
struct Recorder {
    // Both arrays are sized up front, so add never allocates on the thread that sends the
    // messages.
    explicit Recorder(size_t capacity) : packed(capacity), at(capacity) {}
    void add(uint32_t p) {
        // fetch_add gives each caller its own slot, even across threads. Calls beyond capacity
        // still raise count but store nothing, which is why evaluate clamps count to the array
        // size.
        const size_t i = count.fetch_add(1);
        if (i < packed.size()) {
            packed[i] = p;
            at[i] = Clock::now();
        }
    }
    std::vector<uint32_t> packed;
    std::vector<Clock::time_point> at;
    std::atomic<size_t> count{0};
};

struct Stats {
    size_t matched = 0;
    double p50 = 0, p99 = 0, max = 0, mean = 0;
    std::vector<double> worst_per_10s;  // the largest error in each 10 s of the song
};

// Errors in ms (late is positive) against the ideal times from `start`.
Stats evaluate(const DenseSong& song, const Recorder& rec, Clock::time_point start, double window_us) {
    // The k-th arrival of a packed message is matched to its k-th ideal time. Identical messages
    // repeat every 60 ticks, so matching by value alone would be ambiguous.
    std::map<uint32_t, size_t> next;
    std::vector<double> err, worst;
    const size_t n = std::min(rec.count.load(), rec.packed.size());
    for (size_t i = 0; i < n; ++i) {
        auto it = song.ideal_us.find(rec.packed[i]);
        // Messages the song never holds are not scored.
        if (it == song.ideal_us.end()) continue;
        size_t& k = next[rec.packed[i]];
        // An arrival with no ideal time left, or whose ideal time lies past the measured window,
        // is skipped without advancing k.
        if (k >= it->second.size() || it->second[k] > window_us) continue;
        err.push_back((us_since(start, rec.at[i]) - it->second[k]) / 1000.0);
        // For example, an ideal time of 25,300,000 µs falls in segment 2, the third 10 s.
        const size_t segment = static_cast<size_t>(it->second[k] / 10e6);
        if (worst.size() <= segment) worst.resize(segment + 1, 0.0);
        // The segment worst is a magnitude, while err keeps its sign so that the mean shows
        // whether messages run early or late.
        worst[segment] = std::max(worst[segment], std::abs(err.back()));
        ++k;
    }
    Stats s;
    s.worst_per_10s = worst;
    if (err.empty()) return s;
    std::vector<double> mag(err.size());
    double sum = 0;
    for (size_t i = 0; i < err.size(); ++i) {
        mag[i] = std::abs(err[i]);
        sum += err[i];
    }
    std::sort(mag.begin(), mag.end());
    s.matched = err.size();
    s.p50 = mag[mag.size() / 2];
    // With 1000 errors this picks mag[990].
    s.p99 = mag[mag.size() * 99 / 100];
    s.max = mag.back();
    s.mean = sum / err.size();
    return s;
}

class RecordingOutput final : public MidiOutput {
public:
    RecordingOutput(Recorder& rec, midi::BuiltInSynth& synth) : m_rec(rec), m_synth(synth) {}
    // Each message is stamped first and then handed to the synthesizer, so the run also bears the
    // synthesizer's load. Resets are forwarded without being recorded.
    void short_message(uint32_t packed) override {
        m_rec.add(packed);
        m_synth.post_short(packed);
    }
    void reset() override { m_synth.post_reset(); }
    void close() override {}

private:
    Recorder& m_rec;
    midi::BuiltInSynth& m_synth;
};

// Wraps the real timer to learn when the song's timer was set: the song's
// tick 0 is one period later.
class WatchedTimer final : public PeriodicTimer {
public:
    uint32_t min_period_ms() override { return m_timer.min_period_ms(); }
    void begin_period(uint32_t p) override { m_timer.begin_period(p); }
    void end_period(uint32_t p) override { m_timer.end_period(p); }
    // Only the first set_event is stamped, so a later restart of the timer does not move tick 0.
    // The mutex is needed because the main thread reads the stamp.
    uint32_t set_event(uint32_t period_ms, Callback cb, void* user) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_first) {
            m_set = Clock::now();
            m_first = true;
        }
        return m_timer.set_event(period_ms, cb, user);
    }
    void kill_event(uint32_t id) override { m_timer.kill_event(id); }
    Clock::time_point first_set() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_set;
    }

private:
    ThreadTimer m_timer;
    std::mutex m_mutex;
    bool m_first = false;
    Clock::time_point m_set;
};

class NoSleep final : public Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

// Frames per block of the sound-card stand-in below.
constexpr int kRenderBlock = 256;

// An audio device stand-in: renders `block` frames at a time on absolute
// deadlines, as a sound card's callback would. `render` gets the number of
// the block's first frame.
class PacedRenderer {
public:
    PacedRenderer(int block, std::function<void(int64_t frame)> render) : m_block(block), m_render(std::move(render)) {
        m_thread = std::thread([this] { run(); });
    }
    ~PacedRenderer() {
        m_stop = true;
        m_thread.join();
    }

private:
    void run() {
        // For example, 256 frames at 44100 Hz give a period of 5,804,988 ns, about 5.8 ms.
        const auto period = std::chrono::nanoseconds(static_cast<int64_t>(m_block * 1e9 / 44100));
        auto due = Clock::now();
        int64_t frame = 0;
        while (!m_stop) {
            m_render(frame);
            frame += m_block;
            // Deadlines advance from the previous deadline, not from now, so a slow render does
            // not push later blocks back.
            due += period;
            std::this_thread::sleep_until(due);
        }
    }
    int m_block;
    std::function<void(int64_t)> m_render;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A global is used because the playback callback's user pointer is already taken by the
// synthesizer.
Recorder* g_fluid_recorder = nullptr;
int fluid_playback(void* data, fluid_midi_event_t* event) {
    const int type = fluid_midi_event_get_type(event);
    const int ch = fluid_midi_event_get_channel(event);
    const int key = fluid_midi_event_get_key(event);
    const int value = fluid_midi_event_get_value(event);
    // Only note-on and note-off are recorded. They are packed in the same layout as DenseSong's
    // keys, so evaluate can find them.
    if (type == 0x80 || type == 0x90)
        g_fluid_recorder->add(static_cast<uint32_t>(type | ch) | (uint32_t(key) << 8) | (uint32_t(value) << 16));
    return fluid_synth_handle_midi_event(data, event);
}

Stats run_fluid_player(const std::string& path, const DenseSong& song, double seconds, const char* source) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100);
    fluid_settings_setstr(settings, "player.timing-source", source);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    // Both players load the same soundfont, so the synthesizer work is comparable.
    fluid_synth_sfload(synth, midi::BuiltInSynth::find_soundfont().c_str(), 1);
    Recorder rec(song.messages + 1000);
    g_fluid_recorder = &rec;
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_set_playback_callback(player, &fluid_playback, synth);
    fluid_player_add(player, path.c_str());
    // The synthesizer is rendered in both modes, as a sound card would.
    auto renderer = std::make_unique<PacedRenderer>(
        kRenderBlock,
        [synth, l = std::vector<float>(kRenderBlock), r = std::vector<float>(kRenderBlock)](int64_t) mutable {
            fluid_synth_write_float(synth, kRenderBlock, l.data(), 0, 1, r.data(), 0, 1);
        });
    // For FluidSynth, tick 0 is taken as the moment just before play starts.
    const auto start = Clock::now();
    fluid_player_play(player);
    // The extra 0.2 s lets late messages whose ideal time falls near the window's end still arrive
    // and be scored.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 0.2));
    fluid_player_stop(player);
    // The renderer thread is joined before the synthesizer it writes from is deleted.
    renderer.reset();
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return evaluate(song, rec, start, seconds * 1e6);
}

Stats run_sequencer(const std::string& path, const DenseSong& song, double seconds, double& cpu_percent) {
    midi::BuiltInSynth synth(44100, 512);
    synth.load_soundfont(midi::BuiltInSynth::find_soundfont());
    Recorder rec(song.messages + 1000);
    RecordingOutput out(rec, synth);
    // The mix buffer is zeroed before each block because mix_into adds into it.
    PacedRenderer renderer(kRenderBlock, [&synth, mix = std::vector<float>(2 * kRenderBlock)](int64_t frame) mutable {
        std::fill(mix.begin(), mix.end(), 0.0f);
        synth.mix_into(mix.data(), kRenderBlock, frame);
    });
    WatchedTimer timer;
    NoSleep no_sleep;
    MIDIMESSAGES seq;
    seq.SetPlatform(MusicPlatform{nullptr, &timer, &no_sleep});
    seq.objFile.hMidiOut.store(&out);
    // std::clock counts CPU time across the whole process: the timer thread, the renderer and this
    // thread.
    const auto cpu0 = std::clock();
    seq.PlayMidiFile(path.c_str());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 0.2));
    seq.SetPlatform(MusicPlatform{});
    cpu_percent = 100.0 * (std::clock() - cpu0) / CLOCKS_PER_SEC / (seconds + 0.2);
    // The added 1 ms is one period of the 1 ms timer, after which tick 0 falls according to
    // WatchedTimer's note.
    return evaluate(song, rec, timer.first_set() + std::chrono::milliseconds(1), seconds * 1e6);
}

void print(const char* name, const Stats& s) {
    std::printf("%-34s %9zu %9.3f %9.3f %9.3f %+9.3f   ", name, s.matched, s.p50, s.p99, s.max, s.mean);
    for (double w : s.worst_per_10s) std::printf(" %.1f", w);
    std::printf("\n");
}

}  // namespace
}  // namespace huepad::music::bench

int main(int argc, char** argv) {
    using namespace huepad::music::bench;
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    // Passing a null function turns off FluidSynth's log output at these levels.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    // A little longer than measured, so no reload falls inside the window.
    const DenseSong song = make_dense_song(seconds + 1.0);
    const std::string path = "/tmp/huepad_dense_" + std::to_string(::getpid()) + ".mid";
    huepad::music::testing::write_file(path, song.bytes);
    double cpu = 0;
    // The three runs happen one after another, each lasting seconds + 0.2.
    const Stats ours = run_sequencer(path, song, seconds, cpu);
    const Stats fluid_system = run_fluid_player(path, song, seconds, "system");
    const Stats fluid_sample = run_fluid_player(path, song, seconds, "sample");
    std::filesystem::remove(path);
    std::printf("dense song: 16 tracks, %.0f messages/s, %.0f s each; error = |sent - ideal| in ms\n",
                song.messages / (seconds + 1.0), seconds);
    std::printf("%-34s %9s %9s %9s %9s %9s    %s\n", "player", "messages", "p50", "p99", "max", "mean",
                "worst in each 10 s");
    print("sequencer, own 1 ms timer thread", ours);
    print("fluid_player, system timer", fluid_system);
    print("fluid_player, sample clock (256)", fluid_sample);
    std::printf("sequencer run: process CPU %.2f%% of one core (timer thread and synthesizer)\n", cpu);
    return 0;
}
