#pragma once
// A MIDI output that follows the music's AudioLevel. With the music off
// nothing reaches the device but the reset (every note off) the sequencer
// sends when it stops; the sequencer itself runs on, so turning the music
// on again joins the song where it is, and the device first gets back the
// programs, controllers and pitch bends it missed. For an outside device
// the volume scales the channel volume (controller 7) it is sent; the
// built-in synthesizer is scaled as audio instead.
//
// Threads: like any MidiOutput (the UI and the timer thread, never both at
// once); the level is read at each message, so a change reaches the device
// with the next message the song sends.
#include <array>
#include <cstdint>
#include <memory>

#include "music/music_platform.h"
#include "util/audio_level.h"

namespace huepad::music {

enum class VolumeBy { Audio, ChannelVolume };

class LevelledMidiOutput final : public MidiOutput {
public:
    LevelledMidiOutput(std::unique_ptr<MidiOutput> inner, const AudioLevel& level, VolumeBy volume_by);

    void short_message(uint32_t packed) override;
    void reset() override;
    void close() override;

private:
    struct Channel {
        int program = -1;               // -1: none sent
        std::array<int16_t, 120> cc{};  // controllers 0-119; -1: none sent
        int pitch_bend = -1;            // 14 bits; -1: none sent
    };
    void catch_up();  // the level changed: silence or restore the device
    int scaled_volume(int value) const;

    std::unique_ptr<MidiOutput> m_inner;
    const AudioLevel& m_level;
    const VolumeBy m_volumeBy;
    bool m_on = true;  // what the device was last given
    int m_volume = 100;
    std::array<Channel, 16> m_channels;
};

}  // namespace huepad::music
