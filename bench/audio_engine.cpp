// Sound engine costs: starting an effect while every source is busy, and
// decoding and loading a one-second 44.1 kHz stereo effect.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CDAudioDevice.h"
#include "CDOpenALSupport.h"
#include "CDSoundEngine.h"

namespace {
constexpr int kRate = 44100;

// A loopback device nobody renders: sources that start stay playing.
CDSoundEngine* newEngine() {
    auto* engine = new CDSoundEngine();
    engine->init([] { return cdOpenLoopbackDevice(kRate); });
    return engine;
}

std::vector<short> tone(int frames, int channels) {
    std::vector<short> data(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        auto v = static_cast<short>(8000 * std::sin(2.0 * M_PI * 441.0 * i / kRate));
        for (int c = 0; c < channels; ++c) data[static_cast<size_t>(i) * channels + c] = v;
    }
    return data;
}

// One second of stereo 44.1 kHz in the given container, written once per
// process under a name of its own (two runs at once, from two checkouts, must
// not write one file under each other) and removed at exit.
class EffectFile {
public:
    EffectFile(const char* extension, int format)
        : path_((std::filesystem::temp_directory_path() /
                 ("cd-bench-effect-" + std::to_string(::getpid()) + extension))
                    .string()) {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = format;
        SNDFILE* f = sf_open(path_.c_str(), SFM_WRITE, &info);
        if (f) {
            std::vector<short> data = tone(kRate, 2);
            sf_writef_short(f, data.data(), kRate);
            sf_close(f);
        }
    }
    ~EffectFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

const std::string& wavFile() {
    static const EffectFile file(".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return file.path();
}
const std::string& oggFile() {
    static const EffectFile file(".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    return file.path();
}
}  // namespace

// Every one of the 32 sources plays one looping sound; each timed pass plays one more.
static void playWithAllSourcesBusy(benchmark::State& state, bool nonInterruptible) {
    CDSoundEngine* engine = newEngine();
    std::vector<short> data = tone(kRate, 1);
    engine->loadBufferFromData(0, data.data(), AL_FORMAT_MONO16, static_cast<ALsizei>(data.size() * 2), kRate);
    for (int i = 0; i < 32; ++i) engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    if (nonInterruptible) engine->setSourceGroupNonInterruptible(0, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    }
    if (engine->sourceTotal() != 32) state.SkipWithError("fewer than 32 sources");
    engine->release();
}

// Each play lands on a playing source, stops it and starts the new sound.
static void BM_PlaySoundWith32SourcesBusy(benchmark::State& state) { playWithAllSourcesBusy(state, false); }
BENCHMARK(BM_PlaySoundWith32SourcesBusy);

// A non-interruptible group whose 32 sources all play: every search fails.
static void BM_PlaySoundNonInterruptibleAllBusy(benchmark::State& state) { playWithAllSourcesBusy(state, true); }
BENCHMARK(BM_PlaySoundNonInterruptibleAllBusy);

static void decodeOneSecondStereo(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        ALsizei size = 0;
        ALenum format = 0;
        ALsizei freq = 0;
        void* data = cdReadSoundFile(path, &size, &format, &freq);
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
    state.SetBytesProcessed(state.iterations() * kRate * 4);
}

static void BM_DecodeOneSecondStereoWav(benchmark::State& state) { decodeOneSecondStereo(state, wavFile()); }
BENCHMARK(BM_DecodeOneSecondStereoWav)->Unit(benchmark::kMicrosecond);

static void BM_DecodeOneSecondStereoOgg(benchmark::State& state) { decodeOneSecondStereo(state, oggFile()); }
BENCHMARK(BM_DecodeOneSecondStereoOgg)->Unit(benchmark::kMicrosecond);

// Decode plus hand-over to OpenAL; the id is reloaded, so each pass also unloads.
static void BM_LoadBufferOneSecondStereoWav(benchmark::State& state) {
    CDSoundEngine* engine = newEngine();
    const std::string& path = wavFile();
    for (auto _ : state) {
        if (!engine->loadBuffer(0, path)) state.SkipWithError("load failed");
    }
    engine->release();
}
BENCHMARK(BM_LoadBufferOneSecondStereoWav)->Unit(benchmark::kMicrosecond);
