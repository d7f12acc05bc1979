/*
 * Runs posted callables on threads that share one mutex-guarded FIFO. post queues a task and
 * starts a thread when fewer threads exist than tasks that could run. Each worker takes tasks
 * while the running count is under maxThreads. The threads hold the shared state by shared_ptr, so
 * the destructor can detach busy threads and they keep working after the pool object is gone.
 */
#include "foundation/WorkerPool.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#include "foundation/BackgroundWork.h"
#include "foundation/Log.h"
#include "foundation/NSObject.h"

namespace ns {
// Lives as long as the pool or any of its threads, whichever lasts longer.
struct WorkerPool::Shared {
    std::string label;
    std::mutex m;
    std::condition_variable work;
    std::condition_variable idle;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> threads;
    int maxThreads = 1;
    int running = 0;
    bool closing = false;
};

namespace {
// Set by each worker to its pool's state, so isCurrentThreadWorker can tell a pool's own threads
// apart.
thread_local const WorkerPool::Shared* currentPool = nullptr;

void runTask(const std::string& label, std::function<void()>& slot) {
    NSAutoreleasePool pool;
    // The task dies inside the pool so that whatever its captures autorelease is drained too.
    std::function<void()> task = std::move(slot);
    try {
        task();
    } catch (const std::exception& e) {
        NSLog("%s: uncaught exception in a background task: %s", label.c_str(), e.what());
    } catch (...) {
        NSLog("%s: uncaught exception in a background task", label.c_str());
    }
}

void workerLoop(std::shared_ptr<WorkerPool::Shared> s) {
    currentPool = s.get();
    std::unique_lock lock(s->m);
    for (;;) {
        s->work.wait(lock, [&] {
            // A worker wakes either to run a task while under the limit, or to leave once closing
            // and the queue is drained. Queued tasks therefore still run after the destructor sets
            // closing.
            return (!s->tasks.empty() && s->running < s->maxThreads) || (s->closing && s->tasks.empty());
        });
        if (s->tasks.empty()) break;  // closing and nothing left
        std::function<void()> task = std::move(s->tasks.front());
        s->tasks.pop_front();
        // Counted before unlocking so other workers' wait predicates already see this task against
        // the limit.
        ++s->running;
        lock.unlock();
        runTask(s->label, task);
        // Pairs with the BackgroundWork::begin that post made for this task.
        BackgroundWork::end();
        lock.lock();
        --s->running;
        // Wakes waitIdle only when the queue is empty and no task is running.
        if (s->tasks.empty() && s->running == 0) s->idle.notify_all();
        // A finished task may let a waiting thread past the concurrency limit.
        s->work.notify_all();
    }
    currentPool = nullptr;
}

// Starts a thread when more tasks want to run than there are threads. Called locked.
void growIfNeeded(const std::shared_ptr<WorkerPool::Shared>& s) {
    // With maxThreads 4, one task running and one queued, wanted is 2. Threads are never removed,
    // so the count only grows.
    size_t wanted = std::min<size_t>(s->maxThreads, s->tasks.size() + s->running);
    if (s->threads.size() < wanted) s->threads.emplace_back(workerLoop, s);
}
}  // namespace

WorkerPool::WorkerPool(std::string label, int maxThreads) : shared_(std::make_shared<Shared>()) {
    shared_->label = std::move(label);
    shared_->maxThreads = std::max(1, maxThreads);
}

WorkerPool::~WorkerPool() {
    std::vector<std::thread> threads;
    bool busy;
    {
        std::lock_guard lock(shared_->m);
        shared_->closing = true;
        busy = !shared_->tasks.empty() || shared_->running > 0;
        threads = std::move(shared_->threads);
    }
    shared_->work.notify_all();
    // Joining is skipped when work remains or when the pool is destroyed from one of its own
    // threads, which cannot join itself.
    bool detach = busy || isCurrentThreadWorker();
    for (auto& t : threads) {
        if (detach) t.detach();
        else t.join();
    }
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(shared_->m);
        shared_->tasks.push_back(std::move(task));
        BackgroundWork::begin();
        growIfNeeded(shared_);
    }
    shared_->work.notify_one();
}

void WorkerPool::setMaxThreads(int maxThreads) {
    {
        std::lock_guard lock(shared_->m);
        shared_->maxThreads = std::max(1, maxThreads);
        // Each growIfNeeded call adds at most one thread, so this loop adds as many threads as a
        // raised limit allows.
        while (shared_->threads.size() < std::min<size_t>(shared_->maxThreads, shared_->tasks.size() + shared_->running))
            growIfNeeded(shared_);
    }
    shared_->work.notify_all();
}

void WorkerPool::waitIdle() {
    std::unique_lock lock(shared_->m);
    shared_->idle.wait(lock, [&] { return shared_->tasks.empty() && shared_->running == 0; });
}

bool WorkerPool::isCurrentThreadWorker() const { return currentPool == shared_.get(); }

const std::string& WorkerPool::label() const { return shared_->label; }

// ---------------------------------------------------------------------------

void Completion::signal() {
    {
        std::lock_guard lock(m_);
        done_ = true;
    }
    cv_.notify_all();
}

void Completion::wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return done_; });
}

std::function<void()> signallingTask(std::function<void()> work, std::shared_ptr<Completion> done) {
    // The guard is shared by every copy of the task and signals when the last copy goes.
    std::shared_ptr<void> guard(nullptr, [done](void*) { done->signal(); });
    return [work = std::move(work), done, guard] {
        try {
            work();
        } catch (...) {
            // Stored before the guard's last copy goes, so the error is set by the time signal
            // runs.
            done->error = std::current_exception();
        }
    };
}
}  // namespace ns
