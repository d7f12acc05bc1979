#pragma once
// Timers on the main run loop.
//
// A timer calls a target's selector (given the timer) or a block after its
// interval, once or repeatedly. A scheduled timer is retained by the run loop
// and retains its target and user info until it is invalidated; a one-shot
// timer invalidates itself after firing. Fire dates are in ns::Clock seconds.
// Timers are fired, changed and invalidated on the main thread.
#include <functional>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class NSTimer : public NSObject {
public:
    using Block = std::function<void(NSTimer*)>;

    // Created and added to the main run loop in the default mode; first fires `interval` from now.
    static NSTimer* scheduledTimerWithTimeInterval(double interval, NSObject* target, SEL_CallFuncO selector,
                                                   NSObject* userInfo, bool repeats);
    static NSTimer* scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);
    // Created but not scheduled; hand it to NSRunLoop::addTimer.
    static NSTimer* timerWithTimeInterval(double interval, NSObject* target, SEL_CallFuncO selector,
                                          NSObject* userInfo, bool repeats);
    static NSTimer* timerWithTimeInterval(double interval, bool repeats, Block block);

    NSTimer() = default;
    bool initWithFireDate(double date, double interval, NSObject* target, SEL_CallFuncO selector,
                          NSObject* userInfo, bool repeats);
    bool initWithFireDate(double date, double interval, bool repeats, Block block);

    // Sends the message now. A repeating timer keeps its schedule; a one-shot one is invalidated.
    void fire();
    // Stops the timer for good and lets go of its target, block and user info.
    void invalidate();
    bool isValid() const { return valid_; }

    double fireDate() const { return fireDate_; }
    void setFireDate(double date);
    // The repeat interval; 0 for a one-shot timer.
    double timeInterval() const { return repeats_ ? interval_ : 0.0; }
    bool repeats() const { return repeats_; }
    NSObject* target() const { return target_; }
    NSObject* userInfo() const { return userInfo_; }

    // The timer behind a delayed perform: fires once after `delay` and calls
    // `call`; `target` is kept alive meanwhile and names the request for
    // NSRunLoop::cancelPreviousPerformRequestsWithTarget.
    static NSTimer* performRequest(double delay, NSObject* target, std::function<void()> call);
    bool isPerformRequest() const { return performRequest_; }

protected:
    ~NSTimer() override;

private:
    friend class NSRunLoop;
    // Called by the run loop when the fire date has come.
    void fireFromRunLoop(double now);
    void callOut();

    double fireDate_ = 0;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = false;
    bool performRequest_ = false;
    bool fireDateChanged_ = false;
    NSObject* target_ = nullptr;
    SEL_CallFuncO selector_ = nullptr;
    NSObject* userInfo_ = nullptr;
    Block block_;
};
