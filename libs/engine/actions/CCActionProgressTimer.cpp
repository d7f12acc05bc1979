/*
 * Tweens the 0-100 percentage of any target that adopts CCPercentageProtocol. startWithTarget
 * finds the protocol on the target with dynamic_cast and keeps it in timer_. update writes from_ +
 * (to_ - from_) * t through it, and stop clears it. A target without the protocol is left
 * untouched.
 */
#include "actions/CCActionProgressTimer.h"

#include "actions/CCActionTargets.h"

CCProgressTo* CCProgressTo::actionWithDuration(float duration, float percent) {
    return cc_make<CCProgressTo>([&](CCProgressTo* a) { return a->initWithDuration(duration, percent); });
}

bool CCProgressTo::initWithDuration(float duration, float percent) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    to_ = percent;
    return true;
}

CCProgressTo* CCProgressTo::copyWithZone() const {
    return cc_makeOwned<CCProgressTo>([&](CCProgressTo* a) { return a->initWithDuration(duration_, to_); });
}

void CCProgressTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<CCPercentageProtocol*>(target);
    // With no protocol on the target, from_ falls back to 0, but update still writes nothing
    // because timer_ is null.
    from_ = timer_ ? timer_->percentage() : 0.0f;
    // A full timer runs again from empty.
    if (from_ == 100) from_ = 0;
}

void CCProgressTo::stop() {
    // Cleared before the base stop, so an update that comes after stop finds no timer and writes
    // nothing.
    timer_ = nullptr;
    CCActionInterval::stop();
}

void CCProgressTo::update(float t) {
    // With from 20, to 80 and t 0.5, this gives 20 + 60 * 0.5 = 50.
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

CCProgressFromTo* CCProgressFromTo::actionWithDuration(float duration, float from, float to) {
    return cc_make<CCProgressFromTo>([&](CCProgressFromTo* a) { return a->initWithDuration(duration, from, to); });
}

bool CCProgressFromTo::initWithDuration(float duration, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    from_ = from;
    to_ = to;
    return true;
}

CCProgressFromTo* CCProgressFromTo::copyWithZone() const {
    return cc_makeOwned<CCProgressFromTo>([&](CCProgressFromTo* a) { return a->initWithDuration(duration_, from_, to_); });
}

void CCProgressFromTo::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    timer_ = dynamic_cast<CCPercentageProtocol*>(target);
}

void CCProgressFromTo::stop() {
    timer_ = nullptr;
    CCActionInterval::stop();
}

void CCProgressFromTo::update(float t) {
    if (timer_) timer_->setPercentage(from_ + (to_ - from_) * t);
}

// Keeps the duration. The reversed action goes from to_ back to from_.
CCProgressFromTo* CCProgressFromTo::reverse() const { return actionWithDuration(duration_, to_, from_); }
