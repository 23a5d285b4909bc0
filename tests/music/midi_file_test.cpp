/*
 * Checks LoadMidiFile and ScanTrack on Standard MIDI File bytes that are built in memory and
 * written to temporary files. Each call returns a MidiLoadMessage that is empty on success and
 * holds the error text otherwise. load_bytes turns a load into one comparable string, "ok" plus
 * each track's total ticks, so each case is a name, its bytes and the expected text. FreeTracks is
 * called after every load, whether it worked or failed. Errors found inside a track carry its
 * index and the byte offset where the scan stopped.
 */
#include "music/midi_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/common/hostile_files.h"
#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using testing::append;
using testing::Bytes;
using testing::header;
using testing::kEndOfTrack;
using testing::track;

// The process id in the name keeps test processes that run at the same time from sharing files.
std::string temp_path(const std::string& name) {
    return (std::filesystem::path(::testing::TempDir()) / ("huepad_midi_" + std::to_string(::getpid()) + "_" + name))
        .string();
}

// Loads bytes through a real file; "ok" plus the ticks on success.
std::string load_bytes(const Bytes& bytes, MIDI_FILE& song) {
    const std::string path = temp_path("case.mid");
    EXPECT_TRUE(testing::write_file(path, bytes));
    MidiLoadMessage message = LoadMidiFile(path.c_str(), song);
    std::filesystem::remove(path);
    if (message) return *message;
    std::string out = "ok";
    // A space comes before the first tick count and a comma before each later one. Two tracks of
    // 96 and 0 ticks give "ok 96,0", and a song with no tracks gives just "ok".
    for (int i = 0; i < song.track_count; ++i) out += (i ? "," : " ") + std::to_string(song.tracks[i].total_ticks);
    return out;
}

Bytes with_track(std::initializer_list<Bytes> bodies) {
    // Every file made here is format 1, with division 96 and a header track count equal to the
    // number of bodies.
    Bytes out = header(1, static_cast<int>(bodies.size()), 96);
    for (const Bytes& b : bodies) append(out, track(b));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

Bytes riff_wrapped(const Bytes& smf) {
    // There are 20 bytes of RIFF header with zero sizes, "RMID" and a "data" chunk, and then the
    // SMF itself. The loader is expected to accept the SMF behind a single such wrapper.
    Bytes out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0};
    append(out, smf);
    return out;
}

// A note-on for key 60 at delta 0, a note-off 0x60 ticks later and end of track, so the track
// totals 96 ticks.
const Bytes kOneNoteTrack = cat({{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40}, kEndOfTrack});
const Bytes kGood = cat({header(0, 1, 96), track(kOneNoteTrack)});

std::string track_error(const char* text) { return std::string("Error encountered in file: ") + text; }

TEST(LoadMidiFile, MissingFileCannotBeLoaded) {
    MIDI_FILE song;
    // A path that does not exist and a directory both give the same message.
    EXPECT_EQ(LoadMidiFile(temp_path("does-not-exist.mid").c_str(), song), "File cannot be loaded for reading.");
    EXPECT_EQ(LoadMidiFile(::testing::TempDir().c_str(), song), "File cannot be loaded for reading.")
        << "a directory is not a file";
}

struct Case {
    const char* name;
    Bytes bytes;
    std::string expected;
};

TEST(LoadMidiFile, HeaderChecksInTheirOrder) {
    const Bytes wrapped = riff_wrapped(kGood);
    Bytes header8 = header(0, 1, 96, 8);
    append(header8, {0, 0});
    append(header8, track(kOneNoteTrack));
    // The SMF header is 14 bytes, so 13 is too short, and the wrapper cut at 30 bytes holds only
    // 10 of them. Only one RIFF layer is removed, so a nested one is read as a bad header chunk. A
    // header length of 8 is refused even when its extra two bytes are there. A division with its
    // top bit set is reported as SMPTE even before a bad format. Divisions of 0 and 0x7FFF both
    // load, because track ticks do not depend on the division.
    const Case cases[] = {
        {"empty file", {}, "Error encountered when reading the MIDI file header."},
        {"13 bytes", Bytes(kGood.begin(), kGood.begin() + 13), "Error encountered when reading the MIDI file header."},
        {"bare file", kGood, "ok 96"},
        {"RIFF wrapper", riff_wrapped(kGood), "ok 96"},
        {"RIFF wrapper cut short", Bytes(wrapped.begin(), wrapped.begin() + 30),
         "Error encountered when reading the MIDI file header."},
        {"RIFF inside RIFF", riff_wrapped(riff_wrapped(kGood)),
         "Error encountered when reading the MIDI header chunk."},
        {"other chunk id", cat({{'M', 'T', 'h', 'x'}, Bytes(kGood.begin() + 4, kGood.end())}),
         "Error encountered when reading the MIDI header chunk."},
        {"header length 8", header8, "Error encountered when reading the MIDI header chunk."},
        {"SMPTE division", cat({header(0, 1, -25 * 256 + 40), track(kOneNoteTrack)}),
         "The SMPTE time codes used in this file are not supported by this program."},
        {"SMPTE reported before a bad format", cat({header(7, 1, 0x8000), track(kOneNoteTrack)}),
         "The SMPTE time codes used in this file are not supported by this program."},
        {"format 3", cat({header(3, 1, 96), track(kOneNoteTrack)}),
         "Error due to inconsistent information in MIDI header chunk."},
        {"format -1", cat({header(-1, 1, 96), track(kOneNoteTrack)}),
         "Error due to inconsistent information in MIDI header chunk."},
        {"format 0 with 2 tracks", cat({header(0, 2, 96), track(kOneNoteTrack), track(kOneNoteTrack)}),
         "Error due to inconsistent information in MIDI header chunk."},
        {"format 2", cat({header(2, 1, 96), track(kOneNoteTrack)}),
         "The format of this MIDI file is not supported by this program."},
        {"format 1 with no tracks", header(1, 0, 96), "ok"},
        {"negative track count", header(1, -1, 96), "Error encountered when allocating memory for this file."},
        {"division 0", cat({header(0, 1, 0), track(kOneNoteTrack)}), "ok 96"},
        {"division 0x7FFF", cat({header(0, 1, 0x7FFF), track(kOneNoteTrack)}), "ok 96"},
    };
    for (const Case& c : cases) {
        MIDI_FILE song;
        EXPECT_EQ(load_bytes(c.bytes, song), c.expected) << "case: " << c.name;
        // A failed load must not leave a track table behind.
        if (c.expected.rfind("ok", 0) != 0) {
            EXPECT_FALSE(song.tracks) << "case: " << c.name << " kept a table";
        }
        FreeTracks(song);
    }
}

TEST(LoadMidiFile, TrackChunks) {
    // oversize claims 0xFFFFFFF0 bytes of body while only four follow, and short_body claims 9
    // bytes but holds only the end-of-track event.
    Bytes oversize{'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0xFF, 0x2F, 0x00};
    Bytes short_body{'M', 'T', 'r', 'k', 0, 0, 0, 9};
    append(short_body, kEndOfTrack);
    // Any chunk other than "MTrk" where a track is due is an error, but bytes after the last
    // announced track are never read. A track error names its track: the second body, the single
    // byte 0x00, reads a delta-time and then fails on the missing first byte at offset 1.
    const Case cases[] = {
        {"two tracks", with_track({kOneNoteTrack, kEndOfTrack}), "ok 96,0"},
        {"announced track missing", cat({header(1, 2, 96), track(kOneNoteTrack)}),
         "Error encountered when reading track chunk."},
        {"track header cut short", cat({header(1, 1, 96), {'M', 'T', 'r', 'k', 0, 0}}),
         "Error encountered when reading track chunk."},
        {"other chunk between tracks",
         cat({header(1, 2, 96), track(kOneNoteTrack), {'J', 'U', 'N', 'K', 0, 0, 0, 0}, track(kOneNoteTrack)}),
         "Error encountered when reading track chunk."},
        {"body shorter than its length", cat({header(1, 1, 96), short_body}),
         "Error encountered when reading track chunk."},
        {"length far beyond the file", cat({header(1, 1, 96), oversize}),
         "Error encountered when reading track chunk."},
        {"whatever follows the last track is not read", cat({kGood, {'g', 'a', 'r', 'b', 'a', 'g', 'e'}}), "ok 96"},
        {"empty track body", with_track({{}}), track_error("Track 0 Offset 0: Delta-time problem.")},
        {"second track fails", with_track({kOneNoteTrack, {0x00}}),
         track_error("Track 1 Offset 1: First byte problem.")},
    };
    for (const Case& c : cases) {
        MIDI_FILE song;
        EXPECT_EQ(load_bytes(c.bytes, song), c.expected) << "case: " << c.name;
        FreeTracks(song);
    }
}

TEST(ScanTrack, EventsAndTheirMessages) {
    Bytes long_meta{0x00, 0xFF, 0x20, 200};
    long_meta.resize(long_meta.size() + 200, 0x41);
    append(long_meta, kEndOfTrack);
    Bytes overflow;
    // Each event is a five-byte delta of 0x83 FF FF FF 7F, that is (3 << 28) + 0x0FFFFFFF =
    // 0x3FFFFFFF, the largest allowed, then an empty text meta, eight bytes in all. Two of them
    // total 0x7FFFFFFE, which still fits an int. The third delta ends at offset 21 and pushes the
    // total past it.
    for (int i = 0; i < 3; ++i) append(overflow, {0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    // Leading 0x80 bytes only add zero bits, while a leading 0x84 (4 << 28) is beyond the limit. A
    // track must end with the end-of-track meta, which needs no length byte and stops the scan. A
    // meta of type 0x20 takes its length as one plain byte, so 200 is read even with its top bit
    // set. Data bytes reuse the running status, even across a meta, and 0 when none was set.
    const Case cases[] = {
        {"note on cut short", {0x00, 0x90, 0x3C}, "Track 0 Offset 3: Message second data byte problem."},
        {"leading 0x80 bytes in a delta-time", cat({{0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40}, kEndOfTrack}),
         "ok 0"},
        {"largest delta-time", cat({{0x83, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x2F}}), "ok 1073741823"},
        {"delta-time too large", {0x84, 0x80, 0x80, 0x80, 0x00}, "Track 0 Offset 5: Delta-time problem."},
        {"total ticks overflow", overflow, "Track 0 Offset 21: Total ticks can't fit in integer."},
        {"no end of track", {0x00, 0x90, 0x3C, 0x40}, "Track 0 Offset 4: Delta-time problem."},
        {"delta-time at the very end", {0x00, 0x90, 0x3C, 0x40, 0x81}, "Track 0 Offset 5: Delta-time problem."},
        {"no first byte", {0x10}, "Track 0 Offset 1: First byte problem."},
        {"meta without type", {0x00, 0xFF}, "Track 0 Offset 2: Second byte problem on meta-event."},
        {"text meta without length", {0x00, 0xFF, 0x01}, "Track 0 Offset 3: Variable-length problem on meta-event."},
        {"text meta length too large",
         {0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         "Track 0 Offset 8: Variable-length problem on meta-event."},
        {"text meta cut short",
         {0x00, 0xFF, 0x01, 0x05, 0x41},
         "Track 0 Offset 4: Variable-length data on meta-event."},
        {"tempo without length", {0x00, 0xFF, 0x51}, "Track 0 Offset 3: Length problem on meta-event."},
        {"tempo cut short", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1}, "Track 0 Offset 4: Data problem on meta-event."},
        {"tempo", cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}, kEndOfTrack}), "ok 0"},
        {"one-byte meta length of 200", long_meta, "ok 0"},
        {"end of track with nothing after it", {0x05, 0xFF, 0x2F}, "ok 5"},
        {"end of track ends the scan", {0x05, 0xFF, 0x2F, 0x00, 0xF4, 0xF4}, "ok 5"},
        {"sysex without length", {0x00, 0xF0}, "Track 0 Offset 2: Variable-length problem on SysEx message."},
        {"sysex cut short", {0x00, 0xF0, 0x05, 0x01}, "Track 0 Offset 3 Variable-Length data on SysEx message."},
        {"sysex and escape", cat({{0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xF7, 0x01, 0xF8}, kEndOfTrack}), "ok 0"},
        {"system byte", {0x00, 0xF8}, "Track 0 Offset 2: Incorrect first byte."},
        {"song position byte", {0x00, 0xF2, 0x00, 0x00}, "Track 0 Offset 2: Incorrect first byte."},
        {"status without data", {0x00, 0x90}, "Track 0 Offset 2: Message first data byte problem."},
        {"status followed by status", {0x00, 0x90, 0x80}, "Track 0 Offset 3: Message first data byte problem."},
        {"second data byte too high", {0x00, 0xB0, 0x07, 0x80}, "Track 0 Offset 4: Message second data byte problem."},
        {"data byte with no status before it", cat({{0x00, 0x3C, 0x40}, kEndOfTrack}), "ok 0"},
        {"data byte with no status, cut short", {0x00, 0x3C}, "Track 0 Offset 2: Message second data byte problem."},
        {"running status program change", cat({{0x00, 0xC0, 0x05, 0x10, 0x06}, kEndOfTrack}), "ok 16"},
        {"running status channel pressure", cat({{0x00, 0xD3, 0x05, 0x10, 0x06}, kEndOfTrack}), "ok 16"},
        {"meta keeps the running status",
         cat({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x60, 0x3C, 0x00}, kEndOfTrack}), "ok 96"},
    };
    for (const Case& c : cases) {
        MIDI_TRACK t;
        t.length = static_cast<uint32_t>(c.bytes.size());
        // The buffer is one byte longer than length and zero-filled; length covers only the case's
        // own bytes.
        t.data.reset(new uint8_t[c.bytes.size() + 1]());
        std::copy(c.bytes.begin(), c.bytes.end(), t.data.get());
        MidiLoadMessage message = ScanTrack(t, 0);
        // An empty message means the scan worked, so the track's total ticks are shown instead.
        const std::string got = message ? *message : "ok " + std::to_string(t.total_ticks);
        EXPECT_EQ(got, c.expected) << "case: " << c.name;
    }
}

TEST(LoadMidiFile, SuccessLeavesPlaybackFieldsZero) {
    MIDI_FILE song;
    ASSERT_EQ(load_bytes(with_track({kOneNoteTrack, kEndOfTrack}), song), "ok 96,0");
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.division, 96);
    // With no tempo event the tempo is 500000 (microseconds per quarter note in SMF terms), and
    // the timer fields stay zero until playback sets them.
    EXPECT_EQ(song.tempo, 500000u);
    EXPECT_EQ(song.timer_period, 0u);
    EXPECT_EQ(song.timer_running, 0);
    const MIDI_TRACK& t = song.tracks[0];
    EXPECT_EQ(t.length, kOneNoteTrack.size());
    EXPECT_TRUE(std::equal(kOneNoteTrack.begin(), kOneNoteTrack.end(), t.data.get()));
    EXPECT_EQ(t.read_position, 0u);
    EXPECT_EQ(t.running_status, 0);
    EXPECT_EQ(t.started, 0);
    EXPECT_EQ(t.ended, 0);
    FreeTracks(song);
    // FreeTracks sets the table to null, so calling it again does nothing.
    EXPECT_FALSE(song.tracks);
    FreeTracks(song);  // no table: nothing to do
}

// Only a regular file is read: a FIFO (with no writer), a device or a folder
// in the song's place is a file that cannot be loaded, found at once.
TEST(LoadMidiFile, NonRegularFilesCannotBeLoadedAndNeverBlock) {
    for (const test::NonRegularCase& c : test::kNonRegularFiles) {
        const std::string path = temp_path("not-a-file.mid");
        // Anything left at the path by the previous kind is removed first, so make_non_regular
        // starts from an empty path.
        std::filesystem::remove_all(path);
        ASSERT_TRUE(test::make_non_regular(path, c.kind)) << c.name;
        MIDI_FILE song;
        MidiLoadMessage message;
        // finishes_within bounds the load, so a loader that waits on a FIFO with no writer fails
        // this case instead of hanging.
        test::finishes_within(10, c.name, [&] { message = LoadMidiFile(path.c_str(), song); });
        std::filesystem::remove_all(path);
        EXPECT_EQ(message, "File cannot be loaded for reading.") << c.name;
        EXPECT_FALSE(song.tracks) << c.name;
    }
}

// A file far larger than any song, here a good header and one track that
// claims most of a 2 GB file of one large hole, is not loaded: its track
// would be read whole into memory and scanned before the music starts.
TEST(LoadMidiFile, FileFarBeyondAnySongIsNotLoaded) {
    const std::string path = temp_path("huge.mid");
    Bytes bytes = header(0, 1, 96);
    append(bytes, {'M', 'T', 'r', 'k', 0x7F, 0xF0, 0x00, 0x00});
    ASSERT_TRUE(testing::write_file(path, bytes));
    // off_t{2} << 30 is 2 GiB. The file is extended without data being written, and the track's
    // 0x7FF00000 bytes after the 22 bytes of header then fit within the file, so only the size
    // itself is the reason for refusal.
    ASSERT_EQ(::truncate(path.c_str(), off_t{2} << 30), 0);
    MIDI_FILE song;
    MidiLoadMessage message;
    test::finishes_within(10, "a 2 GB song", [&] { message = LoadMidiFile(path.c_str(), song); });
    std::filesystem::remove(path);
    EXPECT_EQ(message, "File cannot be loaded for reading.");
    EXPECT_FALSE(song.tracks);
    FreeTracks(song);
}

#ifdef HUEPAD_ABC_FIXTURES
// Files made by abc2midi, a program of its own: real SMF as found elsewhere.
TEST(LoadMidiFile, FilesMadeByAbc2midi) {
    struct FileCase {
        const char* file;
        int format, tracks, division;
    };
    // Each file is expected to load with the format, track count and division listed here.
    const FileCase cases[] = {{"two_voices.mid", 1, 3, 480}, {"chords.mid", 1, 4, 480}, {"single.mid", 0, 1, 480}};
    for (const FileCase& c : cases) {
        const std::string path = std::string(HUEPAD_ABC_FIXTURES) + "/" + c.file;
        MIDI_FILE song;
        // std::nullopt is the success result, with no message.
        EXPECT_EQ(LoadMidiFile(path.c_str(), song), std::nullopt) << c.file;
        EXPECT_EQ(song.format, c.format) << c.file;
        EXPECT_EQ(song.track_count, c.tracks) << c.file;
        EXPECT_EQ(song.division, c.division) << c.file;
        for (int i = 0; i < song.track_count; ++i) EXPECT_GT(song.tracks[i].total_ticks, 0) << c.file << " track " << i;
        FreeTracks(song);
    }
}
#endif

}  // namespace
}  // namespace huepad::music
