// Cost of one frame's walk over a tree of 1k, 10k and 100k nodes: transforms
// onto the matrix stack and the visit itself, with nothing drawn
// (items_per_second: nodes visited per second; ns_per_node its inverse).
#include <benchmark/benchmark.h>

#include "CCNode.h"
#include "kazmath/kmGL.h"
#include "support/Smoke.h"

namespace {

// `fanOut` children under the root, the rest of `nodes` spread evenly below them.
CCNode* makeTree(int nodes, int fanOut) {
    auto* root = new CCNode();
    root->init();
    int perBranch = (nodes - 1 - fanOut) / fanOut;
    int made = 1;
    for (int i = 0; i < fanOut; ++i) {
        auto* branch = new CCNode();
        branch->init();
        branch->setPosition({float(i % 32) * 10, float(i / 32) * 10});
        branch->setAnchorPoint({0.5f, 0.5f});
        branch->setContentSize({20, 20});
        root->addChild(branch, i % 3 - 1);
        branch->release();
        ++made;
        for (int j = 0; j < perBranch && made < nodes; ++j, ++made) {
            auto* leaf = new CCNode();
            leaf->init();
            leaf->setPosition({float(j), float(j % 7)});
            leaf->setRotation(float(j % 360));
            leaf->setScale(1.0f + float(j % 3) * 0.5f);
            branch->addChild(leaf, j % 5 - 2);
            leaf->release();
        }
    }
    while (made < nodes) {
        auto* extra = new CCNode();
        extra->init();
        root->addChild(extra);
        extra->release();
        ++made;
    }
    return root;
}

void perNode(benchmark::State& state, int nodes) {
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["ns_per_node"] =
        benchmark::Counter(double(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void frame(CCNode* root) {
    kmGLPushMatrix();
    root->visit();
    kmGLPopMatrix();
}

// Transforms cached between frames (a still scene).
void BM_VisitStillTree(benchmark::State& state) {
    const int nodes = int(state.range(0));
    CCNode* root = makeTree(nodes, int(state.range(1)));
    frame(root);  // first sort and transform
    for (auto _ : state) frame(root);
    perNode(state, nodes);
    root->release();
}
BENCHMARK(BM_VisitStillTree)
    ->ArgNames({"nodes", "fanOut"})
    ->ArgsProduct({bench::sizes({1000, 10000, 100000}), {1, 100}})
    ->Args({10000, bench::upTo(1000, 100)})
    ->Args({bench::upTo(100000, 10000), bench::upTo(1000, 100)})
    ->Unit(benchmark::kMicrosecond);

// Every node moved since the last frame: each transform is recomputed.
void BM_VisitMovingTree(benchmark::State& state) {
    const int nodes = int(state.range(0));
    CCNode* root = makeTree(nodes, int(state.range(1)));
    frame(root);
    float t = 0;
    for (auto _ : state) {
        t += 1;
        for (CCNode* branch : root->children()->as<CCNode>()) {
            branch->setRotation(t);
            if (branch->children())
                for (CCNode* leaf : branch->children()->as<CCNode>()) leaf->setPosition({t, leaf->position().y});
        }
        frame(root);
    }
    perNode(state, nodes);
    root->release();
}
BENCHMARK(BM_VisitMovingTree)
    ->ArgNames({"nodes", "fanOut"})
    ->ArgsProduct({bench::sizes({1000, 10000, 100000}), {100}})
    ->Unit(benchmark::kMicrosecond);

// Every child reordered since the last frame: one lazy sort per parent.
void BM_VisitAfterReorder(benchmark::State& state) {
    const int nodes = int(state.range(0));
    CCNode* root = makeTree(nodes, 100);
    frame(root);
    int z = 0;
    for (auto _ : state) {
        ++z;
        for (CCNode* branch : root->children()->as<CCNode>())
            if (branch->children() && branch->children()->count() > 0)
                branch->reorderChild(static_cast<CCNode*>(branch->children()->objectAtIndex(0)), z % 5 - 2);
        frame(root);
    }
    perNode(state, nodes);
    root->release();
}
BENCHMARK(BM_VisitAfterReorder)->ArgName("nodes")->RangeMultiplier(10)->Range(1000, bench::upTo(100000, 1000))->Unit(benchmark::kMicrosecond);
}  // namespace
