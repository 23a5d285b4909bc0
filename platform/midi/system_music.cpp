#include "platform/midi/system_music.h"

#include "util/diagnostics.h"
#include "music/midi_manager.h"

namespace huepad::midi {

SystemMusic::SystemMusic(audio::AudioMixer& mixer, int block_frames, music::MIDIMESSAGES* messages)
    : m_mixer(mixer),
      m_messages(messages ? *messages : music::GetMidiMessages()),
      // Two blocks of latency: a message sent just after one block was
      // rendered still finds its own sample in the next.
      m_synth(mixer.sample_rate(), 2 * block_frames),
      m_levelled(m_synth, MusicLevel()),
      m_ports(&m_synth) {
    const std::string font = BuiltInSynth::find_soundfont();
    if (!m_synth.load_soundfont(font))
        Log("SystemMusic : no SoundFont for the built-in synthesizer (%s)", font.empty() ? "none found" : font.c_str());
    else
        m_mixer.attach(&m_levelled);
    m_messages.SetPlatform(music::MusicPlatform{&m_ports, &m_timer, &m_sleeper});
}

SystemMusic::~SystemMusic() {
    m_messages.SetPlatform(music::MusicPlatform{});
    m_mixer.detach(&m_levelled);
}

}  // namespace huepad::midi
