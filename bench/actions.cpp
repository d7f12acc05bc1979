// One action-manager step over 1k, 10k and 100k nodes, each running a sequence
// of a move and an eased rotate (items_per_second: nodes stepped per second).
// At the end each one's cost per node at 10k and 100k is printed against 1k.
#include <benchmark/benchmark.h>

#include <vector>

#include "CCActionManager.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInterval.h"
#include "support/PerItemRatios.h"
#include "support/Smoke.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;

CCFiniteTimeAction* moveThenTurn(float partDuration) {
    return CCSequence::actionOne(
        CCMoveBy::actionWithDuration(partDuration, CGPointMake(100, 50)),
        CCEaseInOut::actionWithAction(CCRotateBy::actionWithDuration(partDuration, 360), 2));
}

struct Scene {
    Scene(int count, bool forever, float partDuration) {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        manager = CCActionManager::sharedManager();
        NSAutoreleasePool pool;
        for (int i = 0; i < count; i++) {
            CCNode* node = new CCNode();
            node->init();
            CCFiniteTimeAction* seq = moveThenTurn(partDuration);
            CCAction* action =
                forever ? static_cast<CCAction*>(CCRepeatForever::actionWithAction(static_cast<CCActionInterval*>(seq)))
                        : seq;
            manager->addAction(action, node, false);
            nodes.push_back(node);
        }
        manager->update(kFrame);  // the first ticks
    }
    ~Scene() {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        for (CCNode* n : nodes) n->release();
    }
    CCActionManager* manager;
    std::vector<CCNode*> nodes;
};
}  // namespace

// Long parts: every frame steps the move inside the first half of the sequence.
static void BM_ActionManagerStep_Sequence(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n, false, 1e6f);
    for (auto _ : state) scene.manager->update(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ActionManagerStep_Sequence)->ArgName("nodes")->RangeMultiplier(10)->Range(1000, bench::upTo(100000, 1000))->Unit(benchmark::kMicrosecond);

// 1 s parts repeated for ever: the frames cycle through the move, the switch
// to the eased rotate, the rotate, and the restart.
static void BM_ActionManagerStep_SequenceCycling(benchmark::State& state) {
    const int n = int(state.range(0));
    Scene scene(n, true, 1.0f);
    for (auto _ : state) scene.manager->update(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ActionManagerStep_SequenceCycling)->ArgName("nodes")->RangeMultiplier(10)->Range(1000, bench::upTo(100000, 1000))->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) { return bench::runWithPerItemRatios(argc, argv); }
