#include "platform/midi/builtin_synth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/midi/synth_messages.h"

namespace huepad::midi {

namespace {

// Debian's folder of SoundFonts; default-GM.sf2 there is the alternative
// every General MIDI SoundFont package can provide, the one the system's
// administrator chose.
constexpr const char* kSystemSoundFontDir = "/usr/share/sounds/sf2";
constexpr const char* kDefaultSoundFontName = "default-GM.sf2";
// The one the program is tested with and its package prefers.
constexpr const char* kSoundFontName = "TimGM6mb.sf2";
constexpr int kScratchFrames = 1024;

class SynthOutput final : public music::MidiOutput {
public:
    explicit SynthOutput(BuiltInSynth& synth) : m_synth(&synth) {}
    ~SynthOutput() override { close(); }
    void short_message(uint32_t packed) override {
        if (m_synth) m_synth->post_short(packed);
    }
    void reset() override {
        if (m_synth) m_synth->post_reset();
    }
    void close() override {
        if (m_synth) m_synth->post_reset();
        m_synth = nullptr;
    }

private:
    BuiltInSynth* m_synth;
};

}  // namespace

BuiltInSynth::BuiltInSynth(int sample_rate, int latency_frames, StampClock* clock)
    : m_sampleRate(sample_rate), m_latencyFrames(latency_frames), m_clock(clock), m_queue(kQueueSize) {
    m_left.resize(kScratchFrames);
    m_right.resize(kScratchFrames);
    m_baseNs = now_ns();
    RouteSynthMessagesToLog();
    m_settings = new_fluid_settings();
    if (!m_settings) return;
    fluid_settings_setnum(m_settings, "synth.sample-rate", sample_rate);
    // A background level: the song comes out at about -28 dBFS RMS with its
    // chords peaking near -10 dBFS, some 13 dB under the effects (which peak
    // near -3 dBFS); only the loudest instants of both at once would reach
    // full scale.
    fluid_settings_setnum(m_settings, "synth.gain", 0.8);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.polyphony", 128);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    m_synth = new_fluid_synth(m_settings);
}

BuiltInSynth::~BuiltInSynth() {
    if (m_synth) delete_fluid_synth(m_synth);
    if (m_settings) delete_fluid_settings(m_settings);
}

std::string BuiltInSynth::find_soundfont() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return find_soundfont(kSystemSoundFontDir, ec ? std::filesystem::path() : exe.parent_path());
}

std::string BuiltInSynth::find_soundfont(const std::filesystem::path& system_dir,
                                         const std::filesystem::path& exe_dir) {
    namespace fs = std::filesystem;
    std::vector<fs::path> candidates = {system_dir / kDefaultSoundFontName, system_dir / kSoundFontName};
    if (!exe_dir.empty()) {
        candidates.push_back(exe_dir / "resources" / kSoundFontName);
        candidates.push_back(exe_dir / kSoundFontName);
    }
    // is_regular_file follows the alternative's links; a dangling one (its
    // package removed) falls through to the next.
    std::error_code ec;
    for (const fs::path& candidate : candidates) {
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

bool BuiltInSynth::load_soundfont(const std::string& path) {
    if (!m_synth || path.empty()) return false;
    m_fontLoaded = fluid_synth_sfload(m_synth, path.c_str(), 1) != FLUID_FAILED;
    return m_fontLoaded;
}

int64_t BuiltInSynth::now_ns() {
    if (m_clock) return m_clock->now_ns();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BuiltInSynth::post_short(uint32_t packed) {
    // A word without a status byte means nothing to a synthesizer.
    if ((packed & 0x80u) == 0) return;
    post(packed);
}

void BuiltInSynth::post_reset() { post(0); }

void BuiltInSynth::post(uint32_t packed) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    const uint64_t head = m_head.load(std::memory_order_relaxed);
    if (head - m_tail.load(std::memory_order_acquire) >= kQueueSize) {
        m_dropped.fetch_add(1);
        if (!m_dropping) {
            m_dropping = true;
            synth_message_log().line("BuiltInSynth : queue full: the rest of this burst of messages is dropped");
        }
        return;
    }
    m_dropping = false;
    m_queue[head & (kQueueSize - 1)] = Event{packed, now_ns()};
    m_head.store(head + 1, std::memory_order_release);
}

std::unique_ptr<music::MidiOutput> BuiltInSynth::open_output() { return std::make_unique<SynthOutput>(*this); }

void BuiltInSynth::apply(uint32_t packed) {
    if (packed == 0) {
        // Every note off, the pedals up first so that nothing hangs on.
        for (int ch = 0; ch < 16; ++ch) {
            fluid_synth_cc(m_synth, ch, 64, 0);
            fluid_synth_cc(m_synth, ch, 66, 0);
        }
        fluid_synth_all_notes_off(m_synth, -1);
        return;
    }
    const int status = static_cast<int>(packed & 0xFF);
    const int ch = status & 0x0F;
    const int d1 = static_cast<int>((packed >> 8) & 0xFF);
    const int d2 = static_cast<int>((packed >> 16) & 0xFF);
    switch (status & 0xF0) {
        case 0x80: fluid_synth_noteoff(m_synth, ch, d1); break;
        case 0x90:
            if (d2 == 0)
                fluid_synth_noteoff(m_synth, ch, d1);
            else
                fluid_synth_noteon(m_synth, ch, d1, d2);
            break;
        case 0xA0: fluid_synth_key_pressure(m_synth, ch, d1, d2); break;
        case 0xB0: fluid_synth_cc(m_synth, ch, d1, d2); break;
        case 0xC0: fluid_synth_program_change(m_synth, ch, d1); break;
        case 0xD0: fluid_synth_channel_pressure(m_synth, ch, d1); break;
        case 0xE0: fluid_synth_pitch_bend(m_synth, ch, (d1 & 0x7F) | ((d2 & 0x7F) << 7)); break;
        default: break;
    }
}

void BuiltInSynth::render(float* out, int from, int to) {
    while (from < to) {
        const int n = std::min(to - from, kScratchFrames);
        fluid_synth_write_float(m_synth, n, m_left.data(), 0, 1, m_right.data(), 0, 1);
        float* o = out + 2 * from;
        for (int i = 0; i < n; ++i) {
            o[2 * i] += m_left[i];
            o[2 * i + 1] += m_right[i];
        }
        from += n;
    }
}

void BuiltInSynth::mix_into(float* out, int frames, int64_t stream_frame) {
    if (!m_synth) return;
    const double rate_per_ns = m_sampleRate / 1e9;
    // Where the stream stands against the stamp clock; smoothed so that the
    // jitter of the audio callback does not move notes about.
    const double sample = static_cast<double>(stream_frame) - static_cast<double>(now_ns() - m_baseNs) * rate_per_ns;
    const double jump = 4.0 * std::max<double>(frames, m_latencyFrames);
    if (!m_anchored || std::fabs(sample - m_offset) > jump) {
        m_offset = sample;
        m_anchored = true;
    } else {
        m_offset += (sample - m_offset) * 0.05;
    }

    int pos = 0;
    uint64_t tail = m_tail.load(std::memory_order_relaxed);
    const uint64_t head = m_head.load(std::memory_order_acquire);
    while (tail != head) {
        const Event& e = m_queue[tail & (kQueueSize - 1)];
        const double target =
            static_cast<double>(e.stamp_ns - m_baseNs) * rate_per_ns + m_offset + m_latencyFrames;
        const double at = std::floor(target - static_cast<double>(stream_frame));
        if (at >= frames) break;  // sounds in a later block
        int offset = at <= pos ? pos : static_cast<int>(at);
        int64_t step = (stream_frame + offset) / kSynthStepFrames;
        if (step == m_burstStep && m_burstCount >= kMaxMessagesPerStep) {
            // This step has taken all it can: on at the start of the next.
            ++step;
            offset = static_cast<int>(step * kSynthStepFrames - stream_frame);
            if (offset >= frames) break;
        }
        if (step != m_burstStep) {
            m_burstStep = step;
            m_burstCount = 0;
        }
        render(out, pos, offset);
        pos = offset;
        apply(e.packed);
        ++m_burstCount;
        ++tail;
    }
    m_tail.store(tail, std::memory_order_release);
    render(out, pos, frames);
}

}  // namespace huepad::midi
