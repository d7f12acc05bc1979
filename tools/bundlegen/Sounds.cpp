/*
 * Produces each sound of the bundle by synthesis, picked by file name, and writes it as a mono
 * file at kSampleRate. bell, tone, sweep and noiseBurst each add their samples into a buffer that
 * buffer() creates as silence. Each recipe layers a few of these calls and ends with normalize.
 * Every synthesize call starts a fresh Noise, so the same name always gives the same samples.
 * writeSound stores 16-bit WAV, and writeNotificationBell stores an MP3 only when libsndfile can
 * encode that format.
 */
#include "Sounds.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Output.h"

namespace bundlegen {

namespace {

constexpr double kTau = 6.283185307179586;

// Linear congruential generator. It is passed by reference, so bursts within one recipe get
// different noise.
struct Noise {
    uint32_t s = 22222;
    double next() {  // [-1, 1)
        s = s * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215; dividing by 2^23 and subtracting 1 maps that to [-1,
        // 1).
        return (s >> 8) / 8388608.0 - 1.0;
    }
};

// Equal-tempered pitch with note 69 at 440 Hz, so 81 gives 880 Hz and 57 gives 220 Hz.
double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::vector<float> buffer(double seconds) { return std::vector<float>(size_t(seconds * kSampleRate), 0.0f); }

// A struck bell or chime: a few partials, each with its own decay.
void bell(std::vector<float>& out, double start, double hz, double amp, double decay, double partials = 3) {
    // There are four ratios, so partials can be at most 4. The bell rings until the end of the
    // buffer rather than for a set length.
    const double ratios[] = {1.0, 2.01, 2.76, 4.07};
    size_t s0 = size_t(start * kSampleRate);
    for (size_t i = s0; i < out.size(); ++i) {
        double t = double(i - s0) / kSampleRate;
        double v = 0;
        // Partial p decays with time constant decay/(1+p) and is scaled by 1/(1+1.5p): the second
        // partial is at 0.4 and dies twice as fast.
        for (int p = 0; p < partials; ++p)
            v += std::sin(kTau * hz * ratios[p] * t) * std::exp(-t / (decay / (1 + p))) / (1 + p * 1.5);
        double attack = std::min(1.0, t / 0.004);
        out[i] += float(amp * attack * v);
    }
}

// A plucked or blown tone with an attack-release envelope.
enum class Wave { Sine, Triangle, SoftSquare };
void tone(std::vector<float>& out, double start, double length, double hz, double amp, Wave wave,
          double release = 0.08, double vibrato = 0) {
    size_t s0 = size_t(start * kSampleRate);
    // The note sounds for length and then release seconds, cut off at the end of the buffer.
    size_t s1 = std::min(out.size(), size_t((start + length + release) * kSampleRate));
    double phase = 0;
    for (size_t i = s0; i < s1; ++i) {
        double t = double(i - s0) / kSampleRate;
        // Vibrato at 5.5 Hz with its depth fading in over 0.3 s. Phase is summed rather than
        // computed from t, so changing the frequency leaves no jumps in the wave.
        double f = hz * (1 + vibrato * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.3));
        phase += f / kSampleRate;
        double x = phase - std::floor(phase);
        double v;
        switch (wave) {
            case Wave::Sine: v = std::sin(kTau * x); break;
            // x=0 gives 1 and x=0.5 gives -1, a triangle over one period.
            case Wave::Triangle: v = 4 * std::abs(x - 0.5) - 1; break;
            case Wave::SoftSquare: v = std::tanh(3 * std::sin(kTau * x)) * 0.7; break;
        }
        double env = std::min(1.0, t / 0.01);
        if (t > length) env *= std::max(0.0, 1 - (t - length) / release);
        // A 10 ms attack, a linear release after length, and a steady 35% fall in level across the
        // note.
        env *= 1 - 0.35 * std::min(1.0, t / (length + 0.001));
        out[i] += float(amp * env * v);
    }
}

// A pitch sweep (plops and pops).
void sweep(std::vector<float>& out, double start, double length, double hz0, double hz1, double amp) {
    size_t s0 = size_t(start * kSampleRate);
    size_t s1 = std::min(out.size(), size_t((start + length) * kSampleRate));
    double phase = 0;
    for (size_t i = s0; i < s1; ++i) {
        double t = double(i - s0) / kSampleRate, u = t / length;
        // An exponential glide: going from 1400 to 900 Hz, halfway gives 1400·√(900/1400) ≈ 1122
        // Hz.
        double f = hz0 * std::pow(hz1 / hz0, u);
        phase += f / kSampleRate;
        // A 3 ms attack, then a (1-u)² fade that reaches zero at the end of the sweep.
        double env = std::min(1.0, t / 0.003) * std::pow(1 - u, 2);
        out[i] += float(amp * env * std::sin(kTau * phase));
    }
}

// Filtered noise bursts (clicks, crunches, swishes, hats).
void noiseBurst(std::vector<float>& out, Noise& n, double start, double length, double amp, double brightness,
                double attack = 0.002) {
    size_t s0 = size_t(start * kSampleRate);
    size_t s1 = std::min(out.size(), size_t((start + length) * kSampleRate));
    double lp = 0, prev = 0;
    for (size_t i = s0; i < s1; ++i) {
        double t = double(i - s0) / kSampleRate, u = t / length;
        double x = n.next();
        // Brightness runs from 0 to 1: a higher value slows the one-pole low-pass and gives more
        // weight to the sample-to-sample difference.
        lp += (x - lp) * (1 - brightness);  // low-pass
        double hp = x - prev;               // a touch of high-pass for crispness
        prev = x;
        double v = lp * (1 - brightness) + hp * brightness * 0.5;
        // A cubic fade to zero over length, after an attack of the given seconds.
        double env = std::min(1.0, t / attack) * std::pow(1 - u, 3);
        out[i] += float(amp * env * v);
    }
}

void normalize(std::vector<float>& s, double peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    // A silent buffer has nothing to scale and is returned as it is, without the fade.
    if (m <= 0) return;
    for (float& v : s) v = float(v / m * peak);
    // Fade the last few milliseconds so no file ends on a click.
    size_t fade = std::min(s.size(), size_t(0.004 * kSampleRate));
    // The last sample is scaled by 0, and the level rises linearly toward the start of the fade.
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= float(i) / fade;
}

std::vector<float> cookieTune() {
    const double beat = 0.5;  // 120 beats a minute; 8 bars of 4 = 16 s
    // 32 beats of 0.5 s make a 16 s buffer. The melody's last note and its release run past that
    // and are cut at the buffer's end.
    auto out = buffer(32 * beat);
    Noise n;
    struct Note {
        double beat, length;
        int midi;
    };
    const Note melody[] = {
        {0, 1, 76},    {1, 1, 79},    {2, 1, 84},    {3, 1, 79},                                      // C
        {4, 1, 81},    {5, 0.5, 79},  {5.5, 0.5, 76}, {6, 1, 72},  {7, 1, 76},                       // Am
        {8, 1, 77},    {9, 1, 81},    {10, 1, 84},   {11, 0.5, 81}, {11.5, 0.5, 79},                  // F
        {12, 1.5, 79}, {13.5, 0.5, 77}, {14, 1, 76},  {15, 1, 74},                                    // G
        {16, 0.5, 76}, {16.5, 0.5, 76}, {17, 1, 79},  {18, 1, 84},  {19, 1, 88},                     // C
        {20, 1, 86},   {21, 0.5, 84}, {21.5, 0.5, 81}, {22, 2, 84},                                   // Am
        {24, 1, 81},   {25, 1, 84},   {26, 1, 77},   {27, 1, 81},                                     // F
        {28, 1, 79},   {29, 1, 74},   {30, 1.6, 72},                                                  // G - C
    };
    // Triangle lead; each note sounds for 85% of its written length so repeated notes stay apart.
    for (const Note& m : melody)
        tone(out, m.beat * beat, m.length * beat * 0.85, midiHz(m.midi), 0.22, Wave::Triangle, 0.06, 0.004);
    const int roots[] = {48, 45, 41, 43, 48, 45, 41, 43};
    const int chords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int bar = 0; bar < 8; ++bar) {
        double t = bar * 4 * beat;
        int root = roots[bar];
        for (int b = 0; b < 4; ++b)
            tone(out, t + b * beat, beat * 0.55, midiHz(b % 2 ? root + 7 : root), b % 2 ? 0.12 : 0.2, Wave::Sine, 0.05);
        for (int c = 0; c < 3; ++c)
            tone(out, t, 4 * beat * 0.9, midiHz(chords[bar % 4][c]), 0.035, Wave::SoftSquare, 0.08);
        // Eight noise ticks per bar on the half-beats, louder on the beat.
        for (int e = 0; e < 8; ++e) noiseBurst(out, n, t + e * beat / 2, 0.05, e % 2 ? 0.05 : 0.08, 0.85);
        // Low falling sweeps on beats 0 and 2 of each bar.
        for (int b : {0, 2}) sweep(out, t + b * beat, 0.12, 120, 45, 0.3);
    }
    normalize(out, 0.7);
    return out;
}

}  // namespace

// Returns the samples for a known file name; any other name throws.
std::vector<float> synthesize(const std::string& file) {
    Noise n;
    if (file == "tap.wav") {
        auto s = buffer(0.07);
        sweep(s, 0, 0.06, 1400, 900, 0.8);
        noiseBurst(s, n, 0, 0.015, 0.3, 0.9);
        normalize(s, 0.8);
        return s;
    }
    if (file == "itemSelected.wav") {
        auto s = buffer(0.45);
        bell(s, 0, midiHz(88), 0.5, 0.25);
        bell(s, 0.09, midiHz(93), 0.5, 0.3);
        normalize(s, 0.75);
        return s;
    }
    if (file == "addIngredient.wav") {
        auto s = buffer(0.18);
        sweep(s, 0, 0.16, 620, 180, 0.9);
        noiseBurst(s, n, 0, 0.04, 0.15, 0.3);
        normalize(s, 0.8);
        return s;
    }
    if (file == "mixing.wav") {
        // A spoon going round: soft noise swelling three times a second.
        auto s = buffer(1.2);
        // Two one-pole low-passes in series darken the noise more than one would.
        double lp = 0, lp2 = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = double(i) / kSampleRate;
            lp += (n.next() - lp) * 0.15;
            lp2 += (lp - lp2) * 0.3;
            // Level moves between 0.1 and 1 three times a second.
            double stir = 0.55 + 0.45 * std::sin(kTau * 3.0 * t);
            // A 50 ms fade-in, and a fade-out over the last 0.25 s that reaches 0 at 1.2 s.
            double env = std::min(1.0, t / 0.05) * std::min(1.0, (1.2 - t) / 0.25);
            s[i] = float(lp2 * stir * env);
        }
        tone(s, 0, 1.0, 90, 0.03, Wave::Sine, 0.15);
        normalize(s, 0.6);
        return s;
    }
    if (file == "finishMixing.wav") {
        auto s = buffer(0.9);
        const int notes[] = {84, 88, 91, 96};
        for (int i = 0; i < 4; ++i) bell(s, i * 0.08, midiHz(notes[i]), 0.4, 0.35);
        normalize(s, 0.75);
        return s;
    }
    if (file == "dialSet.wav") {
        auto s = buffer(0.12);
        for (int i = 0; i < 3; ++i) {
            noiseBurst(s, n, i * 0.035, 0.02, 0.8, 0.95);
            sweep(s, i * 0.035, 0.015, 2600, 1800, 0.3);
        }
        normalize(s, 0.7);
        return s;
    }
    if (file == "clockTimer.wav") {
        auto s = buffer(2.0);
        for (int i = 0; i < 8; ++i) {
            sweep(s, i * 0.25, 0.03, i % 2 ? 1500 : 1900, i % 2 ? 1300 : 1700, 0.6);
            noiseBurst(s, n, i * 0.25, 0.01, 0.2, 0.95);
        }
        normalize(s, 0.7);
        return s;
    }
    if (file == "finishBaking.wav") {
        auto s = buffer(1.6);
        // A 1568 Hz bell with all four partials, plus a quieter, shorter one a fifth higher (1.5
        // times the frequency).
        bell(s, 0, 1568, 0.6, 0.9, 4);
        bell(s, 0.02, 1568 * 1.5, 0.15, 0.5, 2);
        normalize(s, 0.8);
        return s;
    }
    if (file == "addTopping.wav") {
        auto s = buffer(0.1);
        sweep(s, 0, 0.09, 320, 980, 0.9);
        normalize(s, 0.75);
        return s;
    }
    if (file == "eating.wav") {
        auto s = buffer(0.35);
        const double at[] = {0, 0.05, 0.09, 0.16, 0.22};
        for (double t : at) noiseBurst(s, n, t, 0.09, 0.9, 0.55, 0.001);
        sweep(s, 0, 0.08, 180, 70, 0.4);
        normalize(s, 0.8);
        return s;
    }
    if (file == "cookieBGM.wav") return cookieTune();
    throw std::runtime_error("no synthesis for sound " + file);
}

void writeSound(const std::string& file) {
    std::vector<float> samples = synthesize(file);
    std::string path = outputPath(file);
    std::string tmp = path + ".tmp";
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    // 16-bit PCM, mono, at kSampleRate.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + tmp + ": " + sf_strerror(nullptr));
    // Turns on clipping so that floats beyond ±1 are clamped when converted to 16 bits.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_count_t written = sf_write_float(f, samples.data(), sf_count_t(samples.size()));
    sf_close(f);
    if (written != sf_count_t(samples.size())) throw std::runtime_error("short write of " + tmp);
    // Samples are written to a temporary file and moved to the final name only after a full write
    // and close.
    std::filesystem::rename(tmp, path);
}

bool writeNotificationBell() {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // Returns false before synthesizing anything when libsndfile cannot write MP3, so no file is
    // made.
    if (!sf_format_check(&info)) return false;
    auto s = buffer(1.2);
    bell(s, 0, midiHz(84), 0.5, 0.6, 4);
    bell(s, 0.25, midiHz(91), 0.4, 0.6, 4);
    normalize(s, 0.7);
    std::string path = outputPath("bell.mp3");
    std::string tmp = path + ".tmp";
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    sf_write_float(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
    std::filesystem::rename(tmp, path);
    return true;
}

}  // namespace bundlegen
