// One action-manager step over 10,000 nodes, each running a sequence of a
// move and an eased rotate.
#include <benchmark/benchmark.h>

#include <vector>

#include "CCActionManager.h"
#include "CCNode.h"
#include "CCScheduler.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInterval.h"

namespace {
constexpr int kNodes = 10000;
constexpr float kFrame = 1.0f / 60.0f;

CCFiniteTimeAction* moveThenTurn(float partDuration) {
    return CCSequence::actionOne(
        CCMoveBy::actionWithDuration(partDuration, CGPointMake(100, 50)),
        CCEaseInOut::actionWithAction(CCRotateBy::actionWithDuration(partDuration, 360), 2));
}

struct Scene {
    explicit Scene(bool forever, float partDuration) {
        CCActionManager::purgeSharedManager();
        CCScheduler::purgeSharedScheduler();
        manager = CCActionManager::sharedManager();
        NSAutoreleasePool pool;
        for (int i = 0; i < kNodes; i++) {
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
    Scene scene(false, 1e6f);
    for (auto _ : state) scene.manager->update(kFrame);
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["nodes"] = kNodes;
}
BENCHMARK(BM_ActionManagerStep_Sequence)->Unit(benchmark::kMicrosecond);

// 1 s parts repeated for ever: the frames cycle through the move, the switch
// to the eased rotate, the rotate, and the restart.
static void BM_ActionManagerStep_SequenceCycling(benchmark::State& state) {
    Scene scene(true, 1.0f);
    for (auto _ : state) scene.manager->update(kFrame);
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["nodes"] = kNodes;
}
BENCHMARK(BM_ActionManagerStep_SequenceCycling)->Unit(benchmark::kMicrosecond);
