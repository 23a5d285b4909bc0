/*
 * Builds the music file's path from the working directory and drives the shared MIDIMESSAGES
 * object. Deactivation stops the music; activation after InitializedMIDI rebuilds the path, opens
 * the device and plays from the start.
 */
#include "music/midi_manager.h"

#include <unistd.h>

#include <cstdio>

#include "util/diagnostics.h"

namespace huepad::music {

const char* const kMusicFileNames[1] = {"HPDK.mid"};

void MIDI_MANAGER::InitializeFileNames(const char* const* names, void* window) {
    Log("MIDI_MANAGER::InitializeFileNames");
    char directory[260];
    // A failed getcwd leaves every path empty through the same check as a path too long.
    if (::getcwd(directory, sizeof directory) == nullptr) directory[0] = '\0';
    for (MusicFileEntry& entry : m_musicFiles) {
        // The entry's index in m_musicFiles picks its name, so names needs at least as many
        // entries.
        entry.baseName = names[&entry - m_musicFiles];
        // A path that does not fit is left empty rather than cut short, so no
        // other file is ever opened in its place; the music then stays off.
        const int n = directory[0] ? std::snprintf(entry.path, sizeof entry.path, "%s/%s", directory, entry.baseName)
                                   : -1;
        if (n < 0 || n >= static_cast<int>(sizeof entry.path)) entry.path[0] = '\0';
    }
    m_messages.User_Opendevice(window);
    StartMusic();
}

void MIDI_MANAGER::StartMusic() {
    if (m_active) m_messages.PlayMidiFile(m_musicFiles[0].path);
}

void MIDI_MANAGER::StopMusic() { m_messages.CloseDevice(); }

void MIDI_MANAGER::ActivateApp(int32_t active, void* window) {
    m_active = active;
    Log("MIDI_MANAGER::ActivateApp %i", active);
    if (active == 0) {
        StopMusic();
    } else if (m_initialized == 1) {
        InitializeFileNames(kMusicFileNames, window);
    }
}

void MIDI_MANAGER::InitializedMIDI() { m_initialized = 1; }

namespace {
struct MusicObjects {
    MIDIMESSAGES messages;
    // Members are built in order, so messages exists before manager keeps its reference, and
    // outlives it.
    MIDI_MANAGER manager{messages};
};
MusicObjects& music_objects() {
    static MusicObjects objects;
    return objects;
}
}  // namespace

MIDI_MANAGER& GetMidiManager() { return music_objects().manager; }
MIDIMESSAGES& GetMidiMessages() { return music_objects().messages; }

}  // namespace huepad::music
