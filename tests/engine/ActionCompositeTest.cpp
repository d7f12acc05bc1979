// Actions that run other actions: sequence, repeat, spawn, repeat for ever,
// speed, reverse time, and the follow action.
#include <gtest/gtest.h>

#include <cmath>

#include "ActionTestSupport.h"
#include "Platforms/Linux/EAGLView.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"

using namespace actiontest;

// Runs composite actions through the fixture's action manager with frame(dt).
class ActionComposite : public ActionFixture {};

namespace {
// One table row: make builds a fresh action, dts are the frame steps, probe reads a sprite
// property, and expected holds that property after each frame.
struct ValueCase {
    const char* name;
    std::function<CCAction*()> make;
    std::vector<float> dts;
    std::function<float(TestSprite*)> probe;
    std::vector<float> expected;  // after each frame
};

// Probe for the fade rows: the sprite's opacity.
float opa(TestSprite* s) { return s->opacity(); }
}  // namespace

// (action, frame times) -> property after every frame.
TEST_F(ActionComposite, PropertyValuesFrameByFrame) {
    // The first frame only starts the clock, so progress begins at 0. Rotating 90 degrees per
    // second in 0.5 s frames adds 45 each frame, reaching 270 after three repeats, while one 2.5 s
    // frame crosses two whole repetitions to 225. With repeat for ever, 0.4 s frames put the
    // fourth frame at 1.2 s, so x reads 120, not 100: the 0.2 s overshoot carries into the next
    // move.
    const ValueCase cases[] = {
        {"sequence jumping past its split",
         [] {
             // Two 1 s moves make a 2 s sequence. After the 1.5 s frame the first move has run
             // out, so x is 100.
             return CCSequence::actions({CCMoveBy::actionWithDuration(1, {100, 0}),
                                         CCMoveBy::actionWithDuration(1, {0, 100})});
         },
         {0, 1.5f},
         posX,
         {0, 100}},
        {"... and its second part",
         [] {
             // The 1.5 s frame is half-way through the second move, so y is 50; 0.5 s more
             // finishes it at 100.
             return CCSequence::actions({CCMoveBy::actionWithDuration(1, {100, 0}),
                                         CCMoveBy::actionWithDuration(1, {0, 100})});
         },
         {0, 1.5f, 0.5f},
         posY,
         {0, 50, 100}},
        {"sequence with a zero first part",
         [] {
             // A zero-length MoveTo counts as done once any time passes, so x jumps to 10 on the
             // 0.001 s frame and then stays there.
             return CCSequence::actions({CCMoveTo::actionWithDuration(0, {10, 0}),
                                         CCMoveBy::actionWithDuration(1, {0, 100})});
         },
         {0, 0.001f, 0.5f},
         posX,
         {0, 10, 10}},
        {"repeat of a rotate-by, three times",
         [] { return CCRepeat::actionWithAction(CCRotateBy::actionWithDuration(1, 90), 3); },
         {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         rot,
         {0, 45, 90, 135, 180, 225, 270}},
        {"repeat jumping over a whole repetition",
         [] { return CCRepeat::actionWithAction(CCRotateBy::actionWithDuration(1, 90), 3); },
         {0, 2.5f, 0.5f},
         rot,
         {0, 225, 270}},
        {"repeat for ever carrying its overshoot",
         [] { return CCRepeatForever::actionWithAction(CCMoveBy::actionWithDuration(1, {100, 0})); },
         {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f},
         posX,
         {0, 40, 80, 120, 160, 200}},
        {"spawn: the longer move",
         [] {
             // A spawn runs both parts together and lasts as long as the longer: x follows the 2 s
             // move, reaching 50, 100 and 200.
             return CCSpawn::actions({CCMoveBy::actionWithDuration(2, {200, 0}), CCFadeOut::actionWithDuration(1)});
         },
         {0, 0.5f, 0.5f, 1},
         posX,
         {0, 50, 100, 200}},
        {"spawn: the shorter fade ends halfway",
         [] {
             // The 1 s fade goes from 255 to 127 at 0.5 s and holds 0 from 1 s on, while the move
             // keeps going.
             return CCSpawn::actions({CCMoveBy::actionWithDuration(2, {200, 0}), CCFadeOut::actionWithDuration(1)});
         },
         {0, 0.5f, 0.5f, 1},
         opa,
         {255, 127, 0, 0}},
        {"speed 2",
         [] { return CCSpeed::actionWithAction(CCMoveBy::actionWithDuration(2, {200, 0}), 2); },
         {0, 0.25f, 0.25f, 0.25f, 0.25f},
         posX,
         {0, 50, 100, 150, 200}},
        {"reverse time",
         [] { return CCReverseTime::actionWithAction(CCMoveBy::actionWithDuration(1, {100, 0})); },
         {0, 0.5f, 0.5f},
         posX,
         {100, 50, 0}},
        {"an ease of a sequence eases the whole timeline",
         [] {
             // In the speed row, each 0.25 s frame is 0.5 s of the 2 s move (50 px). Reverse time
             // feeds the move 1 minus its progress, so x starts at 100. Here rate 2 squares the
             // progress of the whole 2 s sequence: at 1 s, 0.5² × 200 = 50, and at 1.5 s, 0.5625 ×
             // 200 = 112.5, which crosses the split rather than easing each move alone.
             return CCEaseIn::actionWithAction(
                 static_cast<CCActionInterval*>(CCSequence::actions(
                     {CCMoveBy::actionWithDuration(1, {100, 0}), CCMoveBy::actionWithDuration(1, {100, 0})})),
                 2);
         },
         {0, 1, 0.5f},
         posX,
         {0, 50, 112.5f}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite* s = sprite();
        run(c.make(), s);
        ASSERT_EQ(c.dts.size(), c.expected.size());
        for (size_t i = 0; i < c.dts.size(); i++) {
            frame(c.dts[i]);
            EXPECT_NEAR(c.probe(s), c.expected[i], 1e-3) << "frame " << i;
        }
        // Each row uses its own sprite; removing the action keeps later rows' frames from stepping
        // it.
        manager->removeAllActionsFromTarget(s);
    }
}

// --- sequence -------------------------------------------------------------------------

TEST_F(ActionComposite, SequencePartsAreStartedLazilyAndEndedBeforeTheNext) {
    // Each row drives the action by direct calls, bypassing the manager, and compares the
    // recorders' journal.
    struct Case {
        const char* name;
        std::function<CCFiniteTimeAction*(Journal*)> make;
        std::function<void(CCFiniteTimeAction*, NSObject*)> drive;
        Journal expected;
    } cases[] = {
        {"one frame past the split",
         [](Journal* j) { return CCSequence::actions({Recorder::make("A", 1, j), Recorder::make("B", 1, j)}); },
         [](CCFiniteTimeAction* a, NSObject* t) {
             a->startWithTarget(t);
             a->step(0);
             a->step(1.5f);
         },
         {"A.start", "A.update(0)", "A.update(1)", "A.stop", "B.start", "B.update(0.5)"}},
        {"first progress beyond the split",
         [](Journal* j) { return CCSequence::actions({Recorder::make("A", 1, j), Recorder::make("B", 1, j)}); },
         [](CCFiniteTimeAction* a, NSObject* t) {
             a->startWithTarget(t);
             // The first update already lies beyond the split at 0.5, so A is finished with
             // update(1) and stopped before B starts at its own 0.5.
             a->update(0.75f);
         },
         {"A.start", "A.update(1)", "A.stop", "B.start", "B.update(0.5)"}},
        {"instant first part (split 0)",
         [](Journal* j) {
             // An instant first part puts the split at 0, so the block runs on the first step and
             // B starts at once with update(0).
             return CCSequence::actions(
                 {CCCallBlock::actionWithBlock([j] { j->push_back("call"); }), Recorder::make("B", 1, j)});
         },
         [](CCFiniteTimeAction* a, NSObject* t) {
             a->startWithTarget(t);
             a->step(0);
             a->step(0.5f);
         },
         {"call", "B.start", "B.update(0)", "B.update(0.5)"}},
        {"running backwards restarts the first part",
         [](Journal* j) {
             // Reverse time maps update(0) to sequence progress 1: A runs out and B reaches 1.
             // Then 0.25 maps to 0.75, B at 0.5, and 0.75 maps to 0.25, back before the split, so
             // B is finished and stopped and A restarts at 0.5.
             return CCReverseTime::actionWithAction(
                 CCSequence::actions({Recorder::make("A", 1, j), Recorder::make("B", 1, j)}));
         },
         [](CCFiniteTimeAction* a, NSObject* t) {
             a->startWithTarget(t);
             a->update(0);
             a->update(0.25f);
             a->update(0.75f);
         },
         {"A.start", "A.update(1)", "A.stop", "B.start", "B.update(1)", "B.update(0.5)", "B.update(1)", "B.stop",
          "A.start", "A.update(0.5)"}},
        {"stop stops both parts",
         [](Journal* j) { return CCSequence::actions({Recorder::make("A", 1, j), Recorder::make("B", 1, j)}); },
         [](CCFiniteTimeAction* a, NSObject* t) {
             // Stopping a sequence that never stepped still passes stop to both parts.
             a->startWithTarget(t);
             a->stop();
         },
         {"A.stop", "B.stop"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        TestSprite* s = sprite();
        c.drive(c.make(&journal), s);
        EXPECT_EQ(journal, c.expected);
    }
}

// actions folds left: {a, b, c} becomes a sequence of sequence(a, b) with c. A single action comes
// back as itself, and a nullptr ends the list, so c is dropped and the duration is 1 + 2 = 3.
TEST_F(ActionComposite, SequenceFoldsFromTheLeft) {
    Recorder* a = Recorder::make("A", 1, &journal);
    Recorder* b = Recorder::make("B", 2, &journal);
    Recorder* c = Recorder::make("C", 0.5f, &journal);
    EXPECT_EQ(CCSequence::actions({a}), a);
    EXPECT_EQ(CCSequence::actions({nullptr, a}), nullptr);
    EXPECT_EQ(CCSequence::actions({a, b, nullptr, c}) ->duration(), 3.0f);

    auto* abc = dynamic_cast<CCSequence*>(CCSequence::actions({a, b, c}));
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(abc->duration(), 3.5f);
    EXPECT_EQ(abc->second(), c);
    auto* ab = dynamic_cast<CCSequence*>(abc->first());
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->first(), a);
    EXPECT_EQ(ab->second(), b);

    CCArray* array = CCArray::array();
    array->addObject(a);
    array->addObject(b);
    auto* fromArray = dynamic_cast<CCSequence*>(CCSequence::actionsWithArray(array));
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->first(), a);
    // An empty array gives no sequence at all.
    EXPECT_EQ(CCSequence::actionsWithArray(CCArray::array()), nullptr);

    // Spawns fold the same way.
    auto* spawn = dynamic_cast<CCSpawn*>(CCSpawn::actions({a, b, c}));
    ASSERT_NE(spawn, nullptr);
    EXPECT_EQ(spawn->duration(), 2.0f);
}

// Each call must throw ns::PreconditionFailure with exactly the text listed; the re-init rows
// reuse an action the pair already holds.
TEST_F(ActionComposite, PairsRefuseNilAndReuse) {
    Recorder* a = Recorder::make("A", 1, &journal);
    Recorder* b = Recorder::make("B", 1, &journal);
    CCSequence* seq = CCSequence::actionOne(a, b);
    CCSpawn* spawn = CCSpawn::actionOne(a, b);
    CCReverseTime* rev = CCReverseTime::actionWithAction(a);
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { CCSequence::actionOne(a, nullptr); }, "Sequence: arguments must be non-nil"},
        {[&] { seq->initOne(a, Recorder::make("C", 1, &journal)); },
         "Sequence: re-init using the same parameters is not supported"},
        {[&] { CCSpawn::actionOne(nullptr, b); }, "Spawn: arguments must be non-nil"},
        {[&] { spawn->initOne(Recorder::make("C", 1, &journal), b); },
         "Spawn: reinit using same parameters is not supported"},
        {[&] { CCReverseTime::actionWithAction(nullptr); }, "CCReverseTime: action should not be nil"},
        {[&] { rev->initWithAction(a); }, "CCReverseTime: re-init doesn't support using the same arguments"},
        {[&] { CCRepeat::actionWithAction(nullptr, 2); }, "Repeat: argument action must be non-nil"},
        {[&] { CCRepeatForever::actionWithAction(nullptr); }, "RepeatForever: argument action must be non-nil"},
        {[&] { CCSpeed::actionWithAction(nullptr, 2); }, "Speed: argument action must be non-nil"},
    };
    for (auto& c : cases) {
        try {
            c.call();
            // Reached only when the call did not throw.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
}

// --- repeat ---------------------------------------------------------------------------------

TEST_F(ActionComposite, RepeatRestartsItsActionAtEveryBoundary) {
    TestSprite* s = sprite();
    CCRepeat* r = CCRepeat::actionWithAction(Recorder::make("A", 1, &journal), 2);
    run(r, s);
    frames({0, 0.5f, 1.0f});
    EXPECT_FALSE(r->isDone());
    frame(0.5f);
    // At 1.5 s A completes and restarts at its 0.5; at 2 s it completes again. The repeat then
    // starts and stops A once more at the end.
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "A.update(0.5)", "A.update(1)", "A.stop", "A.start",
                                "A.update(0.5)", "A.update(1)", "A.stop", "A.start", "A.update(0)", "A.stop",
                                "A.stop"}));  // the last from the manager's stop of the finished repeat
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
}

// Float boundaries come out a hair above or below 1 for many counts; the repeat must end anyway.
TEST_F(ActionComposite, RepeatEndsForEveryCountAndDuration) {
    // r is retained so it can still be checked after the manager drops it. The frame cap keeps a
    // repeat that never ends from hanging the test.
    for (float inner : {0.1f, 0.3f, 1.0f / 3.0f, 1.0f}) {
        for (uint32_t count = 1; count <= 24; count++) {
            SCOPED_TRACE("inner " + num(inner) + " x " + std::to_string(count));
            TestSprite* s = sprite();
            CCRepeat* r = CCRepeat::actionWithAction(CCRotateBy::actionWithDuration(inner, 10), count);
            r->retain();
            run(r, s);
            frame(0);
            int frames = 0;
            while (!r->isDone() && frames < 10000) {
                frame(inner / 4);
                frames++;
            }
            EXPECT_TRUE(r->isDone());
            // total() must equal the requested count even when rounding lands a boundary just off
            // 1.
            EXPECT_EQ(r->total(), count);
            EXPECT_NEAR(s->rotation(), 10.0f * count, 1e-3);
            EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
            r->release();
        }
    }
}

// The first call happens when the action is started; the rest run over the following frames, and a
// count of 0 never calls the block.
TEST_F(ActionComposite, RepeatOfAnInstantRunsItTheRequestedNumberOfTimes) {
    for (uint32_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        int calls = 0;
        TestSprite* s = sprite();
        run(CCRepeat::actionWithAction(CCCallBlock::actionWithBlock([&] { calls++; }), count), s);
        EXPECT_EQ(calls, count > 0 ? 1 : 0);  // at the start
        frame(0);
        frame(0.1f);
        frame(0.1f);
        EXPECT_EQ(calls, int(count));
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
    }
}

// With a count of 0 the inner recorder is never started, and the repeat is gone after the first
// frame.
TEST_F(ActionComposite, RepeatOfZeroRunsNothingAndEndsAtOnce) {
    TestSprite* s = sprite();
    run(CCRepeat::actionWithAction(Recorder::make("A", 1, &journal), 0), s);
    frame(0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
}

// --- spawn, repeat for ever, speed ----------------------------------------------------------------

TEST_F(ActionComposite, SpawnLengthensTheShorterWithADelay) {
    // The shorter 1 s fade is wrapped in a sequence with a 1 s delay (2 − 1), so both parts last 2
    // s; equal durations need no wrapping.
    CCSpawn* spawn = CCSpawn::actionOne(CCMoveBy::actionWithDuration(2, {1, 0}), CCFadeOut::actionWithDuration(1));
    EXPECT_EQ(spawn->duration(), 2.0f);
    auto* lengthened = dynamic_cast<CCSequence*>(spawn->two());
    ASSERT_NE(lengthened, nullptr);
    EXPECT_EQ(lengthened->first()->className(), "CCFadeOut");
    EXPECT_EQ(lengthened->second()->className(), "CCDelayTime");
    EXPECT_EQ(lengthened->second()->duration(), 1.0f);
    EXPECT_EQ(spawn->one()->className(), "CCMoveBy");

    CCSpawn* equal = CCSpawn::actionOne(CCMoveBy::actionWithDuration(1, {1, 0}), CCFadeOut::actionWithDuration(1));
    EXPECT_EQ(equal->two()->className(), "CCFadeOut");
}

// Elapsed time after the frames is 0, 0.4, 0.8 and 1.2. At 1.2 s A is finished with update(1),
// restarted with update(0), and then given the 0.2 overshoot.
TEST_F(ActionComposite, RepeatForeverRestartsWithItsStartStateThenTheOvershoot) {
    TestSprite* s = sprite();
    CCRepeatForever* forever = CCRepeatForever::actionWithAction(Recorder::make("A", 1, &journal));
    run(forever, s);
    frames({0.4f, 0.4f, 0.4f, 0.4f});
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "A.update(0.4)", "A.update(0.8)", "A.update(1)",
                                "A.start", "A.update(0)", "A.update(0.2)"}));
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 1u);
}

// At speed 2, 0.25 s covers 0.5 s of 2 s, giving x 50. At 0.5, a 0.5 s frame adds 0.25 s, giving
// 75. At 4, 1 s covers 4 s, which finishes the move at 200, and the action is removed.
TEST_F(ActionComposite, SpeedCanChangeWhileRunningAndFollowsItsActionForDone) {
    TestSprite* s = sprite();
    CCSpeed* speed = CCSpeed::actionWithAction(CCMoveBy::actionWithDuration(2, {200, 0}), 2);
    run(speed, s);
    frames({0, 0.25f});
    EXPECT_FLOAT_EQ(s->position().x, 50);
    speed->setSpeed(0.5f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(s->position().x, 75);
    EXPECT_FALSE(speed->isDone());
    speed->setSpeed(4);
    frame(1);
    EXPECT_FLOAT_EQ(s->position().x, 200);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
}

// --- follow ---------------------------------------------------------------------------------

class ActionFollow : public ActionFixture {
protected:
    // A 480 × 320 view gives the director the window size that the follow boundaries are computed
    // from.
    void SetUp() override {
        ActionFixture::SetUp();
        // The window size comes from the view.
        EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, 480, 320));
        ASSERT_NE(view, nullptr);
        CCDirector::sharedDirector()->setOpenGLView(view);
        ASSERT_EQ(CCDirector::sharedDirector()->winSize(), CGSizeMake(480, 320));
    }
    void TearDown() override {
        // Purges the director so the next test does not inherit this view.
        CCDirector::purgeSharedDirector();
        ActionFixture::TearDown();
    }
};

TEST_F(ActionFollow, KeepsTheFollowedNodeInTheMiddle) {
    TestSprite* world = sprite();
    TestSprite* hero = sprite();
    hero->setPosition({300, 200});
    run(CCFollow::actionWithTarget(hero), world);
    frame(0.016f);
    // The world is moved so the hero lands at the window centre (240, 160).
    EXPECT_EQ(world->position(), CGPointMake(240 - 300, 160 - 200));
}

// With a 1000 × 800 world in a 480 × 320 window, x is clamped to -520..0 and y to -480..0. The
// hero at 500, 400 gives 240 − 500 = −260 and 160 − 400 = −240. At 10, 10 the result (230, 150)
// clamps to 0, 0. At 990, 790 it gives (−750, −630), which clamps to (−520, −480).
TEST_F(ActionFollow, ClampsToTheWorldBoundary) {
    struct Case {
        CGRect world;
        CGPoint hero;
        CGPoint expected;
        bool fullyCovered;
    } cases[] = {
        // A world of 1000 x 800: the layer moves between -520..0 and -480..0.
        {CGRectMake(0, 0, 1000, 800), {500, 400}, {-260, -240}, false},
        {CGRectMake(0, 0, 1000, 800), {10, 10}, {0, 0}, false},
        {CGRectMake(0, 0, 1000, 800), {990, 790}, {-520, -480}, false},
        // Smaller than the window both ways: never moves.
        {CGRectMake(0, 0, 100, 100), {500, 400}, {7, 7}, true},
    };
    for (const Case& c : cases) {
        TestSprite* world = sprite();
        world->setPosition({7, 7});
        TestSprite* hero = sprite();
        hero->setPosition(c.hero);
        CCFollow* follow = CCFollow::actionWithTarget(hero, c.world);
        EXPECT_EQ(follow->boundaryFullyCovered(), c.fullyCovered);
        run(follow, world);
        frame(0.016f);
        EXPECT_EQ(world->position(), c.expected) << c.hero.x << "," << c.hero.y;
    }
}

// At 200 wide, the world is narrower than the 480 window, so left and right are both (480 − 200) /
// 2 = 140 and x stays centred. At 1000 tall, bottom is −(1000 − 320) = −680.
TEST_F(ActionFollow, NarrowWorldCentresOnOneAxis) {
    CCFollow* follow = CCFollow::actionWithTarget(sprite(), CGRectMake(0, 0, 200, 1000));
    EXPECT_FLOAT_EQ(follow->leftBoundary(), 140);
    EXPECT_FLOAT_EQ(follow->rightBoundary(), 140);
    EXPECT_FLOAT_EQ(follow->topBoundary(), 0);
    EXPECT_FLOAT_EQ(follow->bottomBoundary(), -680);
    EXPECT_FALSE(follow->boundaryFullyCovered());
}

// Once the followed node exits, the follow stays through that frame and is gone after the next
// one.
TEST_F(ActionFollow, EndsOnTheFrameAfterTheFollowedNodeLeaves) {
    TestSprite* world = sprite();
    TestSprite* hero = sprite();
    run(CCFollow::actionWithTarget(hero), world);
    frame(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(world), 1u);
    hero->onExit();
    frame(0.016f);
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(world), 0u);
}

// The copy must keep the node, boundaries and tag. With the hero at 10, 10 the world clamps to 0,
// 0. ns_copy hands the copy over owned, hence the release.
TEST_F(ActionFollow, CopyFollowsTheSameNodeWithinTheSameWorld) {
    TestSprite* hero = sprite();
    hero->setPosition({10, 10});
    CCFollow* follow = CCFollow::actionWithTarget(hero, CGRectMake(0, 0, 1000, 800));
    follow->setTag(4);
    CCFollow* copy = ns_copy(follow);
    EXPECT_EQ(copy->followedNode(), hero);
    EXPECT_TRUE(copy->boundarySet());
    EXPECT_EQ(copy->leftBoundary(), follow->leftBoundary());
    EXPECT_EQ(copy->tag(), 4);
    TestSprite* world = sprite();
    world->setPosition({7, 7});
    run(copy, world);
    frame(0.016f);
    EXPECT_EQ(world->position(), CGPointMake(0, 0));
    copy->release();
}

// A walk over many running actions fetches ahead what each one steps inside it;
// the hint must always name the part that is current, never a stale one. Parts
// are told apart by duration (1 s first, 3 s second).
TEST_F(ActionComposite, InnerHintNamesThePartBeingRun) {
    // Move durations tell parts apart: 1 s first, 3 s second. Repeat for ever hints the whole 4 s
    // sequence. The reversed sequence runs its 3 s part first.
    auto move = [](float d) { return CCMoveBy::actionWithDuration(d, CGPointMake(10, 0)); };
    auto seq = [&] { return CCSequence::actionOne(move(1), move(3)); };
    struct Case {
        const char* name;
        std::function<CCAction*()> make;
        std::vector<float> dts;  // frames after the start
        float hintDuration;      // 0: no hint
        bool ranBefore = false;
    };
    const Case cases[] = {
        {"sequence at its start", seq, {}, 1},
        {"sequence inside its first part", seq, {0, 0.5f}, 1},
        {"sequence past its split", seq, {0, 2}, 3},
        {"sequence started again after its split", [&] {
             // Runs past the split on another sprite and stops, so a stale hint to the 3 s part
             // would show when the sequence is run again.
             CCSequence* s = seq();
             TestSprite* other = sprite();
             s->startWithTarget(other);
             s->step(0);
             s->step(2);
             s->stop();
             return s;
         }, {}, 1, true},
        {"copy of a sequence past its split", [&] {
             CCSequence* s = seq();
             s->startWithTarget(sprite());
             s->step(0);
             s->step(2);
             // A copy taken past the split must start from its first part.
             return static_cast<CCAction*>(ns_autorelease(s->copy()));
         }, {}, 1},
        {"reverse of a sequence", [&] { return seq()->reverse(); }, {0, 0.5f}, 3},
        {"repeat for ever", [&] { return CCRepeatForever::actionWithAction(seq()); }, {}, 4},
        {"ease", [&] { return CCEaseIn::actionWithAction(move(1), 2); }, {}, 1},
        {"speed", [&] { return CCSpeed::actionWithAction(move(1), 2); }, {}, 1},
        {"repeat", [&] { return CCRepeat::actionWithAction(move(1), 2); }, {}, 1},
        {"spawn (the shorter part lengthened)", [&] { return CCSpawn::actionOne(move(1), move(3)); }, {}, 3},
        {"reverse time", [&] { return CCReverseTime::actionWithAction(move(1)); }, {}, 1},
        {"plain move", [&] { return move(1); }, {0, 0.5f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCAction* a = c.make();
        ASSERT_NE(a, nullptr);
        // Rows already run before this point may hold a hint, so the unstarted check is skipped
        // for them.
        if (!c.ranBefore) {
            EXPECT_EQ(a->innerHint(), nullptr) << "unstarted";
        }
        run(a, sprite());
        for (float dt : c.dts) frame(dt);
        CCAction* hint = a->innerHint();
        if (c.hintDuration == 0) {
            EXPECT_EQ(hint, nullptr);
            continue;
        }
        ASSERT_NE(hint, nullptr);
        EXPECT_FLOAT_EQ(static_cast<CCFiniteTimeAction*>(hint)->duration(), c.hintDuration);
    }
}
