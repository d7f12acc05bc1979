// Cost of one scheduler tick with many registered targets, at 1k, 10k and 100k
// targets so that growth with the count shows (items_per_second: callbacks per second).
// At the end each one's cost per item at 10k and 100k is printed against 1k.
#include <benchmark/benchmark.h>

#include <vector>

#include "CCScheduler.h"
#include "support/PerItemRatios.h"
#include "support/Smoke.h"

namespace {
class Ticker : public NSObject {
public:
    void update(float dt) override { total += dt; }
    void fire(float dt) { total += dt; }
    float total = 0;
};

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

void counts(benchmark::internal::Benchmark* b) {
    b->ArgName("targets")->RangeMultiplier(10)->Range(1000, bench::upTo(100000, 1000))->Unit(benchmark::kMicrosecond);
}

void BM_TickUpdates(benchmark::State& state) {
    const int n = int(state.range(0));
    Population p(n);
    scheduleUpdates(p);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TickUpdates)->Apply(counts);

void BM_TickTimers(benchmark::State& state) {
    const int n = int(state.range(0));
    Population p(n);
    scheduleTimers(p);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TickTimers)->Apply(counts);

// N targets with per-frame updates and N timers on other targets.
void BM_TickUpdatesAndTimers(benchmark::State& state) {
    const int n = int(state.range(0));
    Population updating(n);
    Population timed(0);
    for (int i = 0; i < n; i++) timed.targets.push_back(new Ticker());
    scheduleUpdates(updating);
    scheduleTimers(timed);
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) s->tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_TickUpdatesAndTimers)->Apply(counts);

// Scheduling and unscheduling a timer on a busy scheduler (hash look-ups).
void BM_ScheduleUnscheduleAmongMany(benchmark::State& state) {
    Population p(int(state.range(0)));
    scheduleTimers(p);
    Ticker* extra = new Ticker();
    CCScheduler* s = CCScheduler::sharedScheduler();
    for (auto _ : state) {
        s->scheduleSelector(schedule_selector(Ticker::fire), extra, 0.5f, false);
        s->unscheduleSelector(schedule_selector(Ticker::fire), extra);
    }
    state.SetItemsProcessed(state.iterations());
    extra->release();
}
BENCHMARK(BM_ScheduleUnscheduleAmongMany)->ArgName("targets")->RangeMultiplier(10)->Range(1000, bench::upTo(100000, 1000));
}  // namespace

int main(int argc, char** argv) { return bench::runWithPerItemRatios(argc, argv); }
