#pragma once
// One HTTP request of the game's clients, run on the shared HTTP worker
// (libcurl's multi interface on one thread). Callbacks always arrive on the
// main run loop, whichever thread started the request.
//
// Only http and https are fetched, redirects included; anything else fails at
// once with kHttpBadURL. A request that got any complete reply "finished",
// whatever its status; what the status means is the client's business.
//
//   auto* r = HttpRequest::requestWithURL(url);
//   r->setDelegate(this);
//   r->setUserInfo(PlistValue::Dict{{"crashLog", text}});
//   r->startAsynchronous();              // retained until its callback has run
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class HttpRequest;

// Both callbacks run on the main thread; exactly one of them per start (none
// when the process exits first).
class HttpRequestDelegate {
public:
    virtual ~HttpRequestDelegate() = default;
    virtual void requestFinished(HttpRequest* request) { (void)request; }
    virtual void requestFailed(HttpRequest* request) { (void)request; }
};

// What failed, as the clients' retry rules tell them apart.
enum HttpErrorCode {
    kHttpNoError = 0,
    kHttpConnectionFailure = 1,  // refused, dropped, unresolvable host
    kHttpTimedOut = 2,
    kHttpBadURL = 3,             // unreadable address or a scheme other than http/https
    kHttpCancelled = 4,
    kHttpFileError = 5,          // a download that could not be written or moved into place
    kHttpTooLarge = 6,           // the reply grew past the request's size limit
};

class HttpQueue;
struct HttpTransferResult;

class HttpRequest : public NSObject {
public:
    // Autoreleased; GET unless post values are added or the method is set.
    static HttpRequest* requestWithURL(const std::string& url);

    HttpRequest() = default;
    bool initWithURL(const std::string& url);

    const std::string& url() const;
    void setRequestMethod(const std::string& method);  // "GET" or "POST"
    void addRequestHeader(const std::string& name, const std::string& value);
    // A URL-encoded form field, kept in the order added; makes the request a POST.
    void setPostValue(const std::string& value, const std::string& key);
    // A body sent as it is under that content type (a multipart form with a
    // picture); makes the request a POST and takes the place of the form fields.
    void setPostBody(std::string body, const std::string& contentType);
    // Seconds without progress before the request fails with kHttpTimedOut; 10 unless set.
    void setTimeOutSeconds(double seconds);
    // The most the whole request may take, from its start to its outcome, in
    // seconds; past it the request fails with kHttpTimedOut however steadily
    // bytes still arrive (a reply that trickles in never trips the time-out
    // above). Unless set, defaultDeadlineSeconds(): short, since the platform
    // scripts answer a few lines.
    void setDeadlineSeconds(double seconds);
    double deadlineSeconds() const;
    static constexpr double kDefaultDeadlineSeconds = 20.0;
    static double defaultDeadlineSeconds();
    // Process-wide, for requests that set no deadline of their own; tests shorten it.
    static void setDefaultDeadlineSeconds(double seconds);
    // A floor on the transfer rate, for replies whose size is not known
    // beforehand (archives): every stretch of the time-out must bring at least
    // this many bytes a second, and once the reply declares its length the
    // deadline grows to leave room for that length at this rate. Past either,
    // kHttpTimedOut. 0 (the default) sets no floor.
    void setMinimumBytesPerSecond(double bytesPerSecond) { minimumBytesPerSecond_ = bytesPerSecond; }
    // A transfer the player watches (a download behind its progress alert, a
    // sign-in or a post): a replay on a fake clock lets no game time pass while
    // it runs, as it does for the first seconds of any other transfer.
    void setPlayerWaits(bool waits) { playerWaits_ = waits; }
    // On by default; off for requests whose body must reach no other host
    // (a redirect then comes back as the finished 3xx reply).
    void setFollowRedirects(bool follow) { followRedirects_ = follow; }
    void setUserInfo(PlistValue userInfo);
    const PlistValue& userInfo() const;
    // Not retained: a delegate that goes away first must clearDelegate() / setDelegate(nullptr).
    void setDelegate(HttpRequestDelegate* delegate);
    void clearDelegate() { setDelegate(nullptr); }
    HttpRequestDelegate* delegate() const { return delegate_; }

    // Downloads: the body is written to the temporary path (default: the
    // destination + ".download"; folders are made) and moved to the destination
    // only after a complete 2xx reply, so an error page or a cut transfer never
    // takes the file's place; responseData() then stays empty.
    void setDownloadDestinationPath(const std::string& path);
    void setTemporaryFileDownloadPath(const std::string& path);
    // Sends "Accept-Encoding: gzip" and inflates the reply; on unless turned off.
    void setAllowCompressedResponse(bool allow);
    // The most bytes of body the reply may bring, counted after inflating; past
    // it the transfer ends with kHttpTooLarge and nothing is kept. The default
    // is far more than any script or service reply of the game; a download
    // that may be larger sets its own.
    static constexpr uint64_t kDefaultMaxResponseBytes = 512 * 1024;
    void setMaxResponseBytes(uint64_t bytes) { maxResponseBytes_ = bytes; }
    uint64_t maxResponseBytes() const { return maxResponseBytes_; }
    // Called on the main thread with 0..1 as the body arrives (in steps of at
    // least a hundredth) and with 1 when a download has been moved into place.
    void setDownloadProgress(std::function<void(float)> progress);

    // Percent-escapes everything but letters, digits and "-._~" (a space becomes
    // "%20"), for values put into a query by hand.
    static std::string percentEscape(const std::string& value);
    // The form body as sent: "key=value" pairs in the order added, joined by "&",
    // with a space as "+" and other reserved bytes percent-escaped.
    std::string postBody() const;

    // Never blocks; may be called from any thread. Starting twice is a precondition failure.
    void startAsynchronous();
    // The request then fails with kHttpCancelled (on the main thread) unless already done.
    void cancel();

    // Valid in the callbacks.
    int responseStatusCode() const;                 // 0 when no reply came
    // UTF-8, decoded from the declared charset (iconv's names), else Latin-1;
    // bytes that do not fit the declared charset are read as Latin-1 too.
    std::string responseString() const;
    const std::vector<uint8_t>& responseData() const;
    std::string responseHeader(const std::string& name) const;  // "" when absent; name case-insensitive
    HttpErrorCode error() const;
    const std::string& errorDescription() const;

protected:
    ~HttpRequest() override;

private:
    friend class HttpWorker;
    friend class HttpQueue;

    // Main thread: stores the outcome and calls the delegate, once per start.
    void deliver(HttpTransferResult&& result);
    void reportProgress(float fraction);

    std::string url_;
    std::string method_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::vector<std::pair<std::string, std::string>> postValues_;
    std::optional<std::string> rawBody_;
    double timeOutSeconds_ = 10.0;
    std::optional<double> deadlineSeconds_;  // the process-wide default when unset
    double minimumBytesPerSecond_ = 0;
    bool playerWaits_ = false;
    bool followRedirects_ = true;
    PlistValue userInfo_;
    HttpRequestDelegate* delegate_ = nullptr;
    std::string downloadDestinationPath_;
    std::string temporaryFileDownloadPath_;
    bool allowCompressedResponse_ = true;
    uint64_t maxResponseBytes_ = kDefaultMaxResponseBytes;
    std::function<void(float)> downloadProgress_;
    // Set by a queue: told on the main thread when the request has ended.
    std::function<void(HttpRequest*)> endedHook_;

    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
    bool done_ = false;  // main thread

    int status_ = 0;
    std::vector<uint8_t> data_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    HttpErrorCode error_ = kHttpNoError;
    std::string errorDescription_;
};
