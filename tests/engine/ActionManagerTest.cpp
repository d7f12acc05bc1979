// The action contract's time rule and the action manager: adding, removing,
// tags, pausing, the per-frame walk and removal during a step.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "actions/CCActionInstant.h"
#include "Support/ccRecordPool.h"

using namespace actiontest;

namespace {
// A plain target that tells when it dies.
class Target : public NSObject {
public:
    // The flag pointer defaults to null, so a target nobody watches reports nothing when it is
    // destroyed.
    explicit Target(bool* died = nullptr) : died(died) {}
    bool* died;

protected:
    // Runs when the last reference goes; tests that hand their only reference to the manager read
    // the flag to learn that the manager let the target go.
    ~Target() override {
        if (died) *died = true;
    }
};

// Counts its own life.
class Tracked : public Recorder {
public:
    // Builds the action the way Recorder::make does and also wires up the death flag; the result
    // is autoreleased.
    static Tracked* make(const std::string& name, float duration, Journal* journal, bool* died) {
        auto* r = new Tracked();
        r->initWithDuration(duration);
        r->name = name;
        r->journal = journal;
        r->died = died;
        return ns_autorelease(r);
    }
    bool* died = nullptr;

protected:
    // The flag is set only when the last release destroys the action, which is how tests see
    // exactly when the manager lets go.
    ~Tracked() override {
        if (died) *died = true;
    }
};
}  // namespace

// Each test starts with a freshly purged manager and scheduler and its own autorelease pool.
class ActionManager : public ActionFixture {};

// --- the time rule ---------------------------------------------------------------

TEST_F(ActionManager, IntervalActionDropsFirstDtAndReachesOneExactly) {
    // Duration 2, stepped five times by 0.5: the first step only starts the clock and reports 0,
    // then elapsed 0.5, 1, 1.5 and 2 divided by 2 give 0.25, 0.5, 0.75 and 1.
    Recorder* r = Recorder::make("A", 2.0f, &journal);
    Target* t = new Target();
    run(r, t);
    std::vector<bool> done;
    for (int i = 0; i < 5; i++) {
        EXPECT_FALSE(r->isDone()) << "before step " << i;
        r->step(0.5f);
    }
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "A.update(0.25)", "A.update(0.5)", "A.update(0.75)",
                                "A.update(1)"}));
    // The target was made with new; this release balances the test's own reference.
    t->release();
}

TEST_F(ActionManager, ZeroDurationIsStoredAsEpsilonAndTakesTwoSteps) {
    Recorder* r = Recorder::make("Z", 0.0f, &journal);
    // A zero duration is replaced, so elapsed divided by duration never divides by zero.
    EXPECT_EQ(r->duration(), FLT_EPSILON);
    Target* t = new Target();
    run(r, t);
    // The first frame only reports 0, so the action stays listed; the second frame's 0.016 far
    // exceeds the epsilon duration, so the progress is 1, and the action is stopped and dropped.
    frame(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 1u);
    frame(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 0u);
    EXPECT_EQ(journal, (Journal{"Z.start", "Z.update(0)", "Z.update(1)", "Z.stop"}));
    t->release();
}

TEST_F(ActionManager, InstantActionActsInsideAddAndIsDoneAfterFirstStep) {
    int calls = 0;
    Target* t = new Target();
    // The block fires inside addAction, before any frame, because the instant action does its work
    // when it is started.
    run(CCCallBlock::actionWithBlock([&] { calls++; }), t);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 1u);
    // The frame steps the instant action without calling the block again; the action is then done
    // and the manager drops it.
    frame(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 0u);
    t->release();
}

TEST_F(ActionManager, BaseActionContract) {
    // A bare action has no tag and no target, and it reports done from the start.
    CCAction* a = CCAction::action();
    EXPECT_EQ(a->tag(), kCCTagNone);
    EXPECT_EQ(a->target(), nullptr);
    EXPECT_TRUE(a->isDone());
    a->setTag(7);
    EXPECT_EQ(a->description(), "<CCAction = " + ns::hexAddress(a) + " | Tag = 7>");

    Target* t = new Target();
    a->startWithTarget(t);
    EXPECT_EQ(a->target(), t);
    // stop clears the working target but keeps originalTarget, which removal goes by.
    a->stop();
    EXPECT_EQ(a->target(), nullptr);
    EXPECT_EQ(a->originalTarget(), t);

    // Unlike the interval copy below, the base copy keeps the tag; the target is not carried over.
    CCAction* copy = ns_copy(a);
    EXPECT_EQ(copy->tag(), 7);
    EXPECT_EQ(copy->target(), nullptr);
    copy->release();

    std::vector<std::string> lines;
    // Log lines go into a local vector; the previous sink is kept and restored right after the two
    // calls.
    ns::LogSink old = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    // The base step and update only log a reminder that they are meant to be overridden.
    a->step(1);
    a->update(1);
    ns::setLogSink(old);
    EXPECT_EQ(lines, (std::vector<std::string>{"[Action step]. override me", "[Action update]. override me"}));
    t->release();
}

TEST_F(ActionManager, IntervalBaseRefusesPlainInitAndReverse) {
    try {
        // Plain init must throw a PreconditionFailure with this exact text; reaching FAIL means it
        // was accepted.
        cc_make<CCActionInterval>([](CCActionInterval* a) { return a->init(); });
        FAIL() << "init accepted";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "IntervalActionInit: Init not supported. Use InitWithDuration");
    }
    // The base reverse also throws, so an interval subclass that does not override reverse cannot
    // be reversed.
    CCActionInterval* a = CCActionInterval::actionWithDuration(1);
    try {
        a->reverse();
        FAIL() << "reverse accepted";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "CCIntervalAction: reverse not implemented.");
    }
    // The interval copy carries the duration but not the tag.
    a->setTag(3);
    CCActionInterval* copy = ns_copy(a);
    EXPECT_EQ(copy->duration(), 1.0f);
    EXPECT_EQ(copy->tag(), kCCTagNone);
    copy->release();
}

// --- adding ------------------------------------------------------------------------

TEST_F(ActionManager, AddRefusesNilAndDuplicates) {
    // Each case runs inside a try and must throw its own text; a case that returns records a
    // failure, and the loop goes on to the next case.
    Target* t = new Target();
    Recorder* r = Recorder::make("A", 1, &journal);
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { manager->addAction(nullptr, t, false); }, "Argument action must be non-nil"},
        {[&] { manager->addAction(r, nullptr, false); }, "Argument target must be non-nil"},
        {[&] {
             // The first add succeeds and stays in effect; only the second add of the same action
             // to the same target throws.
             manager->addAction(r, t, false);
             manager->addAction(r, t, false);
         },
         "runAction: Action already running"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
    // Only the successful first add of the third case remains.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 1u);
    t->release();
}

TEST_F(ActionManager, ActionRunningOnAnotherTargetIsStartedAgain) {
    Target* a = new Target();
    Target* b = new Target();
    Recorder* r = Recorder::make("R", 1, &journal);
    run(r, a);
    // Adding an action that is already running on a to b is not a duplicate: the action is started
    // again on b, which moves originalTarget to b while a's list still holds it.
    run(r, b);
    EXPECT_EQ(r->originalTarget(), b);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 1u);
    // Both lists let it go when it ends, though its originalTarget is b.
    frames({0, 0.5f, 0.5f});
    // Both lists step the same object, so it reaches done within these frames and is dropped from
    // each.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 0u);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(b), 0u);
    a->release();
    b->release();
}

TEST_F(ActionManager, ManagerHoldsTargetsAndActionsWhileTheyRun) {
    bool targetDied = false, actionDied = false;
    Target* t = new Target(&targetDied);
    {
        // The inner pool drains at the closing brace and releases its reference to the action,
        // leaving the manager as the only owner.
        NSAutoreleasePool inner;
        run(Tracked::make("A", 1, &journal, &actionDied), t);
    }
    // Drops the test's reference: from here the manager alone keeps the target alive.
    t->release();
    EXPECT_FALSE(targetDied);
    EXPECT_FALSE(actionDied);
    frames({0, 1});  // done: stopped and released, and with it the record and the target
    EXPECT_TRUE(actionDied);
    EXPECT_TRUE(targetDied);
}

TEST_F(ActionManager, ListGrowsPastItsFirstCapacity) {
    Target* t = new Target();
    std::vector<Recorder*> rs;
    // Nine actions on one target: the list must enlarge and still keep add order, as the first and
    // last journal lines show.
    for (int i = 0; i < 9; i++) {
        rs.push_back(Recorder::make("R" + std::to_string(i), 1, &journal));
        run(rs.back(), t);
    }
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 9u);
    // Removes the nine start lines, so the journal holds only this frame's updates.
    journal.clear();
    frame(0);
    ASSERT_EQ(journal.size(), 9u);
    EXPECT_EQ(journal.front(), "R0.update(0)");
    EXPECT_EQ(journal.back(), "R8.update(0)");
    t->release();
}

// --- tags and removal ------------------------------------------------------------------

TEST_F(ActionManager, TagLookupsAndRemoval) {
    Target* a = new Target();
    Target* b = new Target();
    Recorder* r1 = Recorder::make("R1", 1, &journal);
    Recorder* r2 = Recorder::make("R2", 1, &journal);
    Recorder* shared = Recorder::make("S", 1, &journal);
    // Two actions share tag 5, so lookup and removal must pick the first one in add order.
    r1->setTag(5);
    r2->setTag(5);
    shared->setTag(9);
    run(r1, a);
    run(r2, a);
    run(shared, a);
    run(shared, b);  // now its originalTarget is b

    // r1 was added before r2, so it is the first match.
    EXPECT_EQ(manager->getActionByTag(5, a), r1);
    EXPECT_EQ(manager->getActionByTag(4, a), nullptr);
    // The lookup does not compare the originalTarget ...
    EXPECT_EQ(manager->getActionByTag(9, a), shared);
    // ... but the removal does.
    manager->removeActionByTag(9, a);
    // shared stays listed because its originalTarget is b, not a, so three actions remain.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 3u);

    // Removes only the first match, r1, so the next lookup finds r2.
    manager->removeActionByTag(5, a);
    EXPECT_EQ(manager->getActionByTag(5, a), r2);
    // No target is passed; r2 is found through its originalTarget, a, which leaves only shared
    // there.
    manager->removeAction(r2);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(a), 1u);
    // Silent no-ops.
    manager->removeAction(nullptr);
    // r2 is no longer listed, so removing it again does nothing and does not throw.
    manager->removeAction(r2);
    manager->removeAllActionsFromTarget(nullptr);
    // This target never had actions: removing, pausing and looking up on it neither throw nor give
    // it any actions.
    Target* stranger = new Target();
    manager->removeAllActionsFromTarget(stranger);
    manager->pauseTarget(stranger);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(stranger), 0u);
    EXPECT_EQ(manager->getActionByTag(5, stranger), nullptr);

    // kCCTagNone is refused as a tag by both lookup and removal, and removal by tag also refuses a
    // nil target.
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { manager->getActionByTag(kCCTagNone, a); }, "Invalid tag"},
        {[&] { manager->removeActionByTag(kCCTagNone, a); }, "Invalid tag"},
        {[&] { manager->removeActionByTag(5, nullptr); }, "Target should be ! nil"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
    // A removed action is not sent stop.
    for (const std::string& line : journal) EXPECT_EQ(line.find(".stop"), std::string::npos) << line;
    a->release();
    b->release();
    stranger->release();
}

TEST_F(ActionManager, RemovingEverythingGoesOnWhenADyingActionEmptiesTheNextTarget) {
    // Its destructor runs a callback, so a release made inside removeAllActions can call back into
    // the manager.
    class Doomed : public Recorder {
    public:
        std::function<void()> onDeath;

    protected:
        ~Doomed() override {
            if (onDeath) onDeath();
        }
    };
    bool died[3] = {false, false, false};
    Target* targets[3] = {new Target(&died[0]), new Target(&died[1]), new Target(&died[2])};
    // Made with new rather than make: the test's one reference is released right after run, which
    // leaves the manager as the sole owner.
    auto* doomed = new Doomed();
    doomed->initWithDuration(1);
    doomed->name = "A";
    doomed->journal = &journal;
    // Releasing doomed during the manager's sweep empties target 1 before the sweep reaches it,
    // and the sweep must still go on to target 2.
    doomed->onDeath = [&] { manager->removeAllActionsFromTarget(targets[1]); };
    run(doomed, targets[0]);
    doomed->release();
    {
        NSAutoreleasePool inner;
        run(Recorder::make("B", 1, &journal), targets[1]);
        run(Recorder::make("C", 1, &journal), targets[2]);
    }
    for (Target* t : targets) t->release();  // the manager holds the only references

    // All three targets dying shows the sweep visited every entry despite the nested removal.
    manager->removeAllActions();
    EXPECT_TRUE(died[0] && died[1] && died[2]);
}

TEST_F(ActionManager, RemoveAllActionsEmptiesEveryTarget) {
    bool aDied = false, bDied = false;
    Target* a = new Target(&aDied);
    Target* b = new Target(&bDied);
    run(Recorder::make("A", 1, &journal), a);
    run(Recorder::make("B", 1, &journal), b);
    // After these releases only the manager's references keep the targets alive.
    a->release();
    b->release();
    manager->removeAllActions();
    EXPECT_TRUE(aDied);
    EXPECT_TRUE(bDied);
}

// --- pausing ---------------------------------------------------------------------------

TEST_F(ActionManager, PausedTargetsAreNotSteppedAndKeepTheirState) {
    Target* t = new Target();
    // The third argument pauses a target that has no entry yet; A is started but will not be
    // stepped.
    manager->addAction(Recorder::make("A", 1, &journal), t, true);
    EXPECT_TRUE(manager->isTargetPaused(t));
    // The record keeps its own state; the argument only counts for a new target.
    manager->addAction(Recorder::make("B", 1, &journal), t, false);
    EXPECT_TRUE(manager->isTargetPaused(t));
    // Both actions were started inside addAction, but the paused target gets no updates.
    frame(0.5f);
    EXPECT_EQ(journal, (Journal{"A.start", "B.start"}));
    manager->resumeTarget(t);
    // After resume, the first frame only reports 0 for each action, in add order.
    frame(0.5f);
    EXPECT_EQ(journal, (Journal{"A.start", "B.start", "A.update(0)", "B.update(0)"}));
    t->release();
}

TEST_F(ActionManager, PausingTheTargetBeingWalkedTakesEffectNextFrame) {
    Target* t = new Target();
    Recorder* a = Recorder::make("A", 10, &journal);
    // A pauses its own target from inside its update, in the middle of the walk over that target.
    a->onUpdate = [&](float) { manager->pauseTarget(t); };
    run(a, t);
    run(Recorder::make("B", 10, &journal), t);
    journal.clear();
    frame(0.1f);
    // B is still stepped in the frame that paused t, and the next frame adds nothing to the two
    // lines.
    EXPECT_EQ(journal, (Journal{"A.update(0)", "B.update(0)"}));
    frame(0.1f);
    EXPECT_EQ(journal.size(), 2u);
    t->release();
}

// --- the walk and changes made from inside a step --------------------------------------

TEST_F(ActionManager, ActionRemovingItselfLivesUntilItsStepReturns) {
    bool died = false;
    Target* t = new Target();
    Tracked* a = nullptr;
    bool aliveInside = false;
    {
        // Draining at the brace leaves the manager with the only reference to A.
        NSAutoreleasePool inner;
        a = Tracked::make("A", 1, &journal, &died);
        // Checked right after A asks the manager to remove it: A must still be alive while its own
        // update runs.
        a->onUpdate = [&](float) {
            manager->removeAction(a);
            aliveInside = !died && a->retainCount() >= 1;
            journal.push_back(died ? "dead" : "alive");
        };
        run(a, t);
    }
    // Once the step returns, the manager's release destroys A.
    frame(0.5f);
    EXPECT_TRUE(aliveInside);
    EXPECT_TRUE(died);
    // Not asked isDone or sent stop.
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "alive"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 0u);
    t->release();
}

TEST_F(ActionManager, StopAllActionsFromInsideAStep) {
    bool targetDied = false, aDied = false, bDied = false;
    Target* t = new Target(&targetDied);
    {
        NSAutoreleasePool inner;
        Tracked* a = Tracked::make("A", 1, &journal, &aDied);
        a->onUpdate = [&](float) {
            // A empties its own target mid-walk, so B, later in the list, must never be stepped,
            // and A must survive until its step ends.
            manager->removeAllActionsFromTarget(t);
            journal.push_back(aDied ? "A dead" : "A alive");
        };
        run(a, t);
        run(Tracked::make("B", 1, &journal, &bDied), t);
    }
    // From here the manager's entry for t holds t's last reference, so t dies when the entry is
    // freed.
    t->release();
    frame(0.5f);
    EXPECT_TRUE(aDied);
    EXPECT_TRUE(bDied);
    EXPECT_TRUE(targetDied);  // the record went at the end of the turn
    // B was started but never updated, because the removal came before the walk reached it.
    EXPECT_EQ(journal, (Journal{"A.start", "B.start", "A.update(0)", "A alive"}));
}

TEST_F(ActionManager, RecordSurvivesWhenTheEmptyingStepAddsAnAction) {
    Target* t = new Target();
    Recorder* a = Recorder::make("A", 1, &journal);
    Recorder* c = Recorder::make("C", 1, &journal);
    // Empties the target and at once adds C in the same update, so the target's entry that the
    // removal would free must stay.
    a->onUpdate = [&](float) {
        manager->removeAllActionsFromTarget(t);
        run(c, t);
    };
    run(a, t);
    frame(0.5f);
    // The record stays for the added action; emptying the list left the walk's
    // index where it was, so its first step comes with the next frame.
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "C.start"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 1u);
    // C's first step comes in the second frame and reports 0; the third frame gives elapsed 0.5
    // over duration 1.
    frames({0.5f, 0.5f});
    EXPECT_EQ(journal.back(), "C.update(0.5)");
    t->release();
}

TEST_F(ActionManager, RemovingAnEarlierActionDoesNotSkipTheNext) {
    Target* t = new Target();
    Recorder* a = Recorder::make("A", 1, &journal);
    Recorder* b = Recorder::make("B", 1, &journal);
    Recorder* c = Recorder::make("C", 1, &journal);
    // B removes A, which sits before it in the list; C shifts down one place and must not be
    // skipped.
    b->onUpdate = [&](float) { manager->removeAction(a); };
    run(a, t);
    run(b, t);
    run(c, t);
    journal.clear();
    frame(0.5f);
    EXPECT_EQ(journal, (Journal{"A.update(0)", "B.update(0)", "C.update(0)"}));
    journal.clear();
    frame(0.5f);
    // A is gone; B and C advance from elapsed 0 to 0.5.
    EXPECT_EQ(journal, (Journal{"B.update(0.5)", "C.update(0.5)"}));
    t->release();
}

TEST_F(ActionManager, ActionRemovedByItsOwnStopIsReleasedOnce) {
    bool died = false;
    Target* t = new Target();
    {
        NSAutoreleasePool inner;
        Tracked* a = Tracked::make("A", 1, &journal, &died);
        // Captures the raw pointer by value; when A finishes, its stop asks for its removal while
        // the manager is already dropping it, and A must be released exactly once.
        a->onStop = [a, this] { manager->removeAction(a); };
        run(a, t);
        run(Recorder::make("B", 10, &journal), t);
    }
    // Frame 0 starts both clocks; frame 1 brings A to 1, so A stops and is dropped, while B, with
    // duration 10, reaches 1/10.
    frames({0, 1});
    EXPECT_TRUE(died);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 1u);
    EXPECT_EQ(journal.back(), "B.update(0.1)");
    t->release();
}

TEST_F(ActionManager, ActionsAddedToTheirOwnTargetDuringItsTurnAreSteppedInThatFrame) {
    // A target's first two actions live in its record, more elsewhere: the
    // added ones may move the whole list while the walk steps it.
    for (int running : {1, 2}) {
        SCOPED_TRACE(std::to_string(running) + " running");
        Target* t = new Target();
        journal.clear();
        std::vector<Recorder*> rs;
        for (int i = 0; i < running; i++) rs.push_back(Recorder::make("R" + std::to_string(i), 1, &journal));
        std::vector<Recorder*> added;
        for (int i = 0; i < 3; i++) added.push_back(Recorder::make("N" + std::to_string(i), 1, &journal));
        // The guard skips adding when the target already has all its actions, because adding an
        // already listed action would throw.
        rs[0]->onUpdate = [&](float) {
            for (Recorder* n : added)
                if (manager->numberOfRunningActionsInTarget(t) < uint32_t(running + 3)) run(n, t);
        };
        for (Recorder* r : rs) run(r, t);
        journal.clear();
        frame(0.25f);
        // The three starts happen inside R0's update; R1 follows if present, then the three added
        // actions are stepped in the same frame, each reporting 0.
        Journal expected{"R0.update(0)", "N0.start", "N1.start", "N2.start"};
        if (running == 2) expected.push_back("R1.update(0)");
        for (int i = 0; i < 3; i++) expected.push_back("N" + std::to_string(i) + ".update(0)");
        EXPECT_EQ(journal, expected);
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), uint32_t(running + 3));
        manager->removeAllActionsFromTarget(t);
        t->release();
    }
}

TEST_F(ActionManager, TargetAddedDuringTheWalkIsSteppedInTheSameFrame) {
    Target* a = new Target();
    Target* b = new Target();
    Recorder* first = Recorder::make("A", 1, &journal);
    Recorder* late = Recorder::make("L", 1, &journal);
    first->onUpdate = [&](float t) {
        // Only R0's first update, which reports 0, adds L, and it adds it to a target with no
        // entry yet.
        if (t == 0) run(late, b);
    };
    run(first, a);
    frame(0.25f);
    // b's entry comes after a's, so L is started inside A's update and still stepped in the same
    // frame.
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "L.start", "L.update(0)"}));
    a->release();
    b->release();
}

TEST_F(ActionManager, TargetsAreVisitedInTheOrderTheyFirstGotActions) {
    std::vector<Target*> targets;
    for (int i = 0; i < 6; i++) {
        targets.push_back(new Target());
        run(Recorder::make("T" + std::to_string(i), 1, &journal), targets.back());
    }
    // Dropping and re-adding moves a target to the end.
    manager->removeAllActionsFromTarget(targets[1]);
    run(Recorder::make("T1", 1, &journal), targets[1]);
    journal.clear();
    // Frame 0 steps each action once, reporting 0, so the journal lists the walk order exactly.
    frame(0);
    EXPECT_EQ(journal, (Journal{"T0.update(0)", "T2.update(0)", "T3.update(0)", "T4.update(0)", "T5.update(0)",
                                "T1.update(0)"}));
    for (Target* t : targets) t->release();
}

// Records freed by dropped targets are reused by later ones (more targets than
// one block of records holds): the walk still follows first-action order.
TEST_F(ActionManager, ManyTargetsComingAndGoingKeepTheirOrder) {
    std::vector<Target*> targets;
    std::vector<std::string> order;
    auto add = [&](int i) {
        targets.push_back(new Target());
        order.push_back("T" + std::to_string(i));
        run(Recorder::make(order.back(), 1, &journal), targets.back());
    };
    // 100 targets; then every third from index 0 is dropped, 34 of them, and 40 new targets
    // follow.
    for (int i = 0; i < 100; i++) add(i);
    for (int i = 0; i < 100; i += 3) {
        manager->removeAllActionsFromTarget(targets[size_t(i)]);
        // Keeps the expected order in step with the removals.
        std::erase(order, "T" + std::to_string(i));
    }
    for (int i = 100; i < 140; i++) add(i);
    journal.clear();
    frame(0);
    Journal expected;
    for (const std::string& name : order) expected.push_back(name + ".update(0)");
    // The 40 new targets come after every surviving old one, whichever freed entries they take.
    EXPECT_EQ(journal, expected);
    for (Target* t : targets) t->release();
}

// The walk keeps its place for the target being stepped only: a step that
// removes another target's actions, before or after it in the walk, changes
// what that target steps, and nothing else.
TEST_F(ActionManager, StepsRemovingActionsOfOtherTargets) {
    struct Case {
        const char* name;
        int stepping;   // the target whose first action does the removing
        int victim;     // whose first action it removes
        Journal frame;  // what the frame steps after the starts
    };
    const Case cases[] = {
        {"a later target", 0, 1, {"A0.update(0)", "B0.update(0)", "B1.update(0)"}},
        {"an earlier target", 1, 0, {"A0.update(0)", "B0.update(0)", "A1.update(0)", "B1.update(0)"}},
    };
    // A later victim loses A1 before its turn, so target 1 steps only B1; an earlier victim's A0
    // has already stepped, so the frame is unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Target* targets[2] = {new Target(), new Target()};
        Recorder* first[2];
        for (int i = 0; i < 2; i++) {
            first[i] = Recorder::make("A" + std::to_string(i), 1, &journal);
            run(first[i], targets[i]);
            run(Recorder::make("B" + std::to_string(i), 1, &journal), targets[i]);
        }
        // Set after setup, so the adds above trigger nothing.
        first[c.stepping]->onUpdate = [&](float) { manager->removeAction(first[c.victim]); };
        journal.clear();
        frame(0);
        EXPECT_EQ(journal, c.frame);
        // Either way the victim keeps its second action.
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(targets[c.victim]), 1u);
        manager->removeAllActions();
        for (Target* t : targets) t->release();
    }
}

// The walk fetches the memory of records well ahead of the one it steps: a
// step that drops the targets ahead, one of whose records a new target takes
// at once, leaves the walk stepping the rest in order.
TEST_F(ActionManager, AStepDroppingTheTargetsFarAheadLeavesTheWalkOnTheRest) {
    std::vector<Target*> targets;
    std::vector<Recorder*> actions;
    for (int i = 0; i < 200; i++) {
        targets.push_back(new Target());
        actions.push_back(Recorder::make("T" + std::to_string(i), 1, &journal));
        run(actions.back(), targets.back());
    }
    Target* late = new Target();
    actions[0]->onUpdate = [&](float) {
        // One step drops targets 1 to 149 and adds a new target; the walk must skip all 149, step
        // 150 to 199 in order and reach late last.
        for (int i = 1; i < 150; i++) manager->removeAllActionsFromTarget(targets[size_t(i)]);
        run(Recorder::make("late", 1, &journal), late);
    };
    journal.clear();
    frame(0);
    Journal expected{"T0.update(0)", "late.start"};
    for (int i = 150; i < 200; i++) expected.push_back("T" + std::to_string(i) + ".update(0)");
    expected.push_back("late.update(0)");
    EXPECT_EQ(journal, expected);
    actions[0]->onUpdate = nullptr;
    manager->removeAllActions();
    for (Target* t : targets) t->release();
    late->release();
}

// A record freed during the walk is the next one handed out: a target that
// gets its first action in the same step takes it, and is stepped at the end
// of that frame, after the targets that were already there.
TEST_F(ActionManager, RecordFreedDuringTheWalkServesATargetAddedInTheSameStep) {
    bool dropped = false;
    Target* a = new Target();
    Target* b = new Target(&dropped);
    Target* c = new Target();
    Target* d = new Target();
    Recorder* first = Recorder::make("A", 1, &journal);
    // One step drops b and gives c its first action.
    first->onUpdate = [&](float) {
        manager->removeAllActionsFromTarget(b);
        run(Recorder::make("C", 1, &journal), c);
    };
    run(first, a);
    run(Recorder::make("B", 1, &journal), b);
    run(Recorder::make("D", 1, &journal), d);
    // From here the manager's entry is b's last owner, so dropping it frees b.
    b->release();
    journal.clear();
    frame(0);
    EXPECT_TRUE(dropped);
    // C is started inside A's update and stepped after D at the end of the frame.
    EXPECT_EQ(journal, (Journal{"A.update(0)", "C.start", "D.update(0)", "C.update(0)"}));
    // Stops the next frame from dropping b again and adding another C.
    first->onUpdate = nullptr;
    journal.clear();
    frame(0.5f);
    // The order A, D, C holds in the next frame, and C goes from 0 to 0.5.
    EXPECT_EQ(journal, (Journal{"A.update(0.5)", "D.update(0.5)", "C.update(0.5)"}));
    for (Target* t : {a, c, d}) t->release();
}

// An action may run on a node, then on a plain object, then on a node again:
// what it moves follows the target of each start, and stop forgets it.
TEST_F(ActionManager, ActionRunOnTargetsOfDifferentKindsDrivesOnlyNodes) {
    // Autoreleased into the fixture's pool, which frees the node in TearDown.
    CCNode* node = CCNode::node();
    Target* plain = new Target();
    CCMoveBy* move = CCMoveBy::actionWithDuration(1, CGPointMake(10, 0));
    struct Case {
        NSObject* target;
        float nodeXAfter;
    };
    // Each case runs the move to its end: on the plain object nothing moves, so x stays 10 until
    // the node runs it again and reaches 20.
    const Case cases[] = {{node, 10}, {plain, 10}, {node, 20}};
    for (const Case& c : cases) {
        // The same action object is added again after each run ends, which restarts it on the new
        // target.
        run(move, c.target);
        EXPECT_EQ(move->target(), c.target);
        // Frame 0 starts the clock, and frame 1 takes the progress from 0 to 1, adding 10 to a
        // node's x.
        frames({0, 1});
        EXPECT_FLOAT_EQ(node->position().x, c.nodeXAfter);
        // Done: stopped and dropped by the manager.
        EXPECT_EQ(move->target(), nullptr);
        EXPECT_EQ(move->originalTarget(), c.target);
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(c.target), 0u);
    }
    plain->release();
}

// Actions made in numbers grow their size class's pool; once they are all
// gone it gives its blocks back but the first.
TEST_F(ActionManager, ActionPoolsGrowWithManyActionsAndShrinkWhenTheyGo) {
    // Counts are kept per size class, so sizeof(CCMoveBy) picks the pool that this test fills.
    ccSizeClassPools& pools = CCAction::pools();
    const size_t size = sizeof(CCMoveBy);
    // Other live objects of the same size are counted first, so the checks are relative to them.
    const size_t before = pools.inUse(size);
    std::vector<CCMoveBy*> moves;
    std::vector<CCNode*> nodes;
    for (int i = 0; i < 5000; i++) {
        // Made with new: the test holds each move and releases it after the manager lets go, so
        // inUse falls only once both are gone.
        moves.push_back(new CCMoveBy());
        ASSERT_TRUE(moves.back()->initWithDuration(1, CGPointMake(1, 1)));
        nodes.push_back(CCNode::node());
        run(moves.back(), nodes.back());
    }
    EXPECT_EQ(pools.inUse(size), before + 5000);
    // 5000 live moves need at least that many bytes of this size reserved.
    EXPECT_GE(pools.reserved(size), 5000 * size);
    frame(0);
    manager->removeAllActions();
    for (CCMoveBy* m : moves) m->release();
    EXPECT_EQ(pools.inUse(size), before);
    // Nothing else of the class alive: only the first block is kept.
    if (before == 0) {
        EXPECT_EQ(pools.reserved(size), ccRecordPool::kFirstBlockRecords * 64);
    }
}

// --- the shared manager -----------------------------------------------------------------

TEST_F(ActionManager, SharedManagerIsSteppedByTheSchedulerAtPriorityZero) {
    // The manager is registered with the scheduler as soon as it is created.
    EXPECT_TRUE(CCScheduler::sharedScheduler()->hasUpdateForTarget(manager));
    Target* t = new Target();
    run(Recorder::make("A", 1, &journal), t);
    // With time scale 2, each 0.1 tick reaches the manager as 0.2: the first reports 0, the second
    // elapsed 0.2 over duration 1.
    CCScheduler::sharedScheduler()->setTimeScale(2);
    CCScheduler::sharedScheduler()->tick(0.1f);
    CCScheduler::sharedScheduler()->tick(0.1f);
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "A.update(0.2)"}));
    t->release();
}

TEST_F(ActionManager, SecondInstanceIsRefusedAndPurgeMakesAFreshOne) {
    try {
        // The constructor throws while a shared manager exists, so the release runs only if it did
        // not.
        CCActionManager* second = new CCActionManager();
        second->release();
        FAIL() << "second instance accepted";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Attempted to allocate a second instance of a singleton.");
    }
    bool died = false;
    Target* t = new Target(&died);
    run(Recorder::make("A", 1, &journal), t);
    t->release();
    // Ending the manager releases every entry, and t, already released by the test, dies with it.
    CCActionManager::purgeSharedManager();
    EXPECT_TRUE(died);  // the manager's end released every record
    EXPECT_FALSE(CCScheduler::sharedScheduler()->hasUpdateForTarget(manager));
    // Replaces the fixture's pointer, so later checks and TearDown use the fresh manager.
    manager = CCActionManager::sharedManager();
    EXPECT_TRUE(CCScheduler::sharedScheduler()->hasUpdateForTarget(manager));
    // The fresh manager starts empty and knows no earlier target.
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(t), 0u);
}
