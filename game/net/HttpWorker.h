#pragma once
// The one thread that runs every HTTP transfer, through libcurl's multi
// interface. Requests hand it a copy of what to fetch; it never touches a
// request object's fields and never waits on the main thread: outcomes and
// progress are posted to the main run loop.
//
// The worker starts with the first request and is joined when the process
// exits; transfers still running then are dropped without callbacks.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/HttpRequest.h"

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// What the worker needs to run one transfer, copied from the request at start.
struct HttpTransferSpec {
    std::string url;
    std::string method;  // "GET" or "POST"
    HttpHeaderList headers;
    std::string body;  // the form body of a POST
    double timeOutSeconds = 10.0;
    double deadlineSeconds = HttpRequest::kDefaultDeadlineSeconds;
    double minimumBytesPerSecond = 0;  // 0: no floor
    bool playerWaits = false;  // holds a replay for the whole transfer, not its first seconds
    std::string downloadPath;  // empty: the reply is kept in memory
    std::string temporaryPath;
    bool allowCompressed = true;
    uint64_t maxBodyBytes = HttpRequest::kDefaultMaxResponseBytes;  // after inflating
    bool followRedirects = true;
    bool wantsProgress = false;
};

struct HttpTransferResult {
    int status = 0;
    std::vector<uint8_t> data;
    HttpHeaderList headers;  // of the last reply when redirects were followed
    HttpErrorCode error = kHttpNoError;
    std::string description;
};

class HttpWorker {
public:
    static HttpWorker& shared();

    // Any thread. The caller has retained `request` for the worker; the worker
    // posts exactly one outcome for it to the main run loop, which delivers it
    // and releases that reference.
    void start(HttpRequest* request, HttpTransferSpec spec);
    // Any thread. Drops the transfer if it still runs; its outcome is then a cancellation.
    void cancel(HttpRequest* request);

    // Main thread: hand an outcome or a progress step to the request.
    static void deliver(HttpRequest* request, HttpTransferResult&& result) { request->deliver(std::move(result)); }
    static void progress(HttpRequest* request, float fraction) { request->reportProgress(fraction); }

    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    struct Impl;

private:
    HttpWorker();
    Impl* impl_;
};
