#pragma once
// A dense test song made in code, with the ideal time of every message:
// 16 tracks on 16 channels, each a note every 60 ticks (62.5 ms at 480 per
// quarter, tempo 500000) with its note-off 30 ticks later, the tracks offset
// by 3 ticks from each other: 512 messages a second.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/music/smf_builder.h"

namespace huepad::music::bench {

struct DenseSong {
    testing::Bytes bytes;
    // Ideal time from the song's tick 0, in microseconds, per packed message.
    std::map<uint32_t, std::vector<double>> ideal_us;
    size_t messages = 0;
};

inline DenseSong make_dense_song(double seconds, int tracks = 16) {
    constexpr int kDivision = 480;
    constexpr double kUsPerTick = 500000.0 / kDivision;
    DenseSong song;
    song.bytes = testing::header(1, tracks, kDivision);
    const uint32_t end_tick = static_cast<uint32_t>(seconds * 1e6 / kUsPerTick);
    for (int t = 0; t < tracks; ++t) {
        testing::Bytes body;
        uint32_t now = 0;
        const uint8_t ch = static_cast<uint8_t>(t);
        const uint8_t key = static_cast<uint8_t>(48 + 2 * t);
        auto event = [&](uint32_t at, uint8_t status, uint8_t d1, uint8_t d2) {
            testing::append(body, testing::vlq(at - now));
            testing::append(body, {status, d1, d2});
            now = at;
            const uint32_t packed = status | (uint32_t{d1} << 8) | (uint32_t{d2} << 16);
            song.ideal_us[packed].push_back(at * kUsPerTick);
            ++song.messages;
        };
        for (uint32_t at = 3 * t; at + 30 < end_tick; at += 60) {
            event(at, static_cast<uint8_t>(0x90 | ch), key, 80);
            event(at + 30, static_cast<uint8_t>(0x80 | ch), key, 64);
        }
        testing::append(body, testing::vlq(end_tick - now));
        testing::append(body, {0xFF, 0x2F, 0x00});
        testing::append(song.bytes, testing::track(body));
    }
    return song;
}

}  // namespace huepad::music::bench
