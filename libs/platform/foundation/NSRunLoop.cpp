/*
 * Keeps the main run loop's posted tasks and timers behind one mutex and runs them in passes.
 * runOnce takes the whole task queue in one swap and runs it unlocked, then snapshots the due
 * timers (each retained), sorts them and fires them unlocked; purge afterwards drops the timers
 * that became invalid. Callbacks may post work, add or invalidate timers, or free objects, so user
 * code and timer releases are called with the mutex released. runUntilDate and waitForWork sleep
 * on the condition variable that performBlock and addTimer signal, and the free functions send
 * cross-thread calls through the same loop.
 */
#include "foundation/NSRunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "foundation/NSRetained.h"
#include "foundation/NSTimer.h"
#include "foundation/WorkerPool.h"

namespace {
// An empty id means no main thread yet; mainRunLoop claims it only while it is still empty, while
// setMainThread overwrites it.
std::atomic<std::thread::id> mainThreadId{};

// One scheduled timer; seq records the order of first addition and breaks ties between equal fire
// dates.
struct TimerEntry {
    NSTimer* timer;  // retained
    std::vector<std::string> modes;
    uint64_t seq;
};

// True when the entry was added in the mode asked for or in the common modes, so a common-mode
// timer matches every mode.
bool runsIn(const TimerEntry& e, const std::string& mode) {
    for (const auto& m : e.modes)
        if (m == mode || m == NSRunLoopCommonModes) return true;
    return false;
}

using Retained = ns::Retained<NSObject>;

// Drops one reference per timer and empties the vector; callers run it without the loop's mutex,
// since a last release may tear down a target.
void releaseAll(std::vector<NSTimer*>& timers) {
    for (NSTimer* t : timers) t->release();
    timers.clear();
}
}  // namespace

struct NSRunLoop::Impl {
    mutable std::mutex m;
    std::condition_variable wake;
    // Tasks waiting for the next pass; runOnce takes them all at once, so tasks posted during a
    // pass wait for the following one.
    std::deque<std::function<void()>> tasks;
    std::vector<TimerEntry> timers;
    uint64_t nextSeq = 0;
    // Set by performBlock and addTimer so a waiter that has not started waiting yet still sees the
    // signal; cleared by each pass and by waitForWork.
    bool woken = false;

    // Drops invalidated timers. Their release runs unlocked: it may free targets whose teardown posts work.
    void purge() {
        std::vector<NSTimer*> dead;
        {
            std::lock_guard lock(m);
            // stable_partition keeps the surviving timers in their order and moves the invalid
            // ones to the tail, from keep to end.
            auto keep = std::stable_partition(timers.begin(), timers.end(),
                                              [](const TimerEntry& e) { return e.timer->isValid(); });
            for (auto it = keep; it != timers.end(); ++it) dead.push_back(it->timer);
            timers.erase(keep, timers.end());
        }
        releaseAll(dead);
    }
};

NSRunLoop::NSRunLoop() : impl_(new Impl) {}

NSRunLoop& ns::detail::mainLoop() {
    // Never destroyed: timers and tasks may still hold objects at exit.
    static NSRunLoop* loop = new NSRunLoop();
    return *loop;
}

NSRunLoop* NSRunLoop::mainRunLoop() {
    std::thread::id none{};
    // The exchange succeeds only while the id is still empty, so later callers from other threads
    // change nothing.
    mainThreadId.compare_exchange_strong(none, std::this_thread::get_id());
    return &ns::detail::mainLoop();
}

void NSRunLoop::performBlock(std::function<void()> block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return;
    {
        std::lock_guard lock(impl_->m);
        impl_->tasks.push_back(std::move(block));
        impl_->woken = true;
    }
    impl_->wake.notify_all();
}

void NSRunLoop::addTimer(NSTimer* timer, const std::string& mode) {
    NSAssert(timer != nullptr, "Argument must be non-nil");
    if (!timer || !timer->isValid()) return;
    {
        std::lock_guard lock(impl_->m);
        auto it = std::find_if(impl_->timers.begin(), impl_->timers.end(),
                               [&](const TimerEntry& e) { return e.timer == timer; });
        if (it == impl_->timers.end()) {
            // A new timer gets one reference held by the loop and the next sequence number;
            // re-adding a known timer only adds a missing mode, so it is never retained twice.
            // Example: added in the default mode, then in the common modes, it has one entry with
            // both modes.
            impl_->timers.push_back({ns_retain(timer), {mode}, impl_->nextSeq++});
        } else if (std::find(it->modes.begin(), it->modes.end(), mode) == it->modes.end()) {
            it->modes.push_back(mode);
        }
        impl_->woken = true;
    }
    impl_->wake.notify_all();
}

bool NSRunLoop::runOnce(const std::string& mode) {
    // Objects autoreleased by tasks and timer callbacks are released when this pass returns.
    NSAutoreleasePool pool;
    bool ran = false;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(impl_->m);
        // The swap empties the shared queue in one step, so the pass runs exactly the tasks posted
        // before it and holds no lock while they run.
        batch.swap(impl_->tasks);
        impl_->woken = false;
    }

    while (!batch.empty()) {
        std::function<void()> task = std::move(batch.front());
        batch.pop_front();
        ran = true;
        try {
            task();
        } catch (...) {
            // What the pass has not reached yet stays first in line.
            std::lock_guard lock(impl_->m);
            impl_->tasks.insert(impl_->tasks.begin(), std::make_move_iterator(batch.begin()),
                                std::make_move_iterator(batch.end()));
            throw;
        }
    }

    // One clock reading serves the whole pass: a timer is due when its fire date is at or before
    // it, and fireFromRunLoop's catch-up uses the same value.
    double now = ns::Clock::current().now();
    struct Due {
        NSTimer* timer;
        double date;
        uint64_t seq;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(impl_->m);
        for (const auto& e : impl_->timers) {
            if (e.timer->isValid() && e.timer->fireDate() <= now && runsIn(e, mode))
                due.push_back({ns_retain(e.timer), e.timer->fireDate(), e.seq});
        }
    }
    // Earliest fire date first, equal dates by seq. Example: A (seq 0) and B (seq 1) both at 5.0
    // and C at 4.0 fire in the order C, A, B.
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.date != b.date ? a.date < b.date : a.seq < b.seq; });
    std::vector<NSTimer*> held;
    for (const auto& d : due) held.push_back(d.timer);
    try {
        for (NSTimer* t : held) {
            // An earlier callback may have invalidated or moved this one.
            if (!t->isValid() || t->fireDate() > now) continue;
            ran = true;
            t->fireFromRunLoop(now);
        }
    } catch (...) {
        // On a throw the retained snapshot is still released and dead timers purged before the
        // exception leaves; timers not reached keep their fire dates and fire on a later pass.
        releaseAll(held);
        impl_->purge();
        throw;
    }
    releaseAll(held);
    impl_->purge();
    return ran;
}

void NSRunLoop::runUntilDate(double date, const std::string& mode) {
    for (;;) {
        runOnce(mode);
        ns::Clock& clock = ns::Clock::current();
        double now = clock.now();
        if (now >= date) return;
        // Tasks posted while the pass ran get another pass at once, without waiting.
        if (hasPendingTasks()) continue;
        // Never waits past `date`. Example under a FakeClock at 10 with date 15 and a one-shot
        // timer at 12: the clock is set to 12, the next pass fires the timer, nextFireDate is then
        // infinity so the clock moves to 15, and the following pass returns.
        double next = std::min(nextFireDate(mode), date);
        if (next <= now) continue;
        if (auto* fake = dynamic_cast<ns::FakeClock*>(&clock)) fake->set(next);
        else waitForWork(next - now);
    }
}

void NSRunLoop::waitForWork(double seconds) {
    std::unique_lock lock(impl_->m);
    // Returns without waiting when work arrived since the last pass; the predicate also absorbs
    // spurious wake-ups.
    if (seconds > 0 && !impl_->woken && impl_->tasks.empty()) {
        // The cap keeps an infinite or huge `seconds` a finite duration; the caller's loop simply
        // waits again.
        impl_->wake.wait_for(lock, std::chrono::duration<double>(std::min(seconds, 3600.0)),
                             [&] { return impl_->woken || !impl_->tasks.empty(); });
    }
    // Clearing here consumes the signal that ended the wait, so the next call waits again unless
    // new work arrives.
    impl_->woken = false;
}

double NSRunLoop::nextFireDate(const std::string& mode) const {
    double next = std::numeric_limits<double>::infinity();
    std::lock_guard lock(impl_->m);
    for (const auto& e : impl_->timers)
        if (e.timer->isValid() && runsIn(e, mode)) next = std::min(next, e.timer->fireDate());
    return next;
}

bool NSRunLoop::hasPendingTasks() const {
    std::lock_guard lock(impl_->m);
    return !impl_->tasks.empty();
}

void NSRunLoop::performSelector(NSObject* target, SEL_CallFunc selector, double delay) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return;
    // The timer keeps the target alive until it has fired or been cancelled.
    addTimer(NSTimer::performRequest(delay, target, [target, selector] { (target->*selector)(); }));
}

void NSRunLoop::performSelector(NSObject* target, SEL_CallFuncO selector, NSObject* object, double delay) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return;
    // The object is held by a Retained inside the block, so it is released when the timer drops
    // its block, whether the perform ran or was cancelled.
    addTimer(NSTimer::performRequest(delay, target, [target, selector, keep = Retained(object)] {
        (target->*selector)(keep.get());
    }));
}

// Matches by target pointer and only among perform requests, so ordinary timers of the same target
// keep running.
void NSRunLoop::cancelPreviousPerformRequestsWithTarget(NSObject* target) {
    std::vector<NSTimer*> matching;
    {
        std::lock_guard lock(impl_->m);
        for (const auto& e : impl_->timers)
            if (e.timer->isPerformRequest() && e.timer->isValid() && e.timer->target() == target)
                matching.push_back(ns_retain(e.timer));
    }
    // Invalidated outside the lock because invalidation releases targets and captured objects
    // whose teardown may post to this loop.
    for (NSTimer* t : matching) t->invalidate();
    releaseAll(matching);
    impl_->purge();
}

void NSRunLoop::cancelAll() {
    std::deque<std::function<void()>> dropped;
    std::vector<NSTimer*> timers;
    {
        std::lock_guard lock(impl_->m);
        dropped.swap(impl_->tasks);
        // Every timer is retained under the lock and invalidated outside it; purge then drops the
        // loop's own references.
        for (const auto& e : impl_->timers) timers.push_back(ns_retain(e.timer));
    }
    for (NSTimer* t : timers) t->invalidate();
    releaseAll(timers);
    dropped.clear();  // releases what the tasks held and wakes anyone waiting on them
    impl_->purge();
}

// ---------------------------------------------------------------------------

namespace ns {
// False on every thread until mainRunLoop or setMainThread has recorded an id.
bool isMainThread() { return mainThreadId.load() == std::this_thread::get_id(); }

void setMainThread() { mainThreadId.store(std::this_thread::get_id()); }

void performBlockOnMainThread(std::function<void()> block, bool waitUntilDone) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return;
    if (!waitUntilDone) {
        detail::mainLoop().performBlock(std::move(block));
        return;
    }
    // Posting and then waiting from the main thread would block the loop that has to run the
    // block, so it runs inline instead.
    if (isMainThread()) {
        block();
        return;
    }
    // Shared between this caller and the posted task; done->wait() blocks until the task has
    // signalled it, carrying any exception in error.
    auto done = std::make_shared<Completion>();
    detail::mainLoop().performBlock(signallingTask(std::move(block), done));
    done->wait();
    // Taken out so that only this thread ever touches the exception.
    if (auto error = std::exchange(done->error, nullptr)) std::rethrow_exception(error);
}

void performSelectorOnMainThread(NSObject* target, SEL_CallFunc selector, bool waitUntilDone) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return;
    // The target is retained inside the block, so it survives until the posted call has run or the
    // block is dropped by cancelAll.
    performBlockOnMainThread([keep = Retained(target), selector] { (keep.get()->*selector)(); }, waitUntilDone);
}

void performSelectorOnMainThread(NSObject* target, SEL_CallFuncO selector, NSObject* object, bool waitUntilDone) {
    NSAssert(target && selector, "Argument must be non-nil");
    if (!target || !selector) return;
    performBlockOnMainThread(
        [keep = Retained(target), arg = Retained(object), selector] { (keep.get()->*selector)(arg.get()); },
        waitUntilDone);
}
}  // namespace ns
