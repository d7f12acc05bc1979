// Every action class: a copy (taken before or after the original ran) plays
// exactly like the original, and reverses have the class the contract names;
// the relative ones bring the node back where it started.
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "actions/CCActionAnimate.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionProgressTimer.h"
#include "actions/CCActionTween.h"

using namespace actiontest;

namespace {
constexpr const char* kRefused = "(refused)";

// One row of the table: make builds a new action on each call, so every use gets its own instance,
// and the copy test can compare a fresh build with copies of another build.
struct ActionKind {
    const char* name;
    std::function<CCAction*()> make;
    // Besides nullptr, this may be kRefused, which means reverse() must throw instead of returning
    // an action.
    const char* reverseClass;  // nullptr: the class has no reverse at all
    // Only checked for kinds with a real reverse class: the node runs the action and then its
    // reverse in one sequence, and must end where it began.
    bool roundTrip = false;    // running it and then its reverse restores the node
};

ccBezierConfig curve() {
    ccBezierConfig c;
    c.controlPoint_1 = {0, 60};
    c.controlPoint_2 = {40, 60};
    c.endPosition = {40, -10};
    return c;
}

std::vector<ActionKind> kinds() {
    // The move and turn lambdas are captured by value into the composite makers, so each make()
    // call builds new inner actions rather than sharing one.
    auto move = [] { return CCMoveBy::actionWithDuration(0.5f, {30, -20}); };
    auto turn = [] { return CCRotateBy::actionWithDuration(0.7f, 50); };
    return {
        {"sequence", [=] { return CCSequence::actionOne(move(), turn()); }, "CCSequence", true},
        {"repeat", [=] { return CCRepeat::actionWithAction(move(), 3); }, "CCRepeat", true},
        {"spawn", [=] { return CCSpawn::actionOne(move(), turn()); }, "CCSpawn", true},
        {"repeat for ever", [=] { return CCRepeatForever::actionWithAction(move()); }, nullptr},
        {"speed", [=] { return CCSpeed::actionWithAction(move(), 1.5f); }, nullptr},
        {"reverse time", [=] { return CCReverseTime::actionWithAction(move()); }, "CCMoveBy"},
        {"delay", [] { return CCDelayTime::actionWithDuration(0.4f); }, "CCDelayTime", true},
        {"rotate-to", [] { return CCRotateTo::actionWithDuration(1, 200); }, kRefused},
        {"rotate-by", turn, "CCRotateBy", true},
        {"move-to", [] { return CCMoveTo::actionWithDuration(1, {5, 6}); }, kRefused},
        {"move-by", move, "CCMoveBy", true},
        {"skew-to", [] { return CCSkewTo::actionWithDuration(1, 30, -40); }, kRefused},
        {"skew-by", [] { return CCSkewBy::actionWithDuration(1, 30, -40); }, "CCSkewBy", true},
        {"jump-by", [] { return CCJumpBy::actionWithDuration(1.2f, {50, 10}, 30, 2); }, "CCJumpBy", true},
        {"jump-to", [] { return CCJumpTo::actionWithDuration(1.2f, {50, 10}, 30, 2); }, "CCJumpTo"},
        {"bezier-by", [] { return CCBezierBy::actionWithDuration(1, curve()); }, "CCBezierBy", true},
        {"bezier-to", [] { return CCBezierTo::actionWithDuration(1, curve()); }, "CCBezierTo"},
        {"scale-to", [] { return CCScaleTo::actionWithDuration(1, 2, 0.5f); }, kRefused},
        {"scale-by", [] { return CCScaleBy::actionWithDuration(1, 2, 0.5f); }, "CCScaleBy", true},
        {"blink", [] { return CCBlink::actionWithDuration(1, 3); }, "CCBlink"},
        {"fade-in", [] { return CCFadeIn::actionWithDuration(1); }, "CCFadeOut"},
        {"fade-out", [] { return CCFadeOut::actionWithDuration(1); }, "CCFadeIn"},
        {"fade-to", [] { return CCFadeTo::actionWithDuration(1, 10); }, kRefused},
        {"tint-to", [] { return CCTintTo::actionWithDuration(1, 10, 20, 30); }, kRefused},
        {"tint-by", [] { return CCTintBy::actionWithDuration(1, 20, -30, 40); }, "CCTintBy", true},
        {"progress-to", [] { return CCProgressTo::actionWithDuration(1, 80); }, kRefused},
        {"progress-from-to", [] { return CCProgressFromTo::actionWithDuration(1, 40, 80); }, "CCProgressFromTo",
         true},
        {"tween", [] { return CCActionTween::actionWithDuration(1, "width", 0, 40); }, "CCActionTween"},
        {"animate", [] { return CCAnimate::actionWithAnimation(TestAnimation::animation({1, 2, 3}, 0.3f), false); },
         "CCAnimate"},
        {"ease", [=] { return CCEaseSineIn::actionWithAction(move()); }, "CCEaseSineOut", true},
        {"rate ease", [=] { return CCEaseInOut::actionWithAction(move(), 3); }, "CCEaseInOut", true},
        {"elastic ease", [=] { return CCEaseElasticOut::actionWithAction(move(), 0.2f); }, "CCEaseElasticIn", true},
        {"show", [] { return CCShow::action(); }, "CCHide"},
        {"hide", [] { return CCHide::action(); }, "CCShow"},
        {"toggle", [] { return CCToggleVisibility::action(); }, "CCToggleVisibility", true},
        {"flip", [] { return CCFlipX::actionWithFlipX(true); }, "CCFlipX"},
        {"place", [] { return CCPlace::actionWithPosition({3, 4}); }, "CCPlace"},
    };
}

// A node in a state that every action changes visibly.
TestSprite* prepared(TestSprite* s) {
    // Every property starts away from its default. The percentage of 40 matches the start of
    // progress-from-to (40 to 80), which the reverse test expects the node to return to.
    s->setPosition({10, 20});
    s->setRotation(30);
    s->setScaleX(1.5f);
    s->setScaleY(1.5f);
    s->setSkewX(5);
    s->setSkewY(-5);
    s->setOpacity(200);
    s->setColor({100, 150, 200});
    s->setPercentage(40);
    s->frameId = 7;
    return s;
}

// The leading 0 starts every action, as step(0) does in the copy test. The eight 0.3 steps add up
// to 2.4, past the longest finite kind here: the repeat runs 3 × 0.5 = 1.5.
const std::vector<float> kFrames{0, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f};
}  // namespace

class ActionCopy : public ActionFixture {
protected:
    // Runs the actions side by side, one per node, and checks the nodes stay alike.
    void expectAlike(const std::vector<CCAction*>& actions, const char* name) {
        // Node 0, which runs the first action, is the reference that every other node is compared
        // with.
        std::vector<TestSprite*> nodes;
        for (CCAction* a : actions) {
            nodes.push_back(prepared(sprite()));
            run(a, nodes.back());
        }
        // The loop runs one pass more than there are frames, so the nodes are compared before the
        // first frame and once more after the last one; a frame is only advanced while f is below
        // the size.
        for (size_t f = 0; f <= kFrames.size(); f++) {
            for (size_t i = 1; i < nodes.size(); i++)
                EXPECT_EQ(snap(nodes[i]), snap(nodes[0])) << name << ": node " << i << " before frame " << f;
            if (f < kFrames.size()) frame(kFrames[f]);
        }
    }
};

TEST_F(ActionCopy, CopiesPlayLikeTheOriginal) {
    for (const ActionKind& k : kinds()) {
        CCAction* original = k.make();
        // The tag is set before the first copy, so both copies are made from an action that
        // differs from a plain build.
        original->setTag(11);
        CCAction* before = ns_copy(original);
        EXPECT_EQ(before->className(), original->className()) << k.name;
        // A copy taken before the original started must not carry a target.
        EXPECT_EQ(before->target(), nullptr) << k.name;

        // Run the original part of the way, then copy it again.
        TestSprite* used = prepared(sprite());
        // Starting and stepping by 0 and then 0.35 leaves the original part way through, so the
        // second copy is taken from a running action and must still play from the beginning.
        original->startWithTarget(used);
        original->step(0);
        original->step(0.35f);
        CCAction* after = ns_copy(original);
        // Stopping the original here keeps it from acting on its node during the later frames.
        original->stop();

        // A separate fresh build is the reference, so the original's partial run cannot affect the
        // comparison.
        CCAction* fresh = k.make();
        expectAlike({fresh, before, after}, k.name);
        before->release();
        after->release();
        // Emptying the manager before the next kind keeps the actions of one kind from running
        // alongside those of the next.
        manager->removeAllActions();
    }
}

TEST_F(ActionCopy, ReversesHaveTheirClassAndUndoRelativeChanges) {
    for (const ActionKind& k : kinds()) {
        if (!k.reverseClass) continue;
        // make returns CCAction*, but reverse and duration live on CCFiniteTimeAction; the assert
        // fails if any kind is not finite.
        auto* action = dynamic_cast<CCFiniteTimeAction*>(k.make());
        ASSERT_NE(action, nullptr) << k.name;
        // The strings are compared by content, not by pointer.
        if (std::string(k.reverseClass) == kRefused) {
            try {
                // The refused kinds must throw a precondition failure with this exact text; if
                // reverse returns normally, the test fails.
                action->reverse();
                ADD_FAILURE() << k.name << ": reversed";
            } catch (const ns::PreconditionFailure& e) {
                EXPECT_EQ(e.text, "CCIntervalAction: reverse not implemented.") << k.name;
            }
            continue;
        }
        CCFiniteTimeAction* reversed = action->reverse();
        ASSERT_NE(reversed, nullptr) << k.name;
        EXPECT_EQ(reversed->className(), k.reverseClass) << k.name;
        // A reverse must keep the duration of the action it came from.
        EXPECT_FLOAT_EQ(reversed->duration(), action->duration()) << k.name;
        if (!k.roundTrip) continue;

        TestSprite* s = prepared(sprite());
        Snapshot start = snap(s);
        run(CCSequence::actionOne(action, reversed), s);
        // Forty frames of 0.25 cover 10 time units, well past the longest sequence here: 1.5 for
        // the repeat plus 1.5 for its reverse.
        for (int i = 0; i < 40; i++) frame(0.25f);
        // The running count must be zero, which shows the whole sequence has finished before the
        // end state is read.
        ASSERT_EQ(manager->numberOfRunningActionsInTarget(s), 0u) << k.name;
        Snapshot end = snap(s);
        EXPECT_NEAR(end.x, start.x, 1e-3) << k.name;
        EXPECT_NEAR(end.y, start.y, 1e-3) << k.name;
        EXPECT_NEAR(end.rotation, start.rotation, 1e-3) << k.name;
        EXPECT_NEAR(end.scaleX, start.scaleX, 1e-3) << k.name;
        EXPECT_NEAR(end.scaleY, start.scaleY, 1e-3) << k.name;
        EXPECT_NEAR(end.skewX, start.skewX, 1e-3) << k.name;
        EXPECT_NEAR(end.skewY, start.skewY, 1e-3) << k.name;
        EXPECT_EQ(end.visible, start.visible) << k.name;
        // Colour components are compared exactly, without the tolerance used for the geometry.
        EXPECT_EQ(std::make_tuple(end.r, end.g, end.b), std::make_tuple(start.r, start.g, start.b)) << k.name;
        // Progress-from-to runs its own range backwards: it ends at its start.
        if (std::string(k.name) == "progress-from-to") {
            EXPECT_EQ(end.percentage, 40) << k.name;
        }
    }
}

TEST_F(ActionCopy, WrappersReverseTheirInnerAction) {
    CCRepeatForever* forever = CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration(1, 90));
    // The fresh sprite starts at rotation 0, so the reversed forever action turns it by −90 each
    // second.
    CCRepeatForever* back = forever->reverse();
    ASSERT_NE(back, nullptr);
    TestSprite* s = sprite();
    run(back, s);
    frames({0, 0.5f});
    // The frames of 0 and 0.5 cover half of the reversed 90° turn, which gives 0 + (−90 × 0.5) =
    // −45.
    EXPECT_FLOAT_EQ(s->rotation(), -45);

    CCSpeed* speed = CCSpeed::actionWithAction(CCRotateBy::actionWithDuration(1, 90), 3);
    CCSpeed* slow = speed->reverse();
    // The reverse keeps the speed factor of 3 and reverses only the inner rotation.
    EXPECT_EQ(slow->speed(), 3);
    EXPECT_EQ(slow->innerAction()->className(), "CCRotateBy");

    // The sequence's reverse plays the reversed parts in the opposite order.
    auto* seq = static_cast<CCSequence*>(
        CCSequence::actionOne(CCMoveBy::actionWithDuration(1, {1, 0}), CCRotateBy::actionWithDuration(2, 10)));
    CCSequence* seqBack = seq->reverse();
    EXPECT_EQ(seqBack->first()->className(), "CCRotateBy");
    // A duration of 2 shows that the rotation, which came second in the original, now comes first.
    EXPECT_EQ(seqBack->first()->duration(), 2);
    EXPECT_EQ(seqBack->second()->className(), "CCMoveBy");
}
