/*
 * Builds an HTTP request, hands a transfer spec to the shared HttpWorker, and turns each outcome
 * into one delegate callback on the main thread. startAsynchronous checks the scheme and fixes the
 * method and body; a bad address or a cancel instead posts a failure through
 * performBlockOnMainThread. Every outcome passes through deliver, whose done_ flag keeps the first
 * and drops later ones, and which then runs a queue's endedHook_. The helpers at the top escape
 * form values, check schemes and convert the reply body to UTF-8.
 */
#include "net/HttpRequest.h"

#include <iconv.h>

#include <cctype>

#include "foundation/Assert.h"
#include "foundation/NSRunLoop.h"
#include "net/AsciiCase.h"
#include "net/HttpQueue.h"
#include "net/HttpWorker.h"

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Keeps unreserved bytes, writes a space as '+' only when asked, and escapes any other byte as '%'
// plus two upper-case hex digits, e.g. '/' (0x2F) as "%2F" and 0xE9 as "%E9".
std::string escape(const std::string& value, bool spaceAsPlus) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ' && spaceAsPlus) {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool hasHttpScheme(const std::string& url) {
    auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = AsciiCase::lower(url.substr(0, colon));
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

// The charset parameter of a Content-Type value, lower case; "" when none.
std::string charsetOf(const std::string& contentType) {
    // Example: 'text/html; Charset="UTF-8"' is lowered whole, the text after "charset=" is cut at
    // the first ';', space or tab, and the surrounding quotes are dropped, giving "utf-8".
    std::string lowered = AsciiCase::lower(contentType);
    auto at = lowered.find("charset=");
    if (at == std::string::npos) return "";
    std::string value = lowered.substr(at + 8);
    auto stop = value.find_first_of("; \t");
    if (stop != std::string::npos) value = value.substr(0, stop);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) value = value.substr(1, value.size() - 2);
    return value;
}

std::string latin1ToUtf8(const std::vector<uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        // Each byte is taken as the code point of the same value: below 0x80 it is copied, above
        // it becomes two bytes, e.g. 0xE9 gives 0xC3 0xA9.
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

// Converts through iconv; false when the charset is unknown or the bytes do not fit it.
bool convertToUtf8(const std::vector<uint8_t>& bytes, const std::string& charset, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string result;
    // iconv advances non-const char pointers, so the bytes are copied into a buffer it may move
    // through.
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[4096];
    bool ok = true;
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        result.append(buffer, static_cast<size_t>(o - buffer));
        // E2BIG only means the 4096-byte buffer filled; its contents are already appended, so the
        // loop goes on with the rest. Any other failure, such as a sequence invalid in the
        // charset, leaves out untouched and returns false.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    // An empty body never enters the loop and converts to an empty string.
    if (ok) out = std::move(result);
    return ok;
}

}  // namespace

// The URL is only stored here; it is checked when the request starts.
HttpRequest* HttpRequest::requestWithURL(const std::string& url) {
    auto* r = new HttpRequest;
    r->initWithURL(url);
    return ns_autorelease(r);
}

bool HttpRequest::initWithURL(const std::string& url) {
    url_ = url;
    return true;
}

HttpRequest::~HttpRequest() = default;

const std::string& HttpRequest::url() const { return url_; }

void HttpRequest::setRequestMethod(const std::string& method) { method_ = method; }

void HttpRequest::addRequestHeader(const std::string& name, const std::string& value) {
    // A header of the same name in any letter case keeps its place and first spelling and takes
    // the new value, so a second Content-Type replaces the first.
    for (auto& header : headers_) {
        if (AsciiCase::equalIgnoringCase(header.first, name)) {
            header.second = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

void HttpRequest::setPostValue(const std::string& value, const std::string& key) {
    postValues_.emplace_back(key, value);
}

void HttpRequest::setPostBody(std::string body, const std::string& contentType) {
    rawBody_ = std::move(body);
    // Goes through addRequestHeader, so it replaces any Content-Type set earlier.
    addRequestHeader("Content-Type", contentType);
}

void HttpRequest::setTimeOutSeconds(double seconds) { timeOutSeconds_ = seconds; }

namespace {
std::atomic<double>& httpRequestDefaultDeadline() {
    // A function-local static atomic, so any thread may read or change it; a request without its
    // own deadline reads it when it starts.
    static std::atomic<double> seconds{HttpRequest::kDefaultDeadlineSeconds};
    return seconds;
}
}  // namespace

void HttpRequest::setDeadlineSeconds(double seconds) { deadlineSeconds_ = seconds; }
double HttpRequest::deadlineSeconds() const { return deadlineSeconds_ ? *deadlineSeconds_ : defaultDeadlineSeconds(); }
double HttpRequest::defaultDeadlineSeconds() { return httpRequestDefaultDeadline().load(); }
void HttpRequest::setDefaultDeadlineSeconds(double seconds) { httpRequestDefaultDeadline().store(seconds); }
void HttpRequest::setUserInfo(PlistValue userInfo) { userInfo_ = std::move(userInfo); }
const PlistValue& HttpRequest::userInfo() const { return userInfo_; }
void HttpRequest::setDelegate(HttpRequestDelegate* delegate) { delegate_ = delegate; }
void HttpRequest::setDownloadDestinationPath(const std::string& path) { downloadDestinationPath_ = path; }
void HttpRequest::setTemporaryFileDownloadPath(const std::string& path) { temporaryFileDownloadPath_ = path; }
void HttpRequest::setAllowCompressedResponse(bool allow) { allowCompressedResponse_ = allow; }
void HttpRequest::setDownloadProgress(std::function<void(float)> progress) { downloadProgress_ = std::move(progress); }

std::string HttpRequest::percentEscape(const std::string& value) { return escape(value, false); }

std::string HttpRequest::postBody() const {
    std::string body;
    // Example: key "a b" with value "x&y", then key "n" with value "1", give "a+b=x%26y&n=1".
    for (const auto& [key, value] : postValues_) {
        if (!body.empty()) body += '&';
        body += escape(key, true);
        body += '=';
        body += escape(value, true);
    }
    return body;
}

void HttpRequest::startAsynchronous() {
    // exchange checks and sets in one step, so of two racing starts only one goes on; the other
    // returns below even where the assertion lets it through.
    bool wasStarted = started_.exchange(true);
    NSAssert(!wasStarted, "HttpRequest: started twice");
    if (wasStarted) return;
    // The reference the outcome releases, after the callback.
    retain();
    if (!hasHttpScheme(url_)) {
        std::string description = "Only http and https addresses are fetched: " + url_;
        // Posted rather than delivered here, so the delegate never runs inside startAsynchronous
        // and always runs on the main thread.
        ns::performBlockOnMainThread([this, description] {
            HttpTransferResult r;
            r.error = kHttpBadURL;
            r.description = description;
            deliver(std::move(r));
            release();
        }, false);
        return;
    }
    HttpTransferSpec spec;
    spec.url = url_;
    // With no method set: GET without form fields or raw body, else POST; e.g. one setPostValue
    // call makes it POST.
    spec.method = method_.empty() ? (postValues_.empty() && !rawBody_ ? "GET" : "POST") : method_;
    spec.headers = headers_;
    // The body is attached only when the method is exactly "POST"; a raw body wins over the form
    // fields.
    if (spec.method == "POST") spec.body = rawBody_ ? *rawBody_ : postBody();
    spec.timeOutSeconds = timeOutSeconds_;
    spec.deadlineSeconds = deadlineSeconds();
    spec.minimumBytesPerSecond = minimumBytesPerSecond_;
    spec.playerWaits = playerWaits_;
    spec.downloadPath = downloadDestinationPath_;
    if (!spec.downloadPath.empty()) {
        spec.temporaryPath = temporaryFileDownloadPath_.empty() ? spec.downloadPath + ".download" : temporaryFileDownloadPath_;
    }
    spec.allowCompressed = allowCompressedResponse_;
    spec.maxBodyBytes = maxResponseBytes_;
    spec.followRedirects = followRedirects_;
    spec.wantsProgress = static_cast<bool>(downloadProgress_);
    HttpWorker::shared().start(this, std::move(spec));
}

void HttpRequest::cancel() {
    // Does nothing before a start or on a second cancel, since exchange returns the earlier value.
    if (!started_.load() || cancelled_.exchange(true)) return;
    HttpWorker::shared().cancel(this);
    // The failure arrives even when the worker has already posted a reply: the
    // delivery sees the flag and reports the cancellation instead.
    retain();
    // The retain above keeps the request alive until this block has run; if an outcome was
    // delivered first, done_ turns this delivery into nothing.
    ns::performBlockOnMainThread([this] {
        HttpTransferResult r;
        r.error = kHttpCancelled;
        r.description = "The request was cancelled";
        deliver(std::move(r));
        release();
    }, false);
}

void HttpRequest::deliver(HttpTransferResult&& result) {
    // done_ is only used on the main thread, so the first outcome of a start is kept and any later
    // one is dropped.
    if (done_) return;
    done_ = true;
    // A cancelled request reports the cancellation, whatever reply or failure came meanwhile.
    if (cancelled_.load() && result.error != kHttpCancelled) {
        result = HttpTransferResult{};
        result.error = kHttpCancelled;
        result.description = "The request was cancelled";
    }
    status_ = result.status;
    data_ = std::move(result.data);
    responseHeaders_ = std::move(result.headers);
    error_ = result.error;
    errorDescription_ = std::move(result.description);
    retain();  // the delegate may drop its last reference in the callback
    if (delegate_) {
        if (error_ == kHttpNoError) {
            delegate_->requestFinished(this);
        } else {
            delegate_->requestFailed(this);
        }
    }
    if (endedHook_) {
        // Moved into a local and cleared first, so the hook runs at most once and its function
        // object survives the call, during which the queue drops its reference; the retain above
        // keeps the request alive until the release below.
        auto hook = std::move(endedHook_);
        endedHook_ = nullptr;
        hook(this);
    }
    release();
}

void HttpRequest::reportProgress(float fraction) {
    // Progress is dropped once the outcome is delivered or the request is cancelled.
    if (done_ || cancelled_.load() || !downloadProgress_) return;
    downloadProgress_(fraction);
}

int HttpRequest::responseStatusCode() const { return status_; }
const std::vector<uint8_t>& HttpRequest::responseData() const { return data_; }
HttpErrorCode HttpRequest::error() const { return error_; }
const std::string& HttpRequest::errorDescription() const { return errorDescription_; }

std::string HttpRequest::responseHeader(const std::string& name) const {
    for (const auto& [key, value] : responseHeaders_) {
        // The first header of that name wins.
        if (AsciiCase::equalIgnoringCase(key, name)) return value;
    }
    return "";
}

std::string HttpRequest::responseString() const {
    // Names are compared after charsetOf lowered them, so "UTF-8" and "utf8" take the first
    // branch, and an empty charset or "us-ascii" is widened like Latin-1.
    std::string charset = charsetOf(responseHeader("Content-Type"));
    if (charset == "utf-8" || charset == "utf8") {
        std::string out;
        // Bytes that are not UTF-8 after all are read as Latin-1 rather than lost.
        if (convertToUtf8(data_, "UTF-8", out)) return out;
        return latin1ToUtf8(data_);
    }
    if (charset.empty() || charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1" ||
        charset == "us-ascii") {
        return latin1ToUtf8(data_);
    }
    std::string out;
    // A name iconv does not know fails here too; the whole body is then read as Latin-1, not only
    // the bytes past the failure.
    if (convertToUtf8(data_, charset, out)) return out;
    return latin1ToUtf8(data_);
}
