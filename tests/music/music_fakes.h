#pragma once
// Working stand-ins for the machine: MIDI ports that record what reaches
// them (with the virtual time), and a pause that only counts.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "music/music_platform.h"
#include "music/timers.h"

namespace huepad::music::testing {

// What reached the devices, in order. Thread-safe, so the real timer
// thread can record into it too.
class DeviceLog {
public:
    struct Entry {
        uint64_t time_ms;  // the virtual timer's time, 0 without one
        int device;        // the id that was opened
        std::string what;  // "open", "reset", "close", "sleep 10", or the message in hex
        uint32_t message;
    };
    explicit DeviceLog(const VirtualTimer* timer = nullptr) : m_timer(timer) {}
    void add(int device, const std::string& what, uint32_t message = 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({m_timer ? m_timer->now_ms() : 0, device, what, message});
    }
    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // Only the short messages, as (time, message).
    std::vector<std::pair<uint64_t, uint32_t>> messages() const {
        std::vector<std::pair<uint64_t, uint32_t>> out;
        for (const Entry& e : entries())
            if (e.what == "msg") out.emplace_back(e.time_ms, e.message);
        return out;
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : entries()) n += e.what == what;
        return n;
    }

private:
    const VirtualTimer* m_timer;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class RecordingOutput final : public MidiOutput {
public:
    RecordingOutput(DeviceLog& log, int device) : m_log(log), m_device(device) {}
    ~RecordingOutput() override { close(); }
    void short_message(uint32_t packed) override {
        if (!m_closed) m_log.add(m_device, "msg", packed);
    }
    void reset() override {
        if (!m_closed) m_log.add(m_device, "reset");
    }
    void close() override {
        if (!m_closed) m_log.add(m_device, "close");
        m_closed = true;
    }

private:
    DeviceLog& m_log;
    int m_device;
    bool m_closed = false;
};

// Ports with given product names; a name "?" cannot be read. The mapper
// (-1) opens unless told otherwise.
class FakePorts final : public MidiOutputPorts {
public:
    FakePorts(DeviceLog& log, std::vector<std::string> names) : m_log(log), m_names(std::move(names)) {}
    uint32_t count() override { return static_cast<uint32_t>(m_names.size()); }
    bool product_name(uint32_t id, std::string& name) override {
        if (id >= m_names.size() || m_names[id] == "?") return false;
        name = m_names[id];
        return true;
    }
    std::unique_ptr<MidiOutput> open(int32_t id) override {
        if (!m_opens) return nullptr;
        m_log.add(id, "open");
        return std::make_unique<RecordingOutput>(m_log, id);
    }
    void set_opens(bool opens) { m_opens = opens; }

private:
    DeviceLog& m_log;
    std::vector<std::string> m_names;
    bool m_opens = true;
};

class CountingSleeper final : public Sleeper {
public:
    explicit CountingSleeper(DeviceLog& log) : m_log(log) {}
    void sleep_ms(uint32_t ms) override { m_log.add(-2, "sleep " + std::to_string(ms)); }

private:
    DeviceLog& m_log;
};

}  // namespace huepad::music::testing
