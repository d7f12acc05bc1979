// Grid effects on a headless 320 x 480 view: (a) one frame's recomputation of
// a mesh by an effect that reads and writes every vertex (or tile) through the
// accessors, at 64 x 64 cells and at the largest mesh 16-bit indices reach
// (255 x 255 cells, 65536 vertices; 128 x 128 tiles), beside the same waves
// written straight into the flat array, the floor the accessors are measured
// against; (b) the cost of making a grid: window texture, framebuffer and mesh.
//
//   build/bench/bench_grid_mesh --benchmark_counters_tabular=true
//
// Counter ns_per_vertex: time per vertex (per tile for the tiled mesh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "CCGrid.h"
#include "CCNode.h"
#include "actions/CCActionGrid3D.h"
#include "actions/CCActionTiledGrid.h"
#include "foundation/NSRunLoop.h"
#include "support/HeadlessStage.h"

namespace {
bool haveView() { return bench::HeadlessStage::shared().ready(); }

// A node carrying the effect's grid; released by the caller.
CCNode* target() {
    auto* n = new CCNode();
    n->init();
    n->setContentSize(CGSizeMake(320, 480));
    return n;
}

void BM_Waves3DThroughAccessors(benchmark::State& state) {
    if (!haveView()) return state.SkipWithError("no GL view");
    NSAutoreleasePool pool;
    const int cells = int(state.range(0));
    CCNode* n = target();
    CCWaves3D* waves = CCWaves3D::actionWithWaves(4, 20, ccg(cells, cells), 1);
    waves->startWithTarget(n);
    if (!n->grid()) return state.SkipWithError("no grid");
    float t = 0;
    for (auto _ : state) {
        waves->update(t);
        t = t >= 1 ? 0 : t + 1.0f / 64;
    }
    const double vertices = double(cells + 1) * double(cells + 1);
    state.counters["ns_per_vertex"] =
        benchmark::Counter(vertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    waves->stop();
    n->release();
}
BENCHMARK(BM_Waves3DThroughAccessors)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

// The same waves written into a flat array: what the accessors cost on top.
void BM_Waves3DFlatArray(benchmark::State& state) {
    const int cells = int(state.range(0));
    const size_t count = size_t(cells + 1) * size_t(cells + 1);
    std::vector<float> original(count * 3), vertices(count * 3);
    for (int i = 0; i <= cells; ++i)
        for (int j = 0; j <= cells; ++j) {
            float* v = &original[(size_t(i) * (cells + 1) + j) * 3];
            v[0] = float(i) * 5;
            v[1] = float(j) * 7.5f;
            v[2] = 0;
        }
    float t = 0;
    for (auto _ : state) {
        const float phi = t * 3.1415927f * 4 * 2;
        for (size_t k = 0; k < count; ++k) {
            const float* o = &original[k * 3];
            float* v = &vertices[k * 3];
            v[0] = o[0];
            v[1] = o[1];
            v[2] = o[2] + std::sin(phi + (o[0] + o[1]) * 0.01f) * 20;
        }
        benchmark::DoNotOptimize(vertices.data());
        t = t >= 1 ? 0 : t + 1.0f / 64;
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_Waves3DFlatArray)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);

void BM_WavesTilesThroughAccessors(benchmark::State& state) {
    if (!haveView()) return state.SkipWithError("no GL view");
    NSAutoreleasePool pool;
    const int cells = int(state.range(0));
    CCNode* n = target();
    CCWavesTiles3D* waves = CCWavesTiles3D::actionWithWaves(4, 20, ccg(cells, cells), 1);
    waves->startWithTarget(n);
    if (!n->grid()) return state.SkipWithError("no grid");
    float t = 0;
    for (auto _ : state) {
        waves->update(t);
        t = t >= 1 ? 0 : t + 1.0f / 64;
    }
    state.counters["ns_per_vertex"] = benchmark::Counter(
        double(cells) * cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    waves->stop();
    n->release();
}
BENCHMARK(BM_WavesTilesThroughAccessors)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

// Making a grid: the window-sized texture, the framebuffer and the mesh.
template <class Grid>
void BM_MakeGrid(benchmark::State& state) {
    if (!haveView()) return state.SkipWithError("no GL view");
    const int cells = int(state.range(0));
    for (auto _ : state) {
        NSAutoreleasePool pool;
        Grid* grid = Grid::gridWithSize(ccg(cells, cells));
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK_TEMPLATE(BM_MakeGrid, CCGrid3D)->Arg(8)->Arg(64)->Arg(255)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_MakeGrid, CCTiledGrid3D)->Arg(8)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);
}  // namespace
