#pragma once
// The main run loop: tasks posted from any thread and timers, run on the main
// thread one pass at a time.
//
// A pass (runOnce) first runs the tasks that were posted before it started, in
// the order posted, then fires the timers of the mode that are due, earliest
// first (ties in the order they were added), each at most once. Tasks posted
// during the pass, and timers added while timers fire, wait for the next pass.
// Each pass runs inside its own autorelease pool. Time comes from ns::Clock, so tests step a
// FakeClock instead of sleeping.
//
// The main thread is the first thread that asks for mainRunLoop(), unless
// ns::setMainThread() names one first.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/Selector.h"

class NSTimer;
class NSRunLoop;

namespace ns::detail {
// The main run loop without claiming the calling thread as the main thread.
NSRunLoop& mainLoop();
}  // namespace ns::detail

// Timers added in the common modes fire in every mode.
inline const std::string NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
inline const std::string NSRunLoopCommonModes = "kCFRunLoopCommonModes";

class NSRunLoop {
public:
    static NSRunLoop* mainRunLoop();

    // Any thread. Runs on the main thread at the next pass.
    void performBlock(std::function<void()> block);

    // Main thread. The loop retains the timer until it is invalidated. A timer
    // may be added in several modes.
    void addTimer(NSTimer* timer, const std::string& mode = NSDefaultRunLoopMode);

    // One pass; never blocks. Answers whether anything ran.
    bool runOnce(const std::string& mode = NSDefaultRunLoopMode);
    // Runs passes until the clock reaches `date` (at least one pass). Between
    // passes it waits for posted work or the next timer. Under a FakeClock it
    // does not wait: it moves the fake clock to each timer's fire date in turn
    // and finally to `date`, so timers fire exactly on time.
    void runUntilDate(double date, const std::string& mode = NSDefaultRunLoopMode);
    // Blocks for at most `seconds` of real time, returning early when a task is
    // posted or a timer added. For the application's loop between passes.
    void waitForWork(double seconds);

    // Earliest fire date of a valid timer of the mode, or +infinity.
    double nextFireDate(const std::string& mode = NSDefaultRunLoopMode) const;
    bool hasPendingTasks() const;

    // Delayed performs: sends the selector to the target after `delay` seconds,
    // in the default mode; target and object are retained until then.
    void performSelector(NSObject* target, SEL_CallFunc selector, double delay);
    void performSelector(NSObject* target, SEL_CallFuncO selector, NSObject* object, double delay);
    // Drops every delayed perform of the target (not its timers).
    void cancelPreviousPerformRequestsWithTarget(NSObject* target);

    // Drops every waiting task and invalidates every timer; for shutdown and tests.
    void cancelAll();

    struct Impl;

private:
    NSRunLoop();
    ~NSRunLoop() = delete;
    friend NSRunLoop& ns::detail::mainLoop();
    Impl* impl_;
};

namespace ns {
bool isMainThread();
// Makes the calling thread the main thread.
void setMainThread();

// Posts a call of the selector to the main run loop, retaining target and object
// until it has run. With waitUntilDone the caller blocks until it has run (and
// gets what it threw); on the main thread that means it runs at once.
void performSelectorOnMainThread(NSObject* target, SEL_CallFunc selector, bool waitUntilDone);
void performSelectorOnMainThread(NSObject* target, SEL_CallFuncO selector, NSObject* object, bool waitUntilDone);
void performBlockOnMainThread(std::function<void()> block, bool waitUntilDone);
}  // namespace ns
