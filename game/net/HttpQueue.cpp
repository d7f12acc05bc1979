/*
 * Runs queued HttpRequests with at most maxConcurrent_ in running_, the rest waiting in waiting_
 * in the order added. addRequest retains and queues a request, startWaiting moves requests into
 * running_ while places are free, and the endedHook_ each started request gets calls ended, which
 * drops it and starts the next. Each running request also holds one reference to the queue,
 * released by its hook.
 */
#include "net/HttpQueue.h"

#include <algorithm>

#include "net/HttpRequest.h"

bool HttpQueue::initWithMaxConcurrentRequests(int maxConcurrent) {
    // Zero or a negative count still lets one request run.
    maxConcurrent_ = std::max(1, maxConcurrent);
    return true;
}

HttpQueue::~HttpQueue() {
    // Running requests hold the queue, so only waiting ones can be left here.
    for (HttpRequest* r : waiting_) r->release();
}

void HttpQueue::addRequest(HttpRequest* request) {
    if (!request) return;
    request->retain();
    waiting_.push_back(request);
    startWaiting();
}

void HttpQueue::startWaiting() {
    while (!waiting_.empty() && static_cast<int>(running_.size()) < maxConcurrent_) {
        HttpRequest* request = waiting_.front();
        waiting_.pop_front();
        running_.push_back(request);
        retain();  // released when the request has ended
        request->endedHook_ = [this](HttpRequest* r) {
            ended(r);
            // Released after ended, which still uses the queue, since this may be the queue's last
            // reference.
            release();
        };
        request->startAsynchronous();
    }
}

void HttpQueue::ended(HttpRequest* request) {
    auto it = std::find(running_.begin(), running_.end(), request);
    if (it == running_.end()) return;
    running_.erase(it);
    // Balances the retain in addRequest; deliver holds its own reference across the hook, so the
    // request outlives this call.
    request->release();
    startWaiting();
}

void HttpQueue::cancelAllRequests() {
    for (HttpRequest* r : waiting_) r->release();
    waiting_.clear();
    // Iterates a copy, so running_ may change during the loop without disturbing it.
    for (HttpRequest* r : std::vector<HttpRequest*>(running_)) r->cancel();
}
