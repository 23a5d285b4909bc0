// huepad-tool midi-check and midi-render: the music checked without a sound
// card. midi-render drives the real sequencer on a virtual 1 ms timer into
// the built-in synthesizer, rendering audio in lockstep with the timer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "music/midi_file.h"
#include "music/midimessages.h"
#include "music/timers.h"
#include "platform/audio/software_mixer.h"
#include "platform/audio/wav_writer.h"
#include "platform/midi/builtin_synth.h"
#include "tools/tool_command.h"

namespace huepad::tool {
namespace {

// Takes exactly one argument. A load failure prints the loader's message and returns 1, and wrong
// usage returns 2. On success it prints the header fields and each track's total ticks,
// comma-separated in track order, for example "ticks=0,1920,1920" for three tracks.
int run_midi_check(int argc, char** args) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: huepad-tool midi-check FILE\n");
        return 2;
    }
    music::MIDI_FILE song;
    // The returned message is truthy only when loading failed, and it is then dereferenced as a
    // pointer to the text.
    if (music::MidiLoadMessage message = music::LoadMidiFile(args[0], song)) {
        std::printf("%s\n", message->c_str());
        return 1;
    }
    std::printf("ok format=%d tracks=%d division=%d ticks=", song.format, song.track_count, song.division);
    for (int i = 0; i < song.track_count; ++i) std::printf("%s%d", i ? "," : "", song.tracks[i].total_ticks);
    std::printf("\n");
    // Releases the track data that LoadMidiFile filled in, once the tick totals have been printed.
    music::FreeTracks(song);
    return 0;
}

// Stamps are the virtual timer's time, so the synthesizer places every
// message at the sample of the millisecond it was sent in.
class TimerClock final : public midi::StampClock {
public:
    explicit TimerClock(const music::VirtualTimer& timer) : m_timer(timer) {}
    // The cast comes before the multiply so the product is computed in 64 bits; 1500 ms becomes
    // 1500000000 ns.
    int64_t now_ns() override { return static_cast<int64_t>(m_timer.now_ms()) * 1000000; }

private:
    const music::VirtualTimer& m_timer;
};

// No system ports: the mapper, the built-in synthesizer, is what plays.
class SynthOnlyPorts final : public music::MidiOutputPorts {
public:
    explicit SynthOnlyPorts(midi::BuiltInSynth& synth) : m_synth(synth) {}
    // With no ports counted and no names given, the only id that can open anything is the mapper.
    uint32_t count() override { return 0; }
    bool product_name(uint32_t, std::string&) override { return false; }
    std::unique_ptr<music::MidiOutput> open(int32_t id) override {
        // Any other id yields nullptr, so the sequencer gets no device for it.
        return id == kMidiMapper ? m_synth.open_output() : nullptr;
    }

private:
    midi::BuiltInSynth& m_synth;
};

// Pauses take no time offline: the device resets and the reload at the end
// of the song happen between two milliseconds.
class NoSleep final : public music::Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

int run_midi_render(int argc, char** args) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: huepad-tool midi-render FILE OUT.wav SECONDS [SOUNDFONT]\n");
        return 2;
    }
    const std::string path = args[0];
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(args[2], &end);
    // Rejects range errors, empty or trailing text, zero, negatives and NaN (the negated
    // comparison is false for NaN), and anything over one day.
    if (errno != 0 || end == args[2] || *end != '\0' || !(seconds > 0.0) || seconds > 24.0 * 3600.0) {
        std::fprintf(stderr, "midi-render: SECONDS must be a positive number, got '%s'\n", args[2]);
        return 2;
    }
    {
        // A probe load, so a bad file is reported before the synthesizer, SoundFont and output
        // file are set up; the sequencer loads the file again by its path.
        music::MIDI_FILE probe;
        if (music::MidiLoadMessage message = music::LoadMidiFile(path.c_str(), probe)) {
            std::printf("%s\n", message->c_str());
            return 1;
        }
        music::FreeTracks(probe);
    }

    constexpr int kRate = 44100;
    music::VirtualTimer timer;
    // The timer is declared before the clock and the synthesizer that read it, so it is destroyed
    // after them.
    TimerClock clock(timer);
    midi::BuiltInSynth synth(kRate, 0, &clock);
    // An empty result from find_soundfont makes the error below say "none found".
    const std::string font = argc == 4 ? std::string(args[3]) : midi::BuiltInSynth::find_soundfont();
    if (!synth.load_soundfont(font)) {
        std::fprintf(stderr, "midi-render: no SoundFont for the built-in synthesizer (%s)\n",
                     font.empty() ? "none found" : font.c_str());
        return 1;
    }
    audio::SoftwareMixer mixer(kRate);
    mixer.attach(&synth);
    audio::WavWriter wav;
    if (!wav.open(args[1], kRate, 2)) {
        std::fprintf(stderr, "midi-render: cannot create %s\n", args[1]);
        return 1;
    }

    SynthOnlyPorts ports(synth);
    NoSleep no_sleep;
    music::MIDIMESSAGES sequencer;
    // The sequencer needs its ports, timer and sleeper before the device is opened and the song
    // started.
    sequencer.SetPlatform(music::MusicPlatform{&ports, &timer, &no_sleep});
    sequencer.User_Opendevice(nullptr);
    sequencer.PlayMidiFile(path.c_str());

    // Total frames, rounded to nearest: 2.5 s gives 110250 frames.
    const int64_t total = static_cast<int64_t>(seconds * kRate + 0.5);
    // Room for 64 stereo frames; one millisecond at 44100 Hz never needs more than 45.
    std::vector<float> block(2 * 64);
    int64_t done = 0;
    // Each millisecond first advances the timer, which lets the sequencer send that millisecond's
    // messages, then renders audio up to that millisecond's sample boundary. For example, ms 9
    // ends at frame 396 and ms 10 ends at frame 441, so that step renders 45 frames.
    for (int64_t ms = 1; done < total; ++ms) {
        timer.advance_ms(1);
        const int64_t upto = std::min<int64_t>(total, ms * kRate / 1000);
        const int frames = static_cast<int>(upto - done);
        if (frames <= 0) continue;
        mixer.render(block.data(), frames);
        wav.write_float(block.data(), static_cast<size_t>(frames));
        done = upto;
    }
    // Clears the platform while the ports, timer and sleeper it points to still exist.
    sequencer.SetPlatform(music::MusicPlatform{});
    mixer.detach(&synth);
    if (!wav.close()) {
        std::fprintf(stderr, "midi-render: writing %s failed\n", args[1]);
        return 1;
    }
    std::printf("wrote %s: %lld frames, 44100 Hz stereo 16-bit, peak %d, clipped samples %zu\n", args[1],
                static_cast<long long>(total), wav.peak(), wav.clipped_samples());
    return 0;
}

ToolCommandRegistration g_check{{"midi-check", "FILE", &run_midi_check}};
ToolCommandRegistration g_render{{"midi-render", "FILE OUT.wav SECONDS [SOUNDFONT]", &run_midi_render}};

}  // namespace
}  // namespace huepad::tool
