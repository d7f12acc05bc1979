// Property actions: rotation, moves, jumps, curves, skew, scale, blink,
// opacity and colour, progress, the property tween, and frame animation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ActionTestSupport.h"
#include "actions/CCActionAnimate.h"
#include "actions/CCActionProgressTimer.h"
#include "actions/CCActionTween.h"

using namespace actiontest;

class ActionInterval : public ActionFixture {};

namespace {
// dts are the frame deltas, fed one per frame; expected holds one probed value per delta, checked
// right after that frame.
struct PropertyCase {
    const char* name;
    std::function<void(TestSprite*)> setUp;
    std::function<CCAction*()> make;
    std::vector<float> dts;
    std::function<float(TestSprite*)> probe;
    std::vector<float> expected;  // after each frame
};

// A setUp that leaves the sprite at its defaults.
void none(TestSprite*) {}

// Builds a cubic bezier config; the start point is the node's position when the action starts.
ccBezierConfig curve(CGPoint c1, CGPoint c2, CGPoint end) {
    ccBezierConfig c;
    c.controlPoint_1 = c1;
    c.controlPoint_2 = c2;
    c.endPosition = end;
    return c;
}
}  // namespace

// Most cases use halves: a 0 s frame shows the start value, then two 0.5 s frames show the
// midpoint and the end.
TEST_F(ActionInterval, PropertyValuesFrameByFrame) {
    const std::vector<float> halves{0, 0.5f, 0.5f};
    // Worked values: rotate-to 10 from 350 goes up by 20 to 370, not down to 10. A bezier with
    // heights 0, 100, 100, 0 is at 0.125·0 + 0.375·100 + 0.375·100 + 0.125·0 = 75 at t = 0.5.
    // Scale-by 2 from 1.5 ends at 3. Tint-by +100 on 200 gives 300, which wraps to 44. Animate
    // frames of 0.25 s sampled at 0, 0.2, 0.3, 0.8 and 1.05 s show frames 1, 1, 2, 4, 4.
    const PropertyCase cases[] = {
        {"rotate-to 10 from 350 turns 20 the short way", [](TestSprite* s) { s->setRotation(350); },
         [] { return CCRotateTo::actionWithDuration(1, 10); }, halves, rot, {350, 360, 370}},
        {"rotate-to -170 from 170", [](TestSprite* s) { s->setRotation(170); },
         [] { return CCRotateTo::actionWithDuration(1, -170); }, halves, rot, {170, 180, 190}},
        {"rotate-to from 540 starts at 180", [](TestSprite* s) { s->setRotation(540); },
         [] { return CCRotateTo::actionWithDuration(1, 0); }, halves, rot, {180, 90, 0}},
        {"rotate-to a difference of exactly 180 keeps its direction", [](TestSprite* s) { s->setRotation(-90); },
         [] { return CCRotateTo::actionWithDuration(1, 90); }, halves, rot, {-90, 0, 90}},
        {"rotate-by", [](TestSprite* s) { s->setRotation(30); },
         [] { return CCRotateBy::actionWithDuration(1, 90); }, halves, rot, {30, 75, 120}},
        {"skew-to reduces X by 180", [](TestSprite* s) { s->setSkewX(200); },
         [] { return CCSkewTo::actionWithDuration(1, 0, 0); }, halves, [](TestSprite* s) { return s->skewX(); },
         {20, 10, 0}},
        {"skew-to reduces Y by 360", [](TestSprite* s) { s->setSkewY(200); },
         [] { return CCSkewTo::actionWithDuration(1, 0, 0); }, halves, [](TestSprite* s) { return s->skewY(); },
         {200, 280, 360}},
        {"skew-by", [](TestSprite* s) { s->setSkewX(10); },
         [] { return CCSkewBy::actionWithDuration(1, 30, 0); }, halves, [](TestSprite* s) { return s->skewX(); },
         {10, 25, 40}},
        {"move-to", [](TestSprite* s) { s->setPosition({20, 0}); },
         [] { return CCMoveTo::actionWithDuration(1, {100, 50}); }, halves, posX, {20, 60, 100}},
        {"move-by", [](TestSprite* s) { s->setPosition({20, 0}); },
         [] { return CCMoveBy::actionWithDuration(1, {100, 50}); }, halves, posY, {0, 25, 50}},
        {"jump-by: 3 jumps of 50 over 3 s", none,
         [] { return CCJumpBy::actionWithDuration(3, {300, 0}, 50, 3); },
         {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, posY, {0, 50, 0, 50, 0, 50, 0}},
        {"jump-by moves straight underneath", none,
         [] { return CCJumpBy::actionWithDuration(3, {300, 0}, 50, 3); }, {0, 1.5f, 1.5f}, posX, {0, 150, 300}},
        {"jump-to", [](TestSprite* s) { s->setPosition({20, 0}); },
         [] { return CCJumpTo::actionWithDuration(1, {100, 0}, 10, 1); }, halves, posX, {20, 60, 100}},
        {"bezier-by", none, [] { return CCBezierBy::actionWithDuration(1, curve({0, 100}, {100, 100}, {100, 0})); },
         halves, posY, {0, 75, 0}},
        {"bezier-to through absolute points", [](TestSprite* s) { s->setPosition({50, 50}); },
         [] { return CCBezierTo::actionWithDuration(1, curve({50, 150}, {150, 150}, {150, 50})); }, halves, posY,
         {50, 125, 50}},
        {"scale-to", none, [] { return CCScaleTo::actionWithDuration(1, 2); }, halves,
         [](TestSprite* s) { return s->scaleX(); }, {1, 1.5f, 2}},
        {"scale-to per axis", none, [] { return CCScaleTo::actionWithDuration(1, 2, 3); }, halves,
         [](TestSprite* s) { return s->scaleY(); }, {1, 2, 3}},
        {"scale-by 2 from 1.5", [](TestSprite* s) { s->setScale(1.5f); },
         [] { return CCScaleBy::actionWithDuration(1, 2); }, halves, [](TestSprite* s) { return s->scaleX(); },
         {1.5f, 2.25f, 3}},
        {"blink 5 times in 1 s; the last step leaves the visibility", none,
         [] { return CCBlink::actionWithDuration(1, 5); }, {0, 0.15f, 0.1f, 0.7f, 0.25f},
         [](TestSprite* s) { return float(s->visible()); }, {0, 1, 0, 1, 1}},
        {"fade-in ignores the start opacity", [](TestSprite* s) { s->setOpacity(128); },
         [] { return CCFadeIn::actionWithDuration(1); }, halves, [](TestSprite* s) { return float(s->opacity()); },
         {0, 127, 255}},
        {"fade-out", none, [] { return CCFadeOut::actionWithDuration(1); }, halves,
         [](TestSprite* s) { return float(s->opacity()); }, {255, 127, 0}},
        {"fade-to 0 from 128", [](TestSprite* s) { s->setOpacity(128); },
         [] { return CCFadeTo::actionWithDuration(1, 0); }, halves, [](TestSprite* s) { return float(s->opacity()); },
         {128, 64, 0}},
        {"tint-to", none, [] { return CCTintTo::actionWithDuration(1, 0, 0, 255); }, halves,
         [](TestSprite* s) { return float(s->color().r); }, {255, 127, 0}},
        {"tint-by +100 on 200 wraps", [](TestSprite* s) { s->setColor({200, 0, 0}); },
         [] { return CCTintBy::actionWithDuration(1, 100, 0, 0); }, halves,
         [](TestSprite* s) { return float(s->color().r); }, {200, 250, 44}},
        {"tint-by -100 on 50 wraps", [](TestSprite* s) { s->setColor({0, 50, 0}); },
         [] { return CCTintBy::actionWithDuration(1, 0, -100, 0); }, halves,
         [](TestSprite* s) { return float(s->color().g); }, {50, 0, 206}},
        {"progress-to 100 on a full timer runs again", [](TestSprite* s) { s->setPercentage(100); },
         [] { return CCProgressTo::actionWithDuration(1, 100); }, halves,
         [](TestSprite* s) { return s->percentage(); }, {0, 50, 100}},
        {"progress-to", [](TestSprite* s) { s->setPercentage(20); },
         [] { return CCProgressTo::actionWithDuration(1, 50); }, halves,
         [](TestSprite* s) { return s->percentage(); }, {20, 35, 50}},
        {"progress-from-to", none, [] { return CCProgressFromTo::actionWithDuration(1, 10, 90); }, halves,
         [](TestSprite* s) { return s->percentage(); }, {10, 50, 90}},
        {"tween a coded property", none, [] { return CCActionTween::actionWithDuration(1, "width", 0, 100); },
         halves, [](TestSprite* s) { return s->width; }, {0, 50, 100}},
        {"tween a node property", none, [] { return CCActionTween::actionWithDuration(1, "rotation", 90, 0); },
         halves, rot, {90, 45, 0}},
        {"tween opacity", none, [] { return CCActionTween::actionWithDuration(1, "opacity", 0, 200); }, halves,
         [](TestSprite* s) { return float(s->opacity()); }, {0, 100, 200}},
        {"animate: 4 frames over 1 s", none,
         [] { return CCAnimate::actionWithAnimation(TestAnimation::animation({1, 2, 3, 4}, 0.25f), false); },
         {0, 0.2f, 0.1f, 0.5f, 0.25f}, [](TestSprite* s) { return float(s->frameId); }, {1, 1, 2, 4, 4}},
        {"delay changes nothing", [](TestSprite* s) { s->setPosition({5, 5}); },
         [] { return CCDelayTime::actionWithDuration(1); }, halves, posX, {5, 5, 5}},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite* s = sprite();
        c.setUp(s);
        CCAction* action = c.make();
        // Retained so that isDone can still be read after the manager has dropped the finished
        // action.
        action->retain();
        run(action, s);
        // Each delta needs exactly one expected value, or the loop below would read past the end.
        ASSERT_EQ(c.dts.size(), c.expected.size());
        for (size_t i = 0; i < c.dts.size(); i++) {
            frame(c.dts[i]);
            // A tolerance of 1e-3 absorbs float error in the interpolation; colour and opacity
            // values come out already truncated to whole bytes.
            EXPECT_NEAR(c.probe(s), c.expected[i], 1e-3) << "frame " << i;
        }
        EXPECT_TRUE(action->isDone());
        EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);
        action->release();
    }
}

// Expected mapping: truncate toward zero, then keep the low eight bits, so 127.5 → 127, 300 → 44
// (300 − 256) and −50 → 206. −0.7 gives 0, and NaN and 1e20 are expected to give 0.
TEST_F(ActionInterval, ColourValuesTruncateAndKeepTheLowEightBits) {
    const struct {
        float in;
        GLubyte out;
    } cases[] = {{0, 0},      {127.5f, 127}, {255.9f, 255}, {300, 44},
                 {-50, 206},  {-0.7f, 0},    {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1e20f, 0}};
    for (const auto& c : cases) EXPECT_EQ(ccActionByteFromFloat(c.in), c.out) << c.in;
}

// A relative move reads its start position at each startWithTarget, so running the same action
// twice moves 0 → 100, then 100 → 200.
TEST_F(ActionInterval, RelativeActionsContinueFromWhereTheNodeIsAtEachStart) {
    TestSprite* s = sprite();
    CCMoveBy* move = CCMoveBy::actionWithDuration(1, {100, 0});
    for (float expected : {100.0f, 200.0f}) {
        move->startWithTarget(s);
        // step(0) followed by step(1) drives the action from start to end without the manager.
        move->step(0);
        move->step(1);
        move->stop();
        EXPECT_FLOAT_EQ(s->position().x, expected);
    }
}

// Jump-to and bezier-to keep their absolute end apart from the offset they compute,
// so a restarted action (or a copy taken after a start) still ends there.
TEST_F(ActionInterval, AbsoluteActionsAimAtTheSamePlaceOnEveryStart) {
    // Whatever position each start comes from, jump-to and bezier-to must end at (100, 40).
    const struct {
        const char* name;
        std::function<CCActionInterval*()> make;
    } cases[] = {
        {"jump-to", [] { return CCJumpTo::actionWithDuration(1, {100, 40}, 10, 2); }},
        {"bezier-to", [] { return CCBezierTo::actionWithDuration(1, curve({0, 80}, {100, 80}, {100, 40})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCActionInterval* action = c.make();
        TestSprite* s = sprite();
        for (CGPoint from : {CGPointMake(0, 0), CGPointMake(30, -20), CGPointMake(-50, 70)}) {
            s->setPosition(from);
            action->startWithTarget(s);
            action->step(0);
            action->step(1);
            action->stop();
            EXPECT_EQ(s->position(), CGPointMake(100, 40)) << "from " << from.x << "," << from.y;
        }
        // A copy taken after several starts must still aim at the absolute end, not at an offset
        // left over from the last start.
        CCActionInterval* late = ns_copy(action);
        s->setPosition({-300, 5});
        late->startWithTarget(s);
        late->step(0);
        late->step(1);
        EXPECT_EQ(s->position(), CGPointMake(100, 40));
        late->release();
    }
}

TEST_F(ActionInterval, TweenCopyKeepsItsKeyAndUnknownKeysAreLogged) {
    // A tween copy keeps its key, endpoints and duration; its reverse swaps from and to, 10 → 30
    // becoming 30 → 10.
    CCActionTween* tween = CCActionTween::actionWithDuration(2, "width", 10, 30);
    CCActionTween* copy = ns_copy(tween);
    EXPECT_EQ(copy->key(), "width");
    EXPECT_EQ(copy->from(), 10);
    EXPECT_EQ(copy->to(), 30);
    EXPECT_EQ(copy->duration(), 2);
    copy->release();
    CCActionTween* back = tween->reverse();
    EXPECT_EQ(back->from(), 30);
    EXPECT_EQ(back->to(), 10);

    std::vector<std::string> lines;
    // Log lines are captured during the run and the old sink is restored afterwards, so later
    // tests log as normal.
    ns::LogSink old = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    CCNode* plain = CCNode::node();
    run(CCActionTween::actionWithDuration(1, "height", 0, 1), plain);
    frames({0, 1});
    ns::setLogSink(old);
    // Across two frames, the missing "height" key is logged exactly once.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "engine: CCActionTween: CCNode has no float property \"height\"");
}

// Fade, tint, progress and animate on a plain CCNode, which lacks their properties, must still
// finish and leave the manager.
TEST_F(ActionInterval, ActionsLeaveTargetsWithoutTheirPropertyAlone) {
    CCNode* plain = CCNode::node();
    for (CCAction* a : std::initializer_list<CCAction*>{
             CCFadeIn::actionWithDuration(1), CCTintBy::actionWithDuration(1, 1, 1, 1),
             CCProgressTo::actionWithDuration(1, 50),
             CCAnimate::actionWithAnimation(TestAnimation::animation({1, 2}, 0.5f))}) {
        run(a, plain);
    }
    frames({0, 0.5f, 0.5f});
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(plain), 0u);
}

// --- animate ------------------------------------------------------------------------------------

TEST_F(ActionInterval, AnimateTakesItsDurationFromTheAnimation) {
    // The duration is frames × delay, here 3 × 0.1 = 0.3 s; restoring the original frame is on by
    // default, and an explicit duration overrides the computed one.
    TestAnimation* anim = TestAnimation::animation({1, 2, 3}, 0.1f);
    EXPECT_FLOAT_EQ(CCAnimate::actionWithAnimation(anim)->duration(), 0.3f);
    EXPECT_TRUE(CCAnimate::actionWithAnimation(anim)->restoreOriginalFrame());
    EXPECT_EQ(CCAnimate::actionWithDuration(5, anim, false)->duration(), 5);
    for (auto make : std::initializer_list<std::function<void()>>{
             [] { CCAnimate::actionWithAnimation(nullptr); }, [] { CCAnimate::actionWithAnimation(nullptr, false); },
             [] { CCAnimate::actionWithDuration(1, nullptr, true); }}) {
        // Each nil animation must throw PreconditionFailure with the fixed text; a factory that
        // returns normally counts as a failure.
        try {
            make();
            ADD_FAILURE() << "nil animation accepted";
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, "Animate: argument Animation must be non-nil");
        }
    }
}

// Frames 1, 2, 3 at 0.1 s each, starting from frame 9. Finishing with restore returns to 9, and
// finishing without restore stays on 3. Removal after 0.15 s leaves frame 2 even with restore on.
TEST_F(ActionInterval, AnimateRestoresTheStartFrameOnlyWhenStopped) {
    struct Case {
        const char* name;
        bool restore;
        bool finish;  // else removed half-way
        int expectedFrame;
    } cases[] = {
        {"restoring, finished", true, true, 9},
        {"not restoring, finished", false, true, 3},
        {"restoring, removed", true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSprite* s = sprite();
        s->frameId = 9;
        CCAnimate* a = CCAnimate::actionWithAnimation(TestAnimation::animation({1, 2, 3}, 0.1f), c.restore);
        run(a, s);
        // The original frame is held only when restoring was asked for.
        EXPECT_EQ(a->originalFrame() != nullptr, c.restore);
        frames({0, 0.15f});
        if (c.finish)
            frames({0.1f, 0.1f});
        else
            manager->removeAction(a);
        EXPECT_EQ(s->frameId, c.expectedFrame);
    }
}

// The frame ids are 1, 1, 2 on a sprite already showing 1, and only the switch to 2 counts as a
// change.
TEST_F(ActionInterval, AnimateOnlySetsAFrameThatIsNotShown) {
    TestSprite* s = sprite();
    s->frameId = 1;
    run(CCAnimate::actionWithAnimation(TestAnimation::animation({1, 1, 2}, 0.1f), false), s);
    frames({0, 0.1f, 0.1f, 0.1f});
    EXPECT_EQ(s->frameChanges, 1);
    EXPECT_EQ(s->frameId, 2);
}

// The reverse copies the frames in reverse order into new frame objects and keeps the 0.2 s delay,
// the explicit 0.9 s duration and the restore flag; a plain copy shares the same animation object.
TEST_F(ActionInterval, AnimateReverseCopiesTheFramesBackwardsAndCopyShares) {
    TestAnimation* anim = TestAnimation::animation({1, 2, 3}, 0.2f);
    CCAnimate* a = CCAnimate::actionWithDuration(0.9f, anim, false);
    CCAnimate* r = a->reverse();
    auto* reversed = dynamic_cast<TestAnimation*>(r->animation());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->ids(), (std::vector<int>{3, 2, 1}));
    EXPECT_NE(reversed->frames()->objectAtIndex(0), anim->frames()->objectAtIndex(2));
    EXPECT_FLOAT_EQ(reversed->delay(), 0.2f);
    EXPECT_FLOAT_EQ(r->duration(), 0.9f);
    EXPECT_FALSE(r->restoreOriginalFrame());

    CCAnimate* copy = ns_copy(a);
    EXPECT_EQ(copy->animation(), a->animation());
    EXPECT_FLOAT_EQ(copy->duration(), 0.9f);
    copy->release();
}
