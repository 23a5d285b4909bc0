// Any bytes as track buffers that were never scanned, played straight
// through the timer callback: playback alone must stay inside every buffer.
// Input: byte 0 picks the track count (1 to 8), bytes 1-2 the division, byte
// 3 a tempo scale; the rest is cut into that many track buffers.
#include <cstdint>
#include <cstring>

#include "music/midi_file.h"
#include "music/midimessages.h"

namespace {
class NullOutput final : public huepad::music::MidiOutput {
public:
    void short_message(uint32_t packed) override { sum += packed; }
    void reset() override {}
    void close() override {}
    uint64_t sum = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace huepad::music;
    if (size < 4) return 0;
    const int tracks = 1 + (data[0] & 7);
    NullOutput out;
    MIDIMESSAGES sequencer;
    MIDI_FILE& song = sequencer.objFile;
    song.hMidiOut.store(&out);
    song.format = 1;
    song.track_count = static_cast<int16_t>(tracks);
    song.division = static_cast<int16_t>(((data[1] << 8) | data[2]) & 0x7FFF);
    song.timer_period = 1;
    song.tracks.reset(new MIDI_TRACK[tracks]());
    const uint8_t* body = data + 4;
    const size_t left = size - 4;
    for (int i = 0; i < tracks; ++i) {
        const size_t from = left * i / tracks, to = left * (i + 1) / tracks;
        MIDI_TRACK& t = song.tracks[i];
        t.length = static_cast<uint32_t>(to - from);
        // Exactly the bytes, so the sanitizer sees a read past them.
        t.data.reset(new uint8_t[t.length ? t.length : 1]);
        if (t.length) std::memcpy(t.data.get(), body + from, t.length);
    }
    sequencer.ResetTracks(song);
    song.tempo = 1000u + 40000u * data[3];
    // With no file to reload, the end of the song leaves it silent.
    for (int k = 0; k < 2000; ++k) MIDIMESSAGES::TimerProc(1, 0, &sequencer, 0, 0);
    return 0;
}
