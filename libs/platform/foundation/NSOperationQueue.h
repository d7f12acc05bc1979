#pragma once
// Operations and operation queues.
//
// An operation is one unit of work: subclasses override main(), or an
// NSBlockOperation runs a block. A queue runs its operations on worker threads
// of its own, in the order added; with a maximum of 1 concurrent operation
// they run one after another, otherwise several at once. Cancelling an
// operation that has not started means it never runs; a running one only sees
// isCancelled() turn true and decides itself whether to stop early.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/WorkerPool.h"

class NSOperation : public NSObject {
public:
    NSOperation() = default;

    // The work; runs on the thread that starts the operation.
    virtual void main() {}
    // Runs main() unless cancelled, then marks the operation finished.
    void start();
    void cancel() { cancelled_ = true; }

    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const { return state_ == kExecuting; }
    bool isFinished() const { return state_ == kFinished; }
    // Blocks until the operation has finished (or was cancelled before it ran).
    void waitUntilFinished();

private:
    friend class NSOperationQueue;
    enum : int { kReady, kExecuting, kFinished };
    // Moves a ready operation to executing; false when it already started or finished.
    bool claim();
    // Finishes an operation that was cancelled before it started; false when it already started.
    bool finishUnstarted();
    void runClaimed();
    void markFinished();

    std::atomic<int> state_{kReady};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> enqueued_{false};
    std::mutex m_;
    std::condition_variable finished_;
};

class NSBlockOperation : public NSOperation {
public:
    static NSBlockOperation* blockOperationWithBlock(std::function<void()> block);
    bool initWithBlock(std::function<void()> block);
    void main() override;

private:
    std::function<void()> block_;
};

// Lets the queue choose how many operations run at once.
constexpr int NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

class NSOperationQueue : public NSObject {
public:
    NSOperationQueue();
    bool init() { return true; }

    // Retains the operation until it has finished.
    void addOperation(NSOperation* operation);
    void addOperationWithBlock(std::function<void()> block);

    // 1 makes the queue serial; less than 1 means the default.
    int maxConcurrentOperationCount() const { return maxConcurrent_; }
    void setMaxConcurrentOperationCount(int count);

    // Operations added and not yet finished, the running ones included.
    size_t operationCount() const;
    // Cancels every operation; those not started yet are dropped at once.
    void cancelAllOperations();
    // Blocks until every operation has finished. Not from one of the queue's
    // own operations, and not on the main thread while an operation waits for
    // the main thread.
    void waitUntilAllOperationsAreFinished();

    struct State;

protected:
    // Operations still queued run to the end after the last release.
    ~NSOperationQueue() override;

private:
    std::atomic<int> maxConcurrent_{NSOperationQueueDefaultMaxConcurrentOperationCount};
    std::shared_ptr<State> state_;
    ns::WorkerPool pool_;
};
