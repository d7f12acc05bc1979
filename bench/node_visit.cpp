// Cost of one frame's walk over a tree of 10,000 nodes: transforms onto the
// matrix stack and the visit itself, with nothing drawn.
#include <benchmark/benchmark.h>

#include "CCNode.h"
#include "kazmath/kmGL.h"

namespace {
constexpr int kNodes = 10000;

// `fanOut` children under the root, the rest spread evenly below them.
CCNode* makeTree(int fanOut) {
    auto* root = new CCNode();
    root->init();
    int perBranch = (kNodes - 1 - fanOut) / fanOut;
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
        for (int j = 0; j < perBranch && made < kNodes; ++j, ++made) {
            auto* leaf = new CCNode();
            leaf->init();
            leaf->setPosition({float(j), float(j % 7)});
            leaf->setRotation(float(j % 360));
            leaf->setScale(1.0f + float(j % 3) * 0.5f);
            branch->addChild(leaf, j % 5 - 2);
            leaf->release();
        }
    }
    while (made < kNodes) {
        auto* extra = new CCNode();
        extra->init();
        root->addChild(extra);
        extra->release();
        ++made;
    }
    return root;
}

void frame(CCNode* root) {
    kmGLPushMatrix();
    root->visit();
    kmGLPopMatrix();
}

// Transforms cached between frames (a still scene).
void BM_VisitStillTree(benchmark::State& state) {
    CCNode* root = makeTree(int(state.range(0)));
    frame(root);  // first sort and transform
    for (auto _ : state) frame(root);
    state.counters["ns_per_node"] =
        benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    root->release();
}
BENCHMARK(BM_VisitStillTree)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every node moved since the last frame: each transform is recomputed.
void BM_VisitMovingTree(benchmark::State& state) {
    CCNode* root = makeTree(int(state.range(0)));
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
    state.counters["ns_per_node"] =
        benchmark::Counter(double(kNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    root->release();
}
BENCHMARK(BM_VisitMovingTree)->Arg(100)->Unit(benchmark::kMicrosecond);

// Every child reordered since the last frame: one lazy sort per parent.
void BM_VisitAfterReorder(benchmark::State& state) {
    CCNode* root = makeTree(100);
    frame(root);
    int z = 0;
    for (auto _ : state) {
        ++z;
        for (CCNode* branch : root->children()->as<CCNode>())
            if (branch->children() && branch->children()->count() > 0)
                branch->reorderChild(static_cast<CCNode*>(branch->children()->objectAtIndex(0)), z % 5 - 2);
        frame(root);
    }
    root->release();
}
BENCHMARK(BM_VisitAfterReorder)->Unit(benchmark::kMicrosecond);
}  // namespace
