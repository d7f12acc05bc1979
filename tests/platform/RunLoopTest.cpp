/*
 * Tests the main run loop and its timers against a fake clock, so that every fire time can be
 * checked exactly. Probe is an NSObject target whose methods append its name and the fake-clock
 * time to a log shared with the fixture. Each test fetches the main run loop, which is cleared
 * before and after the test. The test posts blocks, performs or timers, then moves the clock and
 * pumps with runOnce or runUntilDate. It then compares the log, converted by relative() to seconds
 * since start, with what should have fired. Several tests also check retain counts to show when
 * the loop lets go of targets and arguments.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "RunLoopPump.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"

namespace {
// One log entry: the probe's name and the clock time of the call. The defaulted == lets whole
// vectors of entries be compared with EXPECT_EQ.
struct Fired {
    std::string name;
    double at;
    bool operator==(const Fired&) const = default;
};

// Each callback appends to the borrowed log. The destructor bumps the optional deaths counter, so
// a test can see exactly when the last reference went away.
class Probe : public NSObject {
public:
    Probe(std::string name, std::vector<Fired>* log, int* deaths = nullptr)
        : name_(std::move(name)), log_(log), deaths_(deaths) {}
    ~Probe() override {
        // A null deaths pointer means nobody counts destructions.
        if (deaths_) ++*deaths_;
    }
    void tick(NSObject* timer) {
        // Kept so a test can check that the timer passed to the callback is the one it scheduled.
        lastTimer = timer;
        log_->push_back({name_, ns::Clock::current().now()});
    }
    void ping() { log_->push_back({name_, ns::Clock::current().now()}); }
    void pingWith(NSObject* o) {
        // Runs before anything is logged, so a test can sample its own state at the very moment of
        // the call.
        if (hook) hook();
        lastArg = o;
        // Records which thread ran the call; a worker thread posts it in one test.
        onMain = ns::isMainThread();
        log_->push_back({name_, ns::Clock::current().now()});
    }
    NSObject* lastTimer = nullptr;
    NSObject* lastArg = nullptr;
    std::function<void()> hook;
    std::atomic<bool> onMain{false};

private:
    std::string name_;
    std::vector<Fired>* log_;
    int* deaths_;
};

// The fixture shares the process-wide main run loop, so leftover work from one test must never
// reach the next.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        // Drops anything still queued from earlier tests before this one's start time is taken.
        loop->cancelAll();
        start = clock.now();
    }
    // Cancels work still pending so it cannot run after this test's locals are gone.
    void TearDown() override { loop->cancelAll(); }

    // Fire times relative to the start of the test.
    std::vector<Fired> relative() const {
        std::vector<Fired> out;
        // Example: a fire at clock 1001.5 with start 1000.0 becomes 1.5.
        for (const auto& f : log) out.push_back({f.name, f.at - start});
        return out;
    }

    ns::ScopedFakeClock clock;
    NSRunLoop* loop = nullptr;
    double start = 0;
    std::vector<Fired> log;
    // Declared last, so it is destroyed first and drains autoreleased objects while the clock,
    // loop pointer and log still exist.
    NSAutoreleasePool pool;
};
using RunLoopTimerTest = RunLoopTest;
}  // namespace

// The test thread is expected to be the main thread; a freshly started thread is not.
TEST_F(RunLoopTest, MainThreadIsTheFirstThreadToAsk) {
    EXPECT_TRUE(ns::isMainThread());
    bool workerIsMain = true;
    // The join comes before workerIsMain is read, so the read does not race with the worker.
    std::thread([&] { workerIsMain = ns::isMainThread(); }).join();
    EXPECT_FALSE(workerIsMain);
}

// A pass runs only the tasks queued when it starts. "c", posted by "a" during the first pass,
// waits for the second, and a pass with nothing to run returns false.
TEST_F(RunLoopTest, PostedTasksRunInOrderAndTasksPostedDuringAPassWaitForTheNext) {
    std::vector<std::string> ran;
    loop->performBlock([&] {
        ran.push_back("a");
        loop->performBlock([&] { ran.push_back("c"); });
    });
    loop->performBlock([&] { ran.push_back("b"); });

    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(loop->runOnce());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(loop->runOnce());
}

// The NSAssert throws ns::PreconditionFailure out of runOnce and ends the pass. "after" stays
// queued and nothing else runs.
TEST_F(RunLoopTest, TaskThatThrowsLeavesTheRestOfThePassQueued) {
    std::vector<std::string> ran;
    loop->performBlock([&] {
        loop->performBlock([&] { ran.push_back("posted by the failing task"); });
        NSAssert(false, "boom");
    });
    loop->performBlock([&] { ran.push_back("after"); });

    EXPECT_THROW(loop->runOnce(), ns::PreconditionFailure);
    EXPECT_TRUE(ran.empty());
    loop->runOnce();
    // "after" was queued before the failing task posted its own block, so it runs first on the
    // next pass.
    EXPECT_EQ(ran, (std::vector<std::string>{"after", "posted by the failing task"}));
}

// Four threads post 200 tasks each, 800 in all. Tasks from one thread must arrive in the order
// that thread posted them, though threads may interleave.
TEST_F(RunLoopTest, TasksPostedFromWorkerThreadsArriveOnTheMainThreadInOrder) {
    constexpr int kThreads = 4, kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> total{0};
    bool allOnMain = true;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the worker's loop variables change before the task
                // runs. seen and total are shared by reference.
                loop->performBlock([&, t, i] {
                    // Only the main thread runs these tasks, so a plain bool suffices here.
                    allOnMain = allOnMain && ns::isMainThread();
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    // The main thread keeps pumping until all 800 tasks have run. The ASSERT stops the test if
    // pumpUntil reports that the condition never held.
    ASSERT_TRUE(pumpUntil([&] { return total == kThreads * kPerThread; }));
    // Joining after the count is reached is fine, because each worker has already finished posting
    // by then.
    for (auto& w : workers) w.join();

    EXPECT_TRUE(allOnMain);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(seen[t][i], i) << "thread " << t;
    }
}

// Each new Probe starts with one reference, owned by the test. The pending call is expected to
// retain both target and argument, so neither dies when the test releases them. Both die once the
// call has run and let go.
TEST_F(RunLoopTest, PerformOnMainThreadKeepsTargetAndObjectAliveUntilItRan) {
    int deaths = 0;
    auto* target = new Probe("target", &log, &deaths);
    auto* arg = new Probe("arg", &log, &deaths);
    // The last argument is false, so the call returns at once without waiting for the main thread.
    ns::performSelectorOnMainThread(target, callfuncO_selector(Probe::pingWith), arg, false);
    // The caller lets go at once; the pending call still holds both.
    arg->release();
    target->release();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(log.empty());

    loop->runOnce();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, "target");
    // Two deaths show that the finished call dropped its references to both target and argument.
    EXPECT_EQ(deaths, 2);
}

// With wait set to true, the worker must stay inside performSelectorOnMainThread until the main
// loop has run the call. The hook samples returned at call time and is expected to see false.
TEST_F(RunLoopTest, PerformOnMainThreadWithWaitBlocksTheWorkerUntilThePassRan) {
    auto* target = new Probe("target", &log);
    std::atomic<bool> returned{false};
    bool returnedBeforeCall = true;
    target->hook = [&] { returnedBeforeCall = returned; };
    std::thread worker([&] {
        ns::performSelectorOnMainThread(target, callfuncO_selector(Probe::pingWith), nullptr, true);
        returned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_FALSE(returnedBeforeCall);
    EXPECT_TRUE(target->onMain);
    // The count is back to the test's single reference, so the call released its own retain after
    // running.
    EXPECT_EQ(target->retainCount(), 1u);
    target->release();
}

// Called from the main thread with wait, the block runs inside the call without any pumping.
// Called from a worker, a failure on the main thread is rethrown in the worker with the same
// message.
TEST_F(RunLoopTest, PerformOnMainThreadWithWaitRunsAtOnceOnTheMainThreadAndRethrowsToWorkers) {
    bool ran = false;
    ns::performBlockOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);

    std::atomic<bool> caught{false}, finished{false};
    std::thread worker([&] {
        try {
            ns::performBlockOnMainThread([] { NSAssert(false, "failed on main"); }, true);
        } catch (const ns::PreconditionFailure& e) {
            // e.text carries the message given to NSAssert.
            caught = e.text == "failed on main";
        }
        finished = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(caught);
}

// A worker blocks waiting for the main thread. cancelAll must wake it without running the block,
// or join would hang.
TEST_F(RunLoopTest, CancelAllReleasesAWorkerWaitingForTheMainThread) {
    std::atomic<bool> finished{false};
    bool ran = false;
    std::thread worker([&] {
        ns::performBlockOnMainThread([&] { ran = true; }, true);
        finished = true;
    });
    while (!loop->hasPendingTasks()) std::this_thread::yield();
    // Cancels only after the spin has seen the worker's request queued, so there is something to
    // drop.
    loop->cancelAll();
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ran);
}

// With a 1.5 s delay, the perform does not fire at 1.4 s and fires on the pass at exactly 1.5 s.
TEST_F(RunLoopTest, DelayedPerformFiresAfterItsDelayAndCanBeCancelled) {
    int deaths = 0;
    auto* target = new Probe("later", &log, &deaths);
    loop->performSelector(target, callfunc_selector(Probe::ping), 1.5);
    clock.advance(1.4);
    loop->runOnce();
    EXPECT_TRUE(log.empty());
    clock.advance(0.1);
    loop->runOnce();
    EXPECT_EQ(relative(), (std::vector<Fired>{{"later", 1.5}}));

    // Cancelling drops the perform requests of the target but not its own timers.
    loop->performSelector(target, callfunc_selector(Probe::ping), 1.0);
    NSTimer::scheduledTimerWithTimeInterval(1.0, target, callfuncO_selector(Probe::tick), nullptr, false);
    // Drops only the one-second perform request. The timer scheduled just before still fires at
    // 2.5 s, so exactly one new entry appears.
    loop->cancelPreviousPerformRequestsWithTarget(target);
    clock.advance(1.0);
    loop->runOnce();
    EXPECT_EQ(relative(), (std::vector<Fired>{{"later", 1.5}, {"later", 2.5}}));
    target->release();
    // After the timer has fired once and the request was cancelled, nothing else holds the probe,
    // so the test's release destroys it.
    EXPECT_EQ(deaths, 1);
}

namespace {
// One timer to schedule: log name, interval in seconds and whether it repeats.
struct TimerCase {
    const char* name;
    double interval;
    bool repeats;
};
// A named case, the timers it schedules in order, and the log expected relative to start.
struct ScheduleCase {
    const char* what;
    std::vector<TimerCase> timers;
    std::vector<Fired> expected;  // within 3.5 s
};
}  // namespace

// Each case starts from an empty loop and log with the clock set to 1000.0. It runs the loop to
// 3.5 s and checks the order and times of the fires.
TEST_F(RunLoopTimerTest, TimersFireOnTimeInFireDateOrder) {
    const std::vector<ScheduleCase> cases = {
        {"one-shot", {{"a", 1.0, false}}, {{"a", 1.0}}},
        {"repeating", {{"a", 1.0, true}}, {{"a", 1.0}, {"a", 2.0}, {"a", 3.0}}},
        {"not yet due", {{"a", 4.0, false}}, {}},
        {"zero delay", {{"a", 0.0, false}}, {{"a", 0.0}}},
        {"earliest first, ties in the order added",
         {{"rep", 1.0, true}, {"once", 1.0, false}, {"half", 0.5, false}},
         {{"half", 0.5}, {"rep", 1.0}, {"once", 1.0}, {"rep", 2.0}, {"rep", 3.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loop->cancelAll();
        log.clear();
        // A fixed base time makes the offsets exact; start is re-read to match it.
        clock.set(1000.0);
        start = clock.now();
        std::vector<Probe*> probes;
        for (const auto& t : c.timers) {
            probes.push_back(new Probe(t.name, &log));
            NSTimer::scheduledTimerWithTimeInterval(t.interval, probes.back(), callfuncO_selector(Probe::tick),
                                                    nullptr, t.repeats);
        }
        // Runs up to start+3.5. Example for the tie case: half at 0.5, then rep and once at 1.0 in
        // the order added, then rep at 2.0 and 3.0. The fire at 4.0 is past the end date.
        loop->runUntilDate(start + 3.5);
        EXPECT_EQ(relative(), c.expected);
        // The loop is expected to leave the fake clock exactly on the end date.
        EXPECT_DOUBLE_EQ(clock.now(), start + 3.5);
        // Cancelling invalidates timers that are still live, chiefly repeating ones, so they
        // release their targets before the counts are checked.
        loop->cancelAll();
        for (Probe* p : probes) {
            EXPECT_EQ(p->retainCount(), 1u) << "timer still holds its target";
            p->release();
        }
    }
}

// Scheduling adds one retain to the target and one to the user info, giving counts of 2. A
// one-shot timer reports an interval of 0.
TEST_F(RunLoopTimerTest, OneShotTimerLetsGoOfTargetAndUserInfoAfterFiring) {
    auto* target = new Probe("t", &log);
    auto* info = new NSObject();
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(2.0, target, callfuncO_selector(Probe::tick), info, false);
    EXPECT_EQ(target->retainCount(), 2u);
    EXPECT_EQ(info->retainCount(), 2u);
    EXPECT_DOUBLE_EQ(timer->fireDate(), start + 2.0);
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 0.0);
    // The test keeps its own reference so the timer can still be inspected after it fires and the
    // loop lets it go.
    timer->retain();

    // A fire date equal to the end date still fires, so the end of runUntilDate is inclusive.
    loop->runUntilDate(start + 2.0);
    EXPECT_EQ(target->lastTimer, timer);
    EXPECT_FALSE(timer->isValid());
    // After firing, the timer has dropped its user info and target, so both counts are back to 1.
    EXPECT_EQ(timer->userInfo(), nullptr);
    EXPECT_EQ(target->retainCount(), 1u);
    EXPECT_EQ(info->retainCount(), 1u);
    timer->release();
    target->release();
    info->release();
}

// A repeating block timer that invalidates itself on its second fire stops there, even when the
// loop runs to 10 s.
TEST_F(RunLoopTimerTest, RepeatingTimerInvalidatedInsideItsOwnCallbackStops) {
    int fires = 0;
    NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer* t) {
        if (++fires == 2) t->invalidate();
    });
    loop->runUntilDate(start + 10.0);
    EXPECT_EQ(fires, 2);
    // With no timers left, nextFireDate reports positive infinity.
    EXPECT_EQ(loop->nextFireDate(), std::numeric_limits<double>::infinity());
}

// Both timers are due at 1.0 and first was added first. Invalidating second during the same pass
// keeps second from firing.
TEST_F(RunLoopTimerTest, CallbackInvalidatingAnotherDueTimerKeepsItFromFiring) {
    std::vector<std::string> fired;
    NSTimer* second = nullptr;
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) {
        fired.push_back("first");
        // second is set before any pass runs, because the assignment comes before the clock moves.
        second->invalidate();
    });
    second = NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) { fired.push_back("second"); });
    clock.advance(1.0);
    loop->runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
}

// A zero-delay timer scheduled by a callback is due at once, yet it fires only on the following
// runOnce.
TEST_F(RunLoopTimerTest, TimerAddedByACallbackWaitsForTheNextPass) {
    std::vector<std::string> fired;
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) {
        fired.push_back("outer");
        NSTimer::scheduledTimerWithTimeInterval(0.0, false, [&](NSTimer*) { fired.push_back("inner"); });
    });
    clock.advance(1.0);
    loop->runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"outer"}));
    loop->runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
}

// A 1 s repeating timer after a 3.5 s gap fires once, not three times. Its next date is 4.0, the
// next step after now, rather than 2.0.
TEST_F(RunLoopTimerTest, RepeatingTimerSkipsFiringsMissedWhileTheLoopWasAway) {
    int fires = 0;
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer*) { ++fires; });
    clock.advance(3.5);
    loop->runOnce();
    EXPECT_EQ(fires, 1);
    EXPECT_DOUBLE_EQ(t->fireDate(), start + 4.0);
}

// scheduledTimerWithTimeInterval registers in the default mode; addTimer here registers for
// NSRunLoopCommonModes. A pass in "UITrackingRunLoopMode" fires only the common-modes timer, and
// the default pass then fires the other.
TEST_F(RunLoopTimerTest, TimersOfTheDefaultModeWaitWhileTheLoopRunsInAnotherMode) {
    std::vector<std::string> fired;
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer*) { fired.push_back("default"); });
    loop->addTimer(NSTimer::timerWithTimeInterval(1.0, false, [&](NSTimer*) { fired.push_back("common"); }),
                   NSRunLoopCommonModes);
    clock.advance(1.0);
    loop->runOnce("UITrackingRunLoopMode");
    EXPECT_EQ(fired, (std::vector<std::string>{"common"}));
    loop->runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"common", "default"}));
}

// fire() calls the callback at once and leaves a repeating timer valid. A fire date set inside the
// callback is kept. Trace: the test moves the date to 1.0, that fire sets 6.0, and nothing fires
// by 5.5.
TEST_F(RunLoopTimerTest, FireSendsAtOnceAndMovingTheFireDateInTheCallbackIsKept) {
    int fires = 0;
    NSTimer* t = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](NSTimer* self) {
        ++fires;
        self->setFireDate(ns::Clock::current().now() + 5.0);
    });
    t->fire();
    EXPECT_EQ(fires, 1);
    EXPECT_TRUE(t->isValid());
    t->setFireDate(start + 1.0);
    loop->runUntilDate(start + 5.5);
    EXPECT_EQ(fires, 2);
    EXPECT_DOUBLE_EQ(t->fireDate(), start + 6.0);
}

// Scheduling with a null target throws ns::PreconditionFailure with this text. FAIL is reached
// only if nothing was thrown.
TEST_F(RunLoopTimerTest, NilTargetIsRejected) {
    try {
        NSTimer::scheduledTimerWithTimeInterval(1.0, nullptr, nullptr, nullptr, false);
        FAIL() << "expected a precondition failure";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Argument must be non-nil");
    }
}
