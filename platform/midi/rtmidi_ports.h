#pragma once
// The system's MIDI output ports through RtMidi (ALSA sequencer, else JACK),
// with the built-in synthesizer standing in for the MIDI mapper (id -1).
// A machine without a sequencer, or a JACK without a server, simply has no
// ports: that is an answer, not an error. UI thread only.
#include <memory>
#include <string>

#include "music/music_platform.h"

class RtMidiOut;

namespace huepad::midi {

class BuiltInSynth;

class RtMidiPorts final : public music::MidiOutputPorts {
public:
    // `mapper` may be nullptr (no synthesizer): id -1 then does not open.
    explicit RtMidiPorts(BuiltInSynth* mapper);
    ~RtMidiPorts() override;

    uint32_t count() override;
    bool product_name(uint32_t id, std::string& name) override;
    std::unique_ptr<music::MidiOutput> open(int32_t id) override;

    // Which API was found ("alsa", "jack"), empty when none.
    const std::string& api_name() const { return m_apiName; }

private:
    BuiltInSynth* m_mapper;
    std::unique_ptr<RtMidiOut> m_probe;  // lists the ports
    int m_api = 0;
    std::string m_apiName;
};

}  // namespace huepad::midi
