/*
 * Checks operation queues and dispatch queues from the outside: order and single-running on serial
 * queues, side-by-side running on concurrent ones, cancellation, per-operation autorelease pools,
 * lifetime after the queue is released, handing work to the main thread, logged exceptions and the
 * exact texts of misuse failures. Tests that need the main thread drive the main run loop
 * themselves through pumpUntil or runOnce. Every wait in the tests is bounded by kBound, so a hang
 * shows up as a failed expectation rather than a test that never ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RunLoopPump.h"
#include "foundation/Assert.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"

namespace {
// Upper bound for every wait in this file; it only matters when something is stuck.
constexpr auto kBound = std::chrono::seconds(60);

// A door that operations wait at until the test opens it.
class Gate {
public:
    // The flag is set under the lock before notifying, so a waiter that checks the predicate just
    // before the notify still sees it and does not sleep through it.
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Returns true once the gate is open, or false if kBound passes first; callers that must not
    // go on without the gate wrap it in ASSERT_TRUE.
    bool pass() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, kBound, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// An operation that counts its runs and, if given a second counter, its destruction, so tests can
// see both that the queue ran it and that the last reference to it was dropped.
class CountingOperation : public NSOperation {
public:
    explicit CountingOperation(std::atomic<int>* runs, std::atomic<int>* deaths = nullptr)
        : runs_(runs), deaths_(deaths) {}
    ~CountingOperation() override {
        if (deaths_) ++*deaths_;
    }
    void main() override { ++*runs_; }

private:
    std::atomic<int>* runs_;
    std::atomic<int>* deaths_;
};

// A plain object, not an operation, whose destructor counts deaths; it shows when an autorelease
// pool was drained.
struct TrackedOperation : NSObject {
    explicit TrackedOperation(std::atomic<int>* deaths) : deaths_(deaths) {}
    ~TrackedOperation() override { ++*deaths_; }
    std::atomic<int>* deaths_;
};

// The caller owns the returned queue and releases it at the end of each test.
NSOperationQueue* makeQueue(int maxConcurrent) {
    auto* q = new NSOperationQueue();
    q->init();
    q->setMaxConcurrentOperationCount(maxConcurrent);
    return q;
}
}  // namespace

// Each block records how many blocks are running at that moment and its own index; with a limit of
// 1 the peak must be 1 and the indexes must come back as 0 to 49 in submission order.
TEST(OperationQueue, SerialQueueRunsOperationsInOrderOneAtATime) {
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(1);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> active{0}, maxActive{0};
    for (int i = 0; i < 50; ++i) {
        q->addOperationWithBlock([&, i] {
            int now = ++active;
            maxActive = std::max(maxActive.load(), now);
            std::this_thread::yield();
            {
                std::lock_guard lock(m);
                order.push_back(i);
            }
            --active;
        });
    }
    q->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(maxActive, 1);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(q->operationCount(), 0u);
    q->release();
}

TEST(OperationQueue, ConcurrentQueueRunsOperationsSideBySideAndCompletes) {
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(NSOperationQueueDefaultMaxConcurrentOperationCount);
    std::promise<void> second;
    std::atomic<bool> firstSawSecond{false};
    std::atomic<int> runs{0};
    // The first can only finish well if the second runs while it is still running.
    q->addOperationWithBlock([&, f = second.get_future().share()] {
        firstSawSecond = f.wait_for(kBound) == std::future_status::ready;
    });
    q->addOperationWithBlock([&] { second.set_value(); });
    // Twenty more operations check that a concurrent queue finishes all of them and that
    // operationCount falls back to 0 afterwards.
    for (int i = 0; i < 20; ++i) q->addOperation(ns_autorelease(new CountingOperation(&runs)));
    q->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(firstSawSecond);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(q->operationCount(), 0u);
    q->release();
}

TEST(OperationQueue, CancelAllDropsWaitingOperationsAndFlagsTheRunningOne) {
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(1);
    Gate started, release;
    std::atomic<bool> sawCancel{false};
    std::atomic<int> runs{0};
    // Declared before the block so the block can capture it by reference and read its cancel flag
    // after the assignment below.
    NSOperation* running = nullptr;
    // The running operation checks its own flag, as a long loop would.
    running = NSBlockOperation::blockOperationWithBlock([&] {
        started.open();
        release.pass();
        sawCancel = running->isCancelled();
    });
    q->addOperation(running);
    auto* waiting1 = ns_autorelease(new CountingOperation(&runs));
    auto* waiting2 = ns_autorelease(new CountingOperation(&runs));
    q->addOperation(waiting1);
    q->addOperation(waiting2);
    // Waiting until the first operation has started makes sure it is executing and the other two
    // are still waiting when the cancel comes.
    ASSERT_TRUE(started.pass());
    EXPECT_EQ(q->operationCount(), 3u);

    // Waiting operations are marked both cancelled and finished and leave the queue at once, so
    // only the running one is counted; the running one is only flagged and keeps going.
    q->cancelAllOperations();
    EXPECT_EQ(q->operationCount(), 1u);
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(running->isExecuting());
    EXPECT_TRUE(waiting1->isCancelled() && waiting1->isFinished());
    EXPECT_TRUE(waiting2->isFinished());
    waiting2->waitUntilFinished();  // already finished: returns at once

    // Only now can the running block read its flag and return; before this it sits at the closed
    // gate.
    release.open();
    q->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(running->isFinished());
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(q->operationCount(), 0u);
    q->release();
}

// Cancelling before start means start finishes the operation without calling main, whether it is
// started by hand or by a queue; runs stays 0 in both cases.
TEST(OperationQueue, OperationCancelledBeforeItStartsNeverRuns) {
    NSAutoreleasePool pool;
    std::atomic<int> runs{0};
    auto* direct = ns_autorelease(new CountingOperation(&runs));
    direct->cancel();
    direct->start();
    EXPECT_TRUE(direct->isFinished());

    NSOperationQueue* q = makeQueue(1);
    auto* queued = ns_autorelease(new CountingOperation(&runs));
    queued->cancel();
    q->addOperation(queued);
    queued->waitUntilFinished();
    q->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(runs, 0);
    q->release();
}

TEST(OperationQueue, EachOperationDrainsItsOwnAutoreleasePool) {
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(1);
    std::atomic<int> deaths{0};
    int deathsSeenByNext = -1;
    // The first block autoreleases an object; on a serial queue the second block can only see one
    // death if the first operation's pool was drained before the second operation began.
    q->addOperationWithBlock([&] { (new TrackedOperation(&deaths))->autorelease(); });
    q->addOperationWithBlock([&] { deathsSeenByNext = deaths; });
    q->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(deathsSeenByNext, 1);
    q->release();
}

// No pool here, and the test gives up its own references to both the operation and the queue while
// the gate holds the first block; the polling loop then waits, bounded by kBound, until the
// operation's destructor has run.
TEST(OperationQueue, OperationsStillQueuedRunAfterTheQueueIsReleased) {
    std::atomic<int> runs{0}, deaths{0};
    Gate gate;
    NSOperationQueue* q = makeQueue(1);
    auto* op = new CountingOperation(&runs, &deaths);
    q->addOperationWithBlock([&] { gate.pass(); });
    q->addOperation(op);
    op->release();
    q->release();
    gate.open();
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (deaths == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(deaths, 1);
}

TEST(OperationQueue, WorkerHandsItsEndToTheMainThreadAndWaits) {
    // The save pattern: write in the background, report on the main thread.
    NSRunLoop::mainRunLoop()->cancelAll();
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(1);
    std::vector<std::string> steps;
    std::mutex m;
    auto step = [&](const std::string& s) {
        std::lock_guard lock(m);
        steps.push_back(s + (ns::isMainThread() ? "@main" : "@worker"));
    };
    auto* op = NSBlockOperation::blockOperationWithBlock([&] {
        step("write");
        // The true argument makes the worker wait, so "return" can only be recorded after "done";
        // the test thread has to pump the main loop through pumpUntil for "done" to run at all.
        ns::performBlockOnMainThread([&] { step("done"); }, true);
        step("return");
    });
    q->addOperation(op);
    ASSERT_TRUE(pumpUntil([&] { return op->isFinished(); }));
    EXPECT_EQ(steps, (std::vector<std::string>{"write@worker", "done@main", "return@worker"}));
    q->release();
}

TEST(OperationQueue, ExceptionInAnOperationIsLoggedAndTheQueueGoesOn) {
    NSAutoreleasePool pool;
    std::vector<std::string> lines;
    std::mutex m;
    // The previous sink is kept and put back once the queue is done, so only lines logged during
    // this test are captured.
    auto previous = ns::setLogSink([&](const std::string& l) {
        std::lock_guard lock(m);
        lines.push_back(l);
    });
    NSOperationQueue* q = makeQueue(1);
    std::atomic<int> runs{0};
    // The exception from this block is expected to end up as one log line holding its message,
    // with the operation still marked finished and the next operation still run.
    auto* failing = NSBlockOperation::blockOperationWithBlock([] { throw std::runtime_error("disk full"); });
    q->addOperation(failing);
    q->addOperation(ns_autorelease(new CountingOperation(&runs)));
    q->waitUntilAllOperationsAreFinished();
    ns::setLogSink(previous);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(failing->isFinished());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("disk full"), std::string::npos);
    q->release();
}

TEST(OperationQueue, MisuseIsAPreconditionFailure) {
    NSAutoreleasePool pool;
    NSOperationQueue* q = makeQueue(1);
    NSOperationQueue* other = makeQueue(1);
    std::atomic<int> runs{0};
    auto* finished = ns_autorelease(new CountingOperation(&runs));
    q->addOperation(finished);
    q->waitUntilAllOperationsAreFinished();
    // Held behind a closed gate so that it stays queued.
    Gate gate;
    // With a serial queue and the gate closed, the operation added after this block stays queued
    // while the misuse cases run.
    q->addOperationWithBlock([&] { gate.pass(); });
    auto* queued = ns_autorelease(new CountingOperation(&runs));
    q->addOperation(queued);

    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"Argument must be non-nil", [&] { q->addOperation(nullptr); }},
        {"operation is finished and cannot be enqueued", [&] { q->addOperation(finished); }},
        {"operation is already enqueued on a queue", [&] { other->addOperation(queued); }},
        {"operation is already started or finished", [&] { finished->start(); }},
    };
    // Each call must throw a PreconditionFailure with exactly the listed text; a call that returns
    // normally is reported by name.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no precondition failure for: " << c.text;
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, c.text);
        }
    }
    gate.open();
    q->waitUntilAllOperationsAreFinished();
    // Two runs means only the finished and the queued operations ran; none of the rejected calls
    // added work.
    EXPECT_EQ(runs, 2);

    // Waiting for its own queue from inside an operation would never end.
    std::string text;
    // Called from inside an operation of q, the wait is expected to throw rather than wait on
    // itself forever.
    q->addOperationWithBlock([&] {
        try {
            q->waitUntilAllOperationsAreFinished();
        } catch (const ns::PreconditionFailure& e) {
            text = e.text;
        }
    });
    q->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(text, "waitUntilAllOperationsAreFinished called from an operation of the same queue");
    EXPECT_EQ(other->operationCount(), 0u);
    q->release();
    other->release();
}

// ---------------------------------------------------------------------------

TEST(OperationQueueDispatch, SerialQueueKeepsOrderAndSyncWaitsForEarlierBlocks) {
    DispatchQueue* q = dispatch_queue_create("org.test.serial");
    std::vector<int> seen;  // touched only on the queue
    // Only the queue's blocks touch `seen`; the sync block that follows runs after all hundred on
    // a serial queue, so reading it there is ordered.
    for (int i = 0; i < 100; ++i) dispatch_async(q, [&, i] { seen.push_back(i); });
    std::vector<int> snapshot;
    dispatch_sync(q, [&] { snapshot = seen; });
    ASSERT_EQ(snapshot.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(snapshot[i], i);
    EXPECT_EQ(q->label(), "org.test.serial");
    dispatch_release(q);
}

TEST(OperationQueueDispatch, SyncFromInsideTheQueueRunsAtOnceAndSyncRethrows) {
    DispatchQueue* q = dispatch_queue_create("org.test.nested");
    std::promise<std::vector<std::string>> result;
    // The outer block runs on q and calls dispatch_sync on q itself; the expected steps show the
    // inner block runs at once in place, on q, rather than waiting behind the outer one.
    dispatch_async(q, [&] {
        std::vector<std::string> steps{"outer"};
        dispatch_sync(q, [&] { steps.push_back(q->isCurrent() ? "inner on queue" : "inner elsewhere"); });
        steps.push_back("after");
        result.set_value(steps);
    });
    auto f = result.get_future();
    ASSERT_EQ(f.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(f.get(), (std::vector<std::string>{"outer", "inner on queue", "after"}));

    // An exception thrown inside a sync block reaches the caller, and the queue still accepts and
    // runs the next block.
    EXPECT_THROW(dispatch_sync(q, [] { throw std::runtime_error("bad picture"); }), std::runtime_error);
    bool stillWorks = false;
    dispatch_sync(q, [&] { stillWorks = true; });
    EXPECT_TRUE(stillWorks);
    dispatch_release(q);
}

TEST(OperationQueueDispatch, MainQueueRunsOnTheMainLoopAndWorkersWaitForIt) {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->cancelAll();
    DispatchQueue* main = dispatch_get_main_queue();
    EXPECT_TRUE(main->isMainQueue());
    // The test body runs on the main thread, so the main queue counts as current here.
    EXPECT_TRUE(main->isCurrent());

    // Even from the main thread an async block waits for the next pass.
    bool ran = false;
    dispatch_async(main, [&] { ran = true; });
    EXPECT_FALSE(ran);
    loop->runOnce();
    EXPECT_TRUE(ran);

    bool inline_ = false;
    // From the main thread, a sync block on the main queue runs at once, without a run-loop pass.
    dispatch_sync(main, [&] { inline_ = true; });
    EXPECT_TRUE(inline_);

    // A background load that hands its result to the main queue and waits.
    DispatchQueue* loading = dispatch_queue_create("org.test.loading");
    std::atomic<bool> loaded{false};
    bool callbackOnMain = false;
    // The worker blocks in dispatch_sync until the main loop runs its block; pumpUntil drives that
    // loop until the worker sets `loaded`.
    dispatch_async(loading, [&] {
        dispatch_sync(main, [&] { callbackOnMain = ns::isMainThread(); });
        loaded = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return loaded.load(); }));
    EXPECT_TRUE(callbackOnMain);
    dispatch_release(main);  // ignored for the main queue
    EXPECT_TRUE(dispatch_get_main_queue()->isMainQueue());
    dispatch_release(loading);
}
