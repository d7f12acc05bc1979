// Touch dispatch through recording delegates: who is asked in which order,
// who claims and swallows, what standard delegates are left with, and what
// registration changes made from inside a callback do to the current and the
// next dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/EAGLView.h"
#include "PreconditionText.h"
#include "ccGLStateCache.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"

namespace {
// Indexed directly by the phase passed to record, so the order must follow the phase values from
// kCCTouchBegan to kCCTouchCancelled.
const char* const kPhaseNames[] = {"began", "moved", "ended", "cancelled"};


// Declared ahead because TouchRecorder keeps a Context pointer, and record, defined after Context,
// uses its members.
struct Context;

// Writes "<name> <phase> <touch ids>" to the shared log for every callback it gets.
class TouchRecorder : public NSObject {
public:
    std::string name;
    Context* context = nullptr;
    std::set<int> claims;  // touch ids answered true in ccTouchBegan
    // Address of the set passed to the last callback; it is kept only for address comparison and
    // never read through.
    const UITouchSet* lastSet = nullptr;

protected:
    // Logs the call, runs the context's during hook, and returns whether any touch in the call is
    // claimed.
    bool record(unsigned phase, const UITouchSet& touches);
};

class TargetedAll : public TouchRecorder,
                    public CCTargetedTouchDelegate,
                    public CCTouchMovedDelegate,
                    public CCTouchEndedDelegate,
                    public CCTouchCancelledDelegate {
public:
    // A targeted callback gets a single touch; it is wrapped in a one-element set so that record
    // serves both kinds.
    bool ccTouchBegan(UITouch* t, UIEvent*) override { return record(kCCTouchBegan, {t}); }
    void ccTouchMoved(UITouch* t, UIEvent*) override { record(kCCTouchMoved, {t}); }
    void ccTouchEnded(UITouch* t, UIEvent*) override { record(kCCTouchEnded, {t}); }
    void ccTouchCancelled(UITouch* t, UIEvent*) override { record(kCCTouchCancelled, {t}); }
};

// Answers only began, so its handler's selector bits hold only the began bit.
class TargetedBeganOnly : public TouchRecorder, public CCTargetedTouchDelegate {
public:
    bool ccTouchBegan(UITouch* t, UIEvent*) override { return record(kCCTouchBegan, {t}); }
};

class StandardAll : public TouchRecorder,
                    public CCStandardTouchDelegate,
                    public CCTouchesBeganDelegate,
                    public CCTouchesMovedDelegate,
                    public CCTouchesEndedDelegate,
                    public CCTouchesCancelledDelegate {
public:
    void ccTouchesBegan(const UITouchSet& t, UIEvent*) override { record(kCCTouchBegan, t); }
    void ccTouchesMoved(const UITouchSet& t, UIEvent*) override { record(kCCTouchMoved, t); }
    void ccTouchesEnded(const UITouchSet& t, UIEvent*) override { record(kCCTouchEnded, t); }
    void ccTouchesCancelled(const UITouchSet& t, UIEvent*) override { record(kCCTouchCancelled, t); }
};

class StandardBeganEnded : public TouchRecorder,
                           public CCStandardTouchDelegate,
                           public CCTouchesBeganDelegate,
                           public CCTouchesEndedDelegate {
public:
    void ccTouchesBegan(const UITouchSet& t, UIEvent*) override { record(kCCTouchBegan, t); }
    void ccTouchesEnded(const UITouchSet& t, UIEvent*) override { record(kCCTouchEnded, t); }
};

// Answers nothing a standard handler would send.
class StandardNone : public TouchRecorder, public CCStandardTouchDelegate {};

// Picks the recorder class Context::make builds and the add call that registers it.
enum Kind { kTargeted, kTargetedBeganOnly, kStandard, kStandardBeganEnded, kStandardNone };

// claims is copied onto the recorder; swallows matters only for the targeted kinds.
struct Reg {
    std::string name;
    Kind kind;
    int priority = 0;
    bool swallows = false;
    std::set<int> claims = {};
};

// What the recorders share: the log, the touches by id, and the recorders by name.
struct Context {
    CCTouchDispatcher* dispatcher = nullptr;
    std::vector<std::string> log;
    // Maps each touch object to the small id used in log lines; every touch a recorder sees must
    // be here, or at() throws.
    std::map<const UITouch*, int> ids;
    std::map<std::string, TouchRecorder*> recorders;  // owned
    // Called inside every recorded callback, after the line is written.
    std::function<void(Context&, const std::string& who, unsigned phase)> during;

    // Builds and names a recorder without registering it. The context keeps the reference from new
    // and releases it in its destructor.
    TouchRecorder* make(const Reg& r) {
        TouchRecorder* rec = nullptr;
        switch (r.kind) {
            case kTargeted: rec = new TargetedAll(); break;
            case kTargetedBeganOnly: rec = new TargetedBeganOnly(); break;
            case kStandard: rec = new StandardAll(); break;
            case kStandardBeganEnded: rec = new StandardBeganEnded(); break;
            case kStandardNone: rec = new StandardNone(); break;
        }
        rec->name = r.name;
        rec->context = this;
        rec->claims = r.claims;
        recorders[r.name] = rec;
        return rec;
    }
    // Makes the recorder and registers it.
    TouchRecorder* add(const Reg& r) {
        TouchRecorder* rec = make(r);
        // Targeted kinds take a priority and the swallows flag; standard kinds take only a
        // priority.
        if (r.kind == kTargeted || r.kind == kTargetedBeganOnly)
            dispatcher->addTargetedDelegate(rec, r.priority, r.swallows);
        else
            dispatcher->addStandardDelegate(rec, r.priority);
        return rec;
    }
    // at() throws on a name that was never made, instead of adding a null entry.
    TouchRecorder* operator[](const std::string& name) { return recorders.at(name); }
    ~Context() {
        // Releases the reference each recorder got from new; handlers that still hold one must
        // have been removed before this runs.
        for (auto& [name, rec] : recorders) rec->release();
    }
};

bool TouchRecorder::record(unsigned phase, const UITouchSet& touches) {
    // Lines look like "A began 1" or "S began 1,2", with ids in the order the set gives them.
    std::string line = name + " " + kPhaseNames[phase] + " ";
    bool first = true;
    bool claim = false;
    for (UITouch* t : touches) {
        int id = context->ids.at(t);
        line += (first ? "" : ",") + std::to_string(id);
        first = false;
        claim = claim || claims.count(id) > 0;
    }
    // The line is logged before the hook runs, so anything the hook triggers shows after it.
    context->log.push_back(line);
    lastSet = &touches;
    if (context->during) context->during(*context, name, phase);
    return claim;
}

// One dispatcher call: a phase and the ids of the touches sent together.
struct Call {
    unsigned phase;
    std::vector<int> touches;
};

// If during is set, it becomes the context's hook only after every reg is added, so it never fires
// while registering.
struct Scenario {
    const char* name;
    std::vector<Reg> regs;
    std::vector<Call> calls;
    std::vector<std::string> expected;
    std::function<void(Context&, const std::string& who, unsigned phase)> during = nullptr;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Shorthands used by the scenario tables.
Call began(std::vector<int> t) { return {kCCTouchBegan, std::move(t)}; }
Call moved(std::vector<int> t) { return {kCCTouchMoved, std::move(t)}; }
Call ended(std::vector<int> t) { return {kCCTouchEnded, std::move(t)}; }
Call cancelled(std::vector<int> t) { return {kCCTouchCancelled, std::move(t)}; }
}  // namespace

class TouchDispatcherBase : public ::testing::Test {
protected:
    void SetUp() override {
        // The dispatcher is a shared singleton, so delegates and a dispatch switch left over from
        // another test are cleared first.
        ctx.dispatcher = dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        for (int id = 1; id <= 4; ++id) {
            // Four touches with ids 1 to 4, placed at distinct x positions 10, 20, 30 and 40.
            auto* t = new UITouch(nullptr, CGPointMake(10.0f * id, 20), 0);
            touches[id] = t;
            ctx.ids[t] = id;
        }
    }
    void TearDown() override {
        // Delegates are removed before ctx's destructor releases the recorders; then the touches
        // are released and autoreleased objects are drained.
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        for (auto& [id, t] : touches) t->release();
        pool.drain();
    }
    // Builds a set in the order the ids are given.
    UITouchSet set(const std::vector<int>& ids) {
        UITouchSet s;
        for (int id : ids) s.push_back(touches.at(id));
        return s;
    }
    void send(const Call& c) {
        UITouchSet s = set(c.touches);
        // The generic entry point; the phase value selects began, moved, ended or cancelled.
        dispatcher->touches(s, nullptr, c.phase);
    }
    // Names of the handlers' delegates in list order.
    std::vector<std::string> delegatesOf(CCArray* handlers) {
        std::vector<std::string> names;
        for (CCTouchHandler* h : handlers->as<CCTouchHandler>())
            names.push_back(static_cast<TouchRecorder*>(h->delegate())->name);
        return names;
    }

    NSAutoreleasePool pool;
    CCTouchDispatcher* dispatcher = nullptr;
    // Declared after pool, so it is destroyed before pool.
    Context ctx;
    std::map<int, UITouch*> touches;  // owned
};

class TouchDispatch : public TouchDispatcherBase, public ::testing::WithParamInterface<Scenario> {};

TEST_P(TouchDispatch, DeliversTouchesToTheRightDelegatesInOrder) {
    const Scenario& s = GetParam();
    // All registrations come before the hook is set, and the calls then run in order; the whole
    // log is compared, order included.
    for (const Reg& r : s.regs) ctx.add(r);
    ctx.during = s.during;
    for (const Call& c : s.calls) send(c);
    EXPECT_EQ(ctx.log, s.expected);
    // Every scenario must leave the dispatcher unlocked, including those that change registrations
    // during a dispatch.
    EXPECT_FALSE(dispatcher->locked());
}

// Runs `f` once, the first time `who` gets `phase`.
std::function<void(Context&, const std::string&, unsigned)> once(std::string who, unsigned phase,
                                                                  std::function<void(Context&)> f) {
    // The flag lives in a shared_ptr because the returned function is copied into the Scenario and
    // again into Context::during. All copies share one flag, so f runs once in total.
    auto done = std::make_shared<bool>(false);
    return [=](Context& c, const std::string& w, unsigned p) {
        if (*done || w != who || p != phase) return;
        *done = true;
        f(c);
    };
}

// Each scenario lists registrations, calls and the exact expected log. In the swallowing scenario,
// A at priority -128 claims and swallows touch 1. B claims 1 and 2 but only ever sees 2, and S
// gets a set holding 2 alone.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, TouchDispatch,
    ::testing::Values(
        Scenario{"EqualPrioritiesAskTheLastAddedFirst",
                 {{"A", kTargeted}, {"B", kTargeted}, {"S1", kStandard}, {"S2", kStandard}},
                 {began({1})},
                 {"B began 1", "A began 1", "S2 began 1", "S1 began 1"}},
        Scenario{"LowerPrioritiesFirstWhateverTheOrderOfAdding",
                 {{"A", kTargeted, 5}, {"B", kTargeted, -3}, {"C", kTargeted, 0}},
                 {began({1})},
                 {"B began 1", "C began 1", "A began 1"}},
        Scenario{"TouchesGoOneByOneThroughAllTargetedHandlers",
                 {{"A", kTargeted, 0}, {"B", kTargeted, 1}},
                 {began({1, 2})},
                 {"A began 1", "B began 1", "A began 2", "B began 2"}},
        Scenario{"ASwallowedTouchIsHiddenFromLaterHandlersInEveryPhase",
                 {{"A", kTargeted, -128, true, {1}}, {"B", kTargeted, 0, false, {1, 2}}, {"S", kStandard}},
                 {began({1, 2}), moved({1, 2}), ended({1, 2})},
                 {"A began 1", "A began 2", "B began 2", "S began 2", "A moved 1", "B moved 2", "S moved 2",
                  "A ended 1", "B ended 2", "S ended 2"}},
        Scenario{"WhenEveryTouchIsSwallowedNoStandardDelegateIsCalled",
                 {{"A", kTargeted, 0, true, {1, 2}}, {"S", kStandard}},
                 {began({1, 2}), moved({2}), ended({1, 2})},
                 {"A began 1", "A began 2", "A moved 2", "A ended 1", "A ended 2"}},
        Scenario{"ASwallowerThatDeclinesSwallowsNothing",
                 {{"A", kTargeted, -1, true}, {"B", kTargeted, 0}, {"S", kStandard}},
                 {began({1})},
                 {"A began 1", "B began 1", "S began 1"}},
        Scenario{"ANonSwallowingClaimLetsLaterHandlersClaimTheSameTouch",
                 {{"A", kTargeted, -1, false, {1}}, {"B", kTargeted, 0, false, {1}}, {"S", kStandard}},
                 {began({1}), moved({1}), cancelled({1})},
                 {"A began 1", "B began 1", "S began 1", "A moved 1", "B moved 1", "S moved 1", "A cancelled 1",
                  "B cancelled 1", "S cancelled 1"}},
        Scenario{"UnclaimedTouchesReachTargetedHandlersOnlyInBegan",
                 {{"A", kTargeted}},
                 {began({1}), moved({1}), ended({1})},
                 {"A began 1"}},
        Scenario{"EndingReleasesTheClaimEvenWithoutTheCallback",
                 // A claims and swallows 1 but answers only began: its moved
                 // and ended are skipped, and after the end S sees the touch.
                 {{"A", kTargetedBeganOnly, 0, true, {1}}, {"S", kStandard}},
                 {began({1}), moved({1}), ended({1}), moved({1})},
                 {"A began 1", "S moved 1"}},
        Scenario{"CancellingReleasesTheClaim",
                 {{"A", kTargeted, 0, true, {1}}, {"S", kStandard}},
                 {began({1}), cancelled({1}), moved({1})},
                 {"A began 1", "A cancelled 1", "S moved 1"}},
        Scenario{"StandardDelegatesGetOnlyTheCallbacksTheyAnswer",
                 {{"P", kStandardBeganEnded}, {"Q", kStandard}, {"N", kStandardNone}},
                 {began({1, 2}), moved({1}), ended({1, 2}), cancelled({2})},
                 {"Q began 1,2", "P began 1,2", "Q moved 1", "Q ended 1,2", "P ended 1,2", "Q cancelled 2"}},
        Scenario{"ADelegateRemovingItselfGetsTheRestOfTheCallOnly",
                 {{"A", kTargeted, 0}, {"B", kTargeted, 1}},
                 {began({1, 2}), began({3})},
                 {"A began 1", "B began 1", "A began 2", "B began 2", "B began 3"},
                 once("A", kCCTouchBegan, [](Context& c) { c.dispatcher->removeDelegate(c["A"]); })},
        Scenario{"RemovingAllDelegatesDuringADispatchTakesEffectAfterIt",
                 {{"A", kTargeted, 0}, {"B", kTargeted, 1}, {"S", kStandard}},
                 {began({1}), began({2})},
                 {"A began 1", "B began 1", "S began 1"},
                 once("A", kCCTouchBegan, [](Context& c) { c.dispatcher->removeAllDelegates(); })},
        Scenario{"ADelegateAddedDuringADispatchGetsNothingOfIt",
                 {{"A", kTargeted, 0}, {"S", kStandard}},
                 {began({1, 2}), began({3})},
                 {"A began 1", "A began 2", "S began 1,2", "C began 3", "A began 3", "T began 3", "S began 3"},
                 once("A", kCCTouchBegan,
                      [](Context& c) {
                          // Added while A handles touch 1, so C and T see neither touch 1 nor
                          // touch 2. At priority -10 each runs before the delegate of its own
                          // kind, giving C before A and T before S for touch 3.
                          c.add({"C", kTargeted, -10});
                          c.add({"T", kStandard, -10});
                      })},
        Scenario{"AddedAndRemovedDuringOneDispatchEndsUpRemoved",
                 {{"A", kTargeted, 0}},
                 {began({1}), began({2})},
                 {"A began 1", "A began 2"},
                 once("A", kCCTouchBegan,
                      [](Context& c) {
                          // The removal cancels the waiting addition, so C never receives a touch.
                          c.add({"C", kTargeted, -10});
                          c.dispatcher->removeDelegate(c["C"]);
                      })},
        Scenario{"RemovingAllDuringADispatchAlsoDropsWhatWasAddedDuringIt",
                 {{"A", kTargeted, 0}},
                 {began({1}), began({2})},
                 {"A began 1"},
                 once("A", kCCTouchBegan,
                      [](Context& c) {
                          // After this dispatch, the removal covers both A and the waiting C, so
                          // touch 2 reaches nobody.
                          c.add({"C", kTargeted, -10});
                          c.dispatcher->removeAllDelegates();
                      })},
        Scenario{"APriorityChangeDuringADispatchReordersOnlyAfterIt",
                 {{"A", kTargeted, 0}, {"B", kTargeted, 1}},
                 {began({1, 2}), began({3})},
                 {"A began 1", "B began 1", "A began 2", "B began 2", "B began 3", "A began 3"},
                 once("A", kCCTouchBegan, [](Context& c) { c.dispatcher->setPriority(-1, c["B"]); })},
        Scenario{"APriorityGivenToADelegateAddedDuringTheDispatchApplies",
                 {{"A", kTargeted, 0}},
                 {began({1}), began({2})},
                 {"A began 1", "C began 2", "A began 2"},
                 once("A", kCCTouchBegan,
                      [](Context& c) {
                          // C is still waiting to be added, yet setPriority finds it and moves it
                          // to -5, so for touch 2 C runs before A at priority 0.
                          c.add({"C", kTargeted, 5});
                          c.dispatcher->setPriority(-5, c["C"]);
                      })}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// --- set identity, the switch, both lists, priorities

class TouchDispatcherRules : public TouchDispatcherBase {};

TEST_F(TouchDispatcherRules, StandardDelegatesGetTheCallersSetUnlessTargetedHandlersCouldSwallow) {
    // With only standard handlers, touchesBegan passes the caller's own set object, which is
    // checked by address.
    TouchRecorder* s = ctx.add({"S", kStandard});
    UITouchSet passed = set({1, 2});
    dispatcher->touchesBegan(passed, nullptr);
    EXPECT_EQ(s->lastSet, &passed) << "no targeted handlers: the very set";

    // Once a swallowing targeted handler exists, standard delegates get a copy. A claims only
    // touch 1, so with touches 3 and 4 nothing is swallowed and the copy holds both.
    ctx.add({"A", kTargeted, 0, true, {1}});
    UITouchSet again = set({3, 4});
    dispatcher->touchesBegan(again, nullptr);
    EXPECT_NE(s->lastSet, &again) << "a copy that swallowing can change";
    EXPECT_EQ(ctx.log.back(), "S began 3,4");
}

TEST_F(TouchDispatcherRules, DispatchSwitchedOffDropsTouchesWithoutReleasingClaims) {
    ctx.add({"A", kTargeted, 0, true, {1}});
    auto* handler = static_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(ctx["A"]));
    UITouchSet one = set({1});
    dispatcher->touchesBegan(one, nullptr);
    // A claimed and swallowed touch 1, so its handler holds exactly that set.
    ASSERT_EQ(handler->claimedTouches(), one);

    // While dispatch is off, every phase is dropped before any delegate is asked, and the claim on
    // touch 1 stays in place.
    dispatcher->setDispatchEvents(false);
    dispatcher->touchesMoved(one, nullptr);
    dispatcher->touchesEnded(one, nullptr);
    dispatcher->touchesCancelled(one, nullptr);
    dispatcher->touchesBegan(set({2}), nullptr);
    EXPECT_EQ(ctx.log, std::vector<std::string>{"A began 1"});
    EXPECT_EQ(handler->claimedTouches(), one);

    // Back on, the kept claim still routes ended to A, and that end clears the claim.
    dispatcher->setDispatchEvents(true);
    dispatcher->touchesEnded(one, nullptr);
    EXPECT_EQ(ctx.log.back(), "A ended 1");
    EXPECT_TRUE(handler->claimedTouches().empty());
}

TEST_F(TouchDispatcherRules, OneObjectMayBeInBothLists) {
    // A targeted recorder that also answers the standard began callback and logs "X set".
    class Both : public TargetedAll, public CCTouchesBeganDelegate {
    public:
        void ccTouchesBegan(const UITouchSet& t, UIEvent*) override { context->log.push_back(name + " set"); }
    };
    auto* both = new Both();
    both->name = "X";
    both->context = &ctx;
    // Registered in ctx so that ctx releases it; the two add calls give it one handler in each
    // list.
    ctx.recorders["X"] = both;
    dispatcher->addTargetedDelegate(both, 0, false);
    dispatcher->addStandardDelegate(both, 0);
    send(began({1}));
    // The targeted line comes before the standard one.
    EXPECT_EQ(ctx.log, (std::vector<std::string>{"X began 1", "X set"}));

    dispatcher->removeDelegate(both);
    EXPECT_EQ(dispatcher->targetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->standardHandlers()->count(), 0u) << "removed from both lists at once";
}

TEST_F(TouchDispatcherRules, SetPriorityResortsBothLists) {
    ctx.add({"A", kTargeted, 0});
    ctx.add({"B", kTargeted, 10});
    ctx.add({"C", kTargeted, 20});
    ctx.add({"S", kStandard, 0});
    ctx.add({"T", kStandard, 5});
    // A moves from 0 to 15 and T from 5 to -1. Each list sorts by ascending priority: B 10, A 15,
    // C 20, then T -1, S 0.
    dispatcher->setPriority(15, ctx["A"]);
    dispatcher->setPriority(-1, ctx["T"]);
    EXPECT_EQ(delegatesOf(dispatcher->targetedHandlers()), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(delegatesOf(dispatcher->standardHandlers()), (std::vector<std::string>{"T", "S"}));
}

TEST_F(TouchDispatcherRules, FindHandlerSeesHandlersWaitingToBeAdded) {
    ctx.add({"A", kTargeted});
    CCTouchHandler* found = nullptr;
    ctx.during = once("A", kCCTouchBegan, [&](Context& c) {
        // W is added during the dispatch, so it is only waiting; findHandler still returns its
        // handler with the given priority.
        c.add({"W", kStandard, 3});
        found = c.dispatcher->findHandler(c["W"]);
    });
    send(began({1}));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->priority(), 3);
    // After the dispatch, the same handler object sits in the standard list.
    EXPECT_EQ(dispatcher->findHandler(ctx["W"]), found) << "then in the standard list";
    // A recorder that was made but never registered has no handler.
    EXPECT_EQ(dispatcher->findHandler(ctx.make({"none", kStandard})), nullptr);
}

TEST_F(TouchDispatcherRules, HandlersKeepTheirDelegatesAlive) {
    TouchRecorder* a = ctx.add({"A", kTargeted});
    TouchRecorder* s = ctx.add({"S", kStandard});
    pool.drain();  // the handlers now live in the lists only
    // One reference is ctx's from new and the other is the handler's; removing the handlers drops
    // theirs.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(s->retainCount(), 2u);
    dispatcher->removeDelegate(a);
    dispatcher->removeAllDelegates();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(s->retainCount(), 1u);
}

TEST_F(TouchDispatcherRules, HandlersKnowWhichCallbacksTheirDelegatesAnswer) {
    struct Row {
        Kind kind;
        int32_t bits;
    };
    // enabledSelectors holds one bit per answered callback; a kind that answers none gets 0.
    const Row rows[] = {
        {kTargeted, kCCTouchSelectorAllBits},
        {kTargetedBeganOnly, kCCTouchSelectorBeganBit},
        {kStandard, kCCTouchSelectorAllBits},
        {kStandardBeganEnded, kCCTouchSelectorBeganBit | kCCTouchSelectorEndedBit},
        {kStandardNone, 0},
    };
    int i = 0;
    for (const Row& row : rows) {
        // The names R0 to R4 keep each recorder distinct in ctx.
        TouchRecorder* r = ctx.add({"R" + std::to_string(i++), row.kind, 0});
        EXPECT_EQ(dispatcher->findHandler(r)->enabledSelectors(), row.bits) << "kind " << row.kind;
    }
}

TEST_F(TouchDispatcherRules, AddingAgainDuringADispatchFailsAtTheCall) {
    ctx.add({"A", kTargeted});
    // Adding A again while A is being called fails at once with the duplicate text.
    ctx.during = once("A", kCCTouchBegan, [](Context& c) { c.dispatcher->addTargetedDelegate(c["A"], 0, false); });
    EXPECT_EQ(preconditionText([&] { send(began({1})); }), "Delegate already added to touch dispatcher.");
    // The failure still unlocks the dispatcher, and A keeps a single handler.
    EXPECT_FALSE(dispatcher->locked());
    send(began({2}));
    EXPECT_EQ(ctx.log, (std::vector<std::string>{"A began 1", "A began 2"})) << "still there once";
    EXPECT_EQ(dispatcher->targetedHandlers()->count(), 1u);
}

TEST_F(TouchDispatcherRules, AFailingCallbackDoesNotLeaveTheDispatcherLocked) {
    ctx.add({"A", kTargeted});
    // The hook runs in every callback; here it queues B's addition and then fails an assertion.
    ctx.during = [](Context& c, const std::string&, unsigned) {
        c.add({"B", kStandard, 0});
        NSAssert(false, "callback failed");
    };
    EXPECT_EQ(preconditionText([&] { send(began({1})); }), "callback failed");
    // The assertion unwinds out of the dispatch, yet the lock is released.
    EXPECT_FALSE(dispatcher->locked());
    ctx.during = nullptr;
    send(began({2}));
    EXPECT_NE(dispatcher->findHandler(ctx["B"]), nullptr) << "the waiting addition is applied by the next dispatch";
}

TEST_F(TouchDispatcherRules, Preconditions) {
    TouchRecorder* a = ctx.add({"A", kTargeted});
    TouchRecorder* s = ctx.add({"S", kStandard});
    // stranger and plain are made but never registered; plain is a standard recorder and lacks
    // ccTouchBegan.
    TouchRecorder* stranger = ctx.make({"X", kTargeted});
    TouchRecorder* plain = ctx.make({"P", kStandard});
    struct Row {
        std::function<void()> call;
        const char* text;
    };
    // Each row breaks one precondition, and its text must match exactly.
    const Row rows[] = {
        {[&] { new CCTouchDispatcher(); }, "Attempted to allocate a second instance of a singleton."},
        {[&] { dispatcher->addTargetedDelegate(a, 5, true); }, "Delegate already added to touch dispatcher."},
        {[&] { dispatcher->addStandardDelegate(s, -5); }, "Delegate already added to touch dispatcher."},
        {[&] { dispatcher->setPriority(1, nullptr); }, "Got nil touch delegate!"},
        {[&] { dispatcher->setPriority(1, stranger); }, "Delegate not found!"},
        {[&] { dispatcher->touches(set({1}), nullptr, 4); }, "Invalid idx value"},
        {[&] { dispatcher->addStandardDelegate(nullptr, 0); }, "Touch delegate may not be nil"},
        {[&] { dispatcher->addTargetedDelegate(nullptr, 0, false); }, "Touch delegate may not be nil"},
        {[&] { dispatcher->addTargetedDelegate(plain, 0, false); }, "Targeted touch delegate must answer ccTouchBegan"},
    };
    for (const Row& row : rows) EXPECT_EQ(preconditionText(row.call), row.text);

    // None of the failed calls changed the lists, the priorities or the log.
    EXPECT_EQ(delegatesOf(dispatcher->targetedHandlers()), std::vector<std::string>{"A"});
    EXPECT_EQ(delegatesOf(dispatcher->standardHandlers()), std::vector<std::string>{"S"});
    EXPECT_EQ(dispatcher->findHandler(a)->priority(), 0);
    EXPECT_EQ(ctx.log, std::vector<std::string>{});

    // Neither call throws, and both leave the lists as they were.
    dispatcher->removeDelegate(nullptr);
    dispatcher->removeDelegate(stranger);
    EXPECT_EQ(dispatcher->targetedHandlers()->count() + dispatcher->standardHandlers()->count(), 2u)
        << "removing nil or a stranger does nothing";
}

// --- the director's view hands its touches to the dispatcher

TEST_F(TouchDispatcherRules, TheDirectorWiresItsViewToTheDispatcherAndClearsItAtTheEnd) {
    // Holds the fake clock at 1000.0 until clock leaves scope.
    ns::ScopedFakeClock clock{1000.0};
    EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
    ASSERT_NE(view, nullptr);
    ccGLStateResetVertexAttribs();
    // Switched off first, so the check below shows that setOpenGLView turns dispatch back on.
    dispatcher->setDispatchEvents(false);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(view);
    EXPECT_EQ(view->touchDelegate(), dispatcher);
    EXPECT_TRUE(dispatcher->dispatchEvents());

    ctx.add({"A", kTargeted, 0, false, {1}});
    ctx.add({"S", kStandard});
    UITouchSet one = set({1});
    // Touches sent to the view reach both delegates through the dispatcher; A claims without
    // swallowing, so S sees the touch too.
    view->touchesBegan(one, nullptr);
    view->touchesEnded(one, nullptr);
    EXPECT_EQ(ctx.log, (std::vector<std::string>{"A began 1", "S began 1", "A ended 1", "S ended 1"}));

    // Purging the director leaves both handler lists empty.
    CCDirector::purgeSharedDirector();
    EXPECT_EQ(dispatcher->targetedHandlers()->count(), 0u);
    EXPECT_EQ(dispatcher->standardHandlers()->count(), 0u);
}
