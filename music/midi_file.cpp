#include "music/midi_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "util/regular_file.h"

namespace huepad::music {

MIDI_FILE& MIDI_FILE::operator=(MIDI_FILE&& other) noexcept {
    if (this == &other) return *this;
    hMidiOut.store(other.hMidiOut.load());
    format = other.format;
    track_count = other.track_count;
    division = other.division;
    tempo = other.tempo;
    tracks = std::move(other.tracks);
    timer_period = other.timer_period;
    timer_running = other.timer_running;
    timer_id = other.timer_id;
    other.track_count = 0;
    return *this;
}

void FreeTracks(MIDI_FILE& record) {
    if (!record.tracks) return;
    for (int i = 0; i < record.track_count; ++i) record.tracks[i].data.reset();
    record.tracks.reset();
}

namespace {

constexpr const char* kOpenFailed = "File cannot be loaded for reading.";
constexpr uint64_t kMaxMidiFileBytes = 16u << 20;
constexpr const char* kHeaderRead = "Error encountered when reading the MIDI file header.";
constexpr const char* kHeaderChunk = "Error encountered when reading the MIDI header chunk.";
constexpr const char* kSmpte = "The SMPTE time codes used in this file are not supported by this program.";
constexpr const char* kInconsistent = "Error due to inconsistent information in MIDI header chunk.";
constexpr const char* kFormat2 = "The format of this MIDI file is not supported by this program.";
constexpr const char* kNoMemory = "Error encountered when allocating memory for this file.";
constexpr const char* kTrackChunk = "Error encountered when reading track chunk.";

// A regular file opened for reading, closed on every way out. The open
// never waits (a FIFO without a writer would block it for good), and
// anything but a regular file in the music file's place (a FIFO, a device,
// a folder) is a file that does not open.
class InputFile {
public:
    explicit InputFile(const char* path) { m_fd = OpenRegularFileForReading(path, &m_size); }
    ~InputFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool is_open() const { return m_fd >= 0; }

    // True when exactly `count` bytes were read.
    bool read_exact(void* buffer, size_t count) {
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(m_fd, out + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
            m_pos += static_cast<uint64_t>(n);
        }
        return true;
    }

    void skip(uint32_t count) {
        if (::lseek(m_fd, static_cast<off_t>(count), SEEK_CUR) >= 0) m_pos += count;
    }

    // What is left of the file: a body longer than that cannot be there.
    uint64_t remaining() const { return m_pos < m_size ? m_size - m_pos : 0; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
int16_t be16(const uint8_t* p) { return static_cast<int16_t>((uint16_t{p[0]} << 8) | uint16_t{p[1]}); }

// Reads a track body of `length` bytes. A length larger than what is left in
// the file is a short read, found before anything is allocated.
MidiLoadMessage read_track_body(InputFile& file, MIDI_TRACK& track, uint32_t length) {
    if (length > file.remaining()) return kTrackChunk;
    track.data.reset(new (std::nothrow) uint8_t[length == 0 ? 1 : length]());
    if (!track.data) return kNoMemory;
    if (!file.read_exact(track.data.get(), length)) return kTrackChunk;
    return std::nullopt;
}

std::string track_message(const char* format, int track, uint32_t offset) {
    char text[128];
    std::snprintf(text, sizeof text, format, track, static_cast<int>(offset));
    return text;
}

// The scan's view of one track: a cursor over its bytes.
class ScanCursor {
public:
    ScanCursor(const uint8_t* data, uint32_t length) : m_data(data), m_length(length) {}
    uint32_t offset() const { return m_pos; }
    // -1 at the end of the buffer (the cursor stays), else the byte.
    int read_byte() { return m_pos < m_length ? m_data[m_pos++] : -1; }
    // The largest value this accepts is 0x3FFFFFFF; leading 0x80 bytes are
    // allowed, so only the value is limited, not the number of bytes.
    bool read_quantity(uint32_t& value) {
        value = 0;
        for (;;) {
            const int b = read_byte();
            if (b < 0) return false;
            if (value >= 0x800000u) return false;
            value = value * 128u + (static_cast<uint32_t>(b) & 0x7Fu);
            if (b < 0x80) return true;
        }
    }
    bool skip(uint32_t count) {
        if (count > m_length - m_pos) return false;
        m_pos += count;
        return true;
    }

private:
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_pos = 0;
};

}  // namespace

MidiLoadMessage ScanTrack(MIDI_TRACK& track, int track_number) {
    ScanCursor cursor(track.data.get(), track.data ? track.length : 0);
    auto fail = [&](const char* format) -> MidiLoadMessage {
        return track_message(format, track_number, cursor.offset());
    };
    int running_status = -1;  // none yet
    track.total_ticks = 0;
    for (;;) {
        uint32_t delta = 0;
        if (!cursor.read_quantity(delta)) return fail("Track %i Offset %i: Delta-time problem.");
        const uint32_t sum = static_cast<uint32_t>(track.total_ticks) + delta;
        track.total_ticks = static_cast<int32_t>(sum);
        if (track.total_ticks < 0) return fail("Track %i Offset %i: Total ticks can't fit in integer.");

        const int first = cursor.read_byte();
        if (first < 0) return fail("Track %i Offset %i: First byte problem.");

        if (first == 0xFF) {
            const int type = cursor.read_byte();
            if (type < 0) return fail("Track %i Offset %i: Second byte problem on meta-event.");
            if (type == 0x2F) return std::nullopt;
            if (type <= 0x06 || type == 0x7F) {
                uint32_t length = 0;
                if (!cursor.read_quantity(length))
                    return fail("Track %i Offset %i: Variable-length problem on meta-event.");
                if (!cursor.skip(length)) return fail("Track %i Offset %i: Variable-length data on meta-event.");
            } else {
                const int length = cursor.read_byte();
                if (length < 0) return fail("Track %i Offset %i: Length problem on meta-event.");
                if (!cursor.skip(static_cast<uint32_t>(length)))
                    return fail("Track %i Offset %i: Data problem on meta-event.");
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {
            uint32_t length = 0;
            if (!cursor.read_quantity(length))
                return fail("Track %i Offset %i: Variable-length problem on SysEx message.");
            if (!cursor.skip(length)) return fail("Track %i Offset %i Variable-Length data on SysEx message.");
            continue;
        }
        if (first >= 0xF1) return fail("Track %i Offset %i: Incorrect first byte.");

        if (first >= 0x80) {
            running_status = first;
            const int data1 = cursor.read_byte();
            if (data1 < 0 || data1 >= 0x80) return fail("Track %i Offset %i: Message first data byte problem.");
        }
        // A data byte with no status seen yet counts as a message with two
        // data bytes.
        const int kind = running_status < 0 ? 0 : (running_status & 0xF0);
        if (kind == 0xC0 || kind == 0xD0) continue;
        const int data2 = cursor.read_byte();
        if (data2 < 0 || data2 >= 0x80) return fail("Track %i Offset %i: Message second data byte problem.");
    }
}

MidiLoadMessage LoadMidiFile(const char* path, MIDI_FILE& record) {
    InputFile file(path);
    if (!file.is_open()) return kOpenFailed;
    // Every track is read whole into memory and scanned before the music
    // starts: a file far beyond any song (a song is some kilobytes) is not
    // one to load.
    if (file.remaining() > kMaxMidiFileBytes) return kOpenFailed;

    uint8_t header[14];
    if (!file.read_exact(header, sizeof header)) return kHeaderRead;
    if (std::memcmp(header, "RIFF", 4) == 0) {
        // The 12-byte RIFF header and the 8-byte header of its first
        // sub-chunk: 14 bytes already read, 6 more to skip.
        file.skip(6);
        if (!file.read_exact(header, sizeof header)) return kHeaderRead;
    }
    if (std::memcmp(header, "MThd", 4) != 0 || be32(header + 4) != 6) return kHeaderChunk;

    record.format = be16(header + 8);
    record.track_count = be16(header + 10);
    record.division = be16(header + 12);
    if (record.division < 0) return kSmpte;
    record.tempo = 500000;
    if (record.format < 0 || record.format > 2 || (record.format == 0 && record.track_count != 1)) return kInconsistent;
    if (record.format == 2) return kFormat2;

    if (record.track_count < 0) return kNoMemory;
    record.tracks.reset(new (std::nothrow) MIDI_TRACK[record.track_count == 0 ? 1 : record.track_count]());
    if (!record.tracks) return kNoMemory;

    for (int i = 0; i < record.track_count; ++i) {
        MIDI_TRACK& track = record.tracks[i];
        uint8_t chunk[8];
        MidiLoadMessage problem;
        if (!file.read_exact(chunk, sizeof chunk) || std::memcmp(chunk, "MTrk", 4) != 0) {
            problem = kTrackChunk;
        } else {
            track.length = be32(chunk + 4);
            problem = read_track_body(file, track, track.length);
            if (!problem) {
                if (MidiLoadMessage scan = ScanTrack(track, i)) problem = "Error encountered in file: " + *scan;
            }
        }
        if (problem) {
            FreeTracks(record);
            return problem;
        }
    }
    return std::nullopt;
}

}  // namespace huepad::music
