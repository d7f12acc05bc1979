/*
 * Declares the ease classes and three macros that stamp out each concrete ease's factory, copy and
 * owned builder. The builders form a chain: the rate and elastic bases override
 * CCActionEase::makeSame to forward to makeSameRate or makeSamePeriod, which the macros override
 * per class. One copy and reverse path therefore serves every class and keeps its rate or period.
 * Each macro ends in a public section, so the update and reverse declared after it are public,
 * even though the class body starts private.
 */
#pragma once
// Ease actions: wrap one interval action, take its duration, start and stop it
// with themselves, and pass each progress value through a curve on its way to
// it (power with a rate, exponential, sine, elastic, bounce, back; each in an
// in, out and in-out form). All curves are computed in single precision.
#include "actions/CCActionInterval.h"

// The in and out pairs override reverse to swap into each other. The in-out forms without an
// override fall back to this reverse, which rebuilds the same class.
class CCActionEase : public CCActionInterval {
public:
    static CCActionEase* actionWithAction(CCActionInterval* action);
    // Fails on a null action; otherwise takes the action's duration and retains it.
    bool initWithAction(CCActionInterval* action);

    // A new owned ease of the same concrete class, built through makeSame, around a copy of the
    // inner action.
    CCActionEase* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    // The identity curve.
    void update(float t) override;
    // The same class around the wrapped action's reverse.
    CCActionInterval* reverse() const override;

    // A borrowed pointer; the ease keeps its own reference.
    CCActionInterval* other() const { return other_; }

protected:
    // Being protected, the destructor can only run through release, which ends the ease's
    // reference on other_.
    ~CCActionEase() override;

    // A new, unstarted ease of the receiver's class around `action`, owned.
    virtual CCActionEase* makeSame(CCActionInterval* action) const;

    // Null only before a successful initWithAction.
    CCActionInterval* other_ = nullptr;  // retained
};

// Copies, clones and reverses of every concrete ease go through makeSame.
#define CC_EASE_SAME_CLASS(Class)                                                                     \
protected:                                                                                            \
    CCActionEase* makeSame(CCActionInterval* action) const override {                                 \
        return cc_makeOwned<Class>([&](Class* a) { return a->initWithAction(action); });            \
    }                                                                                                 \
                                                                                                      \
public:                                                                                               \
    static Class* actionWithAction(CCActionInterval* action) {                                       \
        return cc_make<Class>([&](Class* a) { return a->initWithAction(action); });                 \
    }                                                                                                 \
    Class* copyWithZone() const override { return static_cast<Class*>(CCActionEase::copyWithZone()); }

// An ease whose curve depends on rate_, used as the exponent in its three subclasses.
class CCEaseRateAction : public CCActionEase {
public:
    static CCEaseRateAction* actionWithAction(CCActionInterval* action, float rate);
    // The inherited one-argument init stays reachable through the using declaration and leaves
    // rate_ as it was.
    bool initWithAction(CCActionInterval* action, float rate);
    using CCActionEase::initWithAction;

    // The same class, a copy of the wrapped action, the same rate.
    CCEaseRateAction* copyWithZone() const override;
    // The same class around the wrapped action's reverse, with rate 1 / rate.
    CCActionInterval* reverse() const override;

    float rate() const { return rate_; }
    // Takes effect at the next update. There is no range check, and reverse divides by the rate.
    void setRate(float rate) { rate_ = rate; }

protected:
    CCActionEase* makeSame(CCActionInterval* action) const override;
    // Owned builder taking an explicit rate; reverse calls it with 1 / rate_.
    virtual CCEaseRateAction* makeSameRate(CCActionInterval* action, float rate) const;

    // Stays 0 until an init sets the rate.
    float rate_ = 0.0f;
};

// Rate counterpart of CC_EASE_SAME_CLASS. The cast in copyWithZone holds because
// CCEaseRateAction::copyWithZone builds through the makeSameRate overridden here, so its result is
// of Class.
#define CC_EASE_RATE_SAME_CLASS(Class)                                                                \
protected:                                                                                            \
    CCEaseRateAction* makeSameRate(CCActionInterval* action, float rate) const override {             \
        return cc_makeOwned<Class>([&](Class* a) { return a->initWithAction(action, rate); });      \
    }                                                                                                 \
                                                                                                      \
public:                                                                                               \
    static Class* actionWithAction(CCActionInterval* action, float rate) {                           \
        return cc_make<Class>([&](Class* a) { return a->initWithAction(action, rate); });           \
    }                                                                                                 \
    Class* copyWithZone() const override { return static_cast<Class*>(CCEaseRateAction::copyWithZone()); }

class CCEaseIn : public CCEaseRateAction {
    // The macro's two-argument factory hides the base's factories, so CCEaseIn::actionWithAction
    // needs a rate.
    CC_EASE_RATE_SAME_CLASS(CCEaseIn)
    void update(float t) override;
};

class CCEaseOut : public CCEaseRateAction {
    CC_EASE_RATE_SAME_CLASS(CCEaseOut)
    void update(float t) override;
};

// Fractional rates keep the curve's sign: the second half mirrors the first.
class CCEaseInOut : public CCEaseRateAction {
    CC_EASE_RATE_SAME_CLASS(CCEaseInOut)
    void update(float t) override;
    // The same class and rate (not inverted).
    CCActionInterval* reverse() const override;
};

class CCEaseExponentialIn : public CCActionEase {
    // The static_cast in the macro's copy holds because CCActionEase::copyWithZone builds through
    // the makeSame this macro overrides.
    CC_EASE_SAME_CLASS(CCEaseExponentialIn)
    void update(float t) override;
    // Gives an exponential out around the inner action's reverse.
    CCActionInterval* reverse() const override;
};

class CCEaseExponentialOut : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseExponentialOut)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

// Uses the base reverse, which rebuilds this class around the inner action's reverse.
class CCEaseExponentialInOut : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseExponentialInOut)
    void update(float t) override;
};

class CCEaseSineIn : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseSineIn)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseSineOut : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseSineOut)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseSineInOut : public CCActionEase {
    // Uses the base reverse, which rebuilds this class.
    CC_EASE_SAME_CLASS(CCEaseSineInOut)
    void update(float t) override;
};

// Springs; the period defaults to 0.3.
class CCEaseElastic : public CCActionEase {
public:
    // The period is 0.3.
    static CCEaseElastic* actionWithAction(CCActionInterval* action);
    static CCEaseElastic* actionWithAction(CCActionInterval* action, float period);
    bool initWithAction(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action, float period);

    // The same class, a copy of the wrapped action, the same period.
    CCEaseElastic* copyWithZone() const override;
    // Refused here; the three concrete forms have one.
    CCActionInterval* reverse() const override;

    float period() const { return period_; }
    // Takes effect at the next update. The in-out form replaces a 0 period on its own.
    void setPeriod(float period) { period_ = period; }

protected:
    CCActionEase* makeSame(CCActionInterval* action) const override;
    // Owned builder with an explicit period; the per-class macro overrides it.
    virtual CCEaseElastic* makeSamePeriod(CCActionInterval* action, float period) const;

    float period_ = 0.3f;
};

// Gives each elastic class both factories, plus a copy cast from CCEaseElastic::copyWithZone,
// which builds through the makeSamePeriod overridden here.
#define CC_EASE_ELASTIC_SAME_CLASS(Class)                                                             \
protected:                                                                                            \
    CCEaseElastic* makeSamePeriod(CCActionInterval* action, float period) const override {           \
        return cc_makeOwned<Class>([&](Class* a) { return a->initWithAction(action, period); });    \
    }                                                                                                 \
                                                                                                      \
public:                                                                                               \
    static Class* actionWithAction(CCActionInterval* action) {                                       \
        return cc_make<Class>([&](Class* a) { return a->initWithAction(action); });                 \
    }                                                                                                 \
    static Class* actionWithAction(CCActionInterval* action, float period) {                         \
        return cc_make<Class>([&](Class* a) { return a->initWithAction(action, period); });         \
    }                                                                                                 \
    Class* copyWithZone() const override { return static_cast<Class*>(CCEaseElastic::copyWithZone()); }

class CCEaseElasticIn : public CCEaseElastic {
    CC_EASE_ELASTIC_SAME_CLASS(CCEaseElasticIn)
    void update(float t) override;
    // Gives an ElasticOut with the same period.
    CCActionInterval* reverse() const override;
};

class CCEaseElasticOut : public CCEaseElastic {
    CC_EASE_ELASTIC_SAME_CLASS(CCEaseElasticOut)
    void update(float t) override;
    // Gives an ElasticIn with the same period.
    CCActionInterval* reverse() const override;
};

// A period of 0 becomes 0.45 the first time it is met, and stays so.
class CCEaseElasticInOut : public CCEaseElastic {
    CC_EASE_ELASTIC_SAME_CLASS(CCEaseElasticInOut)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

// Holds the shared bounceTime. Its own update is the base identity, and the macro leaves
// bounceTime public.
class CCEaseBounce : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseBounce)
    float bounceTime(float t) const;
};

// Bounce in and out swap on reverse; the in-out form uses the base reverse.
class CCEaseBounceIn : public CCEaseBounce {
    CC_EASE_SAME_CLASS(CCEaseBounceIn)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseBounceOut : public CCEaseBounce {
    CC_EASE_SAME_CLASS(CCEaseBounceOut)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseBounceInOut : public CCEaseBounce {
    CC_EASE_SAME_CLASS(CCEaseBounceInOut)
    void update(float t) override;
};

class CCEaseBackIn : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseBackIn)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseBackOut : public CCActionEase {
    CC_EASE_SAME_CLASS(CCEaseBackOut)
    void update(float t) override;
    CCActionInterval* reverse() const override;
};

class CCEaseBackInOut : public CCActionEase {
    // Uses the base reverse, which rebuilds this class.
    CC_EASE_SAME_CLASS(CCEaseBackInOut)
    void update(float t) override;
};
