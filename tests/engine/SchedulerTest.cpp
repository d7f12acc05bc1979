/*
 * Exercises the shared CCScheduler one frame at a time through the fixture's run(), with Probe
 * targets that log every callback into a shared journal and record (frame, dt) pairs. Each probe
 * points at the fixture's journal and frame counter, and run() increments the counter after every
 * tick, so a recorded frame is the index of the tick it happened in. Hooks on a probe let a
 * callback schedule or unschedule while the scheduler is walking its own lists. Each test starts
 * from a freshly purged shared scheduler. TearDown purges before releasing the probes, so the
 * scheduler's retains go first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CCScheduler.h"
#include "foundation/Assert.h"

namespace {
using Journal = std::vector<std::string>;

struct Firing {
    int frame;
    float arg;
    // The defaulted == compares dt exactly, so the expected values are sums that floats hold
    // exactly, such as 0.25 and 0.5.
    bool operator==(const Firing&) const = default;
};

void PrintTo(const Firing& f, std::ostream* os) { *os << "{frame " << f.frame << ", " << f.arg << "}"; }

// A target that writes every call into a shared journal and can run a hook from inside it.
class Probe : public NSObject {
public:
    // The journal and the frame counter belong to the caller and must outlive the probe.
    Probe(std::string name, Journal* journal, const int* frame) : name(std::move(name)), journal(journal), frame(frame) {}

    void update(float dt) override { record("update", dt, onUpdate); }
    void a(float dt) { record("a", dt, onA); }
    void b(float dt) { record("b", dt, onB); }
    void c(float dt) { record("c", dt, onC); }

    std::string name;
    Journal* journal;
    const int* frame;
    std::vector<Firing> firings;  // of every callback, in order
    std::function<void()> onUpdate, onA, onB, onC;
    // Set to true by the destructor, which lets a test see exactly when the last release destroyed
    // the probe.
    bool* destroyed = nullptr;
    bool aliveCheck = true;

protected:
    // The destructor is protected, so a probe can only be destroyed through release().
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }

private:
    // Logs first and runs the hook last, so a callback's own entry always comes before anything
    // the hook causes.
    void record(const char* what, float dt, const std::function<void()>& hook) {
        journal->push_back(name + "." + what);
        firings.push_back({*frame, dt});
        if (hook) hook();
    }
};

const SEL_SCHEDULE selA = schedule_selector(Probe::a);
const SEL_SCHEDULE selB = schedule_selector(Probe::b);
const SEL_SCHEDULE selC = schedule_selector(Probe::c);
}  // namespace

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override {
        CCScheduler::purgeSharedScheduler();
        scheduler = CCScheduler::sharedScheduler();
    }
    // Purging first drops the scheduler's retains. Each probe is then released once, for the
    // reference it was created with.
    void TearDown() override {
        CCScheduler::purgeSharedScheduler();
        for (Probe* p : probes) p->release();
    }

    Probe* probe(const std::string& name) {
        // A probe made with new starts with a retain count of 1, which belongs to the fixture.
        // That is why the tests expect a count of 1 once the scheduler lets go.
        probes.push_back(new Probe(name, &journal, &frame));
        return probes.back();
    }
    // Frames are numbered from 0: the first tick after scheduling is frame 0.
    void run(int frames, float dt) {
        for (int i = 0; i < frames; i++) {
            scheduler->tick(dt);
            // The counter is bumped after the tick, so callbacks during the first tick see frame
            // 0.
            frame++;
        }
    }

    CCScheduler* scheduler = nullptr;
    Journal journal;
    int frame = 0;
    std::vector<Probe*> probes;
    NSAutoreleasePool pool;
};

// --- time rules of a timer, on stepped frame times

struct TimerCase {
    const char* name;
    float interval;
    uint32_t repeat;
    float delay;
    float dt;
    int frames;
    std::vector<Firing> expected;
    bool scheduledAfter;
};

TEST_F(Scheduler, TimerFiringFollowsIntervalDelayAndRepeatRules) {
    const TimerCase cases[] = {
        // The first frame only arms; an interval of 0 then fires every frame with that frame's time.
        {"every frame", 0.0f, kCCTimerRepeatForever, 0.0f, 0.25f, 4, {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}, true},
        {"interval reached exactly", 0.5f, kCCTimerRepeatForever, 0.0f, 0.125f, 9, {{4, 0.5f}, {8, 0.5f}}, true},
        // The excess over the interval is dropped: no catching up on the next frame.
        {"interval excess dropped", 0.5f, kCCTimerRepeatForever, 0.0f, 0.375f, 5, {{2, 0.75f}, {4, 0.75f}}, true},
        // The excess over the delay carries into the first interval (0.25 + 0.5 + 0.5 reaches 1).
        {"delay excess carried", 1.0f, 1, 0.75f, 0.5f, 6, {{2, 1.0f}, {4, 1.25f}}, false},
        {"repeat 2 fires three times", 0.0f, 2, 0.0f, 0.25f, 6, {{1, 0.25f}, {2, 0.25f}, {3, 0.25f}}, false},
        {"repeat 0 with interval fires once", 0.5f, 0, 0.0f, 0.25f, 5, {{2, 0.5f}}, false},
        {"once after a delay", 0.0f, 0, 1.0f, 0.25f, 7, {{4, 1.0f}}, false},
        // A delayed timer that repeats for ever continues at its interval after the delay firing.
        {"for ever after a delay", 0.5f, kCCTimerRepeatForever, 0.25f, 0.25f, 6, {{1, 0.25f}, {3, 0.5f}, {5, 0.5f}}, true},
        {"interval longer than the run", 2.0f, kCCTimerRepeatForever, 0.0f, 0.5f, 4, {}, true},
    };
    // Each case gets a new scheduler and a reset frame counter, so cases cannot see each other's
    // timers. For example, with interval 0.5 and dt 0.375, the timer arms at frame 0, holds 0.375
    // at frame 1, and fires at frame 2 with 0.75. It then restarts from 0 and fires again at frame
    // 4.
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCScheduler::purgeSharedScheduler();
        scheduler = CCScheduler::sharedScheduler();
        frame = 0;
        Probe* p = probe("p");
        scheduler->scheduleSelector(selA, p, c.interval, false, c.repeat, c.delay);
        run(c.frames, c.dt);
        EXPECT_EQ(p->firings, c.expected);
        // Repeat n means n+1 firings, after which the selector is no longer scheduled.
        // Repeat-forever cases stay scheduled.
        EXPECT_EQ(scheduler->isScheduled(selA, p), c.scheduledAfter);
    }
}

TEST_F(Scheduler, HalfSecondTimerAtSixtyFramesFiresWithAtLeastHalfASecond) {
    Probe* p = probe("p");
    scheduler->scheduleSelector(selA, p, 0.5f, false);
    // 95 frames: frame 0 arms, and about 30 steps of 1/60 reach 0.5 s, so firings come near frames
    // 30, 60 and 90. Float sums may need a 31st step, hence the ranges.
    run(95, 1.0f / 60.0f);
    ASSERT_EQ(p->firings.size(), 3u);
    int previous = 0;
    for (const Firing& f : p->firings) {
        EXPECT_GE(f.arg, 0.5f);
        EXPECT_LT(f.arg, 0.5f + 1.0f / 60.0f);
        // About 30 frames apart; the arming frame counts for nothing.
        EXPECT_GE(f.frame - previous, 30);
        EXPECT_LE(f.frame - previous, 31);
        previous = f.frame;
    }
}

TEST_F(Scheduler, SchedulingAnExistingSelectorOnlyChangesItsInterval) {
    Probe* p = probe("p");
    scheduler->scheduleSelector(selA, p, 1.0f, false, 1, 0.0f);
    run(3, 0.25f);  // armed, then 0.5 s accumulated
    // Only the interval changes here; the repeat of 1 is kept. At frame 3 the timer holds 0.75 and
    // fires, and its second firing at frame 4 ends it.
    scheduler->scheduleSelector(selA, p, 0.25f, false, kCCTimerRepeatForever, 5.0f);
    run(4, 0.25f);
    // Repeat 1 and no delay are kept; the accumulated time is kept too (0.75 at the first firing).
    EXPECT_EQ(p->firings, (std::vector<Firing>{{3, 0.75f}, {4, 0.25f}}));
    EXPECT_FALSE(scheduler->isScheduled(selA, p));
}

TEST_F(Scheduler, TimeScaleScalesWhatUpdatesAndTimersSee) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->setTimeScale(0.5f);
    run(2, 0.5f);
    // dt 0.5 at scale 0.5 gives 0.25. The update fires from frame 0, but the timer only arms then,
    // so its first call comes at frame 1, after that frame's update.
    EXPECT_EQ(p->firings, (std::vector<Firing>{{0, 0.25f}, {1, 0.25f}, {1, 0.25f}}));
    EXPECT_FLOAT_EQ(scheduler->timeScale(), 0.5f);
}

// --- order within a frame

TEST_F(Scheduler, UpdatesRunByPriorityThenInOrderOfScheduling) {
    const std::pair<const char*, int> registrations[] = {{"first0", 0}, {"firstNeg", -5}, {"pos", 3}, {"second0", 0},
                                                         {"secondNeg", -5}};
    // Priorities -5, 0 and 3, with two targets each at -5 and 0, show both the sort by priority
    // and the scheduling order within a priority.
    for (auto [name, priority] : registrations) scheduler->scheduleUpdateForTarget(probe(name), priority, false);
    run(1, 0.1f);
    EXPECT_EQ(journal, (Journal{"firstNeg.update", "secondNeg.update", "first0.update", "second0.update", "pos.update"}));
}

TEST_F(Scheduler, AllUpdatesRunBeforeTimersAndTargetsKeepTheirFirstSchedulingOrder) {
    Probe* x = probe("x");
    Probe* y = probe("y");
    scheduler->scheduleSelector(selA, y, 0.0f, false);
    scheduler->scheduleSelector(selA, x, 0.0f, false);
    scheduler->scheduleSelector(selB, y, 0.0f, false);
    scheduler->scheduleUpdateForTarget(x, 10, false);
    run(2, 0.1f);
    journal.erase(journal.begin(), journal.begin() + 1);  // frame 0: only the update, timers are arming
    // The timers are grouped by target, in the order each target got its first timer (y, then x),
    // and y's selectors keep their own order. Priority 10 on the update still puts it before every
    // timer.
    EXPECT_EQ(journal, (Journal{"x.update", "y.a", "y.b", "x.a"}));
}

TEST_F(Scheduler, ARegisteredTargetKeepsItsPriorityWhenScheduledAgain) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdateForTarget(a, 5, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    // The second call for a, at -10, is ignored, so a stays at 5 and runs after b.
    scheduler->scheduleUpdateForTarget(a, -10, false);
    run(1, 0.1f);
    EXPECT_EQ(journal, (Journal{"b.update", "a.update"}));
}

// --- pausing

TEST_F(Scheduler, PausedTargetsNeitherUpdateNorAdvanceTheirTimers) {
    Probe* p = probe("p");
    Probe* other = probe("other");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(selA, p, 0.5f, false);
    scheduler->scheduleSelector(selA, other, 0.0f, false);
    run(1, 0.25f);  // arms the timers
    scheduler->pauseTarget(p);
    EXPECT_TRUE(scheduler->isTargetPaused(p));
    // Frames 1 to 4 are paused for p: its update is skipped and its timer gathers no time. The
    // other target's interval-0 timer fires in each of those frames.
    run(4, 0.25f);
    EXPECT_EQ(p->firings.size(), 1u);  // the update of frame 0
    EXPECT_EQ(other->firings.size(), 4u);
    scheduler->resumeTarget(p);
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    run(2, 0.25f);
    // Paused frames added no time: the timer needs two more frames to reach 0.5.
    EXPECT_EQ(p->firings.back(), (Firing{6, 0.5f}));
    // Four calls: the frame-0 update, the updates at frames 5 and 6, and the timer at frame 6.
    EXPECT_EQ(p->firings.size(), 4u);
}

TEST_F(Scheduler, PausedStateOfATargetWithOnlyAnUpdateReadsAsNotPaused) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->pauseTarget(p);
    EXPECT_FALSE(scheduler->isTargetPaused(p));
    run(1, 0.1f);
    EXPECT_TRUE(journal.empty());
}

TEST_F(Scheduler, TargetsRegisteredPausedWaitForResume) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, true);
    scheduler->scheduleSelector(selA, p, 0.0f, true);
    run(2, 0.1f);
    EXPECT_TRUE(journal.empty());
    scheduler->resumeTarget(p);
    run(2, 0.1f);
    // After the resume, frame 2 gives an update while the timer arms, and frame 3 gives an update
    // and then the timer.
    EXPECT_EQ(journal, (Journal{"p.update", "p.update", "p.a"}));
}

// --- ownership

TEST_F(Scheduler, RegistrationsRetainTheTargetUntilUnscheduled) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, 0, false);
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    // 3 = the fixture's reference, one for the update, and one shared by both timers. Removing
    // selA alone leaves the count unchanged, and removing selB, the last timer, drops it to 2.
    EXPECT_EQ(p->retainCount(), 3u);
    scheduler->unscheduleSelector(selA, p);
    EXPECT_EQ(p->retainCount(), 3u);
    scheduler->unscheduleSelector(selB, p);
    EXPECT_EQ(p->retainCount(), 2u);
    scheduler->unscheduleAllSelectorsForTarget(p);
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_FALSE(scheduler->hasUpdateForTarget(p));
}

TEST_F(Scheduler, PurgingUnschedulesEverythingAndTheNextUseMakesANewInstance) {
    Probe* p = probe("p");
    scheduler->scheduleUpdateForTarget(p, -1, false);
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    CCScheduler::purgeSharedScheduler();
    EXPECT_EQ(p->retainCount(), 1u);
    CCScheduler* again = CCScheduler::sharedScheduler();
    EXPECT_EQ(again, CCScheduler::sharedScheduler());
    EXPECT_FALSE(again->hasUpdateForTarget(p));
    // Keeps the fixture's pointer on the live instance used by later code.
    scheduler = again;
}

TEST_F(Scheduler, UnschedulingWhatIsNotScheduledDoesNothing) {
    Probe* p = probe("p");
    scheduler->unscheduleSelector(selA, p);
    scheduler->unscheduleUpdateForTarget(p);
    scheduler->unscheduleAllSelectorsForTarget(p);
    scheduler->unscheduleAllSelectorsForTarget(nullptr);
    scheduler->unscheduleUpdateForTarget(nullptr);
    // Both arguments null are accepted quietly here, while PreconditionTexts expects a
    // precondition failure when only one of them is null.
    scheduler->unscheduleSelector(nullptr, nullptr);
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->unscheduleSelector(selB, p);
    EXPECT_TRUE(scheduler->isScheduled(selA, p));
    // 2 = the fixture's reference plus the timer. The earlier unschedule calls released nothing.
    EXPECT_EQ(p->retainCount(), 2u);
}

// --- callbacks that change what is being walked

TEST_F(Scheduler, TimerUnschedulingItselfFinishesItsCallAndTheNextTimerStillFires) {
    Probe* p = probe("p");
    bool callbackFinished = false;
    p->onA = [&] {
        scheduler->unscheduleSelector(selA, p);
        callbackFinished = true;
    };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(selC, p, 0.0f, false);
    run(3, 0.1f);
    EXPECT_TRUE(callbackFinished);
    // Frame 0 arms all three timers. At frame 1, a removes itself and b and c still fire; from
    // frame 2 on, only b and c fire.
    EXPECT_EQ(journal, (Journal{"p.a", "p.b", "p.c", "p.b", "p.c"}));
}

TEST_F(Scheduler, RemovingAnEarlierTimerOfTheSameTargetSkipsNoOne) {
    Probe* p = probe("p");
    p->onB = [&] { scheduler->unscheduleSelector(selA, p); };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(selC, p, 0.0f, false);
    run(3, 0.1f);
    // At frame 1, b removes a, which sits before it. c must still fire in that frame even though
    // the list shifted.
    EXPECT_EQ(journal, (Journal{"p.a", "p.b", "p.c", "p.b", "p.c"}));
}

TEST_F(Scheduler, RemovingALaterTimerOfTheSameTargetStopsItInTheSameTick) {
    Probe* p = probe("p");
    p->onA = [&] { scheduler->unscheduleSelector(selB, p); };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(selC, p, 0.0f, false);
    run(3, 0.1f);
    // At frame 1, a removes b before b's turn, so b is not called even in that same frame.
    EXPECT_EQ(journal, (Journal{"p.a", "p.c", "p.a", "p.c"}));
}

TEST_F(Scheduler, TimerAddedDuringItsTargetsLoopIsArmedInThatTick) {
    // The target's first two timers live in its record, more elsewhere: the
    // added one may move the whole list while the loop walks it.
    struct Case {
        std::vector<SEL_SCHEDULE> scheduled;
        SEL_SCHEDULE added;
        Journal expected;
    };
    const Case cases[] = {
        {{selA}, selB, {"p.a", "p.a", "p.b"}},
        {{selA, selB}, selC, {"p.a", "p.b", "p.a", "p.b", "p.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheduled.size());
        Probe* p = probe("p");
        journal.clear();
        p->onA = [&] { scheduler->scheduleSelector(c.added, p, 0.0f, false); };
        for (SEL_SCHEDULE s : c.scheduled) scheduler->scheduleSelector(s, p, 0.0f, false);
        run(3, 0.1f);
        // Added at frame 1 and stepped in the same loop (armed), so it first fires at frame 2.
        EXPECT_EQ(journal, c.expected);
        // Clears this probe's timers, so only the next case's probe is ticking.
        scheduler->unscheduleAllSelectorsForTarget(p);
    }
}

TEST_F(Scheduler, TargetUnschedulingAllItsSelectorsStopsItsRemainingTimersAndIsDropped) {
    Probe* p = probe("p");
    Probe* q = probe("q");
    p->onA = [&] { scheduler->unscheduleAllSelectorsForTarget(p); };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(selA, q, 0.0f, false);
    run(3, 0.1f);
    // At frame 1, p.a removes p's timers, so p.b never runs and q still fires. At frame 2, only q
    // is left.
    EXPECT_EQ(journal, (Journal{"p.a", "q.a", "q.a"}));
    EXPECT_FALSE(scheduler->isScheduled(selB, p));
    EXPECT_EQ(p->retainCount(), 1u);
}

TEST_F(Scheduler, TargetHeldOnlyByTheSchedulerOutlivesItsOwnLastCallback) {
    bool destroyed = false;
    auto* p = new Probe("p", &journal, &frame);
    p->destroyed = &destroyed;
    bool aliveAfterUnscheduling = false;
    p->onA = [&] {
        scheduler->unscheduleAllSelectorsForTarget(p);
        aliveAfterUnscheduling = !destroyed;
    };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    // The count goes from 2 to 1, which leaves the scheduler's reference as the only one.
    p->release();  // the scheduler's reference is the last one
    run(2, 0.1f);
    EXPECT_TRUE(aliveAfterUnscheduling);
    // The probe must still be alive when its callback finishes, and destroyed by the end of frame
    // 1's tick.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(journal, (Journal{"p.a"}));
}

TEST_F(Scheduler, EmptiedTargetThatSchedulesAgainDuringItsLoopIsKept) {
    Probe* p = probe("p");
    p->onA = [&] {
        scheduler->unscheduleAllSelectorsForTarget(p);
        scheduler->scheduleSelector(selC, p, 0.0f, false);
    };
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    // The new timer lands in slot 0 behind the loop's position: it is first stepped (armed) at frame 2.
    run(4, 0.1f);
    EXPECT_TRUE(scheduler->isScheduled(selC, p));
    // b never fires: a removes it at frame 1 before b's turn. c is armed at frame 2 and fires at
    // frame 3.
    EXPECT_EQ(journal, (Journal{"p.a", "p.c"}));
}

TEST_F(Scheduler, TimerCallbackRemovingAnotherTargetsTimersStopsThemAndTheWalkGoesOn) {
    Probe* p = probe("p");
    Probe* q = probe("q");
    Probe* r = probe("r");
    p->onA = [&] { scheduler->unscheduleAllSelectorsForTarget(q); };
    for (Probe* t : {p, q, r}) scheduler->scheduleSelector(selA, t, 0.0f, false);
    run(2, 0.1f);
    // q is removed at frame 1 before its turn, so it never fires, and r is still reached.
    EXPECT_EQ(journal, (Journal{"p.a", "r.a"}));
    EXPECT_EQ(q->retainCount(), 1u);
}

TEST_F(Scheduler, UnschedulingEverythingFromACallbackStopsTheRestOfTheTick) {
    Probe* p = probe("p");
    Probe* q = probe("q");
    p->onA = [&] { scheduler->unscheduleAllSelectors(); };
    scheduler->scheduleUpdateForTarget(q, 0, false);
    scheduler->scheduleSelector(selA, p, 0.0f, false);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(selA, q, 0.0f, false);
    run(3, 0.1f);
    // Frame 0 gives q's update and arms the timers. At frame 1, q updates and then p.a clears
    // everything, so p.b and q.a do not run. Frame 2 has nothing left.
    EXPECT_EQ(journal, (Journal{"q.update", "q.update", "p.a"}));
    EXPECT_EQ(p->retainCount(), 1u);
    EXPECT_EQ(q->retainCount(), 1u);
}

TEST_F(Scheduler, UnschedulingEverythingGoesOnWhenAReleasedTargetUnschedulesTheNextOne) {
    class Doomed : public Probe {
    public:
        using Probe::Probe;
        std::function<void()> onDeath;

    protected:
        ~Doomed() override {
            if (onDeath) onDeath();
        }
    };
    bool destroyed[3] = {false, false, false};
    Doomed* targets[3] = {new Doomed("p", &journal, &frame), new Doomed("q", &journal, &frame),
                          new Doomed("r", &journal, &frame)};
    for (int i = 0; i < 3; i++) {
        targets[i]->destroyed = &destroyed[i];
        scheduler->scheduleSelector(selA, targets[i], 0.0f, false);
        scheduler->scheduleUpdateForTarget(targets[i], 0, false);
    }
    // Destroying p removes q's registrations while unscheduleAllSelectors is still walking, and r
    // must still be reached and released.
    targets[0]->onDeath = [&, q = targets[1]] { scheduler->unscheduleAllSelectorsForTarget(q); };
    for (Doomed* t : targets) t->release();  // the scheduler holds the only references

    scheduler->unscheduleAllSelectors();
    EXPECT_TRUE(destroyed[0] && destroyed[1] && destroyed[2]);
}

TEST_F(Scheduler, UpdateUnschedulingItselfLetsTheRestRunAndGoesAtTheEndOfTheTick) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(a);
        // 2 = the fixture's reference plus the update still held while the walk is running.
        EXPECT_EQ(a->retainCount(), 2u);  // still registered while the walk runs
    };
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    run(2, 0.1f);
    EXPECT_EQ(journal, (Journal{"a.update", "b.update", "b.update"}));
    EXPECT_FALSE(scheduler->hasUpdateForTarget(a));
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(Scheduler, UpdateRescheduledWithinTheTickKeepsItsPlace) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    a->onUpdate = [&] {
        scheduler->unscheduleUpdateForTarget(a);
        scheduler->scheduleUpdateForTarget(a, 0, false);
    };
    scheduler->scheduleUpdateForTarget(a, 0, false);
    scheduler->scheduleUpdateForTarget(b, 0, false);
    run(2, 0.1f);
    // The removal and the re-add happen in the same tick, so a stays ahead of b in the next frame.
    EXPECT_EQ(journal, (Journal{"a.update", "b.update", "a.update", "b.update"}));
}

TEST_F(Scheduler, UpdateUnscheduledByAnEarlierOneIsSkippedInThatTick) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    a->onUpdate = [&] { scheduler->unscheduleAllSelectorsForTarget(b); };
    scheduler->scheduleUpdateForTarget(a, -1, false);
    scheduler->scheduleUpdateForTarget(b, 1, false);
    run(2, 0.1f);
    // a has priority -1 and runs before b (priority 1), so b is already skipped in frame 0.
    EXPECT_EQ(journal, (Journal{"a.update", "a.update"}));
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(Scheduler, RemovalsMarkedDuringATickAreSettledOnceEach) {
    Probe* a = probe("a");
    Probe* b = probe("b");
    Probe* c = probe("c");
    Probe* d = probe("d");
    a->onUpdate = [&] {
        if (frame == 0) {
            // b: marked twice, cancelled, marked again; c: marked and cancelled.
            scheduler->unscheduleUpdateForTarget(b);
            scheduler->unscheduleUpdateForTarget(b);
            scheduler->scheduleUpdateForTarget(b, 0, false);
            scheduler->unscheduleUpdateForTarget(b);
            scheduler->unscheduleUpdateForTarget(c);
            scheduler->scheduleUpdateForTarget(c, 0, false);
        } else if (frame == 2) {
            scheduler->unscheduleUpdateForTarget(d);
        }
    };
    for (Probe* p : {a, b, c, d}) scheduler->scheduleUpdateForTarget(p, 0, false);
    run(4, 0.1f);
    // c's cancelled removal keeps it running. d is removed by a at frame 2 and is skipped in that
    // same tick, because it comes after a.
    EXPECT_EQ(journal, (Journal{"a.update", "c.update", "d.update",  // b is skipped at once
                                "a.update", "c.update", "d.update",  //
                                "a.update", "c.update",              // d unscheduled by a
                                "a.update", "c.update"}));
    EXPECT_FALSE(scheduler->hasUpdateForTarget(b));
    EXPECT_FALSE(scheduler->hasUpdateForTarget(d));
    // A count of 1 means each marked target was released once, however many times it was marked.
    EXPECT_EQ(b->retainCount(), 1u);
    EXPECT_EQ(d->retainCount(), 1u);
}

// Records are reused after removals: many targets coming and going (more than
// fit in one block of records) keep the order rules of updates and timers.
TEST_F(Scheduler, ManyTargetsComingAndGoingKeepTheOrderRules) {
    struct Expected {
        int priority;
        int seq;
        std::string name;
    };
    std::vector<Expected> updates;
    std::vector<std::string> timers;
    int seq = 0;
    auto add = [&](int i) {
        Probe* p = probe("p" + std::to_string(i));
        // Priorities cycle through -2 to 2. 150 targets, less the 50 removed (every third one),
        // plus 100 more, leave 200 live.
        int priority = i % 5 - 2;
        scheduler->scheduleUpdateForTarget(p, priority, false);
        scheduler->scheduleSelector(selA, p, 0, false);
        updates.push_back({priority, seq++, p->name});
        timers.push_back(p->name);
        return p;
    };
    std::vector<Probe*> first;
    for (int i = 0; i < 150; i++) first.push_back(add(i));
    for (int i = 0; i < 150; i += 3) {
        scheduler->unscheduleAllSelectorsForTarget(first[size_t(i)]);
        std::erase_if(updates, [&](const Expected& e) { return e.name == first[size_t(i)]->name; });
        std::erase(timers, first[size_t(i)]->name);
    }
    for (int i = 150; i < 250; i++) add(i);

    run(2, 0.1f);  // timers are armed in the first tick and fire in the second
    // stable_sort keeps the scheduling order within each priority. The update list is added twice,
    // once for each frame, and only frame 1 fires the timers.
    std::stable_sort(updates.begin(), updates.end(),
                     [](const Expected& x, const Expected& y) { return x.priority < y.priority; });
    Journal expected;
    for (const Expected& e : updates) expected.push_back(e.name + ".update");
    for (const Expected& e : updates) expected.push_back(e.name + ".update");
    for (const std::string& t : timers) expected.push_back(t + ".a");
    EXPECT_EQ(journal, expected);
}

TEST_F(Scheduler, FinishedTimerDoesNotTakeASuccessorScheduledInItsLastCall) {
    Probe* p = probe("p");
    int calls = 0;
    p->onA = [&] {
        // The counter limits the reschedule to the first call, so the successor fires once and
        // nothing is left afterwards.
        if (++calls == 1) {
            scheduler->unscheduleSelector(selA, p);
            scheduler->scheduleSelector(selA, p, 0.0f, false, 0, 0.5f);
        }
    };
    scheduler->scheduleSelector(selA, p, 0.0f, false, 0, 0.25f);
    run(6, 0.25f);
    // The one-shot fires at frame 1; the successor is armed at frame 1 and fires 0.5 s later.
    EXPECT_EQ(p->firings, (std::vector<Firing>{{1, 0.25f}, {3, 0.5f}}));
    EXPECT_FALSE(scheduler->isScheduled(selA, p));
}

TEST_F(Scheduler, SchedulingTheSameSelectorInItsLastCallOnlyChangesTheFinishingTimer) {
    Probe* p = probe("p");
    p->onA = [&] { scheduler->scheduleSelector(selA, p, 1.0f, false, 0, 0.5f); };
    scheduler->scheduleSelector(selA, p, 0.0f, false, 0, 0.25f);
    run(6, 0.25f);
    // The reschedule in the last call only changes the finishing timer's interval and delay, so
    // there is no second firing.
    EXPECT_EQ(p->firings, (std::vector<Firing>{{1, 0.25f}}));
    EXPECT_FALSE(scheduler->isScheduled(selA, p));
}

// --- preconditions

TEST_F(Scheduler, PreconditionTexts) {
    Probe* p = probe("p");
    // p is registered paused, so scheduling selB unpaused below triggers the pause-mismatch text.
    scheduler->scheduleSelector(selA, p, 0.0f, true);
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { new CCScheduler(); }, "Attempted to allocate a second instance of a singleton."},
        {[&] { scheduler->scheduleSelector(nullptr, p, 0.0f, true); }, "Argument selector must be non-nil"},
        {[&] { scheduler->scheduleSelector(selB, nullptr, 0.0f, false, 0, 0.0f); }, "Argument target must be non-nil"},
        {[&] { scheduler->scheduleSelector(selB, p, 0.0f, false); },
         "CCScheduler. Trying to schedule a selector with a pause value different than the target"},
        {[&] { scheduler->unscheduleSelector(selA, nullptr); }, "Target MUST not be nil"},
        {[&] { scheduler->unscheduleSelector(nullptr, p); }, "Selector MUST not be NULL"},
        {[&] { scheduler->pauseTarget(nullptr); }, "target must be non nil"},
        {[&] { scheduler->resumeTarget(nullptr); }, "target must be non nil"},
        {[&] { scheduler->isTargetPaused(nullptr); }, "target must be non nil"},
    };
    for (const auto& [call, text] : cases) {
        SCOPED_TRACE(text);
        try {
            call();
            ADD_FAILURE() << "no precondition failure";
        } catch (const ns::PreconditionFailure& failure) {
            EXPECT_EQ(failure.text, text);
        }
    }
    // The refused paused value left the target as it was.
    EXPECT_FALSE(scheduler->isScheduled(selB, p));
    EXPECT_TRUE(scheduler->isTargetPaused(p));
}

TEST_F(Scheduler, RefusedPreconditionsChangeNothingWhenTheHandlerReturns) {
    std::vector<std::string> texts;
    auto previous = ns::setAssertionHandler([&](const char*, const char*, int, const std::string& t) { texts.push_back(t); });
    Probe* p = probe("p");
    scheduler->scheduleSelector(selA, p, 0.0f, true);
    scheduler->scheduleSelector(selB, p, 0.0f, false);
    scheduler->scheduleSelector(nullptr, p, 0.0f, true);
    scheduler->scheduleSelector(selB, nullptr, 0.0f, true);
    scheduler->pauseTarget(nullptr);
    ns::setAssertionHandler(previous);
    // Four texts: the pause mismatch, the null selector, the null target, and the null
    // pauseTarget.
    EXPECT_EQ(texts.size(), 4u);
    EXPECT_FALSE(scheduler->isScheduled(selB, p));
    // 2 = the fixture's reference plus p's single record; the refused calls added no retain.
    EXPECT_EQ(p->retainCount(), 2u);
}

// --- CCTimer on its own

TEST(SchedulerTimer, PreconditionTexts) {
    auto* t = new CCTimer();
    try {
        t->init();
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& failure) {
        EXPECT_EQ(failure.text, "CCTimer: Init not supported.");
    }
    // The timer is released after the thrown precondition, so the test does not leak it.
    t->release();
}

TEST(SchedulerTimer, FactoriesRepeatForEverWithoutDelayAndDescribeTheirTarget) {
    NSAutoreleasePool pool;
    Journal journal;
    int frame = 0;
    auto* p = new Probe("p", &journal, &frame);
    CCTimer* every = CCTimer::timerWithTarget(p, selA);
    CCTimer* spaced = CCTimer::timerWithTarget(p, selA, 0.5f);
    EXPECT_FLOAT_EQ(every->interval(), 0.0f);
    EXPECT_FLOAT_EQ(spaced->interval(), 0.5f);
    for (CCTimer* t : {every, spaced}) {
        EXPECT_EQ(t->repeat(), kCCTimerRepeatForever);
        EXPECT_FLOAT_EQ(t->delay(), 0.0f);
        // An elapsed of -1 marks a timer that has not yet had its arming step.
        EXPECT_FLOAT_EQ(t->elapsed(), -1.0f);
        EXPECT_EQ(t->target(), p);
    }
    EXPECT_EQ(p->retainCount(), 1u);  // timers do not retain their target
    EXPECT_TRUE(std::regex_match(every->description(),
                                 std::regex("<CCTimer = [0-9A-F]{8,} \\| target:Probe selector:\\([0-9A-F]+\\)>")))
        << every->description();
    // Stepped directly: arming, then one firing per step.
    spaced->update(0.25f);
    spaced->update(0.25f);
    spaced->update(0.5f);
    EXPECT_EQ(journal, (Journal{"p.a"}));
    p->release();
}
