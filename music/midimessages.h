#pragma once
// MIDIMESSAGES: the MIDI output device and the sequencer that plays the song
// through it on a periodic timer. The song loops by reloading its file from
// disk at its end.
//
// Threads: every public operation runs on the UI thread, except TimerProc,
// which runs on the timer's thread and at the end of the song calls
// PlayMidiFile and StopPlayback there itself. The song record is shared
// without a lock; a stop from the UI thread first makes sure that no callback
// runs and none will start (kill and wait, as often as the callback may have
// restarted itself), and only then touches the song.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "music/midi_file.h"
#include "music/music_platform.h"

namespace huepad::music {

class MIDIMESSAGES {
public:
    MIDIMESSAGES() = default;
    // Stops the timer and closes the device.
    virtual ~MIDIMESSAGES();
    MIDIMESSAGES(const MIDIMESSAGES&) = delete;
    MIDIMESSAGES& operator=(const MIDIMESSAGES&) = delete;

    // Installs the machine's ports, timer and sleep (UI thread, before any
    // music). Installing another platform, or an empty one, first stops the
    // music and closes the device of the old one.
    void SetPlatform(const MusicPlatform& platform);

    // Opens the chosen device unless one is open. `window` is not used.
    void User_Opendevice(void* window);
    // The first device whose product name lacks "401", else the mapper (-1).
    void ChooseDevice();
    // Opens, resets, sends program change 0 on all 16 channels with a 10 ms
    // pause after each. nullptr when the device does not open.
    MidiOutput* OpenDevice(int32_t device_id);
    // Only while a device is open: stops playback, closes the device, drops
    // the song.
    void CloseDevice();

    // Loads `path` (nullptr: the stored music file path) and, on success,
    // replaces the song and plays it from its first tick. Returns 1 on
    // success, 0 when the load failed (nothing changed then). `path` must
    // outlive the playback: a reload uses it.
    int PlayMidiFile(const char* path);
    // Kills the timer, resets the device and pauses 10 ms; nothing when no
    // timer is running.
    void StopPlayback(MIDI_FILE& song);
    void ResetTracks(MIDI_FILE& song);
    // Performs the event at the track's read position; answers its ended flag.
    int32_t DispatchEvent(MIDI_FILE& song, int track_number);
    static void TimerProc(uint32_t timer_id, uint32_t message, void* user, uintptr_t word1, uintptr_t word2);

    MIDI_FILE objFile;
    int32_t m_deviceId = 0;
    const char* m_musicFilePath = nullptr;

private:
    void run_timer(uint32_t timer_id);
    // UI thread: afterwards no callback of this object runs or will start.
    void quiesce_timer();
    void start_timer(MIDI_FILE& song);
    double step(const MIDI_FILE& song) const;

    // A song that ends sooner than this after its start waits, silent, for
    // the rest of it before it is read and started again: a song of no
    // length (or almost none) would otherwise be read from disk and started
    // in every callback, a thousand times a second.
    static constexpr uint32_t kMinLoopMs = 1000;

    MusicPlatform m_platform;
    uint32_t m_callbacksThisRun = 0;       // timer thread; since the song's timer was set
    std::unique_ptr<MidiOutput> m_device;  // what objFile.hMidiOut points to
    int m_deviceOpenings = 0;              // the handle value the log shows
    std::atomic<uint32_t> m_liveTimer{0};  // the timer set for this object, 0 when none
    std::atomic<bool> m_haltRequested{false};
    std::mutex m_startMutex;  // a new timer's first callback waits for its id to be stored
};

}  // namespace huepad::music
