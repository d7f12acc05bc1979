// Ease curves at their figures, the eases' contract with the wrapped action,
// and which class each reverse gives.
#include <gtest/gtest.h>

#include <cmath>

#include "ActionTestSupport.h"
#include "actions/CCActionEase.h"

using namespace actiontest;

class ActionEase : public ActionFixture {
protected:
    // The progress the ease hands its wrapped action for t.
    float eased(const std::function<CCActionEase*(CCActionInterval*)>& make, float t) {
        // The value starts as NaN, so if the inner action's update is never called, the
        // EXPECT_NEAR in the caller fails.
        float seen = NAN;
        // The inner recorder has a duration of 1, and its onUpdate hook captures the progress the
        // ease passes down.
        Recorder* inner = Recorder::make("in", 1, &journal);
        inner->onUpdate = [&](float v) { seen = v; };
        CCActionEase* ease = make(inner);
        ease->startWithTarget(sprite());
        // Calling update directly skips frame timing, so t is the raw progress fed to the curve.
        ease->update(t);
        return seen;
    }
};

using Make = std::function<CCActionEase*(CCActionInterval*)>;

// Each case gives the eased value for one input t, for example: in with rate 2 at 0.5 gives 0.5² =
// 0.25; out with rate 2 at 0.25 gives 0.25^(1/2) = 0.5; in-out with rate 2 at 0.25 doubles t to
// 0.5 and halves 0.5², which gives 0.125. The table is also consistent with itself: bounce in at
// 0.5 is 1 − 0.765625; bounce in-out at 0.25 is half of that, and at 0.75 it is 1 minus that half.
// Back out at 0.5 and back in-out at 0.75 mirror their in forms about 1.
TEST_F(ActionEase, CurvesAtTheirFigures) {
    const struct {
        const char* name;
        Make make;
        float t;
        float expected;
    } cases[] = {
        {"identity", [](auto* a) { return CCActionEase::actionWithAction(a); }, 0.3f, 0.3f},
        {"in, rate 2", [](auto* a) { return CCEaseIn::actionWithAction(a, 2); }, 0.5f, 0.25f},
        {"out, rate 2", [](auto* a) { return CCEaseOut::actionWithAction(a, 2); }, 0.25f, 0.5f},
        {"in-out rate 2, first half", [](auto* a) { return CCEaseInOut::actionWithAction(a, 2); }, 0.25f, 0.125f},
        {"in-out rate 2, second half", [](auto* a) { return CCEaseInOut::actionWithAction(a, 2); }, 0.75f, 0.875f},
        {"in-out rate 2, end", [](auto* a) { return CCEaseInOut::actionWithAction(a, 2); }, 1, 1},
        {"in-out rate 3", [](auto* a) { return CCEaseInOut::actionWithAction(a, 3); }, 0.75f, 0.9375f},
        {"in-out rate 2.5 stays real", [](auto* a) { return CCEaseInOut::actionWithAction(a, 2.5f); }, 0.75f,
         0.9116117f},
        {"in-out rate 2.5, first half", [](auto* a) { return CCEaseInOut::actionWithAction(a, 2.5f); }, 0.25f,
         0.0883883f},
        {"exponential in at 0", [](auto* a) { return CCEaseExponentialIn::actionWithAction(a); }, 0, 0},
        {"exponential in ends at 0.999", [](auto* a) { return CCEaseExponentialIn::actionWithAction(a); }, 1,
         0.999f},
        {"exponential out ends at 1", [](auto* a) { return CCEaseExponentialOut::actionWithAction(a); }, 1, 1},
        {"exponential out", [](auto* a) { return CCEaseExponentialOut::actionWithAction(a); }, 0.1f, 0.5f},
        {"exponential in-out, middle", [](auto* a) { return CCEaseExponentialInOut::actionWithAction(a); }, 0.5f,
         0.5f},
        {"exponential in-out, first half", [](auto* a) { return CCEaseExponentialInOut::actionWithAction(a); },
         0.45f, 0.25f},
        {"sine in", [](auto* a) { return CCEaseSineIn::actionWithAction(a); }, 0.5f, 0.29289323f},
        {"sine out", [](auto* a) { return CCEaseSineOut::actionWithAction(a); }, 0.5f, 0.70710677f},
        {"sine in-out", [](auto* a) { return CCEaseSineInOut::actionWithAction(a); }, 0.25f, 0.14644662f},
        {"elastic in keeps 0", [](auto* a) { return CCEaseElasticIn::actionWithAction(a); }, 0, 0},
        {"elastic in keeps 1", [](auto* a) { return CCEaseElasticIn::actionWithAction(a); }, 1, 1},
        {"elastic out keeps 1", [](auto* a) { return CCEaseElasticOut::actionWithAction(a); }, 1, 1},
        {"elastic in-out keeps 0", [](auto* a) { return CCEaseElasticInOut::actionWithAction(a); }, 0, 0},
        {"elastic out", [](auto* a) { return CCEaseElasticOut::actionWithAction(a); }, 0.1f, 1.25f},
        {"elastic in", [](auto* a) { return CCEaseElasticIn::actionWithAction(a); }, 0.9f, -0.25f},
        {"elastic in-out", [](auto* a) { return CCEaseElasticInOut::actionWithAction(a, 0.45f); }, 0.5f, 0.5f},
        {"bounce out at 1", [](auto* a) { return CCEaseBounceOut::actionWithAction(a); }, 1, 1},
        {"bounce out at 0.5", [](auto* a) { return CCEaseBounceOut::actionWithAction(a); }, 0.5f, 0.765625f},
        {"bounce out, first arc", [](auto* a) { return CCEaseBounceOut::actionWithAction(a); }, 0.2f, 0.3025f},
        {"bounce out, last arc", [](auto* a) { return CCEaseBounceOut::actionWithAction(a); }, 0.95f, 0.98453125f},
        {"bounce in", [](auto* a) { return CCEaseBounceIn::actionWithAction(a); }, 0.5f, 0.234375f},
        {"bounce in-out, first half", [](auto* a) { return CCEaseBounceInOut::actionWithAction(a); }, 0.25f,
         0.1171875f},
        {"bounce in-out, second half", [](auto* a) { return CCEaseBounceInOut::actionWithAction(a); }, 0.75f,
         0.8828125f},
        {"back in overshoots below 0", [](auto* a) { return CCEaseBackIn::actionWithAction(a); }, 0.5f,
         -0.0876975f},
        {"back out overshoots above 1", [](auto* a) { return CCEaseBackOut::actionWithAction(a); }, 0.5f,
         1.0876975f},
        {"back in-out, first half", [](auto* a) { return CCEaseBackInOut::actionWithAction(a); }, 0.25f,
         -0.0996818f},
        {"back in-out, second half", [](auto* a) { return CCEaseBackInOut::actionWithAction(a); }, 0.75f,
         1.0996818f},
        {"back in-out, end", [](auto* a) { return CCEaseBackInOut::actionWithAction(a); }, 1, 1},
    };
    for (const auto& c : cases) {
        float v = eased(c.make, c.t);
        // A tolerance of 2e-6 absorbs float rounding in the transcendental curves while still
        // telling neighbouring figures apart.
        EXPECT_NEAR(v, c.expected, 2e-6) << c.name << " at " << c.t;
    }
}

// Whole-number rates: the mirrored second half gives the same value as the
// signed form, including odd and even rates.
TEST_F(ActionEase, InOutSecondHalfMatchesTheSignedFormForWholeRates) {
    for (int rate = 1; rate <= 6; rate++) {
        for (float t : {0.5f, 0.6f, 0.75f, 0.9f, 1.0f}) {
            // This is the signed form: s = 2t, and the sign is +1 for odd rates and −1 for even
            // ones. For example, rate 2 at t = 0.75 gives s = 1.5 and −0.5 × ((−0.5)² − 2) =
            // 0.875; at t = 1 both signs give 1.
            float s = 2 * t;
            float sign = (rate % 2 == 1) ? 1.0f : -1.0f;
            float expected = (sign * 0.5f) * (std::pow(s - 2, float(rate)) + sign * 2);
            float v = eased([&](auto* a) { return CCEaseInOut::actionWithAction(a, float(rate)); }, t);
            EXPECT_FLOAT_EQ(v, expected) << "rate " << rate << " t " << t;
        }
    }
}

TEST_F(ActionEase, ExtremesOfTheSprings) {
    // Both extremes start at the bounds themselves, so the checks pass only if some sample in 0.01
    // to 0.99 goes strictly past 1 or below 0.
    float outMax = 0, inMin = 0;
    for (int i = 1; i < 100; i++) {
        float t = i / 100.0f;
        outMax = std::max(outMax, eased([](auto* a) { return CCEaseElasticOut::actionWithAction(a); }, t));
        inMin = std::min(inMin, eased([](auto* a) { return CCEaseElasticIn::actionWithAction(a); }, t));
    }
    EXPECT_GT(outMax, 1.0f);
    EXPECT_LT(inMin, 0.0f);
}

TEST_F(ActionEase, ElasticInOutWritesItsDefaultPeriodBack) {
    Recorder* inner = Recorder::make("in", 1, &journal);
    // A period of 0 is passed in to see what the ease does when it is given no period.
    CCEaseElasticInOut* ease = CCEaseElasticInOut::actionWithAction(inner, 0);
    ease->startWithTarget(sprite());
    // At progress 0 the period is left untouched, so it still reads 0.
    ease->update(0);
    EXPECT_EQ(ease->period(), 0.0f) << "the ends leave it alone";
    ease->update(0.3f);
    // The literal is written to the last digit because EXPECT_EQ compares floats exactly, and
    // 0.45f would be a different value.
    EXPECT_EQ(ease->period(), 0.45000002f);
    // A plain elastic ease built without a period reports 0.3.
    EXPECT_EQ(CCEaseElastic::actionWithAction(inner)->period(), 0.3f);
}

TEST_F(ActionEase, EaseRunsItsActionAsOne) {
    TestSprite* s = sprite();
    CCEaseOut* ease = CCEaseOut::actionWithAction(Recorder::make("A", 2, &journal), 2);
    // The ease takes its duration of 2 from the wrapped recorder.
    EXPECT_EQ(ease->duration(), 2);
    run(ease, s);
    // The frames bring elapsed time to 0, 0.5 and 2, so t is 0, 0.25 and 1. Ease-out with rate 2
    // takes the square root, which gives 0, 0.5 and 1, the values the journal records before the
    // single stop.
    frames({0, 0.5f, 1.5f});
    EXPECT_EQ(journal, (Journal{"A.start", "A.update(0)", "A.update(0.5)", "A.update(1)", "A.stop"}));
    EXPECT_EQ(manager->numberOfRunningActionsInTarget(s), 0u);

    try {
        // A null inner action is refused with a precondition failure when the ease is built.
        CCEaseIn::actionWithAction(nullptr, 2);
        FAIL() << "nil accepted";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Ease: arguments must be non-nil");
    }
}

// Each case lists the class its reverse must have: the plain ease, the rate eases and the in-out
// forms keep their class, while each in/out pair swaps.
TEST_F(ActionEase, ReversesSwapInAndOut) {
    const struct {
        Make make;
        const char* reverseClass;
    } cases[] = {
        {[](auto* a) { return CCActionEase::actionWithAction(a); }, "CCActionEase"},
        {[](auto* a) { return CCEaseIn::actionWithAction(a, 2); }, "CCEaseIn"},
        {[](auto* a) { return CCEaseOut::actionWithAction(a, 2); }, "CCEaseOut"},
        {[](auto* a) { return CCEaseInOut::actionWithAction(a, 2); }, "CCEaseInOut"},
        {[](auto* a) { return CCEaseExponentialIn::actionWithAction(a); }, "CCEaseExponentialOut"},
        {[](auto* a) { return CCEaseExponentialOut::actionWithAction(a); }, "CCEaseExponentialIn"},
        {[](auto* a) { return CCEaseExponentialInOut::actionWithAction(a); }, "CCEaseExponentialInOut"},
        {[](auto* a) { return CCEaseSineIn::actionWithAction(a); }, "CCEaseSineOut"},
        {[](auto* a) { return CCEaseSineOut::actionWithAction(a); }, "CCEaseSineIn"},
        {[](auto* a) { return CCEaseSineInOut::actionWithAction(a); }, "CCEaseSineInOut"},
        {[](auto* a) { return CCEaseElasticIn::actionWithAction(a, 0.4f); }, "CCEaseElasticOut"},
        {[](auto* a) { return CCEaseElasticOut::actionWithAction(a, 0.4f); }, "CCEaseElasticIn"},
        {[](auto* a) { return CCEaseElasticInOut::actionWithAction(a, 0.4f); }, "CCEaseElasticInOut"},
        {[](auto* a) { return CCEaseBounceIn::actionWithAction(a); }, "CCEaseBounceOut"},
        {[](auto* a) { return CCEaseBounceOut::actionWithAction(a); }, "CCEaseBounceIn"},
        {[](auto* a) { return CCEaseBounceInOut::actionWithAction(a); }, "CCEaseBounceInOut"},
        {[](auto* a) { return CCEaseBackIn::actionWithAction(a); }, "CCEaseBackOut"},
        {[](auto* a) { return CCEaseBackOut::actionWithAction(a); }, "CCEaseBackIn"},
        {[](auto* a) { return CCEaseBackInOut::actionWithAction(a); }, "CCEaseBackInOut"},
    };
    for (const auto& c : cases) {
        // Each case wraps a new move, so the reverses do not share an inner action.
        CCActionEase* ease = c.make(CCMoveBy::actionWithDuration(1, {10, -4}));
        auto* reversed = dynamic_cast<CCActionEase*>(ease->reverse());
        ASSERT_NE(reversed, nullptr) << ease->className();
        EXPECT_EQ(reversed->className(), c.reverseClass) << ease->className();
        // The wrapped move goes the other way.
        TestSprite* s = sprite();
        // The inner action of the reversed ease is driven straight to its end on a fresh sprite,
        // so the final position shows the direction of the reversed move alone.
        reversed->other()->startWithTarget(s);
        reversed->other()->update(1);
        EXPECT_EQ(s->position(), CGPointMake(-10, 4)) << ease->className();
        // The elastic reverses must carry over the period of 0.4 given at construction.
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(reversed)) {
            EXPECT_EQ(elastic->period(), 0.4f);
        }
    }

    auto* in = CCEaseIn::actionWithAction(CCMoveBy::actionWithDuration(1, {1, 0}), 4);
    // Reversing ease-in with rate 4 gives the reciprocal rate, 1/4 = 0.25, while the in-out
    // reverse below keeps 4.
    EXPECT_EQ(static_cast<CCEaseRateAction*>(in->reverse())->rate(), 0.25f);
    auto* inOut = CCEaseInOut::actionWithAction(CCMoveBy::actionWithDuration(1, {1, 0}), 4);
    EXPECT_EQ(static_cast<CCEaseRateAction*>(inOut->reverse())->rate(), 4.0f);

    try {
        // A plain elastic ease cannot be reversed and throws the "Override me" precondition text.
        CCEaseElastic::actionWithAction(CCMoveBy::actionWithDuration(1, {1, 0}))->reverse();
        FAIL() << "abstract elastic reversed";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Override me");
    }
}

TEST_F(ActionEase, CopiesKeepClassAndParameters) {
    // The same move is wrapped by all three eases below.
    CCActionInterval* move = CCMoveBy::actionWithDuration(1, {1, 0});
    CCEaseIn* in = CCEaseIn::actionWithAction(move, 3);
    CCEaseIn* inCopy = ns_copy(in);
    EXPECT_EQ(inCopy->rate(), 3);
    // The copy holds a different inner object from the one it was copied from, but of the same
    // class.
    EXPECT_NE(inCopy->other(), move);
    EXPECT_EQ(inCopy->other()->className(), "CCMoveBy");
    inCopy->release();

    CCEaseElasticOut* out = CCEaseElasticOut::actionWithAction(move, 0.7f);
    CCEaseElasticOut* outCopy = ns_copy(out);
    EXPECT_EQ(outCopy->period(), 0.7f);
    outCopy->release();

    CCEaseBounceInOut* bounce = CCEaseBounceInOut::actionWithAction(move);
    CCEaseBounceInOut* bounceCopy = ns_copy(bounce);
    EXPECT_EQ(bounceCopy->className(), "CCEaseBounceInOut");
    bounceCopy->release();
}
