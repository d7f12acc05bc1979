/*
 * Runs operations on a thread pool. An operation moves from ready to executing to finished through
 * an atomic state. Only the caller that wins the ready-to-executing exchange may run it or finish
 * it unrun, so a worker and cancelAllOperations never both act on one operation. The queue keeps a
 * retained list of unfinished operations in State, shared with every posted task. Each task also
 * holds its own reference and drops both when it ends. Waiters block on a condition variable that
 * markFinished signals.
 */
#include "foundation/NSOperationQueue.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "foundation/Assert.h"

// ---------------------------------------------------------------------------
// NSOperation

bool NSOperation::claim() {
    int expected = kReady;
    // False once a worker, start or cancelAllOperations has claimed it.
    return state_.compare_exchange_strong(expected, kExecuting);
}

bool NSOperation::finishUnstarted() {
    int expected = kReady;
    // The operation is finished without main ever running.
    if (!state_.compare_exchange_strong(expected, kExecuting)) return false;
    markFinished();
    return true;
}

void NSOperation::markFinished() {
    {
        // Written under the mutex so that a waiter cannot miss the notify between its check and
        // its wait.
        std::lock_guard lock(m_);
        state_ = kFinished;
    }
    finished_.notify_all();
}

void NSOperation::start() {
    NSAssert(state_ == kReady, "operation is already started or finished");
    // When the claim fails, start does nothing.
    if (claim()) runClaimed();
}

void NSOperation::runClaimed() {
    retain();  // main() may drop the last outside reference
    try {
        // An operation cancelled before it was claimed still finishes, without calling main.
        if (!cancelled_) main();
    } catch (...) {
        // Waiters are woken and the hold is dropped before the exception goes on.
        markFinished();
        release();
        throw;
    }
    markFinished();
    release();
}

void NSOperation::waitUntilFinished() {
    std::unique_lock lock(m_);
    finished_.wait(lock, [&] { return state_ == kFinished; });
}

NSBlockOperation* NSBlockOperation::blockOperationWithBlock(std::function<void()> block) {
    auto* op = new NSBlockOperation();
    if (!op->initWithBlock(std::move(block))) {
        // Fails only for an empty block; the release deletes the object, and addOperationWithBlock
        // then passes null, which addOperation ignores.
        op->release();
        return nullptr;
    }
    return ns_autorelease(op);
}

bool NSBlockOperation::initWithBlock(std::function<void()> block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return false;
    block_ = std::move(block);
    return true;
}

void NSBlockOperation::main() {
    if (block_) block_();
}

// ---------------------------------------------------------------------------
// NSOperationQueue

// Shared with the queued tasks, which may outlive the queue object.
struct NSOperationQueue::State {
    std::mutex m;
    std::vector<NSOperation*> operations;  // retained, not finished

    // Takes the operation off the list; answers whether it was there.
    bool remove(NSOperation* op) {
        std::lock_guard lock(m);
        auto it = std::find(operations.begin(), operations.end(), op);
        if (it == operations.end()) return false;
        operations.erase(it);
        return true;
    }
};

namespace {
// Values of 1 or more are used as is: 4 gives 4. Otherwise the hardware thread count, at least 2,
// since hardware_concurrency may report 0.
int threadsFor(int maxConcurrent) {
    if (maxConcurrent >= 1) return maxConcurrent;
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}
}  // namespace

NSOperationQueue::NSOperationQueue()
    : state_(std::make_shared<State>()),
      pool_("NSOperationQueue", threadsFor(NSOperationQueueDefaultMaxConcurrentOperationCount)) {}

NSOperationQueue::~NSOperationQueue() = default;

void NSOperationQueue::setMaxConcurrentOperationCount(int count) {
    // Counts below 1 fall back to the default.
    maxConcurrent_ = count >= 1 ? count : NSOperationQueueDefaultMaxConcurrentOperationCount;
    pool_.setMaxThreads(threadsFor(maxConcurrent_));
}

void NSOperationQueue::addOperation(NSOperation* operation) {
    NSAssert(operation != nullptr, "Argument must be non-nil");
    if (!operation) return;
    NSAssert(!operation->isFinished() && !operation->isExecuting(), "operation is finished and cannot be enqueued");
    if (operation->isFinished() || operation->isExecuting()) return;
    // An operation can be enqueued once only, on any queue.
    bool wasEnqueued = operation->enqueued_.exchange(true);
    NSAssert(!wasEnqueued, "operation is already enqueued on a queue");
    if (wasEnqueued) return;

    {
        std::lock_guard lock(state_->m);
        // This is the list's hold, released when the operation leaves the list.
        state_->operations.push_back(ns_retain(operation));
    }
    operation->retain();  // held by the task
    // The state is captured by shared pointer, so the task can still run after the queue object is
    // gone.
    pool_.post([state = state_, operation] {
        // Runs however the operation ends, even when main() throws.
        struct Done {
            State* state;
            NSOperation* op;
            ~Done() {
                // cancelAllOperations may already have taken it off and released the list's hold;
                // the task's own hold is always dropped.
                if (state->remove(op)) op->release();
                op->release();
            }
        } done{state.get(), operation};
        // A cancelled operation was already finished and taken off the list.
        if (operation->claim()) operation->runClaimed();
    });
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

size_t NSOperationQueue::operationCount() const {
    std::lock_guard lock(state_->m);
    return state_->operations.size();
}

void NSOperationQueue::cancelAllOperations() {
    std::vector<NSOperation*> dropped;
    {
        std::lock_guard lock(state_->m);
        std::vector<NSOperation*> kept;
        for (NSOperation* op : state_->operations) {
            op->cancel();
            // Succeeds only if no worker has claimed it; a running operation stays listed until
            // its task removes it.
            if (op->finishUnstarted()) dropped.push_back(op);
            else kept.push_back(op);
        }
        state_->operations.swap(kept);
    }
    // Released unlocked: an operation's teardown may touch the queue.
    for (NSOperation* op : dropped) op->release();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
    NSAssert(!pool_.isCurrentThreadWorker(), "waitUntilAllOperationsAreFinished called from an operation of the same queue");
    if (pool_.isCurrentThreadWorker()) return;
    // Waits for the pool to go idle; a worker of this pool is turned away above, since it would
    // wait on its own task.
    pool_.waitIdle();
}
