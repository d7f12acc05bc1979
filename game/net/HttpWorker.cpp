#include "net/HttpWorker.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <unistd.h>

#include "foundation/BackgroundWork.h"
#include "foundation/NSRunLoop.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Why the worker itself ended a transfer from inside a callback.
enum class Stopped { No, TooLarge, CallbackFailed };

// How long a transfer holds up a replay on a fake clock. A loopback reply or a
// failed look-up comes well within it; past it the transfer waits on a slow or
// hanging server, which a replay waits for no more than a player would. A
// transfer the player watches holds it to its end (its deadline bounds it): a
// busy machine's slow loopback download must not see game-time retries and
// time-outs fire under it.
constexpr double kHttpWorkHoldSeconds = 2.0;

struct Transfer {
    HttpRequest* request = nullptr;  // the worker's reference; only used as a key and handed back
    HttpTransferSpec spec;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    FILE* file = nullptr;
    HttpTransferResult result;
    SteadyClock::time_point lastActivity;
    SteadyClock::time_point begun;
    SteadyClock::time_point deadline;
    bool deadlineFitsLength = false;  // set once to the declared length at the rate floor
    SteadyClock::time_point stretchBegun;  // the rate floor's current stretch
    curl_off_t stretchBytes = 0;  // bytes received when the stretch began
    bool holdsWork = true;  // counted in BackgroundWork
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    float lastProgress = -1.0f;
    bool writeFailed = false;
    uint64_t bodyBytes = 0;  // after inflating
    Stopped stopped = Stopped::No;
    std::string whyStopped;
};

void postOutcome(HttpRequest* request, HttpTransferResult&& result, bool holdsWork) {
    auto shared = std::make_shared<HttpTransferResult>(std::move(result));
    ns::performBlockOnMainThread([request, shared] {
        HttpWorker::deliver(request, std::move(*shared));
        request->release();
    }, false);
    // Begun in start: every transfer posts exactly one outcome, unless it let go earlier.
    if (holdsWork) ns::BackgroundWork::end();
}

std::chrono::steady_clock::duration secondsFrom(double seconds) {
    // Large or endless limits become a year, which the steady clock holds.
    double bounded = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 365.0 * 86400.0) : 365.0 * 86400.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

// libcurl calls these from C: nothing may be thrown through it, so every
// callback catches what it could raise (a std::bad_alloc while holding a reply)
// and ends the transfer instead.
size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    try {
        t->lastActivity = SteadyClock::now();
        t->bodyBytes += n;
        if (t->bodyBytes > t->spec.maxBodyBytes) {
            t->stopped = Stopped::TooLarge;
            return 0;  // makes curl stop with a write error
        }
        if (t->file) {
            if (std::fwrite(data, 1, n, t->file) != n) {
                t->writeFailed = true;
                return 0;
            }
        } else {
            t->result.data.insert(t->result.data.end(), data, data + n);
        }
    } catch (const std::exception& e) {
        t->stopped = Stopped::CallbackFailed;
        t->whyStopped = e.what();
        return 0;
    } catch (...) {
        t->stopped = Stopped::CallbackFailed;
        return 0;
    }
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    try {
        t->lastActivity = SteadyClock::now();
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            t->result.headers.clear();  // a new reply (after a redirect or a 100 Continue)
            return n;
        }
        auto colon = line.find(':');
        if (colon == std::string::npos) return n;
        std::string value = line.substr(colon + 1);
        size_t first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first);
        t->result.headers.emplace_back(line.substr(0, colon), value);
    } catch (...) {
        t->stopped = Stopped::CallbackFailed;
        return 0;
    }
    return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) noexcept {
    auto* t = static_cast<Transfer*>(user);
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->lastActivity = SteadyClock::now();
    }
    // Under a rate floor the deadline leaves room for the reply's declared
    // length at that rate, in place of the room left for its size limit.
    if (t->spec.minimumBytesPerSecond > 0 && dltotal > 0 && !t->deadlineFitsLength) {
        t->deadlineFitsLength = true;
        t->deadline = t->begun + secondsFrom(t->spec.deadlineSeconds +
                                             static_cast<double>(dltotal) / t->spec.minimumBytesPerSecond);
    }
    if (t->spec.wantsProgress && dltotal > 0) {
        float fraction = static_cast<float>(static_cast<double>(dlnow) / static_cast<double>(dltotal));
        if (fraction > 1.0f) fraction = 1.0f;
        // Only steps of a percent reach the main thread, so a fast transfer does not flood it.
        if (fraction - t->lastProgress >= 0.01f && fraction < 1.0f) {
            t->lastProgress = fraction;
            HttpRequest* request = t->request;
            request->retain();
            try {
                ns::performBlockOnMainThread([request, fraction] {
                    HttpWorker::progress(request, fraction);
                    request->release();
                }, false);
            } catch (...) {
                request->release();
                t->stopped = Stopped::CallbackFailed;
                return 1;  // aborts the transfer
            }
        }
    }
    return 0;
}

HttpErrorCode errorFor(CURLcode code) {
    switch (code) {
    case CURLE_OK: return kHttpNoError;
    case CURLE_OPERATION_TIMEDOUT: return kHttpTimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return kHttpBadURL;
    case CURLE_WRITE_ERROR: return kHttpFileError;
    case CURLE_FILESIZE_EXCEEDED: return kHttpTooLarge;  // the declared length is over the limit
    default: return kHttpConnectionFailure;
    }
}

void removeQuietly(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Moves the finished temporary file to its destination; false when it cannot.
bool moveIntoPlace(const std::string& from, const std::string& to, std::string& why) {
    std::error_code ec;
    std::filesystem::path dest(to);
    if (dest.has_parent_path()) std::filesystem::create_directories(dest.parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (!ec) return true;
    // Another file system: copy, then drop the temporary file.
    ec.clear();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    removeQuietly(from);
    if (ec) {
        why = "cannot move the download to " + to + ": " + ec.message();
        removeQuietly(to);
        return false;
    }
    return true;
}

// Why the transfer has timed out by now, or "" while it may go on. Moves the
// rate floor's stretch on when one has passed at the floor.
std::string timeOutOf(Transfer* t, SteadyClock::time_point now) {
    const HttpTransferSpec& s = t->spec;
    std::chrono::duration<double> idle = now - t->lastActivity;
    if (idle.count() >= s.timeOutSeconds) return "The request timed out";
    if (now >= t->deadline) return "The request ran past its deadline";
    if (s.minimumBytesPerSecond > 0) {
        std::chrono::duration<double> stretch = now - t->stretchBegun;
        if (stretch.count() >= s.timeOutSeconds) {
            curl_off_t received = std::max<curl_off_t>(t->lastDown, 0);
            if (static_cast<double>(received - t->stretchBytes) < s.minimumBytesPerSecond * stretch.count())
                return "The reply arrives slower than " + std::to_string(std::lround(s.minimumBytesPerSecond)) +
                       " bytes a second";
            t->stretchBegun = now;
            t->stretchBytes = received;
        }
    }
    return "";
}

}  // namespace

struct HttpWorker::Impl {
    pid_t owner = getpid();
    std::mutex mutex;
    std::deque<Transfer*> toAdd;       // guarded by mutex
    std::deque<HttpRequest*> toCancel;  // guarded by mutex; matched against `running` only
    std::deque<Transfer*> cancelledBeforeStart;  // guarded by mutex; taken out of toAdd by cancel()
    bool stopping = false;              // guarded by mutex
    CURLM* multi = nullptr;             // set under mutex by the worker thread
    std::thread thread;
    std::list<Transfer*> running;  // worker thread only

    void run();
    void wake();
    void begin(Transfer* t);
    void finishWith(Transfer* t, CURLcode code);
    void end(Transfer* t, HttpTransferResult result);
};

HttpWorker& HttpWorker::shared() {
    static HttpWorker worker;
    return worker;
}

// libcurl (and the libraries under it) is opened on the worker, not on the
// thread that makes the first request, which at launch is the main thread.
HttpWorker::HttpWorker() : impl_(new Impl) {
    impl_->thread = std::thread([this] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        CURLM* multi = curl_multi_init();
        {
            std::lock_guard<std::mutex> lock(impl_->mutex);
            impl_->multi = multi;
        }
        impl_->run();
    });
}

// Until the worker has its multi handle it has not waited yet, and it looks
// at the queues before it first does.
void HttpWorker::Impl::wake() {
    std::lock_guard<std::mutex> lock(mutex);
    if (multi) curl_multi_wakeup(multi);
}

HttpWorker::~HttpWorker() {
    // A forked child has no worker thread to join and shares the parent's sockets: leave all of it.
    if (getpid() != impl_->owner) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake();
    if (impl_->thread.joinable()) impl_->thread.join();
    // Transfers still running at exit end without callbacks; their requests are left to the process's end.
    for (Transfer* t : impl_->running) {
        curl_multi_remove_handle(impl_->multi, t->easy);
        curl_easy_cleanup(t->easy);
        curl_slist_free_all(t->headerList);
        if (t->file) std::fclose(t->file);
        delete t;
    }
    for (Transfer* t : impl_->toAdd) delete t;
    for (Transfer* t : impl_->cancelledBeforeStart) delete t;
    curl_multi_cleanup(impl_->multi);
    curl_global_cleanup();
    delete impl_;
}

void HttpWorker::start(HttpRequest* request, HttpTransferSpec spec) {
    auto* t = new Transfer;
    t->request = request;
    t->spec = std::move(spec);
    ns::BackgroundWork::begin();
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->toAdd.push_back(t);
    }
    impl_->wake();
}

void HttpWorker::cancel(HttpRequest* request) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // A transfer not begun yet is taken out here, while the request is
        // surely alive: matched later by address, the cancel of a request that
        // has ended and gone could stop a newer one made at the same address.
        auto waiting = std::find_if(impl_->toAdd.begin(), impl_->toAdd.end(),
                                    [request](const Transfer* t) { return t->request == request; });
        if (waiting != impl_->toAdd.end()) {
            impl_->cancelledBeforeStart.push_back(*waiting);
            impl_->toAdd.erase(waiting);
        } else {
            impl_->toCancel.push_back(request);
        }
    }
    impl_->wake();
}

void HttpWorker::Impl::begin(Transfer* t) {
    const HttpTransferSpec& s = t->spec;
    if (!s.downloadPath.empty()) {
        std::error_code ec;
        std::filesystem::path tmp(s.temporaryPath);
        if (tmp.has_parent_path()) std::filesystem::create_directories(tmp.parent_path(), ec);
        t->file = std::fopen(s.temporaryPath.c_str(), "wb");
        if (!t->file) {
            HttpTransferResult r;
            r.error = kHttpFileError;
            r.description = "cannot write the download to " + s.temporaryPath;
            postOutcome(t->request, std::move(r), t->holdsWork);
            delete t;
            return;
        }
    }
    CURL* e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, s.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    long connectMs = static_cast<long>(s.timeOutSeconds * 1000.0);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs > 0 ? connectMs : 1L);
    if (s.allowCompressed) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
    // Refuses at once a reply whose declared length is already well over the
    // limit (the declared length is of the bytes sent, which a gzip encoding
    // can make a little larger than the body); the body callback counts what
    // actually arrives, inflated.
    uint64_t declaredLimit = s.maxBodyBytes > (uint64_t(1) << 62) ? s.maxBodyBytes : s.maxBodyBytes + s.maxBodyBytes / 16 + 1024;
    if (declaredLimit < static_cast<uint64_t>(std::numeric_limits<curl_off_t>::max()))
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(declaredLimit));
    if (s.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(s.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, s.body.c_str());
    }
    // No "Expect: 100-continue" round trip before larger form bodies.
    t->headerList = curl_slist_append(t->headerList, "Expect:");
    for (const auto& [name, value] : s.headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    t->lastActivity = SteadyClock::now();
    t->begun = t->lastActivity;
    t->stretchBegun = t->lastActivity;
    double room = s.minimumBytesPerSecond > 0 ? static_cast<double>(s.maxBodyBytes) / s.minimumBytesPerSecond : 0.0;
    t->deadline = t->begun + secondsFrom(s.deadlineSeconds + room);
    curl_multi_add_handle(multi, e);
    running.push_back(t);
}

void HttpWorker::Impl::end(Transfer* t, HttpTransferResult result) {
    curl_multi_remove_handle(multi, t->easy);
    curl_easy_cleanup(t->easy);
    curl_slist_free_all(t->headerList);
    if (t->file) {
        if (std::fclose(t->file) != 0 && result.error == kHttpNoError) {
            result.error = kHttpFileError;
            result.description = "cannot write the download to " + t->spec.temporaryPath;
        }
        t->file = nullptr;
        bool keep = result.error == kHttpNoError && result.status >= 200 && result.status < 300;
        std::string why;
        if (keep && !moveIntoPlace(t->spec.temporaryPath, t->spec.downloadPath, why)) {
            result.error = kHttpFileError;
            result.description = why;
        } else if (!keep) {
            removeQuietly(t->spec.temporaryPath);
        }
        if (keep && result.error == kHttpNoError && t->spec.wantsProgress) {
            HttpRequest* request = t->request;
            request->retain();
            ns::performBlockOnMainThread([request] {
                HttpWorker::progress(request, 1.0f);
                request->release();
            }, false);
        }
    }
    if (result.error != kHttpNoError) {
        result.status = 0;
        result.data.clear();
    }
    running.remove(t);
    postOutcome(t->request, std::move(result), t->holdsWork);
    delete t;
}

void HttpWorker::Impl::finishWith(Transfer* t, CURLcode code) {
    HttpTransferResult result = std::move(t->result);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    result.error = errorFor(code);
    if (code == CURLE_WRITE_ERROR && !t->writeFailed) result.error = kHttpConnectionFailure;
    if (t->stopped != Stopped::No) result.error = kHttpTooLarge;
    if (result.error != kHttpNoError) {
        result.description = curl_easy_strerror(code);
        if (t->writeFailed) result.description = "cannot write the download to " + t->spec.temporaryPath;
        if (result.error == kHttpTooLarge)
            result.description = "the reply is larger than " + std::to_string(t->spec.maxBodyBytes) + " bytes";
        if (t->stopped == Stopped::CallbackFailed)
            result.description = "the reply could not be held" + (t->whyStopped.empty() ? "" : ": " + t->whyStopped);
    }
    end(t, std::move(result));
}

void HttpWorker::Impl::run() {
    for (;;) {
        std::deque<Transfer*> adds;
        std::deque<HttpRequest*> cancels;
        std::deque<Transfer*> neverBegun;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
            adds.swap(toAdd);
            cancels.swap(toCancel);
            neverBegun.swap(cancelledBeforeStart);
        }
        for (Transfer* t : neverBegun) {
            HttpTransferResult r;
            r.error = kHttpCancelled;
            r.description = "The request was cancelled";
            postOutcome(t->request, std::move(r), t->holdsWork);
            delete t;
        }
        // Cancels first, against what already runs: a cancelled request may be
        // gone and its address reused by a newer one in `adds`.
        for (HttpRequest* request : cancels) {
            for (Transfer* t : running) {
                if (t->request != request) continue;
                HttpTransferResult r;
                r.error = kHttpCancelled;
                r.description = "The request was cancelled";
                end(t, std::move(r));
                break;
            }
        }
        for (Transfer* t : adds) begin(t);

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            finishWith(t, msg->data.result);
        }

        // A transfer fails with a time-out when it has had no progress for its
        // time-out, whatever phase it is in; when it runs past its deadline,
        // however steadily bytes arrive; and when a stretch of its time-out
        // brought less than its rate floor.
        auto now = SteadyClock::now();
        for (auto it = running.begin(); it != running.end();) {
            Transfer* t = *it++;
            if (t->holdsWork && !t->spec.playerWaits && now - t->begun >= secondsFrom(kHttpWorkHoldSeconds)) {
                t->holdsWork = false;
                ns::BackgroundWork::end();
            }
            std::string why = timeOutOf(t, now);
            if (why.empty()) continue;
            HttpTransferResult r;
            r.error = kHttpTimedOut;
            r.description = why;
            end(t, std::move(r));
        }

        curl_multi_poll(multi, nullptr, 0, running.empty() ? 1000 : 20, nullptr);
    }
}
