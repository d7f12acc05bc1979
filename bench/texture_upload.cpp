// Main-thread cost of taking a decoded texture into GL, whole or in bands, as
// the texture cache does for background loads (a band is about
// CCTextureCache::kUploadBytesPerPass). Side x 2*side RGBA8888, like the
// largest texture archive of the game (1024 x 2048 on high-density devices).
// Each iteration ends with glFinish, so the driver's deferred work is counted.
#include <benchmark/benchmark.h>

#include <cstring>

#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "CCTexturePixels.h"
#include "support/HeadlessStage.h"
#include "support/Smoke.h"

namespace {

CCTexturePixels pixelsOf(uint32_t side) {
    CCTexturePixels p;
    const size_t size = size_t(side) * side * 2 * 4;
    p.bytes.reset(static_cast<uint8_t*>(std::malloc(size)));
    for (size_t i = 0; i < size; ++i) p.bytes.get()[i] = uint8_t(i * 31 >> 3);
    p.size = size;
    p.levels = {{0, size, side, side * 2}};
    p.fromPVR = true;
    p.contentSize = CGSizeMake(float(side), float(side * 2));
    return p;
}

// Everything in one call: what a synchronous load costs the frame it happens in.
void BM_UploadWhole(benchmark::State& state) {
    if (!bench::HeadlessStage::shared().ready()) return state.SkipWithError("no GL");
    const CCTexturePixels p = pixelsOf(uint32_t(state.range(0)));
    for (auto _ : state) {
        auto* t = new CCTexture2D();
        t->initWithPixels(p);
        glFinish();
        t->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.size));
}

// The first pass of a background upload: the name and the storage, no texels.
void BM_UploadStorage(benchmark::State& state) {
    if (!bench::HeadlessStage::shared().ready()) return state.SkipWithError("no GL");
    const CCTexturePixels p = pixelsOf(uint32_t(state.range(0)));
    for (auto _ : state) {
        auto* t = new CCTexture2D();
        t->beginUpload(p);
        glFinish();
        state.PauseTiming();
        t->release();
        state.ResumeTiming();
    }
}

// One band of a background upload into storage made before.
void BM_UploadOneBand(benchmark::State& state) {
    if (!bench::HeadlessStage::shared().ready()) return state.SkipWithError("no GL");
    const CCTexturePixels p = pixelsOf(uint32_t(state.range(0)));
    auto* t = new CCTexture2D();
    t->beginUpload(p);
    glFinish();
    uint32_t row = 0;
    for (auto _ : state) {
        if (row >= p.levels[0].height) row = 0;
        t->uploadRows(p, &row, CCTextureCache::kUploadBytesPerPass);
        glFinish();
    }
    t->release();
}

}  // namespace

BENCHMARK(BM_UploadWhole)->ArgsProduct({bench::sizes({256, 1024})})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadStorage)->ArgsProduct({bench::sizes({256, 1024})})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UploadOneBand)->ArgsProduct({bench::sizes({256, 1024})})->Unit(benchmark::kMillisecond);
