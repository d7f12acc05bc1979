/*
 * Implements the ease actions. Each one holds one retained inner interval action, starts and stops
 * it with itself, and maps the progress t it receives through a curve before calling the inner
 * update. Copies and reverses are built through the virtual makeSame, makeSameRate or
 * makeSamePeriod builders, so a copy keeps its concrete class and its rate or period, and it wraps
 * a fresh copy of the inner action. A reverse wraps the inner action's reverse: the in and out
 * forms swap into each other, and a null inner reverse gives a null result.
 */
#include "actions/CCActionEase.h"

#include <cmath>

#include "ccMacros.h"

namespace {
// π/2 in single precision, so t = 1 maps to a quarter turn in the sine curves.
constexpr float kHalfPi = 1.5707964f;
// Back: the overshoot, and the in-out form's overshoot x 1.525.
constexpr float kBackOvershoot = 1.70158f;
// Used only by the in-out Back curve, in both of its halves.
constexpr float kBackInOutOvershoot = 1.70158f * 1.525f;
}  // namespace

// ---------------------------------------------------------------------------
// CCActionEase

CCActionEase* CCActionEase::actionWithAction(CCActionInterval* action) {
    // The autoreleasing factory counterpart of makeSame, which goes through cc_makeOwned instead.
    return cc_make<CCActionEase>([&](CCActionEase* a) { return a->initWithAction(action); });
}

// The ease takes the inner action's duration, so the two finish together. The inner action is
// retained via ns_assign and released in the destructor.
bool CCActionEase::initWithAction(CCActionInterval* action) {
    NSAssert(action != nullptr, "Ease: arguments must be non-nil");
    // The assertion alone does not stop a null action; this return keeps one from being stored, so
    // a successfully initialised ease has a non-null other_.
    if (!action) return false;
    if (!CCActionInterval::initWithDuration(action->duration())) return false;
    ns_assign(other_, action);
    return true;
}

CCActionEase::~CCActionEase() { CC_SAFE_RELEASE(other_); }

// Builds an owned ease of this class around `action`. The subclass macros override it so that copy
// and reverse keep the concrete class.
CCActionEase* CCActionEase::makeSame(CCActionInterval* action) const {
    return cc_makeOwned<CCActionEase>([&](CCActionEase* a) { return a->initWithAction(action); });
}

// The inner action is copied too, so the copy and the original can run on different targets.
// ns_copy gives an owned copy and init retains it, so the release drops the extra reference and
// leaves the new ease as its only owner.
CCActionEase* CCActionEase::copyWithZone() const {
    CCActionInterval* inner = ns_copy(other_);
    CCActionEase* copy = makeSame(inner);
    ns_release(inner);
    return copy;
}

// The ease's own start comes first, then setInnerHint with the address of other_, then the inner
// action starts on the same target.
void CCActionEase::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    setInnerHint(&other_);
    other_->startWithTarget(target);
}

// Stops the inner action before the ease itself, the reverse of the start order.
void CCActionEase::stop() {
    other_->stop();
    CCActionInterval::stop();
}

// Identity curve: t reaches the inner action unchanged, so a plain CCActionEase plays its action
// as is.
void CCActionEase::update(float t) { other_->update(t); }

// makeSame returns an owned object, so it is autoreleased here. If the inner action has no
// reverse, no ease is built.
CCActionInterval* CCActionEase::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? ns_autorelease(makeSame(reversed)) : nullptr;
}

// ---------------------------------------------------------------------------
// Rate eases

CCEaseRateAction* CCEaseRateAction::actionWithAction(CCActionInterval* action, float rate) {
    return cc_make<CCEaseRateAction>([&](CCEaseRateAction* a) { return a->initWithAction(action, rate); });
}

// Runs the base init first, so the rate is only set on an ease that took its action and duration.
bool CCEaseRateAction::initWithAction(CCActionInterval* action, float rate) {
    if (!CCActionEase::initWithAction(action)) return false;
    setRate(rate);
    return true;
}

// Rate counterpart of makeSame; the rate subclasses' macro overrides it so that builds keep the
// concrete class.
CCEaseRateAction* CCEaseRateAction::makeSameRate(CCActionInterval* action, float rate) const {
    return cc_makeOwned<CCEaseRateAction>([&](CCEaseRateAction* a) { return a->initWithAction(action, rate); });
}

// Forwards with the current rate, so any path that builds through makeSame keeps both the class
// and the rate.
CCActionEase* CCEaseRateAction::makeSame(CCActionInterval* action) const { return makeSameRate(action, rate_); }

// Same ownership steps as CCActionEase::copyWithZone, with the rate carried over.
CCEaseRateAction* CCEaseRateAction::copyWithZone() const {
    CCActionInterval* inner = ns_copy(other_);
    CCEaseRateAction* copy = makeSameRate(inner, rate_);
    ns_release(inner);
    return copy;
}

// Inverting the rate turns a power curve into its inverse: EaseIn at rate 2 maps 0.5 to 0.25, and
// rate 0.5 maps 0.25 back to 0.5.
CCActionInterval* CCEaseRateAction::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? ns_autorelease(makeSameRate(reversed, 1 / rate_)) : nullptr;
}

// t^rate: with rate 2, t = 0.5 passes 0.25, so the inner action starts slowly.
void CCEaseIn::update(float t) { other_->update(std::pow(t, rate_)); }

// t^(1/rate): with rate 2, t = 0.25 passes 0.5, so the inner action starts fast.
void CCEaseOut::update(float t) { other_->update(std::pow(t, 1 / rate_)); }

// s = 2t runs from 0 to 2 and splits the curve at t = 0.5. With rate 2, t = 0.25 gives s = 0.5 and
// 0.5 * 0.25 = 0.125, while t = 0.75 gives s = 1.5 and 1 - 0.5 * 0.25 = 0.875. Both halves give
// 0.5 at t = 0.5.
void CCEaseInOut::update(float t) {
    float s = t * 2;
    if (s < 1) {
        other_->update(0.5f * std::pow(s, rate_));
    } else {
        // The mirror of the first half, 1 - 0.5 (2 - s)^rate: for whole rates the
        // same value as the signed form, and defined for fractional rates too.
        other_->update(1.0f - 0.5f * std::pow(2 - s, rate_));
    }
}

// The curve satisfies f(1 - t) = 1 - f(t), so reversing time gives the same shape, and the rate is
// kept.
CCActionInterval* CCEaseInOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? ns_autorelease(makeSameRate(reversed, rate_)) : nullptr;
}

// ---------------------------------------------------------------------------
// Exponential

void CCEaseExponentialIn::update(float t) {
    // t = 0 is special-cased so the curve starts at exactly 0. Otherwise the value is 2^(10(t -
    // 1)) - 0.001; for example, t = 0.5 gives 2^-5 - 0.001 = 0.03025.
    other_->update(t == 0 ? 0 : std::exp2(10 * (t - 1)) - 0.001f);
}

// The in and out forms swap on reverse, and the factory's result is returned as is.
CCActionInterval* CCEaseExponentialIn::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseExponentialOut::actionWithAction(reversed) : nullptr;
}

// 1 - 2^(-10t) only reaches 1 - 2^-10 at t = 1, so t = 1 is special-cased to pass exactly 1. t =
// 0.5 passes 1 - 2^-5 = 0.96875.
void CCEaseExponentialOut::update(float t) { other_->update(t == 1 ? 1 : 1 - std::exp2(-10 * t)); }

CCActionInterval* CCEaseExponentialOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseExponentialIn::actionWithAction(reversed) : nullptr;
}

// Both branches give 0.5 at s = 1, and t = 0.75 gives s = 1.5 and 0.5 * (2 - 2^-5) = 0.984375.
// With no reverse override, the base reverse rebuilds this class through makeSame.
void CCEaseExponentialInOut::update(float t) {
    float s = t * 2;
    if (s < 1)
        other_->update(0.5f * std::exp2(10 * (s - 1)));
    else
        other_->update(0.5f * (2 - std::exp2(-10 * (s - 1))));
}

// ---------------------------------------------------------------------------
// Sine

void CCEaseSineIn::update(float t) { other_->update(1 - std::cos(t * kHalfPi)); }

// Sine in and out swap on reverse.
CCActionInterval* CCEaseSineIn::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseSineOut::actionWithAction(reversed) : nullptr;
}

void CCEaseSineOut::update(float t) { other_->update(std::sin(t * kHalfPi)); }

CCActionInterval* CCEaseSineOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseSineIn::actionWithAction(reversed) : nullptr;
}

// Half a turn of cosine over t: t = 0.5 gives -0.5 * (0 - 1) = 0.5, and the ends give 0 and 1.
void CCEaseSineInOut::update(float t) { other_->update(-0.5f * (std::cos(t * kPi) - 1)); }

// ---------------------------------------------------------------------------
// Elastic

CCEaseElastic* CCEaseElastic::actionWithAction(CCActionInterval* action) {
    return cc_make<CCEaseElastic>([&](CCEaseElastic* a) { return a->initWithAction(action); });
}

CCEaseElastic* CCEaseElastic::actionWithAction(CCActionInterval* action, float period) {
    return cc_make<CCEaseElastic>([&](CCEaseElastic* a) { return a->initWithAction(action, period); });
}

// The one-argument init fixes the period at 0.3.
bool CCEaseElastic::initWithAction(CCActionInterval* action) { return initWithAction(action, 0.3f); }

// As with the rate eases, the period is set only after the base init has accepted the action.
bool CCEaseElastic::initWithAction(CCActionInterval* action, float period) {
    if (!CCActionEase::initWithAction(action)) return false;
    period_ = period;
    return true;
}

CCEaseElastic* CCEaseElastic::makeSamePeriod(CCActionInterval* action, float period) const {
    return cc_makeOwned<CCEaseElastic>([&](CCEaseElastic* a) { return a->initWithAction(action, period); });
}

// Forwards with the current period, so builds through makeSame keep both class and period.
CCActionEase* CCEaseElastic::makeSame(CCActionInterval* action) const { return makeSamePeriod(action, period_); }

CCEaseElastic* CCEaseElastic::copyWithZone() const {
    CCActionInterval* inner = ns_copy(other_);
    CCEaseElastic* copy = makeSamePeriod(inner, period_);
    ns_release(inner);
    return copy;
}

// Only the concrete subclasses pick a reverse curve; a bare CCEaseElastic gives nullptr after the
// assertion.
CCActionInterval* CCEaseElastic::reverse() const {
    NSAssert(false, "Override me");
    return nullptr;
}

// The endpoints pass unchanged, so the inner action starts and ends exactly. In between, a sine
// with period period_ in t is scaled by 2^(10(t - 1)), so the swing grows towards the end. At u =
// 0 the sine argument would be π/2, which matches the exact 1 at t = 1.
void CCEaseElasticIn::update(float t) {
    float v = t;
    if (t != 0 && t != 1) {
        float u = t - 1;
        v = std::sin((u - period_ / 4) * (-kPi) * 2 / period_) * std::exp2(10 * u);
    }
    other_->update(v);
}

CCActionInterval* CCEaseElasticIn::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseElasticOut::actionWithAction(reversed, period_) : nullptr;
}

// The swing decays as 2^(-10t) around 1. Near t = 0 the sine argument nears -π/2, giving about 0
// and matching the unchanged endpoint.
void CCEaseElasticOut::update(float t) {
    float v = t;
    if (t != 0 && t != 1) v = std::exp2(-10 * t) * std::sin((t - period_ / 4) * kPi * 2 / period_) + 1;
    other_->update(v);
}

CCActionInterval* CCEaseElasticOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseElasticIn::actionWithAction(reversed, period_) : nullptr;
}

// A 0 period would divide by zero in the sine argument. It is replaced in period_ itself, so later
// copies and reverses carry 0.45.
void CCEaseElasticInOut::update(float t) {
    float v = t;
    if (t != 0 && t != 1) {
        if (period_ == 0) period_ = 0.3f * 1.5f;
        // s = 2t - 1 runs from -1 to 1. At s = 0 both branches give 0.5, because the sine there is
        // sin(-π/2) = -1.
        float s = t * 2 - 1;
        float a = std::sin((s - period_ / 4) * kPi * 2 / period_);
        if (s < 0)
            v = -0.5f * std::exp2(10 * s) * a;
        else
            v = std::exp2(-10 * s) * a * 0.5f + 1;
    }
    other_->update(v);
}

CCActionInterval* CCEaseElasticInOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    // Keeps the class and the current period_, which update may already have changed from 0 to
    // 0.45.
    return reversed ? CCEaseElasticInOut::actionWithAction(reversed, period_) : nullptr;
}

// ---------------------------------------------------------------------------
// Bounce

float CCEaseBounce::bounceTime(float t) const {
    // The range tests compare in double precision.
    if (double(t) < 1 / 2.75) return 7.5625f * t * t;
    // Each segment is 7.5625 (2.75 squared) times a squared offset plus a floor, and meets 1 at
    // its edges. The first gives 0.3025 at t = 0.2 and 1 at t = 1/2.75. Here, t = 1/2.75 gives
    // 7.5625 * (0.5/2.75)^2 + 0.75 = 1, with a dip to 0.75 at t = 1.5/2.75.
    if (double(t) < 2 / 2.75) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    // Third bounce, with floor 0.9375, centred at 2.25/2.75.
    if (double(t) < 2.5 / 2.75) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    // Last bounce: t = 1 gives 7.5625 * (0.125/2.75)^2 + 0.984375 = 1.
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Time-mirrored bounce: t = 0 gives 1 - bounceTime(1) = 0, and t = 1 gives 1 - bounceTime(0) = 1.
void CCEaseBounceIn::update(float t) { other_->update(1 - bounceTime(1 - t)); }

CCActionInterval* CCEaseBounceIn::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseBounceOut::actionWithAction(reversed) : nullptr;
}

void CCEaseBounceOut::update(float t) { other_->update(bounceTime(t)); }

CCActionInterval* CCEaseBounceOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseBounceIn::actionWithAction(reversed) : nullptr;
}

// Each half is a bounce squeezed into half of t and half of the output. At t = 0.5 the second
// branch gives bounceTime(0) * 0.5 + 0.5 = 0.5.
void CCEaseBounceInOut::update(float t) {
    float v;
    if (t < 0.5f)
        v = (1 - bounceTime(1 - t * 2)) * 0.5f;
    else
        v = bounceTime(t * 2 - 1) * 0.5f + 0.5f;
    other_->update(v);
}

// ---------------------------------------------------------------------------
// Back

void CCEaseBackIn::update(float t) {
    // Dips below 0 before rising: t = 0.5 gives 0.25 * (1.35079 - 1.70158) ≈ -0.0877, and t = 1
    // gives exactly 1.
    other_->update(t * t * ((kBackOvershoot + 1) * t - kBackOvershoot));
}

CCActionInterval* CCEaseBackIn::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseBackOut::actionWithAction(reversed) : nullptr;
}

void CCEaseBackOut::update(float t) {
    // With u = t - 1 the curve overshoots above 1 before settling. t = 0 gives -2.70158 + 1.70158
    // + 1 = 0, and t = 1 gives 1.
    float u = t - 1;
    other_->update(u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1);
}

CCActionInterval* CCEaseBackOut::reverse() const {
    CCActionInterval* reversed = other_->reverse();
    return reversed ? CCEaseBackIn::actionWithAction(reversed) : nullptr;
}

// Back in over the first half and back out over the second, each scaled by 1/2. Both give 0.5 at s
// = 1.
void CCEaseBackInOut::update(float t) {
    float s = t * 2;
    if (s < 1) {
        other_->update(s * s * ((kBackInOutOvershoot + 1) * s - kBackInOutOvershoot) / 2);
    } else {
        float u = s - 2;
        other_->update(u * u * ((kBackInOutOvershoot + 1) * u + kBackInOutOvershoot) / 2 + 1);
    }
}
