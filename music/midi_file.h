#pragma once
// Standard MIDI File loading: the song record, its tracks, the loader that
// reads a file into one buffer per track and the scan that validates every
// event before any of it is played.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace huepad::music {

class MidiOutput;

// One track. Created zero-filled.
struct MIDI_TRACK {
    uint32_t length = 0;                // bytes of track data
    std::unique_ptr<uint8_t[]> data;    // the chunk body as read
    uint32_t read_position = 0;         // playback's cursor, an offset into data
    uint8_t running_status = 0;         // last channel status playback met
    int32_t started = 0;                // playback has read the first delta-time
    int32_t ended = 0;                  // playback has reached the end of the track
    float time_to_next_event = 0.0f;    // ticks
    int32_t total_ticks = 0;            // sum of delta-times, counted by the scan
};

// The song record. `hMidiOut` is read by the timer thread while the UI thread
// may open a device, hence atomic; everything else is handed between the two
// threads by stopping the timer (see MIDIMESSAGES).
struct MIDI_FILE {
    std::atomic<MidiOutput*> hMidiOut{nullptr};  // not owned
    int16_t format = 0;
    int16_t track_count = 0;
    int16_t division = 0;
    uint32_t tempo = 0;                          // microseconds per quarter note
    std::unique_ptr<MIDI_TRACK[]> tracks;
    uint32_t timer_period = 0;                   // milliseconds
    int32_t timer_running = 0;
    uint32_t timer_id = 0;

    MIDI_FILE() = default;
    MIDI_FILE(MIDI_FILE&& other) noexcept { *this = std::move(other); }
    MIDI_FILE& operator=(MIDI_FILE&& other) noexcept;
    ~MIDI_FILE() = default;
};

// The loader's answer: no message on success, else the text of what is wrong.
using MidiLoadMessage = std::optional<std::string>;

// Reads the file at `path` into `record` (fresh, empty apart from hMidiOut).
// On failure the record holds no track table and no buffer.
MidiLoadMessage LoadMidiFile(const char* path, MIDI_FILE& record);

// Validates one loaded track (track_number counts from 0) and sets its total
// ticks. Returns the track message on failure.
MidiLoadMessage ScanTrack(MIDI_TRACK& track, int track_number);

// Releases every track buffer and the table; does nothing without a table.
void FreeTracks(MIDI_FILE& record);

}  // namespace huepad::music
