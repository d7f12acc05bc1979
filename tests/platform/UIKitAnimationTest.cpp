// View animations on a fake clock: interpolation of each property, curves,
// delay, repeat and autoreverse, replacing and cancelling, completions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/NSObject.h"
#include "ui/UIView.h"

namespace {
// Records the finished flag of each completion call, in order. block() captures this, so the
// Completions object must outlive any animation that holds its block.
struct Completions {
    std::vector<bool> calls;
    std::function<void(bool)> block() {
        return [this](bool finished) { calls.push_back(finished); };
    }
};
}  // namespace

class UIKitAnimation : public ::testing::Test {
protected:
    // A 100 x 50 view at the origin.
    void SetUp() override { view = UIView::viewWithFrame(CGRectMake(0, 0, 100, 50)); }
    void TearDown() override {
        // Animations removed here report their completion on a later step, which the next line
        // supplies.
        view->removeAllAnimations();
        UIView::stepAnimations();
    }
    // Moves the clock and lets the animations run.
    void advance(double seconds) {
        clock.advance(seconds);
        // Presentation values and completions are updated only here, so moving the clock alone
        // changes nothing that is shown.
        UIView::stepAnimations();
    }

    NSAutoreleasePool pool;
    // The fake clock starts at 500.0 s.
    ns::ScopedFakeClock clock{500.0};
    UIView* view = nullptr;
};

// Each property is animated linearly for 2 s and checked at 1 s. Alpha goes 1 to 0, giving 0.5.
// The centre goes (50,25) to (150,225), giving (100,125). The size goes 100x50 to 300x150, giving
// 200x100. The transform goes identity to scale 3 with tx 10, giving 2, 2 and 5. Blue to red gives
// red and blue each at 0.5.
TEST_F(UIKitAnimation, LinearMidpointOfEachProperty) {
    struct Case {
        const char* name;
        std::function<void(UIView*)> change;
        std::function<void(UIView*)> checkMidpoint;
    };
    const Case cases[] = {
        {"alpha", [](UIView* v) { v->setAlpha(0); },
         [](UIView* v) { EXPECT_NEAR(v->presentationAlpha(), 0.5f, 1e-4); }},
        {"centre", [](UIView* v) { v->setCenter(CGPointMake(150, 225)); },
         [](UIView* v) {
             EXPECT_NEAR(v->presentationCenter().x, 100, 1e-3);
             EXPECT_NEAR(v->presentationCenter().y, 125, 1e-3);
         }},
        {"frame", [](UIView* v) { v->setFrame(CGRectMake(0, 0, 300, 150)); },
         [](UIView* v) {
             CGRect f = v->presentationFrame();
             EXPECT_NEAR(f.size.width, 200, 1e-3);
             EXPECT_NEAR(f.size.height, 100, 1e-3);
             EXPECT_NEAR(f.origin.x, 0, 1e-3);
         }},
        {"transform", [](UIView* v) { v->setTransform(CGAffineTransformMake(3, 0, 0, 3, 10, 0)); },
         [](UIView* v) {
             CGAffineTransform t = v->presentationTransform();
             EXPECT_NEAR(t.a, 2, 1e-4);
             EXPECT_NEAR(t.d, 2, 1e-4);
             EXPECT_NEAR(t.tx, 5, 1e-4);
         }},
        {"background colour", [](UIView* v) { v->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1)); },
         [](UIView* v) {
             float c[4];
             v->presentationBackgroundRGBA(c);
             EXPECT_NEAR(c[0], 0.5f, 1e-4);
             EXPECT_NEAR(c[2], 0.5f, 1e-4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UIView* v = UIView::viewWithFrame(CGRectMake(0, 0, 100, 50));
        v->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
        Completions done;
        // The change runs inside the animation block, so its target becomes the end value and the
        // completion is due at 2 s.
        UIView::animateWithDuration(2.0, 0, UIViewAnimationOptionCurveLinear, [&] { c.change(v); }, done.block());
        EXPECT_TRUE(UIView::hasRunningAnimations());
        advance(1.0);
        c.checkMidpoint(v);
        EXPECT_TRUE(done.calls.empty());
        advance(1.0);
        EXPECT_EQ(done.calls, std::vector<bool>{true});
        advance(1.0);
        // One more second past the end must not call the completion a second time.
        EXPECT_EQ(done.calls, std::vector<bool>{true}) << "called once";
        EXPECT_FALSE(UIView::hasRunningAnimations());
    }
}

// The model value changes at once, while the shown value stays at the old one until steps move it.
TEST_F(UIKitAnimation, ModelValueIsTheNewOneAtOnce) {
    UIView::animateWithDuration(1.0, [&] { view->setAlpha(0.2f); });
    EXPECT_FLOAT_EQ(view->alpha(), 0.2f);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1.0f);
    advance(2.0);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.2f);
}

// Alpha is animated from 0 to 1 over 4 s and sampled at the given fraction of the duration. Each
// curve must land inside its [low, high] range.
TEST_F(UIKitAnimation, Curves) {
    struct Case {
        const char* name;
        unsigned curve;
        double at;  // fraction of the duration
        float low, high;
    };
    const Case cases[] = {
        {"linear quarter", UIViewAnimationOptionCurveLinear, 0.25, 0.249f, 0.251f},
        {"ease in-out is symmetric", UIViewAnimationOptionCurveEaseInOut, 0.5, 0.499f, 0.501f},
        {"ease in-out starts slow", UIViewAnimationOptionCurveEaseInOut, 0.25, 0.05f, 0.2f},
        {"ease in starts slow", UIViewAnimationOptionCurveEaseIn, 0.25, 0.0f, 0.2f},
        {"ease out starts fast", UIViewAnimationOptionCurveEaseOut, 0.25, 0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        UIView* v = UIView::viewWithFrame(CGRectZero);
        v->setAlpha(0);
        UIView::animateWithDuration(4.0, 0, c.curve, [&] { v->setAlpha(1); });
        advance(4.0 * c.at);
        float a = v->presentationAlpha();
        EXPECT_GE(a, c.low) << c.name;
        EXPECT_LE(a, c.high) << c.name;
        // Removes and steps before the next case so no animation from this case is still running.
        v->removeAllAnimations();
        UIView::stepAnimations();
    }
}

// With a 0.5 s delay, the old value shows at 0.4 s. At 1.0 s the animation is 0.5 s into its 1 s
// run, so alpha is 0.5. It ends at 1.5 s.
TEST_F(UIKitAnimation, DelayShowsTheOldValueFirst) {
    Completions done;
    UIView::animateWithDuration(1.0, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(0); }, done.block());
    advance(0.4);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1.0f);
    advance(0.6);  // 0.5 s into the animation
    EXPECT_NEAR(view->presentationAlpha(), 0.5f, 1e-4);
    EXPECT_TRUE(done.calls.empty());
    advance(0.5);
    EXPECT_EQ(done.calls, std::vector<bool>{true});
}

TEST_F(UIKitAnimation, RepeatAndAutoreverseUntilRemoved) {
    Completions done;
    view->setAlpha(0);
    UIView::animateWithDuration(
        1.0, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse | UIViewAnimationOptionCurveLinear,
        [&] { view->setAlpha(1); }, done.block());
    struct Step {
        double advance;
        float expect;
    };
    // Repeat with autoreverse runs 1 s up and then 1 s down. Cumulative times 0.5, 1.0, 1.25, 2.0
    // and 2.25 give 0.5, 1, 0.75, 0 and 0.25. At 12.25 s, 12.25 mod 2 is 0.25 on the way up, so
    // alpha is again 0.25.
    const Step steps[] = {{0.5, 0.5f}, {0.5, 1.0f}, {0.25, 0.75f}, {0.75, 0.0f}, {0.25, 0.25f}, {10.0, 0.25f}};
    double t = 0;
    for (const Step& s : steps) {
        advance(s.advance);
        t += s.advance;
        EXPECT_NEAR(view->presentationAlpha(), s.expect, 1e-4) << "at " << t;
    }
    EXPECT_TRUE(done.calls.empty()) << "a repeating animation does not end by itself";
    EXPECT_TRUE(UIView::hasRunningAnimations());
    view->removeAllAnimations();
    // Removing the animation shows the model value, 1, at once, without waiting for a step.
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1.0f) << "back to the model value";
    UIView::stepAnimations();
    // The removed animation reports finished as false on the next step, and only once.
    EXPECT_EQ(done.calls, std::vector<bool>{false});
    advance(1.0);
    EXPECT_EQ(done.calls, std::vector<bool>{false});
}

// With autoreverse and no repeat, alpha runs 1 to 0 and back. At 1.5 s it is halfway back, at 0.5.
// It finishes with true and then shows the model value 0, not the value it reversed to.
TEST_F(UIKitAnimation, AutoreverseWithoutRepeatEndsOnTheModelValue) {
    Completions done;
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionAutoreverse | UIViewAnimationOptionCurveLinear,
                                [&] { view->setAlpha(0); }, done.block());
    advance(1.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.5f, 1e-4) << "on the way back";
    advance(0.6);
    EXPECT_EQ(done.calls, std::vector<bool>{true});
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.0f);
}

// A second animation of the same property ends the first, which reports false on the next step.
// Without BeginFromCurrentState, the second starts from the model value 0. With it, the second
// starts from the shown 0.5.
TEST_F(UIKitAnimation, ANewAnimationReplacesTheRunningOne) {
    struct Case {
        const char* name;
        unsigned options;
        float expectStart;  // where the second animation starts
    };
    const Case cases[] = {
        {"from the model value", UIViewAnimationOptionCurveLinear, 0.0f},
        {"from the shown value", UIViewAnimationOptionCurveLinear | UIViewAnimationOptionBeginFromCurrentState, 0.5f},
    };
    for (const Case& c : cases) {
        UIView* v = UIView::viewWithFrame(CGRectZero);
        Completions first, second;
        UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { v->setAlpha(0); }, first.block());
        advance(0.5);
        UIView::animateWithDuration(1.0, 0, c.options, [&] { v->setAlpha(1); }, second.block());
        EXPECT_NEAR(v->presentationAlpha(), c.expectStart, 1e-4) << c.name;
        UIView::stepAnimations();
        EXPECT_EQ(first.calls, std::vector<bool>{false}) << c.name;
        advance(1.0);
        EXPECT_EQ(second.calls, std::vector<bool>{true}) << c.name;
    }
}

// A block that changes nothing still completes with true, but only on a later step.
TEST_F(UIKitAnimation, BlocksWithoutChangesStillComplete) {
    Completions done;
    UIView::animateWithDuration(1.0, [] {}, done.block());
    EXPECT_TRUE(done.calls.empty()) << "not from inside the call";
    UIView::stepAnimations();
    EXPECT_EQ(done.calls, std::vector<bool>{true});

    // Zero duration: the change is immediate, the completion comes on the next step.
    Completions instant;
    UIView::animateWithDuration(0, [&] { view->setAlpha(0.3f); }, instant.block());
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.3f);
    UIView::stepAnimations();
    EXPECT_EQ(instant.calls, std::vector<bool>{true});
}

// The nested call's 1 s applies only to other; the outer 2 s applies to view. At 0.5 s, view shows
// 0.75 and other shows 0.5.
TEST_F(UIKitAnimation, NestedBlocksUseTheirOwnDuration) {
    UIView* other = UIView::viewWithFrame(CGRectZero);
    UIView::animateWithDuration(2.0, 0, UIViewAnimationOptionCurveLinear, [&] {
        view->setAlpha(0);
        UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { other->setAlpha(0); });
    });
    advance(0.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.75f, 1e-4);
    EXPECT_NEAR(other->presentationAlpha(), 0.5f, 1e-4);
}

// A 90-degree rotation at its midpoint should be a 45-degree rotation, with a = b = sqrt(0.5) and
// determinant 1. Entry-by-entry blending would give a = 0.5 and shrink the view.
TEST_F(UIKitAnimation, TurnsInterpolateThroughTheTurn) {
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear,
                                [&] { view->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, 3.14159265f / 2)); });
    advance(0.5);
    CGAffineTransform t = view->presentationTransform();
    EXPECT_NEAR(t.a, std::sqrt(0.5f), 1e-3) << "a 45-degree turn, not a shrink";
    EXPECT_NEAR(t.b, std::sqrt(0.5f), 1e-3);
    EXPECT_NEAR(t.a * t.d - t.b * t.c, 1.0f, 1e-3) << "no scaling on the way";
}

// Releasing the only reference to the view removes its animations at once. The completion reports
// false on the next step.
TEST_F(UIKitAnimation, AViewGoingAwayCancelsItsAnimations) {
    auto* v = new UIView(CGRectZero);
    Completions done;
    UIView::animateWithDuration(1.0, [&] { v->setAlpha(0); }, done.block());
    v->release();
    EXPECT_FALSE(UIView::hasRunningAnimations());
    UIView::stepAnimations();
    EXPECT_EQ(done.calls, std::vector<bool>{false});
}

// renderGeneration changes on steps while an animation runs and stays put once none is left.
TEST_F(UIKitAnimation, RunningAnimationsKeepTheOverlayDrawing) {
    UIView::animateWithDuration(1.0, [&] { view->setAlpha(0); });
    uint64_t before = UIView::renderGeneration();
    advance(0.1);
    EXPECT_NE(UIView::renderGeneration(), before);
    advance(1.0);  // ends
    before = UIView::renderGeneration();
    advance(0.1);
    EXPECT_EQ(UIView::renderGeneration(), before) << "nothing left to move";
}
