#include "sound/wave_file.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/sound/wave_fixture.h"

namespace huepad {
namespace {

using test::Chunk;
using test::fmt_body;
using test::make_wav;
using test::riff;
using test::sample_bytes;

TEST(WaveFile, ReadsThePcmKinds) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int channels, rate, bits;
        size_t frames;
    };
    const Case cases[] = {
        {"8-bit mono", make_wav(8, {0, 128, 255}), 1, 22050, 8, 3},
        {"16-bit mono", make_wav(16, {-32768, 0, 32767, 5}), 1, 22050, 16, 4},
        {"16-bit stereo", make_wav(16, {1, 2, 3, 4}, 44100, 2), 2, 44100, 16, 2},
        {"8-bit stereo", make_wav(8, {1, 2, 3, 4, 5, 6}, 8000, 2), 2, 8000, 8, 3},
        {"empty data", make_wav(8, {}), 1, 22050, 8, 0},
        // A chunk the reader does not know comes first; odd sizes are padded.
        {"LIST first, odd size",
         riff({{"LIST", {1, 2, 3}}, {"fmt ", fmt_body(1, 22050, 8)}, {"data", sample_bytes(8, {9, 9, 9})}}), 1, 22050,
         8, 3},
        // A format chunk longer than 16 bytes (with an extension size field).
        {"long format chunk",
         riff({{"fmt ",
                [] {
                    auto f = fmt_body(1, 22050, 16);
                    f.push_back(0), f.push_back(0);
                    return f;
                }()},
               {"data", sample_bytes(16, {7, 8})}}),
         1, 22050, 16, 2},
        // A 16-bit data chunk with a stray odd byte: whole frames only.
        {"partial frame", riff({{"fmt ", fmt_body(1, 22050, 16)}, {"data", {1, 0, 2, 0, 3}}}), 1, 22050, 16, 2},
    };
    for (const Case& c : cases) {
        std::string why;
        const std::optional<WaveFormat> f = ParseWave(c.image.data(), c.image.size(), &why);
        ASSERT_TRUE(f) << c.name << ": " << why;
        EXPECT_EQ(f->channels, c.channels) << c.name;
        EXPECT_EQ(f->sample_rate, c.rate) << c.name;
        EXPECT_EQ(f->bits, c.bits) << c.name;
        EXPECT_EQ(f->frames, c.frames) << c.name;
        ASSERT_GE(f->data, c.image.data()) << c.name;
        EXPECT_LE(f->data + f->frames * static_cast<size_t>(c.channels * c.bits / 8), c.image.data() + c.image.size())
            << c.name;
    }
}

TEST(WaveFile, ToleratesTrailingBytesAndAMissingLastPad) {
    // Bytes after the RIFF size are not part of the image.
    std::vector<uint8_t> trailing = make_wav(8, {1, 2, 3, 4});
    for (uint8_t v : {'j', 'u', 'n', 'k', '\xFF', '\xFF', '\xFF', '\xFF'}) trailing.push_back(v);
    auto f = ParseWave(trailing.data(), trailing.size());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->frames, 4u);

    // An odd data chunk at the very end without its pad byte.
    std::vector<uint8_t> no_pad = make_wav(8, {1, 2, 3});
    no_pad.pop_back();
    const uint32_t size = static_cast<uint32_t>(no_pad.size() - 8);
    std::memcpy(&no_pad[4], &size, 4);
    f = ParseWave(no_pad.data(), no_pad.size());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->frames, 3u);
}

TEST(WaveFile, RefusesDamageWithAReason) {
    const std::vector<uint8_t> good = make_wav(16, {1, 2, 3, 4});
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // Offsets in `good`: RIFF size 4, "fmt " 12, its size 16, tag 20,
    // channels 22, rate 24, block 32, bits 34, "data" 36, its size 40.
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing", {}, "no RIFF header"},
        {"short", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, "no RIFF header"},
        {"big-endian RIFX", patched(0, {'R', 'I', 'F', 'X'}), "no RIFF header"},
        {"AVI", patched(8, {'A', 'V', 'I', ' '}), "not a WAVE file"},
        {"RIFF size past the end", patched(4, {0xFF, 0, 0, 0}), "RIFF size runs past the end"},
        {"RIFF size huge", patched(4, {0xFF, 0xFF, 0xFF, 0xFF}), "RIFF size runs past the end"},
        {"float samples", patched(20, {3, 0}), "not PCM"},
        {"extensible", patched(20, {0xFE, 0xFF}), "not PCM"},
        {"no channels", patched(22, {0, 0}), "not one or two channels"},
        {"six channels", patched(22, {6, 0}), "not one or two channels"},
        {"24 bits", patched(34, {24, 0}), "not 8 or 16 bits per sample"},
        {"4 bits", patched(34, {4, 0}), "not 8 or 16 bits per sample"},
        {"rate 0", patched(24, {0, 0, 0, 0}), "sample rate out of range"},
        {"rate huge", patched(24, {0, 0, 0, 0x40}), "sample rate out of range"},
        {"block size wrong", patched(32, {1, 0}), "block size does not match the format"},
        {"block size 0", patched(32, {0, 0}), "block size does not match the format"},
        {"format chunk short", patched(16, {14, 0, 0, 0}), "format chunk too short"},
        {"format chunk past the end", patched(16, {0xF0, 0xFF, 0xFF, 0xFF}), "chunk runs past the end"},
        {"data past the end", patched(40, {9, 0, 0, 0}), "data chunk runs past the end"},
        {"data size huge", patched(40, {0xFF, 0xFF, 0xFF, 0xFF}), "data chunk runs past the end"},
        {"no format", riff({{"data", sample_bytes(8, {1, 2})}}), "data chunk before the format chunk"},
        {"no chunks", riff({}), "no format chunk"},
        {"no data", riff({{"fmt ", fmt_body(1, 22050, 8)}}), "no data chunk"},
        {"two formats", riff({{"fmt ", fmt_body(1, 22050, 8)}, {"fmt ", fmt_body(1, 22050, 8)}, {"data", {1}}}),
         "two format chunks"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseWave(c.image.data(), c.image.size(), &why)) << c.name;
        EXPECT_EQ(why, c.reason) << c.name;
    }
    EXPECT_FALSE(ParseWave(nullptr, 100));
}

// A RIFF size below 4 puts the end of the chunks before the first chunk.
// Each image is held in a buffer of exactly its length, so a read past it is
// caught by the address sanitizer build.
TEST(WaveFile, RiffSizeBelowItsOwnTagIsRefusedWithoutReadingPastTheImage) {
    const std::vector<uint8_t> good = make_wav(16, {1, 2, 3, 4});
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* reason;
    };
    std::vector<Case> cases;
    for (uint8_t n = 0; n < 4; ++n) {
        cases.push_back({"header alone", {'R', 'I', 'F', 'F', n, 0, 0, 0, 'W', 'A', 'V', 'E'}, "RIFF size too small"});
        std::vector<uint8_t> whole = good;
        whole[4] = n;
        cases.push_back({"whole wave", whole, "RIFF size too small"});
    }
    // A chunk's header after the end the RIFF size gives.
    cases.push_back({"header and a chunk header",
                     {'R', 'I', 'F', 'F', 3, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0},
                     "RIFF size too small"});
    // The smallest size that holds the tag: a WAVE with no chunks.
    cases.push_back({"header alone", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"});
    for (const Case& c : cases) {
        const auto exact = std::make_unique<uint8_t[]>(c.image.size());
        std::copy(c.image.begin(), c.image.end(), exact.get());
        std::string why;
        EXPECT_FALSE(ParseWave(exact.get(), c.image.size(), &why)) << c.name << ", RIFF size " << int(c.image[4]);
        EXPECT_EQ(why, c.reason) << c.name << ", RIFF size " << int(c.image[4]);
    }
}

TEST(WaveFile, NoCutOrDamagedImageIsReadOutOfBounds) {
    const std::vector<uint8_t> good =
        riff({{"LIST", {1, 2, 3}}, {"fmt ", fmt_body(2, 22050, 16)}, {"data", sample_bytes(16, {1, 2, 3, 4, 5, 6})}});
    // Cut anywhere: the RIFF size no longer fits, unless patched to fit.
    for (size_t size = 0; size < good.size(); ++size) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
        EXPECT_FALSE(ParseWave(cut.data(), cut.size())) << "cut at " << size;
        if (size >= 8) {
            const uint32_t riff_size = static_cast<uint32_t>(size - 8);
            std::memcpy(&cut[4], &riff_size, 4);
            // A copy exactly as long as the cut, so reading past it is caught by tools like ASan.
            std::vector<uint8_t> exact(cut);
            const auto f = ParseWave(exact.data(), exact.size());
            if (f) {
                EXPECT_LE(f->data + f->frames * 4, exact.data() + exact.size()) << "cut at " << size;
            }
        }
    }
    // Every byte set to each of a few values.
    for (size_t at = 0; at < good.size(); ++at) {
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> b = good;
            b[at] = v;
            const auto f = ParseWave(b.data(), b.size());
            if (!f) continue;
            const size_t bytes = f->frames * static_cast<size_t>(f->channels * f->bits / 8);
            EXPECT_LE(f->data + bytes, b.data() + b.size()) << "byte " << at << " = " << int(v);
            EXPECT_GE(f->data, b.data());
        }
    }
}

TEST(WaveFile, DecodesLevels) {
    struct Case {
        const char* name;
        int bits;
        std::vector<int> stored;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"8-bit unsigned", 8, {0, 64, 128, 192, 255}, {-1.0f, -0.5f, 0.0f, 0.5f, 127.0f / 128.0f}},
        {"16-bit signed", 16, {-32768, -16384, 0, 16384, 32767}, {-1.0f, -0.5f, 0.0f, 0.5f, 32767.0f / 32768.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> image = make_wav(c.bits, c.stored);
        const auto f = ParseWave(image.data(), image.size());
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(DecodeWaveSamples(*f), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace huepad
