#pragma once
// Everything the music needs from this machine, installed into the
// program's sequencer object for as long as this lives: the RtMidi ports,
// the built-in synthesizer attached to the audio stream at the music's
// level (MusicLevel()), the timer thread
// and the pause.
//
// Start-up, on the UI thread, after the audio stream exists:
//     huepad::audio::SdlAudioStream audio;
//     huepad::midi::SystemMusic music(audio.mixer(), audio.block_frames());
// then drive GetMidiManager() as music/midi_manager.h says. Destroy it before
// the audio stream: it stops the music and detaches the synthesizer.
#include <memory>

#include "music/midimessages.h"
#include "music/timers.h"
#include "sound/audio_source.h"
#include "sound/levelled_source.h"
#include "platform/midi/builtin_synth.h"
#include "platform/midi/rtmidi_ports.h"

namespace huepad::midi {

class SystemMusic {
public:
    // `messages` defaults to the program's one sequencer object.
    SystemMusic(audio::AudioMixer& mixer, int block_frames, music::MIDIMESSAGES* messages = nullptr);
    ~SystemMusic();
    SystemMusic(const SystemMusic&) = delete;
    SystemMusic& operator=(const SystemMusic&) = delete;

    BuiltInSynth& synth() { return m_synth; }
    RtMidiPorts& ports() { return m_ports; }

private:
    audio::AudioMixer& m_mixer;
    music::MIDIMESSAGES& m_messages;
    BuiltInSynth m_synth;
    audio::LevelledSource m_levelled;  // the synthesizer at the music's level
    RtMidiPorts m_ports;
    music::ThreadTimer m_timer;
    music::ThreadSleeper m_sleeper;
};

}  // namespace huepad::midi
