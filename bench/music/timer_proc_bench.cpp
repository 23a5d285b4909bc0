// The sequencer's timer callback on a 16-track song: the cost of one call
// when no event is due, and with events due, measured per call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "music/midimessages.h"
#include "music/timers.h"
#include "tests/music/smf_builder.h"

namespace huepad::music {
namespace {

using testing::Bytes;

class CountingOutput final : public MidiOutput {
public:
    void short_message(uint32_t packed) override { sum += packed; }
    void reset() override {}
    void close() override {}
    uint64_t sum = 0;
};

class NoSleep final : public Sleeper {
public:
    void sleep_ms(uint32_t) override {}
};

// 16 tracks; each has `per_tick` note messages on every tick (division 500:
// one tick per callback) or, with per_tick 0, one event far in the future.
Bytes sixteen_tracks(int per_tick, uint32_t ticks) {
    Bytes song = testing::header(1, 16, 500);
    for (int t = 0; t < 16; ++t) {
        Bytes body;
        if (per_tick == 0) {
            testing::append(body, testing::vlq(0x3FFFFFF));
            testing::append(body, {0x90, 0x3C, 0x40});
        } else {
            for (uint32_t tick = 0; tick < ticks; ++tick)
                for (int k = 0; k < per_tick; ++k) {
                    testing::append(body, testing::vlq(k == 0 ? 1 : 0));
                    testing::append(body, {static_cast<uint8_t>(0x90 | t), static_cast<uint8_t>(40 + k), 0x40});
                }
        }
        testing::append(body, {0x00, 0xFF, 0x2F, 0x00});
        testing::append(song, testing::track(body));
    }
    return song;
}

void BM_TimerProc16Tracks(benchmark::State& state) {
    const int per_tick = static_cast<int>(state.range(0));
    const std::string path = "/tmp/huepad_bench_" + std::to_string(::getpid()) + ".mid";
    const uint32_t calls = 20000;
    testing::write_file(path, sixteen_tracks(per_tick, calls + 10));
    std::vector<double> ns;
    ns.reserve(calls * 4);
    uint64_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VirtualTimer timer;  // never advanced: the calls below are the only ones
        NoSleep no_sleep;
        CountingOutput out;
        MIDIMESSAGES seq;
        seq.SetPlatform(MusicPlatform{nullptr, &timer, &no_sleep});
        seq.objFile.hMidiOut.store(&out);
        seq.PlayMidiFile(path.c_str());
        const uint32_t id = seq.objFile.timer_id;
        MIDIMESSAGES::TimerProc(id, 0, &seq, 0, 0);  // the first call reads the first delta-times
        state.ResumeTiming();
        for (uint32_t i = 0; i < calls; ++i) {
            const auto a = std::chrono::steady_clock::now();
            MIDIMESSAGES::TimerProc(id, 0, &seq, 0, 0);
            const auto b = std::chrono::steady_clock::now();
            ns.push_back(std::chrono::duration<double, std::nano>(b - a).count());
        }
        state.PauseTiming();
        messages += out.sum ? 1 : 0;
        seq.SetPlatform(MusicPlatform{});
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
    std::sort(ns.begin(), ns.end());
    state.counters["median_us"] = ns[ns.size() / 2] / 1000.0;
    state.counters["p99_us"] = ns[ns.size() * 99 / 100] / 1000.0;
    state.counters["events_per_call"] = 16.0 * per_tick;
    state.counters["calls"] = static_cast<double>(ns.size());
    benchmark::DoNotOptimize(messages);
}
BENCHMARK(BM_TimerProc16Tracks)->Arg(0)->Arg(1)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace huepad::music

BENCHMARK_MAIN();
