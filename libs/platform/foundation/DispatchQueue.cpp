/*
 * Implements queues on single-thread worker pools. The main queue is the one whose pool is null,
 * and it hands its blocks to the main run loop instead. That null pool is what isCurrent, async
 * and the retain/release helpers check to pick their path. sync posts a wrapped block and waits on
 * a shared completion, which carries any exception back to the waiting thread.
 */
#include "foundation/DispatchQueue.h"

#include <utility>

#include "foundation/Assert.h"
#include "foundation/NSRunLoop.h"
#include "foundation/WorkerPool.h"

// A default-constructed queue already has its own worker; initWithLabel replaces it with a pool
// named after the label.
DispatchQueue::DispatchQueue() : pool_(std::make_unique<ns::WorkerPool>("DispatchQueue", 1)) {}

DispatchQueue::~DispatchQueue() = default;

bool DispatchQueue::initWithLabel(const std::string& label) {
    label_ = label;
    pool_ = std::make_unique<ns::WorkerPool>(label, 1);
    return true;
}

DispatchQueue* DispatchQueue::mainQueue() {
    static DispatchQueue* main = [] {
        auto* q = new DispatchQueue();
        q->label_ = "main";
        // Dropping the pool is what marks this queue as the main queue for isMainQueue and every
        // other check.
        q->pool_.reset();
        return q;
    }();
    return main;
}

bool DispatchQueue::isCurrent() const { return pool_ ? pool_->isCurrentThreadWorker() : ns::isMainThread(); }

void DispatchQueue::async(std::function<void()> block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return;
    if (pool_) pool_->post(std::move(block));
    else ns::detail::mainLoop().performBlock(std::move(block));
}

void DispatchQueue::sync(const std::function<void()>& block) {
    NSAssert(bool(block), "Argument must be non-nil");
    if (!block) return;
    // Running inline on the queue's own thread avoids waiting for a block that could only start
    // after the current one finishes, which would deadlock.
    if (isCurrent()) {
        block();
        return;
    }
    // Shared between this waiting thread and the posted task.
    auto done = std::make_shared<ns::Completion>();
    async(ns::signallingTask(block, done));
    done->wait();
    // Taken out so that only this thread ever touches the exception.
    if (auto error = std::exchange(done->error, nullptr)) std::rethrow_exception(error);
}

DispatchQueue* dispatch_get_main_queue() { return DispatchQueue::mainQueue(); }

DispatchQueue* dispatch_queue_create(const std::string& label) {
    // The caller owns the returned queue and ends it with dispatch_release.
    auto* q = new DispatchQueue();
    q->initWithLabel(label);
    return q;
}

void dispatch_retain(DispatchQueue* queue) {
    // Retain and release skip the main queue, so its count never changes and it is never freed.
    if (queue && !queue->isMainQueue()) queue->retain();
}

void dispatch_release(DispatchQueue* queue) {
    // The main queue lives for the whole process.
    if (queue && !queue->isMainQueue()) queue->release();
}

void dispatch_async(DispatchQueue* queue, std::function<void()> block) {
    NSAssert(queue != nullptr, "Argument must be non-nil");
    if (queue) queue->async(std::move(block));
}

void dispatch_sync(DispatchQueue* queue, const std::function<void()>& block) {
    NSAssert(queue != nullptr, "Argument must be non-nil");
    if (queue) queue->sync(block);
}
