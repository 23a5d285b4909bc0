#include "music/midimessages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "music/levelled_output.h"
#include "util/diagnostics.h"

namespace huepad::music {

namespace {

// Set while this thread runs a timer callback of the sequencer.
thread_local bool t_inTimerProc = false;

constexpr uint32_t kDefaultTempo = 500000;

// Playback's reader. The scan has validated the bytes, yet playback reads
// some lengths differently (and a track may be handed over unvalidated), so
// every read is bounded: running out of the buffer ends the track.
class PlaybackReader {
public:
    explicit PlaybackReader(MIDI_TRACK& track) : m_track(track) {}
    bool at_end() const { return m_track.read_position >= m_track.length || !m_track.data; }
    bool read_byte(uint8_t& b) {
        if (at_end()) return false;
        b = m_track.data[m_track.read_position++];
        return true;
    }
    // No limit on the value beyond 32 bits; the scan has applied its own.
    bool read_quantity(uint32_t& value) {
        value = 0;
        uint8_t b = 0;
        do {
            if (!read_byte(b)) return false;
            value = (value << 7) | (b & 0x7Fu);
        } while (b >= 0x80);
        return true;
    }
    bool skip(uint32_t count) {
        if (count > m_track.length - m_track.read_position) {
            m_track.read_position = m_track.length;
            return false;
        }
        m_track.read_position += count;
        return true;
    }

private:
    MIDI_TRACK& m_track;
};

}  // namespace

MIDIMESSAGES::~MIDIMESSAGES() {
    SetPlatform(MusicPlatform{});
    FreeTracks(objFile);
}

void MIDIMESSAGES::SetPlatform(const MusicPlatform& platform) {
    if (m_platform.timer) {
        quiesce_timer();
        // A song left playing with no device open runs on the old
        // platform's timer: it stops here too.
        StopPlayback(objFile);
    }
    CloseDevice();
    m_platform = platform;
}

double MIDIMESSAGES::step(const MIDI_FILE& song) const {
    return 1000.0 * static_cast<double>(song.timer_period) * static_cast<double>(song.division) /
           static_cast<double>(song.tempo);
}

void MIDIMESSAGES::User_Opendevice(void* /*window*/) {
    Log("MIDIMESSAGES::User_Opendevice objFile.hMidiOut %i", m_device ? m_deviceOpenings : 0);
    if (m_device) return;
    ChooseDevice();
    MidiOutput* out = OpenDevice(m_deviceId);
    objFile.hMidiOut.store(out);
}

void MIDIMESSAGES::ChooseDevice() {
    MidiOutputPorts* ports = m_platform.ports;
    const uint32_t n = ports ? ports->count() : 0;
    for (uint32_t id = 0; id < n; ++id) {
        std::string name;
        if (!ports->product_name(id, name)) continue;
        if (name.find("401") == std::string::npos) {
            m_deviceId = static_cast<int32_t>(id);
            return;
        }
    }
    m_deviceId = MidiOutputPorts::kMidiMapper;
}

MidiOutput* MIDIMESSAGES::OpenDevice(int32_t device_id) {
    if (!m_platform.ports) return nullptr;
    std::unique_ptr<MidiOutput> opened = m_platform.ports->open(device_id);
    if (!opened) return nullptr;
    // The built-in synthesizer's volume is set on its audio; an outside
    // device is told through its channel volume.
    std::unique_ptr<MidiOutput> out = std::make_unique<LevelledMidiOutput>(
        std::move(opened), MusicLevel(),
        device_id == MidiOutputPorts::kMidiMapper ? VolumeBy::Audio : VolumeBy::ChannelVolume);
    out->reset();
    for (uint32_t channel = 0; channel < 16; ++channel) {
        out->short_message(0xC0u + channel);
        if (m_platform.sleeper) m_platform.sleeper->sleep_ms(10);
    }
    m_device = std::move(out);
    ++m_deviceOpenings;
    return m_device.get();
}

void MIDIMESSAGES::CloseDevice() {
    if (!m_device) return;
    StopPlayback(objFile);
    m_device->close();
    m_device.reset();
    FreeTracks(objFile);
    objFile.hMidiOut.store(nullptr);
}

void MIDIMESSAGES::quiesce_timer() {
    if (!m_platform.timer) return;
    m_haltRequested.store(true);
    // A callback at the end of the song may be starting the next timer while
    // the first one is killed; once the halt flag is seen, none starts again.
    for (;;) {
        const uint32_t id = m_liveTimer.load();
        if (id == 0) return;
        m_platform.timer->kill_event(id);
        uint32_t expected = id;
        if (m_liveTimer.compare_exchange_strong(expected, 0)) return;
    }
}

void MIDIMESSAGES::StopPlayback(MIDI_FILE& song) {
    if (!t_inTimerProc) quiesce_timer();
    if (!song.timer_running) return;
    if (m_platform.timer) {
        m_platform.timer->kill_event(song.timer_id);
        m_platform.timer->end_period(song.timer_period);
    }
    if (MidiOutput* out = song.hMidiOut.load()) out->reset();
    if (m_platform.sleeper) m_platform.sleeper->sleep_ms(10);
    song.timer_running = 0;
}

void MIDIMESSAGES::ResetTracks(MIDI_FILE& song) {
    song.tempo = kDefaultTempo;
    const int tracks = song.tracks ? song.track_count : 0;
    for (int i = 0; i < tracks; ++i) {
        MIDI_TRACK& t = song.tracks[i];
        t.read_position = 0;
        t.started = 0;
        t.ended = 0;
        t.time_to_next_event = 0.0f;
    }
}

void MIDIMESSAGES::start_timer(MIDI_FILE& song) {
    PeriodicTimer* timer = m_platform.timer;
    song.timer_period = timer ? timer->min_period_ms() : 0;
    ResetTracks(song);
    if (!timer) return;
    timer->begin_period(song.timer_period);
    song.timer_running = 1;
    if (!t_inTimerProc) m_haltRequested.store(false);
    if (m_haltRequested.load()) {
        // The UI thread is stopping the music: the song stays loaded, silent.
        song.timer_id = 0;
        return;
    }
    std::lock_guard<std::mutex> hold(m_startMutex);
    m_callbacksThisRun = 0;
    song.timer_id = timer->set_event(song.timer_period, &MIDIMESSAGES::TimerProc, this);
    m_liveTimer.store(song.timer_id);
}

int MIDIMESSAGES::PlayMidiFile(const char* path) {
    MIDI_FILE fresh;
    fresh.hMidiOut.store(objFile.hMidiOut.load());
    const char* load_path = path ? path : m_musicFilePath;
    if (!load_path) return 0;
    if (const MidiLoadMessage problem = LoadMidiFile(load_path, fresh)) {
        Log("MIDIMESSAGES::PlayMidiFile : %s: %s", load_path, problem->c_str());
        return 0;
    }
    StopPlayback(objFile);
    if (path) m_musicFilePath = path;
    FreeTracks(objFile);
    objFile = std::move(fresh);
    start_timer(objFile);
    return 1;
}

int32_t MIDIMESSAGES::DispatchEvent(MIDI_FILE& song, int track_number) {
    MIDI_TRACK& track = song.tracks[track_number];
    PlaybackReader in(track);
    uint8_t b = 0;
    if (!in.read_byte(b)) {
        track.ended = 1;
        return track.ended;
    }
    if (b == 0xFF) {
        uint8_t type = 0;
        if (!in.read_byte(type)) {
            track.ended = 1;
            return track.ended;
        }
        if (type == 0x2F) {
            // The end of the track, whether or not its length byte follows.
            track.ended = 1;
            return track.ended;
        }
        // Lengths are read the way the scan read them, so playback stays on
        // the bytes that were validated: most types carry a one-byte length.
        uint32_t length = 0;
        bool ok;
        if (type <= 0x06 || type == 0x7F) {
            ok = in.read_quantity(length);
        } else {
            uint8_t one = 0;
            ok = in.read_byte(one);
            length = one;
        }
        if (!ok) {
            track.ended = 1;
            return track.ended;
        }
        if (type == 0x51 && length == 3) {
            const uint32_t at = track.read_position;
            if (length <= track.length - at) {
                const uint32_t tempo = (uint32_t{track.data[at]} << 16) | (uint32_t{track.data[at + 1]} << 8) |
                                       uint32_t{track.data[at + 2]};
                // A tempo of 0 would make the step infinite; it is ignored.
                if (tempo != 0) song.tempo = tempo;
            }
        }
        if (!in.skip(length)) track.ended = 1;
        return track.ended;
    }
    if (b >= 0xF0) {
        uint32_t length = 0;
        if (!in.read_quantity(length) || !in.skip(length)) track.ended = 1;
        return track.ended;
    }
    uint8_t data1 = b;
    if (b >= 0x80) {
        track.running_status = b;
        if (!in.read_byte(data1)) {
            track.ended = 1;
            return track.ended;
        }
    }
    uint8_t data2 = 0;
    const uint8_t kind = track.running_status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) {
        if (!in.read_byte(data2)) {
            track.ended = 1;
            return track.ended;
        }
    }
    const uint32_t message = uint32_t{track.running_status} | (uint32_t{data1} << 8) | (uint32_t{data2} << 16);
    if (MidiOutput* out = song.hMidiOut.load()) out->short_message(message);
    return track.ended;
}

void MIDIMESSAGES::TimerProc(uint32_t timer_id, uint32_t /*message*/, void* user, uintptr_t /*word1*/,
                             uintptr_t /*word2*/) {
    static_cast<MIDIMESSAGES*>(user)->run_timer(timer_id);
}

void MIDIMESSAGES::run_timer(uint32_t timer_id) {
    // Waits, the first time only, until the thread that set this timer has
    // stored its id in the song.
    { std::lock_guard<std::mutex> barrier(m_startMutex); }
    t_inTimerProc = true;
    ++m_callbacksThisRun;
    MIDI_FILE& song = objFile;
    int active = 0;
    // A released song keeps its track count but has no table.
    const int tracks = song.tracks ? song.track_count : 0;
    for (int i = 0; i < tracks; ++i) {
        MIDI_TRACK& track = song.tracks[i];
        if (track.ended) continue;
        ++active;
        PlaybackReader in(track);
        uint32_t delta = 0;
        if (!track.started) {
            if (!in.read_quantity(delta)) {
                track.ended = 1;
                --active;
                continue;
            }
            track.time_to_next_event = static_cast<float>(static_cast<double>(delta));
            track.started = 1;
        } else {
            track.time_to_next_event = static_cast<float>(static_cast<double>(track.time_to_next_event) - step(song));
        }
        // A value that is not a number counts as due.
        while (!(track.time_to_next_event > 0.0f)) {
            if (DispatchEvent(song, i)) {
                --active;
                break;
            }
            if (!in.read_quantity(delta)) {
                track.ended = 1;
                --active;
                break;
            }
            track.time_to_next_event =
                static_cast<float>(static_cast<double>(track.time_to_next_event) + static_cast<double>(delta));
        }
    }
    if (active > 0 && m_platform.timer) {
        // The next calls that cannot send anything may be made late, back to
        // back, before the first that can: a callback only counts time
        // until then. Two calls are kept in hand against float rounding.
        double ticks = std::numeric_limits<double>::infinity();
        for (int i = 0; i < tracks; ++i) {
            const MIDI_TRACK& track = song.tracks[i];
            if (!track.ended) ticks = std::min(ticks, static_cast<double>(track.time_to_next_event));
        }
        const double per_call = step(song);
        const double calls = per_call > 0.0 ? ticks / per_call : std::numeric_limits<double>::infinity();
        if (calls >= 3.0) m_platform.timer->hint_quiet(timer_id, static_cast<uint32_t>(std::min(calls - 2.0, 1e6)));
    }
    if (active == 0) {
        const uint32_t period = std::max<uint32_t>(song.timer_period, 1);
        const uint32_t min_callbacks = (kMinLoopMs + period - 1) / period;
        if (m_callbacksThisRun < min_callbacks && m_platform.timer) {
            // Too short a song: nothing to do until the loop's time is up.
            const uint32_t left = min_callbacks - m_callbacksThisRun;
            if (left >= 2) m_platform.timer->hint_quiet(timer_id, left - 1);
            t_inTimerProc = false;
            return;
        }
        // The live timer id stays set until a new timer replaces it, so a
        // stop from the UI thread always has a timer to wait for.
        if (m_platform.timer) m_platform.timer->kill_event(timer_id);
        if (!m_haltRequested.load()) PlayMidiFile(nullptr);
    }
    t_inTimerProc = false;
}

}  // namespace huepad::music
