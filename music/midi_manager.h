#pragma once
// MIDI_MANAGER: knows the music file and follows whether the program is the
// active application, starting and stopping the music accordingly.
//
// How the program drives it (all on the UI thread):
//   start-up, before the window exists: install the machine's music platform
//       GetMidiMessages().SetPlatform(backend.platform());
//     (platform/midi/system_music.h builds one from the audio stream);
//   the window layer, on every activation change of the application:
//       GetMidiManager().ActivateApp(active ? 1 : 0, window);
//   start-up, once the main window exists:
//       GetMidiManager().InitializeFileNames(kMusicFileNames, window);
//       GetMidiManager().InitializedMIDI();
//   the Quit command:
//       GetMidiManager().StopMusic();
//   at exit, before the platform objects go:
//       GetMidiMessages().SetPlatform({});
// The music file is looked for in the working directory, which is read again
// on every InitializeFileNames. `window` is passed along and not used.
#include <cstdint>

#include "music/midimessages.h"

namespace huepad::music {

// The table of music file names: the program has one.
extern const char* const kMusicFileNames[1];

struct MusicFileEntry {
    char path[260] = {};                // working directory, separator, base name
    const char* baseName = nullptr;
};

class MIDI_MANAGER {
public:
    explicit MIDI_MANAGER(MIDIMESSAGES& messages) : m_messages(messages) {}
    virtual ~MIDI_MANAGER() = default;
    MIDI_MANAGER(const MIDI_MANAGER&) = delete;
    MIDI_MANAGER& operator=(const MIDI_MANAGER&) = delete;

    // Builds the path of each music file, opens the device if none is open,
    // then StartMusic.
    void InitializeFileNames(const char* const* names, void* window);
    // Plays the first music file if the application is active.
    void StartMusic();
    // Closes the device and drops the song.
    void StopMusic();
    // active: nonzero when this application becomes active. Inactive stops the
    // music; active again (after InitializedMIDI) opens the device and plays
    // the song from its beginning.
    void ActivateApp(int32_t active, void* window);
    void InitializedMIDI();

    MusicFileEntry m_musicFiles[1];
    int32_t m_active = 0;
    int32_t m_initialized = 0;

private:
    MIDIMESSAGES& m_messages;
};

// The program's one manager and its one device-and-sequencer object, built
// on first use (the sequencer object first) and alive until exit.
MIDI_MANAGER& GetMidiManager();
MIDIMESSAGES& GetMidiMessages();

}  // namespace huepad::music
