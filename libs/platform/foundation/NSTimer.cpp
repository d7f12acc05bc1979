/*
 * Builds, fires and stops timers; the run loop decides when and calls fireFromRunLoop, while
 * fire() serves direct calls. Both paths go through callOut, which keeps the timer and its target
 * alive across the user callback, and both end one-shot timers with invalidate, which lets go of
 * block, target and user info. A repeating timer's next fire date is worked out only after the
 * callback, and only when the callback did not set one itself.
 */
#include "foundation/NSTimer.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"

namespace {
// Like the platform's timers, a repeating interval never drops to zero, so a
// repeating timer cannot spin a pass of the run loop forever.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

NSTimer::~NSTimer() {
    CC_SAFE_RELEASE(target_);
    CC_SAFE_RELEASE(userInfo_);
}

bool NSTimer::initWithFireDate(double date, double interval, NSObject* target, SEL_CallFuncO selector,
                               NSObject* userInfo, bool repeats) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return false;
    fireDate_ = date;
    // Example: an interval of 0 becomes 0.0001 for a repeating timer and 0 for a one-shot one; an
    // interval of 2 stays 2.
    interval_ = interval > kMinimumInterval ? interval : (repeats ? kMinimumInterval : 0.0);
    repeats_ = repeats;
    ns_assign(target_, target);
    selector_ = selector;
    ns_assign(userInfo_, userInfo);
    valid_ = true;
    return true;
}

bool NSTimer::initWithFireDate(double date, double interval, bool repeats, Block block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return false;
    fireDate_ = date;
    interval_ = interval > kMinimumInterval ? interval : (repeats ? kMinimumInterval : 0.0);
    repeats_ = repeats;
    block_ = std::move(block);
    valid_ = true;
    return true;
}

NSTimer* NSTimer::timerWithTimeInterval(double interval, NSObject* target, SEL_CallFuncO selector,
                                        NSObject* userInfo, bool repeats) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return nullptr;
    auto* t = new NSTimer();
    if (!t->initWithFireDate(ns::Clock::current().now() + interval, interval, target, selector, userInfo, repeats)) {
        t->release();
        return nullptr;
    }
    // A failed init drops the only reference; a success is autoreleased, so the caller must retain
    // it or schedule it to keep it.
    return ns_autorelease(t);
}

NSTimer* NSTimer::timerWithTimeInterval(double interval, bool repeats, Block block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return nullptr;
    auto* t = new NSTimer();
    if (!t->initWithFireDate(ns::Clock::current().now() + interval, interval, repeats, std::move(block))) {
        t->release();
        return nullptr;
    }
    return ns_autorelease(t);
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(double interval, NSObject* target, SEL_CallFuncO selector,
                                                 NSObject* userInfo, bool repeats) {
    NSTimer* t = timerWithTimeInterval(interval, target, selector, userInfo, repeats);
    if (t) ns::detail::mainLoop().addTimer(t);
    return t;
}

NSTimer* NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
    NSTimer* t = timerWithTimeInterval(interval, repeats, std::move(block));
    if (t) ns::detail::mainLoop().addTimer(t);
    return t;
}

NSTimer* NSTimer::performRequest(double delay, NSObject* target, std::function<void()> call) {
    // The block ignores its timer argument; the target is assigned after init and selector_ stays
    // null, so callOut takes the block path.
    NSTimer* t = timerWithTimeInterval(delay, false, [call = std::move(call)](NSTimer*) { call(); });
    if (!t) return nullptr;
    ns_assign(t->target_, target);
    t->performRequest_ = true;
    return t;
}

void NSTimer::setFireDate(double date) {
    fireDate_ = date;
    // Tells fireFromRunLoop that the callback chose the next date itself, so it is not advanced by
    // the interval.
    fireDateChanged_ = true;
}

void NSTimer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    // Dropping the block may free what it captured; do it on a local so the timer is consistent first.
    Block dropped = std::move(block_);
    // A moved-from std::function is valid but unspecified; assigning null makes the emptiness that
    // callOut tests certain.
    block_ = nullptr;
    CC_SAFE_RELEASE_NULL(target_);
    CC_SAFE_RELEASE_NULL(userInfo_);
}

void NSTimer::callOut() {
    // The callback may invalidate the timer and drop the last reference to its target.
    retain();
    NSObject* target = ns_retain(target_);
    if (block_) {
        // A copy runs, so a callback that invalidates the timer and clears block_ does not destroy
        // the function while it executes.
        Block block = block_;
        block(this);
    } else if (target && selector_) {
        (target->*selector_)(this);
    }
    ns_release(target);
    release();
}

void NSTimer::fire() {
    if (!valid_) return;
    retain();
    callOut();
    // A repeating timer fired this way keeps its fire date; only the run loop path advances it.
    if (!repeats_) invalidate();
    release();
}

void NSTimer::fireFromRunLoop(double now) {
    if (!valid_) return;
    retain();
    fireDateChanged_ = false;
    callOut();
    if (valid_ && !repeats_) {
        invalidate();
    } else if (valid_ && !fireDateChanged_) {
        // Firings missed while the loop was away are skipped, not queued up.
        double next = fireDate_ + interval_;
        // Skips to the first slot after now. Example: fire date 10, interval 1, now 13.5: next is
        // 11, floor(2.5 + 1) adds 3 intervals, so the next firing is at 14 and the ones at 12 and
        // 13 are dropped.
        if (next <= now) next += std::floor((now - next) / interval_ + 1.0) * interval_;
        fireDate_ = next;
    }
    release();
}
