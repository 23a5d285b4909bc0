/*
 * Passes MIDI messages to an inner output while following the AudioLevel. Each message first runs
 * catch_up, which resets the device when the level turns off and, when it turns back on, replays
 * the program, controllers and pitch bend recorded for each channel. short_message records that
 * state even while nothing is forwarded, and in ChannelVolume mode it scales controller 7 by the
 * level.
 */
#include "music/levelled_output.h"

namespace huepad::music {

namespace {
constexpr int kChannelVolume = 7;
constexpr int kDefaultChannelVolume = 100;  // a General MIDI device's own
uint32_t Pack(int status, int data1, int data2) {
    return static_cast<uint32_t>(status) | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
}
}  // namespace

LevelledMidiOutput::LevelledMidiOutput(std::unique_ptr<MidiOutput> inner, const AudioLevel& level, VolumeBy volume_by)
    : m_inner(std::move(inner)), m_level(level), m_volumeBy(volume_by) {
    // The member initializer zero-fills cc, but -1 marks a controller never sent; without this
    // fill catch_up would replay controllers 0 to 119 at value 0 on every channel.
    for (Channel& c : m_channels) c.cc.fill(-1);
    m_on = m_level.on();
    // An outside device starts at its own full channel volume: a lower
    // level is sent with the first message.
    m_volume = volume_by == VolumeBy::ChannelVolume ? 100 : m_level.volume();
}

int LevelledMidiOutput::scaled_volume(int value) const {
    if (m_volumeBy != VolumeBy::ChannelVolume) return value;
    // Rounds to nearest: value 127 at level 50 gives (6350 + 50) / 100 = 64.
    return (value * m_volume + 50) / 100;
}

void LevelledMidiOutput::catch_up() {
    const bool on = m_level.on();
    const int volume = m_level.volume();
    if (on == m_on && volume == m_volume) return;
    const bool was_on = m_on;
    m_on = on;
    m_volume = volume;
    if (!on) {
        // Only the on-to-off edge resets, so level changes while off send nothing.
        if (was_on) m_inner->reset();
        return;
    }
    for (int ch = 0; ch < 16; ++ch) {
        const Channel& c = m_channels[static_cast<size_t>(ch)];
        if (!was_on) {
            if (c.program >= 0) m_inner->short_message(Pack(0xC0 | ch, c.program, 0));
            for (int n = 0; n < 120; ++n)
                if (n != kChannelVolume && c.cc[static_cast<size_t>(n)] >= 0)
                    m_inner->short_message(Pack(0xB0 | ch, n, c.cc[static_cast<size_t>(n)]));
            if (c.pitch_bend >= 0) m_inner->short_message(Pack(0xE0 | ch, c.pitch_bend & 0x7F, c.pitch_bend >> 7));
        }
        const int16_t sent = c.cc[kChannelVolume];
        // Controller 7 is skipped in the replay above and handled here. In ChannelVolume mode
        // every change resends it on all 16 channels, using 100 where none was sent. In Audio mode
        // it is only restored, unscaled, after the music comes back on.
        if (m_volumeBy == VolumeBy::ChannelVolume || (!was_on && sent >= 0))
            m_inner->short_message(
                Pack(0xB0 | ch, kChannelVolume, scaled_volume(sent >= 0 ? sent : kDefaultChannelVolume)));
    }
}

void LevelledMidiOutput::short_message(uint32_t packed) {
    catch_up();
    const int status = static_cast<int>(packed & 0xFF);
    const int data1 = static_cast<int>((packed >> 8) & 0x7F);
    const int data2 = static_cast<int>((packed >> 16) & 0x7F);
    const int ch = status & 0x0F;
    Channel& c = m_channels[static_cast<size_t>(ch)];
    switch (status & 0xF0) {
        case 0xC0:
            c.program = data1;
            break;
        case 0xB0:
            // Controllers 120 and up are forwarded but never recorded, so they are never replayed.
            if (data1 < 120) c.cc[static_cast<size_t>(data1)] = static_cast<int16_t>(data2);
            if (data1 == kChannelVolume && m_on) {
                m_inner->short_message(Pack(status, data1, scaled_volume(data2)));
                return;
            }
            break;
        case 0xE0:
            c.pitch_bend = data1 | data2 << 7;
            break;
        default:
            break;
    }
    if (m_on) m_inner->short_message(packed);
}

void LevelledMidiOutput::reset() { m_inner->reset(); }

void LevelledMidiOutput::close() { m_inner->close(); }

}  // namespace huepad::music
