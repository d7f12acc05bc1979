// Instant actions: visibility, flips, place, and the call-back forms.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "actions/CCActionInstant.h"

using namespace actiontest;

namespace {
// A call-back object that journals what it is called with.
class Listener : public NSObject {
public:
    // The journal is borrowed and must outlive the listener; the name prefixes every entry so that
    // two listeners writing to one journal can be told apart.
    explicit Listener(Journal* journal, std::string name = "L") : journal(journal), name(std::move(name)) {}
    void done() { journal->push_back(name + ".done"); }
    // A null node is written as -99, so a call-back that got no node shows up in the journal
    // instead of crashing.
    void doneWithNode(CCNode* node) { journal->push_back(name + ".node(" + std::to_string(node ? node->tag() : -99) + ")"); }
    void doneWithData(CCNode* node, void* data) {
        // The data pointer is read as an int, so each CCCallFuncND built with these methods must
        // be handed the address of an int.
        journal->push_back(name + ".data(" + std::to_string(node ? node->tag() : -99) + "," +
                           std::to_string(*static_cast<int*>(data)) + ")");
    }
    void doneWithObject(NSObject* o) { journal->push_back(name + ".object(" + (o ? o->className() : "null") + ")"); }

    Journal* journal;
    std::string name;
    // When set, the destructor writes true here, so a test can see the exact moment reference
    // counting ends the listener.
    bool* died = nullptr;

protected:
    // The destructor is protected, so outside code cannot delete a listener directly; the tests
    // end each one with release.
    ~Listener() override {
        if (died) *died = true;
    }
};

// Another class with a member of the same shape.
class OtherListener : public Listener {
public:
    using Listener::Listener;
    // Virtual, so a member pointer taken from OtherListener::hook still dispatches to
    // LoudListener's override when it is invoked on a LoudListener.
    virtual void hook(CCNode*, void*) { journal->push_back(name + ".hook"); }
};

class LoudListener : public OtherListener {
public:
    using OtherListener::OtherListener;
    void hook(CCNode*, void*) override { journal->push_back(name + ".loudHook"); }
};
}  // namespace

class ActionInstant : public ActionFixture {};

// Each case gets a fresh sprite and checks three things: the effect is already there when run
// returns, it still holds after one frame, and the manager keeps nothing for the sprite.
TEST_F(ActionInstant, VisibilityFlipAndPlaceActAtTheStart) {
    const struct {
        const char* name;
        std::function<CCFiniteTimeAction*()> make;
        std::function<void(TestSprite*)> setUp;
        std::function<bool(TestSprite*)> check;
    } cases[] = {
        {"show", [] { return CCShow::action(); }, [](TestSprite* s) { s->setVisible(false); },
         [](TestSprite* s) { return s->visible(); }},
        {"hide", [] { return CCHide::action(); }, [](TestSprite*) {}, [](TestSprite* s) { return !s->visible(); }},
        {"toggle a visible node", [] { return CCToggleVisibility::action(); }, [](TestSprite*) {},
         [](TestSprite* s) { return !s->visible(); }},
        {"toggle a hidden node", [] { return CCToggleVisibility::action(); },
         [](TestSprite* s) { s->setVisible(false); }, [](TestSprite* s) { return s->visible(); }},
        {"flip x", [] { return CCFlipX::actionWithFlipX(true); }, [](TestSprite*) {},
         [](TestSprite* s) { return s->flipX && !s->flipY; }},
        {"flip y", [] { return CCFlipY::actionWithFlipY(true); }, [](TestSprite*) {},
         [](TestSprite* s) { return s->flipY && !s->flipX; }},
        {"place", [] { return CCPlace::actionWithPosition({12, 34}); }, [](TestSprite*) {},
         [](TestSprite* s) { return s->position() == CGPointMake(12, 34); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite* s = sprite();
        c.setUp(s);
        CCFiniteTimeAction* a = c.make();
        // Instant actions report a zero duration.
        EXPECT_EQ(a->duration(), 0);
        run(a, s);
        // The effect must be visible right after run, before any frame is stepped.
        EXPECT_TRUE(c.check(s)) << "inside the add";
        EXPECT_TRUE(a->isDone());
        frame(0.016f);
        EXPECT_TRUE(c.check(s));
        // A finished instant action must have been removed from the manager by now.
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
    }
}

// Each instant action's reverse has a fixed class: show and hide swap, and every other class
// reverses to itself.
TEST_F(ActionInstant, ReversesAndCopies) {
    const struct {
        CCFiniteTimeAction* action;
        const char* reverseClass;
    } cases[] = {
        {CCShow::action(), "CCHide"},
        {CCHide::action(), "CCShow"},
        {CCToggleVisibility::action(), "CCToggleVisibility"},
        {CCFlipX::actionWithFlipX(true), "CCFlipX"},
        {CCFlipY::actionWithFlipY(false), "CCFlipY"},
        {CCPlace::actionWithPosition({1, 2}), "CCPlace"},
        {CCCallBlock::actionWithBlock([] {}), "CCCallBlock"},
    };
    for (const auto& c : cases) {
        CCFiniteTimeAction* r = c.action->reverse();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->className(), c.reverseClass);
        // A reverse is always a new object, even when its class matches the original.
        EXPECT_NE(r, c.action);
        CCFiniteTimeAction* copy = ns_copy(c.action);
        EXPECT_EQ(copy->className(), c.action->className());
        // The test releases each copy it made with ns_copy.
        copy->release();
    }
    // A flip's reverse inverts its flag: FlipX(true) reverses to false, and FlipY(false) reverses
    // to true.
    EXPECT_FALSE(static_cast<CCFlipX*>(CCFlipX::actionWithFlipX(true)->reverse())->flipX());
    EXPECT_TRUE(static_cast<CCFlipY*>(CCFlipY::actionWithFlipY(false)->reverse())->flipY());

    // A toggle and its reverse bring the node back.
    TestSprite* s = sprite();
    // The same toggle is run, then its reverse, on a visible node; the two flips cancel out and
    // the node ends visible.
    CCFiniteTimeAction* toggle = CCToggleVisibility::action();
    run(toggle, s);
    run(toggle->reverse(), s);
    EXPECT_TRUE(s->visible());
}

// All seven call-back forms fire during run itself, so the journal holds every entry in order
// before any frame.
TEST_F(ActionInstant, CallFuncFormsCallBeforeRunActionReturns) {
    Listener* l = new Listener(&journal);
    int data = 42;
    TestSprite* s = sprite();
    // Tag 7 appears in the entries of the forms that pass the node.
    s->setTag(7);
    CCArray* arg = CCArray::array();
    run(CCCallFunc::actionWithTarget(l, callfunc_selector(Listener::done)), s);
    run(CCCallFuncN::actionWithTarget(l, callfuncN_selector(Listener::doneWithNode)), s);
    run(CCCallFuncND::actionWithTarget(l, callfuncND_selector(Listener::doneWithData), &data), s);
    run(CCCallFuncO::actionWithTarget(l, callfuncO_selector(Listener::doneWithObject), arg), s);
    run(CCCallBlock::actionWithBlock([&] { journal.push_back("block"); }), s);
    run(CCCallBlockN::actionWithBlock([&](CCNode* n) { journal.push_back("blockN(" + std::to_string(n->tag()) + ")"); }),
        s);
    // The argument object reaches the block, and className gives "CCArray" in the journal.
    run(CCCallBlockO::actionWithBlock([&](NSObject* o) { journal.push_back("blockO(" + o->className() + ")"); }, arg),
        s);
    EXPECT_EQ(journal, (Journal{"L.done", "L.node(7)", "L.data(7,42)", "L.object(CCArray)", "block", "blockN(7)",
                                "blockO(CCArray)"}));
    frame(0.016f);
    // A later frame must not call any of them a second time.
    EXPECT_EQ(journal.size(), 7u) << "no second call";
    // The data pointer is only passed through; the value it points at is unchanged.
    EXPECT_EQ(data, 42);
    l->release();
}

// In a sequence the call-back fires only when the move before it ends.
TEST_F(ActionInstant, CallBackAtTheEndOfASequence) {
    Listener* l = new Listener(&journal);
    TestSprite* s = sprite();
    s->setTag(3);
    run(CCSequence::actions({CCMoveBy::actionWithDuration(1, {100, 0}),
                             CCCallFuncN::actionWithTarget(l, callfuncN_selector(Listener::doneWithNode))}),
        s);
    // Frames of 0 and 0.5 s cover half of the 1 s move, so nothing has fired yet.
    frames({0, 0.5f});
    EXPECT_TRUE(journal.empty());
    // The second 0.5 s finishes the move at x = 100 and fires the call-back with tag 3 in the same
    // frame.
    frame(0.5f);
    EXPECT_EQ(journal, (Journal{"L.node(3)"}));
    EXPECT_EQ(s->position().x, 100);
    // One more frame must not repeat the call.
    frame(0.5f);
    EXPECT_EQ(journal.size(), 1u);
    l->release();
}

// The call-back action holds its target and its argument for as long as it exists.
TEST_F(ActionInstant, CallBackObjectsAreHeldUntilTheActionGoes) {
    bool listenerDied = false, argDied = false;
    struct Arg : NSObject {
        bool* died;
        explicit Arg(bool* d) : died(d) {}
        ~Arg() override { *died = true; }
    };
    Listener* l = new Listener(&journal);
    l->died = &listenerDied;
    Arg* arg = new Arg(&argDied);
    {
        // The action is made inside its own pool, so what ends it here is this block's pool and
        // the release below.
        NSAutoreleasePool inner;
        CCCallFuncO* a = CCCallFuncO::actionWithTarget(l, callfuncO_selector(Listener::doneWithObject), arg);
        a->retain();
        // The test drops its own references here, so only the action keeps the listener and the
        // argument alive.
        l->release();
        arg->release();
        EXPECT_FALSE(listenerDied);
        EXPECT_FALSE(argDied);
        // After this release and the pool's end, the action goes, and it takes both held objects
        // with it.
        a->release();
    }
    EXPECT_TRUE(listenerDied);
    EXPECT_TRUE(argDied);
}

// A copy keeps its original's target, selector, data and argument, so running only the copies
// yields the same journal the originals would.
TEST_F(ActionInstant, CopiesCarryTheirCallBacks) {
    Listener* l = new Listener(&journal);
    int data = 5;
    TestSprite* s = sprite();
    s->setTag(1);
    CCArray* arg = CCArray::array();
    std::vector<CCFiniteTimeAction*> originals{
        CCCallFunc::actionWithTarget(l, callfunc_selector(Listener::done)),
        CCCallFuncN::actionWithTarget(l, callfuncN_selector(Listener::doneWithNode)),
        CCCallFuncND::actionWithTarget(l, callfuncND_selector(Listener::doneWithData), &data),
        CCCallFuncO::actionWithTarget(l, callfuncO_selector(Listener::doneWithObject), arg),
        CCCallBlockO::actionWithBlock([&](NSObject* o) { journal.push_back("blockO(" + o->className() + ")"); }, arg),
    };
    for (CCFiniteTimeAction* a : originals) {
        CCFiniteTimeAction* copy = ns_copy(a);
        EXPECT_EQ(copy->className(), a->className());
        run(copy, s);
        copy->release();
    }
    EXPECT_EQ(journal, (Journal{"L.done", "L.node(1)", "L.data(1,5)", "L.object(CCArray)", "blockO(CCArray)"}));
    l->release();
}

// setTargetCallback swaps the target, and the member pointer to the virtual hook then dispatches
// on the new object, so LoudListener's override runs instead of OtherListener's.
TEST_F(ActionInstant, CallFuncNDCallsTheCurrentTargetsMethod) {
    int data = 1;
    OtherListener* quiet = new OtherListener(&journal, "quiet");
    LoudListener* loud = new LoudListener(&journal, "loud");
    TestSprite* s = sprite();
    CCCallFuncND* a = CCCallFuncND::actionWithTarget(quiet, callfuncND_selector(OtherListener::hook), &data);
    a->setTargetCallback(loud);
    run(a, s);
    EXPECT_EQ(journal, (Journal{"loud.loudHook"}));
    // The selector stays set after the target has been swapped and the action has run.
    EXPECT_TRUE(static_cast<bool>(a->callbackMethod()));
    quiet->release();
    loud->release();
}

// The description starts with the class, hex address, tag and target class name; only its last
// character is checked after the selector text.
TEST_F(ActionInstant, DescriptionNamesTheCallBackClass) {
    Listener* l = new Listener(&journal);
    CCCallFunc* a = CCCallFunc::actionWithTarget(l, callfunc_selector(Listener::done));
    a->setTag(2);
    std::string d = a->description();
    std::string prefix = "<CCCallFunc = " + ns::hexAddress(a) + " | Tag = 2 | target = Listener | selector = ";
    EXPECT_EQ(d.substr(0, prefix.size()), prefix);
    EXPECT_EQ(d.back(), '>');
    l->release();
}

TEST_F(ActionInstant, BlockCallbackStandsAsATarget) {
    NSObject* sender = CCArray::array();
    NSObject* seen = nullptr;
    // This block takes a sender argument and stores it in seen.
    CCBlockCallback* withSender = CCBlockCallback::callbackWithBlock([&](NSObject* o) { seen = o; });
    // The call is made through a member pointer, the same way a CCCallFuncO target is invoked.
    SEL_CallFuncO sel = callfuncO_selector(CCBlockCallback::ccCallbackBlockWithSender);
    (withSender->*sel)(sender);
    EXPECT_EQ(seen, sender);
    // The no-argument entry point hands the sender block null, so seen goes back to nullptr.
    withSender->ccCallbackBlock();
    EXPECT_EQ(seen, nullptr);

    int calls = 0;
    // A block with no parameter runs from both entry points; the sender is ignored, so the count
    // reaches 2.
    CCBlockCallback* plain = CCBlockCallback::callbackWithBlock(std::function<void()>([&] { calls++; }));
    plain->ccCallbackBlock();
    plain->ccCallbackBlockWithSender(sender);
    EXPECT_EQ(calls, 2);
}
