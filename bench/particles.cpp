// Particle systems on the headless GL view:
//   update per particle of two steady presets (Fireworks 1,500, Rain 1,000) and
//   of the explosion's bursts (700 born at once, then moved); each update of a
//   standalone quad system also uploads its live quads;
//   whole frames of 20 systems x 250 particles, batched in one batch node and
//   drawing by themselves: update, draw, glFinish.
//
//   build/bench/bench_particles --benchmark_counters_tabular=true
//
// Counters: items_per_second (live particles updated per second), draw_calls and
// upload_bytes (per frame, from the systems' and the atlas's state), fps and
// cpu_ms (main-thread CPU per frame). Every update is 1/60 s.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "CCParticleBatchNode.h"
#include "CCParticleExamples.h"
#include "CCParticleSystemQuad.h"
#include "CCScene.h"
#include "CCTexture2D.h"
#include "CCTextureAtlas.h"
#include "CCTextureCache.h"
#include "Support/CCRandom.h"
#include "image/ImageDecoder.h"
#include "support/HeadlessStage.h"

namespace {
constexpr float kFrame = 1.0f / 60;
constexpr size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);

using bench::HeadlessStage;

// A soft glow cached as the presets' "fire.png", made once.
CCTexture2D* fire() {
    static CCTexture2D* texture = [] {
        CGImage glow;
        glow.width = glow.height = 32;
        glow.alphaInfo = kCGImageAlphaLast;
        glow.pixels.resize(32 * 32 * 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                float d = std::hypot(x - 15.5f, y - 15.5f) / 16;
                float a = d < 1 ? (1 - d * d) * (1 - d * d) : 0;
                uint8_t* p = &glow.pixels[size_t(y * 32 + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(a * 255);
            }
        CCTexture2D* t = CCTextureCache::sharedTextureCache()->addCGImage(&glow, "fire.png");
        if (t) t->retain();
        return t;
    }();
    return texture;
}

// The stage with the glow cached, or null (the benchmark is skipped).
HeadlessStage* stageFor(benchmark::State& state) {
    HeadlessStage& s = HeadlessStage::shared();
    if (!s.ready() || !fire()) {
        state.SkipWithError("no GL view");
        return nullptr;
    }
    return &s;
}

// ---------------------------------------------------------------- updates per particle

// A preset warmed up until its pool holds as many particles as it will. With
// the argument 1 its rate is raised to fill the pool (rain keeps about 90 of
// its 1,000 alive at its own rate).
template <class Preset> void BM_SteadyPresetUpdate(benchmark::State& state) {
    if (!stageFor(state)) return;
    ccParticleRandom().seed(1);
    NSAutoreleasePool pool;
    Preset* system = Preset::node();
    system->retain();
    system->unscheduleUpdate();
    if (state.range(0)) system->setEmissionRate(float(system->totalParticles()) / system->life());
    for (int i = 0; i < 60 * 8; ++i) system->update(kFrame);

    double particles = 0;
    for (auto _ : state) {
        system->update(kFrame);
        particles += system->particleCount();
    }
    state.SetItemsProcessed(int64_t(particles));
    state.counters["particles"] = particles / double(state.iterations());
    system->release();
}

// One explosion per iteration: reset, then the frames of its tenth of a second
// (the pool is born in a burst) and a few more while it flies apart.
void BM_ExplosionBursts(benchmark::State& state) {
    if (!stageFor(state)) return;
    ccParticleRandom().seed(1);
    NSAutoreleasePool pool;
    CCParticleExplosion* system = CCParticleExplosion::node();
    system->retain();
    system->unscheduleUpdate();

    double particles = 0;
    for (auto _ : state) {
        system->resetSystem();
        for (int i = 0; i < 12; ++i) {
            system->update(kFrame);
            particles += system->particleCount();
        }
    }
    state.SetItemsProcessed(int64_t(particles));
    state.counters["particles"] = particles / double(state.iterations()) / 12;
    system->release();
}

// ---------------------------------------------------------------- 20 x 250, batched or not

constexpr int kSystems = 20;
constexpr uint32_t kPool = 250;

CCParticleSystemQuad* steadySystem(CCTexture2D* texture, int k) {
    CCParticleSystemQuad* s = CCParticleSystemQuad::particleWithTotalParticles(kPool);
    s->setDuration(kCCParticleDurationInfinity);
    s->setLife(2);
    s->setLifeVar(0.5f);
    s->setEmissionRate(float(kPool) / 2);
    s->setSpeed(40);
    s->setSpeedVar(15);
    s->setAngle(90);
    s->setAngleVar(30);
    s->setStartSize(12);
    s->setStartSizeVar(4);
    s->setEndSize(4);
    s->setStartColor({0.8f, 0.4f, 0.2f, 1});
    s->setEndColor({0.2f, 0.1f, 0.4f, 0});
    s->setPosition({30.0f + float((k % 5) * 65), 60.0f + float((k / 5) * 110)});
    s->setTexture(texture);
    return s;
}

void BM_TwentySystems(benchmark::State& state) {
    HeadlessStage* stage = stageFor(state);
    if (!stage) return;
    HeadlessStage& s = *stage;
    const bool batched = state.range(0) != 0;
    ccParticleRandom().seed(1);
    std::vector<CCParticleSystemQuad*> systems;
    CCParticleBatchNode* batch = nullptr;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        if (batched) {
            batch = CCParticleBatchNode::batchNodeWithTexture(fire(), kSystems * kPool);
            scene->addChild(batch);
        }
        for (int k = 0; k < kSystems; ++k) {
            CCParticleSystemQuad* system = steadySystem(fire(), k);
            if (batched)
                batch->addChild(system);
            else
                scene->addChild(system);
            systems.push_back(system);
        }
        s.show(scene);
        for (CCParticleSystemQuad* system : systems) system->unscheduleUpdate();
        for (int i = 0; i < 60 * 3; ++i)
            for (CCParticleSystemQuad* system : systems) system->update(kFrame);
    }

    double cpu = 0, drawCalls = 0, uploaded = 0, live = 0;
    for (auto _ : state) {
        double before = bench::threadCPUSeconds();
        for (CCParticleSystemQuad* system : systems) system->update(kFrame);
        if (batched) {
            // The atlas goes up whole when any quad changed, in one call per 16,384 quads.
            CCTextureAtlas* atlas = batch->textureAtlas();
            if (atlas->isDirty()) uploaded += double(atlas->totalQuads()) * kQuadBytes;
            drawCalls += (atlas->totalQuads() + kCCTextureAtlasQuadsPerDraw - 1) / kCCTextureAtlasQuadsPerDraw;
        }
        for (CCParticleSystemQuad* system : systems) {
            live += system->particleCount();
            if (!batched) {
                // Each uploads its live quads after its update and draws them in one call.
                uploaded += double(system->particleCount()) * kQuadBytes;
                drawCalls += 1;
            }
        }
        s.frame();
        cpu += bench::threadCPUSeconds() - before;
    }
    double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpu * 1000 / frames;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["upload_bytes"] = uploaded / frames;
    state.counters["particles"] = live / frames;
}

BENCHMARK(BM_SteadyPresetUpdate<CCParticleFireworks>)
    ->Name("BM_Update/Fireworks1500")
    ->ArgName("filled")
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyPresetUpdate<CCParticleRain>)
    ->Name("BM_Update/Rain1000")
    ->ArgName("filled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplosionBursts)->Name("BM_Update/ExplosionBursts700")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwentySystems)
    ->ArgName("batched")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
