#include "platform/midi/rtmidi_ports.h"

#include <RtMidi.h>
#include <unistd.h>

#include "platform/library_messages/library_messages.h"
#include "platform/midi/builtin_synth.h"

namespace huepad::midi {

namespace {

class PortOutput final : public music::MidiOutput {
public:
    explicit PortOutput(std::unique_ptr<RtMidiOut> port) : m_port(std::move(port)) {}
    ~PortOutput() override { close(); }

    void short_message(uint32_t packed) override {
        if (!m_port) return;
        const unsigned char status = static_cast<unsigned char>(packed & 0xFF);
        if (status < 0x80 || status >= 0xF0) return;  // no status, or not a channel message
        const unsigned char bytes[3] = {status, static_cast<unsigned char>((packed >> 8) & 0xFF),
                                        static_cast<unsigned char>((packed >> 16) & 0xFF)};
        const int kind = status & 0xF0;
        send(bytes, kind == 0xC0 || kind == 0xD0 ? 2 : 3);
    }
    void reset() override {
        if (!m_port) return;
        // Sustain pedal up and all notes off on every channel.
        for (unsigned char ch = 0; ch < 16; ++ch) {
            const unsigned char pedal[3] = {static_cast<unsigned char>(0xB0 | ch), 64, 0};
            const unsigned char notes_off[3] = {static_cast<unsigned char>(0xB0 | ch), 123, 0};
            send(pedal, 3);
            send(notes_off, 3);
        }
    }
    void close() override {
        if (!m_port) return;
        try {
            m_port->closePort();
        } catch (const RtMidiError&) {
        }
        m_port.reset();
    }

private:
    void send(const unsigned char* bytes, size_t n) {
        try {
            m_port->sendMessage(bytes, n);
        } catch (const RtMidiError&) {
        }
    }
    std::unique_ptr<RtMidiOut> m_port;
};

void quiet(RtMidiError::Type, const std::string&, void*) {}

}  // namespace

RtMidiPorts::RtMidiPorts(BuiltInSynth* mapper) : m_mapper(mapper) {
    // RtMidi throws where the ALSA sequencer is missing; asking only where its
    // device exists keeps the log of such machines clean.
    struct Candidate {
        RtMidi::Api api;
        const char* name;
    };
    const bool has_sequencer = ::access("/dev/snd/seq", R_OK | W_OK) == 0;
    // RtMidi warns on std::cerr from the constructor, before an error
    // callback can be set ("JACK server not running?"), and the JACK library
    // prints its own lines: all of it goes to the log.
    const platform::LibraryMessagesToLog library_messages("RtMidiPorts");
    for (const Candidate c : {Candidate{RtMidi::LINUX_ALSA, "alsa"}, Candidate{RtMidi::UNIX_JACK, "jack"}}) {
        if (c.api == RtMidi::LINUX_ALSA && !has_sequencer) continue;
        try {
            auto probe = std::make_unique<RtMidiOut>(c.api, "Huepad K");
            probe->setErrorCallback(&quiet, nullptr);
            m_probe = std::move(probe);
            m_api = c.api;
            m_apiName = c.name;
            return;
        } catch (const RtMidiError&) {
        }
    }
}

RtMidiPorts::~RtMidiPorts() = default;

uint32_t RtMidiPorts::count() {
    if (!m_probe) return 0;
    try {
        return m_probe->getPortCount();
    } catch (const RtMidiError&) {
        return 0;
    }
}

bool RtMidiPorts::product_name(uint32_t id, std::string& name) {
    if (!m_probe || id >= count()) return false;
    try {
        name = m_probe->getPortName(id);
    } catch (const RtMidiError&) {
        return false;
    }
    return !name.empty();
}

std::unique_ptr<music::MidiOutput> RtMidiPorts::open(int32_t id) {
    if (id == kMidiMapper) return m_mapper && m_mapper->ready() ? m_mapper->open_output() : nullptr;
    // JACK must not be asked to open a port it does not list.
    if (!m_probe || id < 0 || static_cast<uint32_t>(id) >= count()) return nullptr;
    try {
        auto port = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(m_api), "Huepad K");
        port->setErrorCallback(&quiet, nullptr);
        port->openPort(static_cast<unsigned>(id), "Huepad K music");
        if (!port->isPortOpen()) return nullptr;
        return std::make_unique<PortOutput>(std::move(port));
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

}  // namespace huepad::midi
