// Any bytes as a music file: loaded through a real file, and when they load,
// played for half a second of virtual time, including reloads at the end of
// the song. Nothing may crash or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "music/midi_file.h"
#include "music/midimessages.h"
#include "music/timers.h"

namespace {

class NullOutput final : public huepad::music::MidiOutput {
public:
    void short_message(uint32_t packed) override { sum += packed; }
    void reset() override { ++resets; }
    void close() override {}
    uint64_t sum = 0;
    int resets = 0;
};

class NoSleep final : public huepad::music::Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

const std::string& scratch_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/huepad_fuzz_midi_" + std::to_string(::getpid()) + ".mid";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad::music;
    const std::string& path = scratch_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    MIDI_FILE song;
    if (LoadMidiFile(path.c_str(), song)) {
        if (song.tracks) __builtin_trap();  // a failed load keeps nothing
        return 0;
    }
    FreeTracks(song);

    VirtualTimer timer;
    NoSleep no_sleep;
    NullOutput out;
    MIDIMESSAGES sequencer;
    sequencer.SetPlatform(MusicPlatform{nullptr, &timer, &no_sleep});
    sequencer.objFile.hMidiOut.store(&out);
    if (!sequencer.PlayMidiFile(path.c_str())) __builtin_trap();  // it loaded a moment ago
    timer.advance_ms(500);
    sequencer.SetPlatform(MusicPlatform{});
    return 0;
}
