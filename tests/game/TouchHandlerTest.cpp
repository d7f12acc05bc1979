// The game's touch fan-out, fed through the engine's touch dispatcher: the
// join and leave queues, the first touch after load, double taps timed by the
// scheduler, changes asked for from inside a callback, cancelled touches and
// a second finger.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CCScheduler.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/CCTouchHandler.h"
#include "touch/TouchHandler.h"
#include "ui/UITouch.h"

namespace {

// Writes "<name> <event> x,y" for every callback.
class Recorder : public NSObject,
                 public TouchHandlerTapDelegate,
                 public TouchHandlerDoubleTapDelegate,
                 public TouchHandlerMovedDelegate,
                 public TouchHandlerEndedDelegate {
public:
    // The optional gone flag is set by the destructor, so a test that drops its own reference can
    // check that the handler's release destroyed the object.
    Recorder(std::string name, std::vector<std::string>* log, bool* gone = nullptr)
        : name(std::move(name)), log(log), gone(gone) {}
    // All four callbacks go through record with a one-word event, so a log line reads as name,
    // event and point, for example "A tap 10,20".
    void _didTapLocation(CGPoint p) override { record("tap", p); }
    void _didDoubleTapLocation(CGPoint p) override { record("double", p); }
    void _touchMoved(CGPoint p) override { record("moved", p); }
    void _touchEnded(CGPoint p) override { record("ended", p); }

    // The first word of every log line, and what live() reports for each delegate.
    std::string name;
    // Points at the fixture's log and is not owned; every recorder appends to the same vector, so
    // lines from different delegates keep their call order.
    std::vector<std::string>* log;
    bool* gone;
    // Runs inside every callback, after the line is written.
    std::function<void(Recorder&, const std::string& event)> during;

protected:
    // The destructor is protected, so a recorder ends only through release(); whoever made it
    // holds one reference, and the handler's lists may hold more.
    ~Recorder() override {
        if (gone) *gone = true;
    }

private:
    // The line is pushed before during runs, so a callback that changes the handler still leaves
    // its own line in the log. during receives the event word, one of "tap", "double", "moved" or
    // "ended".
    void record(const char* event, CGPoint p) {
        std::ostringstream line;
        line << name << " " << event << " " << p.x << "," << p.y;
        log->push_back(line.str());
        if (during) during(*this, event);
    }
};

// Answers only the end of a touch.
class EndOnly : public NSObject, public TouchHandlerEndedDelegate {
public:
    // Implements only the ended delegate; the first-touch test expects it to be called for the end
    // and for nothing else.
    explicit EndOnly(std::vector<std::string>* log) : log(log) {}
    void _touchEnded(CGPoint) override { log->push_back("E ended"); }
    std::vector<std::string>* log;
};

// Each test gets a freshly loaded shared handler on a cleared shared dispatcher, plus helpers that
// push one UITouch per finger id through the dispatcher.
class TouchHandlerTest : public ::testing::Test {
protected:
    // Delegates are cleared from the dispatcher before the handler is purged and reloaded, so
    // load() leaves the handler as the only targeted handler, with empty lists.
    void SetUp() override {
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        TouchHandler::purgeSharedInstance();
        handler = TouchHandler::sharedInstance();
        handler->load();
    }
    // The handler is purged before the recorders are released, so its lists drop their references
    // first. The pool is drained last, after the fixture's own references are gone.
    void TearDown() override {
        TouchHandler::purgeSharedInstance();
        dispatcher->removeAllDelegates();
        for (auto& [name, r] : recorders) r->release();
        for (auto& [id, t] : touches) t->release();
        pool.drain();
    }

    // Makes a recorder without registering it. The fixture keeps the one reference it starts with
    // in recorders and releases it in TearDown.
    Recorder* recorder(const std::string& name) {
        auto* r = new Recorder(name, &log);
        recorders[name] = r;
        return r;
    }
    // Makes the recorder and queues it to join.
    Recorder* join(const std::string& name) {
        // registerTouch only queues the delegate. It appears in delegates() after
        // processCachedDelegates or after a tap or move applies the queues.
        Recorder* r = recorder(name);
        handler->registerTouch(r, 0, false);
        return r;
    }
    // Names of the handler's live list, in order. The static_cast assumes every live delegate is a
    // Recorder, so no test calls this while an EndOnly is registered.
    std::vector<std::string> live() const {
        std::vector<std::string> names;
        for (NSObject* d : *handler->delegates()) names.push_back(static_cast<Recorder*>(d)->name);
        return names;
    }

    // --- one finger per id, in window points
    void begin(int id, float x, float y) {
        // Every begin makes a new touch object. An earlier touch under the same id is released
        // first, so reusing id 1 never reuses an old touch.
        auto* t = new UITouch(nullptr, CGPointMake(x, y), 0);
        if (touches.count(id)) touches[id]->release();
        touches[id] = t;
        dispatcher->touchesBegan({t}, nullptr);
    }
    void move(int id, float x, float y) {
        // at() throws for an id that never began, so a move or end needs a begin first.
        touches.at(id)->moveTo(CGPointMake(x, y), 0, UITouchPhaseMoved);
        dispatcher->touchesMoved({touches.at(id)}, nullptr);
    }
    void end(int id) { dispatcher->touchesEnded({touches.at(id)}, nullptr); }
    void cancel(int id) { dispatcher->touchesCancelled({touches.at(id)}, nullptr); }
    // A tap is a begin followed at once by an end, with no scheduler time between them.
    void tap(int id, float x, float y) {
        begin(id, x, y);
        end(id);
    }
    // Frames of the scheduler, which drives the handler's double-tap clock.
    void wait(float seconds) { CCScheduler::sharedScheduler()->tick(seconds); }

    // Declared first, so it is destroyed after the other members; TearDown has already drained it
    // by then.
    NSAutoreleasePool pool;
    CCTouchDispatcher* dispatcher = nullptr;
    TouchHandler* handler = nullptr;
    std::vector<std::string> log;
    std::map<std::string, Recorder*> recorders;  // owned
    std::map<int, UITouch*> touches;             // owned
};

}  // namespace

TEST_F(TouchHandlerTest, JoinsTheDispatcherAtPriorityZeroWithoutSwallowing) {
    // load() must have registered the handler with the dispatcher as a targeted handler.
    auto* h = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(handler));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->priority(), 0);
    EXPECT_FALSE(h->swallowsTouches());

    // Loading again starts over without a second registration.
    join("A");
    // Processing first makes A live, so the second load is shown to clear the live list as well as
    // the queues.
    handler->processCachedDelegates();
    handler->load();
    EXPECT_EQ(handler->delegateCount(), 0u);
    // A single targeted handler shows that the second load did not register the handler again.
    EXPECT_EQ(dispatcher->targetedHandlers()->count(), 1u);
    EXPECT_TRUE(CCScheduler::sharedScheduler()->hasUpdateForTarget(handler));
}

// Tokens: "+X" queues X to join, "-X" queues X to leave, "P" processes the queues.
namespace {
struct QueueCase {
    const char* name;
    std::vector<std::string> steps;
    // Queue lengths are read before the final processing, so they show what each step queued,
    // including joins and leaves that cancel out.
    uint32_t toAdd, toDelete;     // queue lengths after the steps
    std::vector<std::string> live;  // after a final processing
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class TouchHandlerQueues : public TouchHandlerTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(TouchHandlerQueues, ApplyInTheOrderAsked) {
    const QueueCase& c = GetParam();
    for (const std::string& step : c.steps) {
        if (step == "P") {
            handler->processCachedDelegates();
            continue;
        }
        std::string name = step.substr(1);
        // A recorder is looked up by name, so "+A" and "-A" in one case act on the same object.
        Recorder* r = recorders.count(name) ? recorders[name] : recorder(name);
        if (step[0] == '+')
            handler->registerTouch(r, 0, false);
        else
            handler->resignTouch(r);
    }
    // The two queues are applied in the order asked. For "+A","-A","+A" the counts are 2 and 1,
    // and A still ends up live; "+A","-A" ends with nobody, while "-A","+A" ends with A.
    EXPECT_EQ(handler->toAddDelegateCount(), c.toAdd);
    EXPECT_EQ(handler->toDeleteDelegateCount(), c.toDelete);
    handler->processCachedDelegates();
    EXPECT_EQ(live(), c.live);
    EXPECT_EQ(handler->toAddDelegateCount(), 0u);
    EXPECT_EQ(handler->toDeleteDelegateCount(), 0u);
}

// Joining twice lists A twice, and a single leave removes every occurrence. A leave of a stranger
// still counts in the delete queue but changes nothing. Joins put the delegate at the end, so B
// and C keep their place ahead of a rejoined A.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TouchHandlerQueues,
    ::testing::Values(QueueCase{"JoinsInOrder", {"+A", "+B"}, 2, 0, {"A", "B"}},
                      QueueCase{"JoiningTwiceListsTwice", {"+A", "+A"}, 2, 0, {"A", "A"}},
                      QueueCase{"JoinThenLeave", {"+A", "-A"}, 1, 1, {}},
                      QueueCase{"LeaveThenJoin", {"-A", "+A"}, 1, 1, {"A"}},
                      QueueCase{"JoinLeaveJoin", {"+A", "-A", "+A"}, 2, 1, {"A"}},
                      QueueCase{"LeaveOfALiveDelegate", {"+A", "+B", "P", "-A"}, 0, 1, {"B"}},
                      QueueCase{"LeaveTakesEveryOccurrence", {"+A", "+B", "+A", "P", "-A"}, 0, 1, {"B"}},
                      QueueCase{"LiveDelegateLeavesAndJoinsAgain", {"+A", "P", "-A", "+A"}, 1, 1, {"A"}},
                      QueueCase{"LiveDelegateJoinsAgainAndLeaves", {"+A", "P", "+A", "-A"}, 1, 1, {}},
                      QueueCase{"OthersKeepTheirPlace", {"+A", "+B", "P", "-A", "+C", "+A"}, 2, 1, {"B", "C", "A"}},
                      QueueCase{"LeaveOfAStranger", {"+A", "P", "-B"}, 0, 1, {"A"}},
                      QueueCase{"NothingQueued", {}, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchHandlerTest, TheFirstTouchAfterLoadIsATap) {
    join("A");
    auto* e = new EndOnly(&log);
    handler->registerTouch(e, 0, false);
    // Released straight after it is queued, so from here on only the handler's reference keeps E
    // alive.
    e->release();

    begin(1, 10, 20);
    move(1, 15, 25);
    end(1);
    // Nothing about the gate is set up first, so the begin counts as a tap. The moved and ended
    // lines both carry the moved point 15,25.
    EXPECT_EQ(log, (std::vector<std::string>{"A tap 10,20", "A moved 15,25", "A ended 15,25", "E ended"}));
    // The end clears the active-touch state.
    EXPECT_FALSE(handler->isTouchActive());
}

TEST_F(TouchHandlerTest, QueuesApplyOnTapsAndMovesOnly) {
    join("A");
    begin(1, 1, 1);  // a tap applies them
    EXPECT_EQ(handler->delegateCount(), 1u);

    join("B");
    end(1);  // an end does not
    EXPECT_EQ(handler->delegateCount(), 1u);
    begin(2, 1, 1);
    EXPECT_EQ(handler->delegateCount(), 2u);

    join("C");
    move(2, 2, 2);  // a move does
    EXPECT_EQ(handler->delegateCount(), 3u);
    end(2);

    // One second of scheduler time passes, so the next quick pair can count as a double tap.
    wait(1.0f);
    tap(3, 5, 5);
    join("D");
    wait(0.2f);
    begin(4, 5, 5);  // a double tap does not
    // Only live delegates hear the double tap, and C is the last of them. D stays queued, because
    // a double tap does not apply the queues.
    EXPECT_EQ(log.back(), "C double 5,5");
    EXPECT_EQ(handler->delegateCount(), 3u);
    EXPECT_EQ(handler->toAddDelegateCount(), 1u);
}

// Seconds of scheduler time before each tap -> what the delegates hear.
namespace {
struct HandlerDoubleTapCase {
    const char* name;
    std::vector<float> waits;
    std::vector<std::string> heard;
};

void PrintTo(const HandlerDoubleTapCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class TouchHandlerDoubleTaps : public TouchHandlerTest, public ::testing::WithParamInterface<HandlerDoubleTapCase> {};

TEST_P(TouchHandlerDoubleTaps, DependOnTheTimeBetweenBeginsAndTheGate) {
    join("A");
    int id = 0;
    // Each tap uses a new finger id, after the given seconds of scheduler time.
    for (float seconds : GetParam().waits) {
        wait(seconds);
        tap(++id, 7, 8);
    }
    std::vector<std::string> heard;
    // Drops the ended lines and keeps only the event word. The offset of 2 skips "A ", which
    // relies on the recorder's name being one character long.
    for (const std::string& line : log)
        if (line.find("ended") == std::string::npos) heard.push_back(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(heard, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, TouchHandlerDoubleTaps,
    ::testing::Values(
        // The gate starts closed: nothing right after load is a double tap.
        HandlerDoubleTapCase{"RightAfterLoad", {0.0f, 0.1f}, {"tap", "tap"}},
        HandlerDoubleTapCase{"QuickPairOnceOpen", {1.0f, 0.2f}, {"tap", "double"}},
        HandlerDoubleTapCase{"SlowPair", {1.0f, 0.6f}, {"tap", "tap"}},
        // A double tap shuts the gate until half a second has passed since it.
        HandlerDoubleTapCase{"QuickTriple", {1.0f, 0.2f, 0.2f}, {"tap", "double", "tap"}},
        HandlerDoubleTapCase{"GateOpensAgain", {1.0f, 0.2f, 0.2f, 0.4f}, {"tap", "double", "tap", "double"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchHandlerTest, ChangesAskedForDuringAWalkWaitForItsEnd) {
    Recorder* a = join("A");
    join("B");
    recorder("C");
    // The callback resigns A, queues C and asks for processing while the tap is still being sent.
    a->during = [&](Recorder& self, const std::string& event) {
        if (event != "tap") return;
        handler->resignTouch(&self);
        handler->registerTouch(recorders["C"], 0, false);
        handler->processCachedDelegates();
    };
    begin(1, 3, 4);
    // B still hears this tap and C does not, so the walk uses the list it started with.
    EXPECT_EQ(log, (std::vector<std::string>{"A tap 3,4", "B tap 3,4"}));
    // The requested changes land after the walk: A gone, C added behind B.
    EXPECT_EQ(live(), (std::vector<std::string>{"B", "C"}));
}

// A scene that is left and entered again while a tap is dispatched (its leave
// at the exit, its join at the next load) hears the next tap; one that joins
// and then leaves does not.
TEST_F(TouchHandlerTest, ChangesQueuedDuringATapApplyInTheOrderAsked) {
    const struct {
        const char* name;
        bool leaveFirst;
        std::vector<std::string> live;
    } cases[] = {{"leave then join", true, {"B", "A"}}, {"join then leave", false, {"B"}}};
    Recorder* a = recorder("A");
    Recorder* b = recorder("B");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty live list and empty queues. a and b are still owned by
        // the fixture, so clearing the handler does not free them.
        handler->removeAllDelegates();
        log.clear();
        handler->registerTouch(a, 0, false);
        handler->registerTouch(b, 0, false);
        // The flag limits the change to the first tap; without it, the later begin at 2,2 would
        // queue the change again.
        bool asked = false;
        a->during = [&](Recorder& self, const std::string& event) {
            if (event != "tap" || asked) return;
            asked = true;
            if (c.leaveFirst) handler->resignTouch(&self);
            handler->registerTouch(&self, 0, false);
            if (!c.leaveFirst) handler->resignTouch(&self);
        };
        // The tap applies the two joins before it is sent, then the callback queues its changes.
        tap(1, 1, 1);
        EXPECT_EQ(live(), (std::vector<std::string>{"A", "B"})) << "the walk's list is untouched";
        log.clear();
        // This begin applies the changes queued during the earlier tap, before it sends the new
        // one.
        begin(1, 2, 2);
        // Leave then join moves A behind B; join then leave takes A out.
        EXPECT_EQ(live(), c.live);
        std::vector<std::string> heard;
        for (const std::string& name : c.live) heard.push_back(name + " tap 2,2");
        EXPECT_EQ(log, heard);
        end(1);
        // The callback refers to c and asked, which live only for this iteration, so it is cleared
        // before they go.
        a->during = nullptr;
    }
}

TEST_F(TouchHandlerTest, RemoveAllDelegatesFromInsideAMoveEndsTheWalk) {
    bool bGone = false;
    join("A");
    // Made directly rather than through recorder(), so the fixture holds no reference and gone
    // shows when the handler lets go of it.
    auto* b = new Recorder("B", &log, &bGone);
    handler->registerTouch(b, 0, false);
    join("C");
    b->during = [&](Recorder& self, const std::string& event) {
        if (event != "moved") return;
        handler->resignTouch(&self);
        handler->removeAllDelegates();
    };
    b->release();  // the handler's lists keep it alive

    begin(1, 1, 1);
    log.clear();
    move(1, 2, 2);
    // C never hears the move, so removeAllDelegates called inside B's callback ends the walk right
    // after B.
    EXPECT_EQ(log, (std::vector<std::string>{"A moved 2,2", "B moved 2,2"}));
    EXPECT_EQ(handler->delegateCount(), 0u);
    EXPECT_EQ(handler->toAddDelegateCount(), 0u);
    EXPECT_EQ(handler->toDeleteDelegateCount(), 0u);
    // Emptying the lists dropped the last reference to B, which destroyed it.
    EXPECT_TRUE(bGone);

    log.clear();
    move(1, 3, 3);
    end(1);
    tap(2, 4, 4);
    // With no delegates left, later moves, ends and taps reach nobody.
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchHandlerTest, AJoinAfterRemoveAllInTheSameCallbackSurvives) {
    Recorder* a = join("A");
    join("B");
    // A clears everything and then queues itself again in the same callback.
    a->during = [&](Recorder& self, const std::string& event) {
        if (event != "moved") return;
        handler->removeAllDelegates();
        handler->registerTouch(&self, 0, false);
    };
    begin(1, 1, 1);
    move(1, 2, 2);
    EXPECT_EQ(handler->delegateCount(), 0u);
    // The clear empties the live list, but the join asked for after it stays queued.
    EXPECT_EQ(handler->toAddDelegateCount(), 1u);
    a->during = nullptr;
    log.clear();
    move(1, 3, 3);
    // The next move applies the queue, so A alone hears it; B was dropped for good.
    EXPECT_EQ(log, (std::vector<std::string>{"A moved 3,3"}));
}

TEST_F(TouchHandlerTest, QueueCleanUpDropsEveryoneAfterTheDispatch) {
    Recorder* a = join("A");
    join("B");
    // Asks for a cleanup from inside each of A's callbacks.
    a->during = [&](Recorder&, const std::string&) { handler->queueCleanUp(); };
    begin(1, 1, 1);
    // Both delegates still hear the tap; the cleanup comes after the dispatch.
    EXPECT_EQ(log, (std::vector<std::string>{"A tap 1,1", "B tap 1,1"}));
    EXPECT_EQ(handler->delegateCount(), 0u);
    // Once the cleanup has run, the request flag is cleared.
    EXPECT_FALSE(handler->willCleanup());

    // Asked for between touches, it takes effect after the next one.
    join("C");
    // A cleanup is requested while C's join is still queued.
    handler->queueCleanUp();
    end(1);
    // An end applies no queues, yet the requested cleanup runs at it and throws away C's pending
    // join.
    EXPECT_EQ(handler->toAddDelegateCount(), 0u);
}

TEST_F(TouchHandlerTest, ACancelledTouchCountsAsEnded) {
    join("A");
    begin(1, 1, 1);
    // The cancel is reported to delegates as an ended at the last point and clears the active
    // touch.
    cancel(1);
    EXPECT_FALSE(handler->isTouchActive());
    begin(2, 5, 6);
    EXPECT_EQ(log, (std::vector<std::string>{"A tap 1,1", "A ended 1,1", "A tap 5,6"}));
}

TEST_F(TouchHandlerTest, ASecondFingerIsNoTapButMovesAndEnds) {
    join("A");
    begin(1, 10, 10);
    // A begin while finger 1 is down is not sent as a tap, but finger 2's move and end are.
    begin(2, 50, 50);
    move(2, 60, 60);
    end(2);
    // Finger 2's end cleared the active state even though finger 1 never lifted.
    EXPECT_FALSE(handler->isTouchActive());  // while finger 1 is still down
    move(1, 20, 20);
    EXPECT_TRUE(handler->isTouchActive());
    begin(3, 70, 70);  // ignored again: the move made the first finger active
    end(1);
    // Finger 3 never ends; its touch stays in the fixture map until TearDown.
    begin(4, 90, 90);
    // Finger 4 starts after every active finger has ended, so it is a tap again.
    EXPECT_EQ(log, (std::vector<std::string>{"A tap 10,10", "A moved 60,60", "A ended 60,60", "A moved 20,20",
                                             "A ended 20,20", "A tap 90,90"}));
}

TEST_F(TouchHandlerTest, RemembersThePreviousLocationOfTheLastTouch) {
    begin(1, 10, 20);
    // The first begin sets the remembered location to its own point.
    EXPECT_EQ(handler->lastTouchLocation(), CGPointMake(10, 20));
    move(1, 30, 40);
    // The location lags one event behind: after the first move it is still the begin point.
    EXPECT_EQ(handler->lastTouchLocation(), CGPointMake(10, 20));
    move(1, 50, 60);
    // After the second move it holds the point of the first move, 30,40.
    EXPECT_EQ(handler->lastTouchLocation(), CGPointMake(30, 40));
}

TEST_F(TouchHandlerTest, ConvertsNothingForANullNode) {
    // A null node converts to CGPointZero rather than failing.
    EXPECT_EQ(TouchHandler::convertTouchToNodeSpace(CGPointMake(5, 5), nullptr), CGPointZero);
}
