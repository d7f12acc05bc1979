#pragma once
// Dispatch queues: the main queue, whose blocks run on the main run loop, and
// serial queues, each with a worker thread of its own that runs its blocks one
// at a time in the order submitted.
//
// async never waits. sync waits until the block has run and rethrows what it
// threw; called from the queue's own thread (the main thread for the main
// queue) it runs the block at once instead of deadlocking.
#include <functional>
#include <memory>
#include <string>

#include "foundation/NSObject.h"

namespace ns {
class WorkerPool;
}

class DispatchQueue : public NSObject {
public:
    // The shared main queue; never freed.
    static DispatchQueue* mainQueue();

    // A serial queue; the label names it in logs.
    DispatchQueue();
    bool initWithLabel(const std::string& label);

    void async(std::function<void()> block);
    void sync(const std::function<void()>& block);

    const std::string& label() const { return label_; }
    bool isMainQueue() const { return pool_ == nullptr; }
    // True when called from a block of this queue (for the main queue: on the main thread).
    bool isCurrent() const;

protected:
    // Blocks still queued run to the end after the last release.
    ~DispatchQueue() override;

private:
    std::string label_;
    std::unique_ptr<ns::WorkerPool> pool_;
};

// The C-style helpers. dispatch_queue_create hands out a queue the caller owns.
DispatchQueue* dispatch_get_main_queue();
DispatchQueue* dispatch_queue_create(const std::string& label);
void dispatch_retain(DispatchQueue* queue);
void dispatch_release(DispatchQueue* queue);
void dispatch_async(DispatchQueue* queue, std::function<void()> block);
void dispatch_sync(DispatchQueue* queue, const std::function<void()>& block);
