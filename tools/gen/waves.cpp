// The 38 sound effects, synthesized: 34 short fill tunes on one pentatonic
// scale (so any two in a row sound well together), two loop grains whose
// every partial completes whole cycles in the grain (so the loop has no
// seam), a slide-whistle sweep for Clear and a wooden click for the buttons.
#include <algorithm>
#include <cmath>

#include "tools/gen/gen.h"

namespace huepad::gen {
namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 2 * M_PI;

// A small deterministic noise source, so the same sources give the same bytes.
struct Lcg {
    uint32_t state;
    double next() {  // -1 .. 1
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 23) - 1.0;
    }
};

std::vector<uint8_t> riff(const std::vector<double>& s, int bits) {
    const uint32_t bytes_per_sample = bits / 8;
    const uint32_t data = static_cast<uint32_t>(s.size()) * bytes_per_sample;
    std::vector<uint8_t> b;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    put(36 + data + (data & 1), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(kRate, 4);
    put(kRate * bytes_per_sample, 4);
    put(bytes_per_sample, 2);
    put(bits, 2);
    tag("data");
    put(data, 4);
    for (double v : s) {
        v = std::clamp(v, -1.0, 1.0);
        if (bits == 8) {
            b.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
        } else {
            put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
        }
    }
    if (data & 1) b.push_back(0);
    return b;
}

// Scales to a common loudness with headroom, then fades both ends to silence.
void finish(std::vector<double>& s, double rms_target, double peak_limit, int fade_in, int fade_out) {
    double sum = 0, peak = 0;
    for (double v : s) {
        sum += v * v;
        peak = std::max(peak, std::fabs(v));
    }
    const double rms = std::sqrt(sum / s.size());
    double gain = rms > 0 ? rms_target / rms : 1.0;
    if (peak * gain > peak_limit) gain = peak_limit / peak;
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        double g = gain;
        if (i < fade_in) g *= 0.5 - 0.5 * std::cos(M_PI * i / fade_in);
        if (i >= n - fade_out) g *= 0.5 - 0.5 * std::cos(M_PI * (n - 1 - i) / fade_out);
        s[i] *= g;
    }
}

// One struck note added into s: timbre 0 bell, 1 marimba, 2 bubble, 3 kalimba.
void note(std::vector<double>& s, double start, double freq, int timbre, double amp) {
    const int first = static_cast<int>(start * kRate);
    double phase = 0, phase2 = 0;
    for (int i = first; i < static_cast<int>(s.size()); ++i) {
        const double t = double(i - first) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        double f = freq, v = 0;
        switch (timbre) {
            case 0:  // bell: a clear tone and a bright inharmonic partial that fades first
                phase += kTwoPi * f / kRate;
                phase2 += kTwoPi * f * 2.76 / kRate;
                v = std::sin(phase) * std::exp(-t / 0.22) + 0.35 * std::sin(phase2) * std::exp(-t / 0.06);
                break;
            case 1:  // marimba: round tone with a short knock
                phase += kTwoPi * f / kRate;
                phase2 += kTwoPi * f * 4.0 / kRate;
                v = std::sin(phase) * std::exp(-t / 0.13) + 0.25 * std::sin(phase2) * std::exp(-t / 0.02);
                break;
            case 2:  // bubble: a drop whose pitch rises as it pops
                f = freq * (0.75 + 0.25 * (1 - std::exp(-t / 0.03)) + 0.15 * t);
                phase += kTwoPi * f / kRate;
                v = std::sin(phase) * std::exp(-t / 0.1);
                break;
            default:  // kalimba: soft pluck with a gentle octave
                phase += kTwoPi * f / kRate;
                phase2 += kTwoPi * f * 2.0 / kRate;
                v = (std::sin(phase) + 0.2 * std::sin(phase2) * std::exp(-t / 0.03)) * std::exp(-t / 0.17);
                break;
        }
        s[i] += amp * attack * v;
    }
}

std::vector<double> fill_sound(int id) {
    const int i = id - 1;  // 0..33
    // Lengths between 0.42 and 0.47 s; the first four are 0.45 s.
    const double seconds = id <= 4 ? 0.45 : 0.425 + 0.04 * ((id * 7) % 11) / 10.0;
    std::vector<double> s(static_cast<size_t>(std::lround(seconds * kRate)), 0.0);
    // C major pentatonic over two octaves from C5.
    const double semis[] = {0, 2, 4, 7, 9, 12, 14, 16, 19, 21, 24};
    auto pitch = [&](int degree) { return 523.25 * std::pow(2.0, semis[std::clamp(degree, 0, 10)] / 12.0); };
    const int timbre = i % 4;
    const int motif = (i / 4) % 4;
    const int base = (i * 3 + i / 16) % 5;
    struct Step {
        int degree;
        double at;
    };
    std::vector<Step> steps;
    switch (motif) {
        case 0:
            steps = {{base, 0}, {base + 1, 0.07}, {base + 2, 0.14}, {base + 4, 0.21}};
            break;  // run up
        case 1:
            steps = {{base, 0}, {base + 2, 0.1}, {base + 4, 0.2}};
            break;  // leaps up
        case 2:
            steps = {{base + 2, 0}, {base + 4, 0.09}, {base + 3, 0.18}};
            break;  // up and back
        default:
            steps = {{base + 4, 0}, {base, 0.08}, {base + 5, 0.17}};
            break;  // bounce
    }
    for (size_t k = 0; k < steps.size(); ++k)
        note(s, steps[k].at, pitch(steps[k].degree), timbre, k + 1 == steps.size() ? 1.0 : 0.8);
    finish(s, 0.17, 0.85, 66, 660);
    return s;
}

// A grain of n samples in which every partial k runs exactly k cycles, so it
// joins itself without a seam. It starts `start` samples into that cycle: at
// 0 and at n / 2 (n even) every partial is at a zero crossing, so the grain
// starts from silence. At 0 all partials rise together, so the step across
// the join is the steepest of the grain; at n / 2 the odd partials fall while
// the even ones rise and the tremolo is at its lowest, so a grain whose
// partials mix odd and even joins with a gentle step.
std::vector<double> loop_grain(int n, const std::vector<std::pair<int, double>>& partials, double tremolo,
                               int start = 0) {
    std::vector<double> s(n);
    for (int j = 0; j < n; ++j) {
        const int i = (j + start) % n;
        double v = 0;
        for (const auto& [k, a] : partials) v += a * std::sin(kTwoPi * k * i / n);
        s[j] = v * (1.0 - tremolo * 0.5 * (1 - std::cos(kTwoPi * i / n)));
    }
    double peak = 0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    for (double& v : s) v *= 0.42 / peak;
    return s;
}

std::vector<double> clear_sweep() {
    const int n = static_cast<int>(std::lround(0.41 * kRate));
    std::vector<double> s(n);
    Lcg noise{12345};
    double phase = 0, low = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        // a slide whistle gliding down, with a wobble, over a soft whoosh
        const double f = 1400 * std::pow(350.0 / 1400.0, t / 0.41) * (1 + 0.02 * std::sin(kTwoPi * 9 * t));
        phase += kTwoPi * f / kRate;
        low += 0.08 * (noise.next() - low);
        const double env = std::min(1.0, t / 0.02);
        s[i] = env * (std::sin(phase) + 0.25 * std::sin(2 * phase) + 1.2 * low);
    }
    finish(s, 0.2, 0.8, 110, 1300);
    return s;
}

std::vector<double> click() {
    const int n = static_cast<int>(std::lround(0.10 * kRate));
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        s[i] = std::sin(kTwoPi * 1500 * t) * std::exp(-t / 0.012) +
               0.4 * std::sin(kTwoPi * 3020 * t) * std::exp(-t / 0.005) +
               0.5 * std::sin(kTwoPi * 750 * t) * std::exp(-t / 0.025);
    }
    finish(s, 0.12, 0.7, 22, 440);
    return s;
}

}  // namespace

void make_waves(Context& ctx) {
    const fs::path dir = ctx.resources / "waves";
    for (int id = 1; id <= 34; ++id)
        write_file(dir / (std::to_string(id) + ".wav"), riff(fill_sound(id), id <= 4 ? 16 : 8));
    // 1102 samples, 0.05 s: partial k sounds at k x 20.01 Hz. Started half
    // way, where its join is a step of 0.3 % of full scale instead of 9 %.
    write_file(dir / "35.wav",
               riff(loop_grain(1102, {{26, 1.0}, {33, 0.8}, {39, 0.6}, {52, 0.2}, {66, 0.12}}, 0.45, 551), 16));
    std::vector<std::pair<int, double>> whoosh = {{13, 1.0}, {16, 0.7}, {20, 0.6}};
    Lcg signs{777};
    for (int k = 60; k <= 160; k += 2) whoosh.push_back({k, (signs.next() > 0 ? 0.05 : -0.05)});
    write_file(dir / "36.wav", riff(loop_grain(1102, whoosh, 0.3), 16));
    write_file(dir / "37.wav", riff(clear_sweep(), 16));
    write_file(dir / "38.wav", riff(click(), 16));
}

}  // namespace huepad::gen
