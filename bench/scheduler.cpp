// Cost of one scheduler tick with many registered targets.
#include <benchmark/benchmark.h>

#include <vector>

#include "CCScheduler.h"

namespace {
class Ticker : public NSObject {
public:
    void update(float dt) override { total += dt; }
    void fire(float dt) { total += dt; }
    float total = 0;
};

constexpr int kTargets = 10000;

struct Population {
    std::vector<Ticker*> targets;
    explicit Population(int n) {
        CCScheduler::purgeSharedScheduler();
        for (int i = 0; i < n; i++) targets.push_back(new Ticker());
    }
    ~Population() {
        CCScheduler::purgeSharedScheduler();
        for (Ticker* t : targets) t->release();
    }
};

// Spread over the three priority lists, as nodes (0), managers (below) and late updates (above) would be.
void scheduleUpdates(const Population& p) {
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (size_t i = 0; i < p.targets.size(); i++) s->scheduleUpdateForTarget(p.targets[i], static_cast<int>(i % 3) - 1, false);
}

void scheduleTimers(const Population& p) {
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (Ticker* t : p.targets) s->scheduleSelector(schedule_selector(Ticker::fire), t, 0.0f, false);
}

void BM_TickUpdates(benchmark::State& state) {
    Population p(kTargets);
    scheduleUpdates(p);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_TickUpdates)->Unit(benchmark::kMicrosecond);

void BM_TickTimers(benchmark::State& state) {
    Population p(kTargets);
    scheduleTimers(p);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_TickTimers)->Unit(benchmark::kMicrosecond);

// 10,000 targets with per-frame updates and 10,000 timers on other targets.
void BM_TickUpdatesAndTimers(benchmark::State& state) {
    Population updating(kTargets);
    Population timed(0);
    for (int i = 0; i < kTargets; i++) timed.targets.push_back(new Ticker());
    scheduleUpdates(updating);
    scheduleTimers(timed);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 2 * kTargets);
}
BENCHMARK(BM_TickUpdatesAndTimers)->Unit(benchmark::kMicrosecond);

// Scheduling and unscheduling a timer on a busy scheduler (hash look-ups).
void BM_ScheduleUnscheduleAmongMany(benchmark::State& state) {
    Population p(kTargets);
    scheduleTimers(p);
    Ticker* extra = new Ticker();
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) {
        s->scheduleSelector(schedule_selector(Ticker::fire), extra, 0.5f, false);
        s->unscheduleSelector(schedule_selector(Ticker::fire), extra);
    }
    extra->release();
}
BENCHMARK(BM_ScheduleUnscheduleAmongMany);
}  // namespace
