#pragma once
// Worker threads behind the serial dispatch queues and the operation queues.
//
// Tasks wait in one FIFO; at most maxThreads of them run at once, so a pool of
// one runs them strictly in order. Threads start on demand. Each task runs in
// its own autorelease pool, and an exception escaping a task is logged rather
// than taking the process down. Destroying the pool lets the tasks already
// queued finish on their threads; it waits for nothing that is still busy, so
// a task blocked on the thread that drops the pool cannot deadlock it.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ns {
class WorkerPool {
public:
    WorkerPool(std::string label, int maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    void setMaxThreads(int maxThreads);
    // Blocks until no task is queued or running.
    void waitIdle();
    // True on one of this pool's threads.
    bool isCurrentThreadWorker() const;
    const std::string& label() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A one-shot signal for callers that wait for work handed to another thread.
// The error, when set, is what the work threw; the waiter rethrows it.
class Completion {
public:
    void signal();
    void wait();
    std::exception_ptr error;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
};

// Wraps `work` so that running it records its exception in `done`, and so that
// `done` is signalled once the task is gone, whether it ran or was dropped.
std::function<void()> signallingTask(std::function<void()> work, std::shared_ptr<Completion> done);
}  // namespace ns
