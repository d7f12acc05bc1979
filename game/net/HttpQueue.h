#pragma once
// A queue of HTTP requests that runs at most a set number at a time (the
// downloads run three, the package downloads five); the others wait in the
// order added and start as running ones end. Main thread only.
#include <deque>
#include <vector>

#include "foundation/NSObject.h"

class HttpRequest;

class HttpQueue : public NSObject {
public:
    HttpQueue() = default;
    bool initWithMaxConcurrentRequests(int maxConcurrent);

    // Retains the request until it has ended; starts it at once if a place is free.
    void addRequest(HttpRequest* request);
    // Cancels the running requests (each fails with kHttpCancelled) and drops
    // the waiting ones without callbacks.
    void cancelAllRequests();

    int maxConcurrentRequests() const { return maxConcurrent_; }
    size_t runningCount() const { return running_.size(); }
    size_t waitingCount() const { return waiting_.size(); }

protected:
    ~HttpQueue() override;

private:
    void startWaiting();
    void ended(HttpRequest* request);

    int maxConcurrent_ = 1;
    std::deque<HttpRequest*> waiting_;
    std::vector<HttpRequest*> running_;
};
