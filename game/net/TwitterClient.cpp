/*
 * Sends signed xAuth and status-update POSTs and reports how each ends to the delegate. Each
 * started request is retained as a key of pending_, together with what it was for. requestFinished
 * and requestFailed both lead to finish, which removes the entry, turns the reply into a token or
 * a TwitterError and calls the delegate. Failures found before sending go through failLater, which
 * posts the callback to the main run loop behind alive_, a flag the destructor clears.
 */
#include "net/TwitterClient.h"

#include <ctime>
#include <memory>

#include "foundation/NSRunLoop.h"
#include "net/TwitterOAuth.h"
#include "net/TwitterSettings.h"

namespace {

// Answers the decoded value of the first name=value part whose decoded name equals name: for
// "a=1&oauth_token=x%2By" and "oauth_token" it gives "x+y". Parts without '=' are skipped, and an
// absent name or an empty body gives "".
std::string formValue(const std::string& body, const std::string& name) {
    size_t start = 0;
    while (start <= body.size()) {
        size_t amp = body.find('&', start);
        std::string part = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = part.find('=');
        if (eq != std::string::npos && TwitterOAuth::decodeQueryPart(part.substr(0, eq)) == name)
            return TwitterOAuth::decodeQueryPart(part.substr(eq + 1));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return "";
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not found";
    case 406: return "not acceptable";
    case 420: return "enhance your calm";
    case 429: return "too many requests";
    case 500: return "internal server error";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timeout";
    // Unlisted codes get a phrase by class: 418 gives "client error", 599 "server error".
    default: return status >= 500 ? "server error" : "client error";
    }
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

TwitterClient::TwitterClient(TwitterClientDelegate* delegate)
    : delegate_(delegate), baseURL_(TwitterSettings::baseURL()),
      timestamp_([] { return int64_t(std::time(nullptr)); }) {}

TwitterClient::~TwitterClient() {
    // Each pending request is detached before it is cancelled, and then the retain taken when it
    // was sent is released.
    for (auto& [request, pending] : pending_) {
        request->clearDelegate();
        request->cancel();
        request->release();
    }
    pending_.clear();
    // Blocks already queued by failLater see the cleared flag and return without using the client.
    if (alive_) *alive_ = false;
}

bool TwitterClient::readToken(const std::string& data) {
    std::string token = formValue(data, "oauth_token");
    std::string secret = formValue(data, "oauth_token_secret");
    // Both parts must be present; otherwise the held token stays as it was.
    if (token.empty() || secret.empty()) return false;
    token_ = token;
    tokenSecret_ = secret;
    return true;
}

bool TwitterClient::isAuthorized() {
    if (!token_.empty() && !tokenSecret_.empty()) return true;
    if (!delegate_) return false;
    // The cached data is the exchange's whole reply, so the same parser reads it; the "" stored by
    // clearAccessToken reads as not authorized.
    return readToken(delegate_->cachedTwitterOAuthDataForUsername(username_));
}

HttpRequest* TwitterClient::signedPost(const std::string& path,
                                       const std::vector<std::pair<std::string, std::string>>& fields,
                                       const std::string& token, const std::string& tokenSecret) {
    const std::string url = baseURL_ + path;
    HttpRequest* request = HttpRequest::requestWithURL(url);
    if (!request) return nullptr;
    // The form fields are signed too, so they go both into the header and, below, into the body.
    TwitterOAuth::Credentials credentials{consumerKey_, consumerSecret_, token, tokenSecret};
    request->addRequestHeader("Authorization",
                              TwitterOAuth::authorizationHeader("POST", url, fields, credentials,
                                                                TwitterOAuth::makeNonce(), timestamp_()));
    for (const auto& [name, value] : fields) request->setPostValue(value, name);
    request->setTimeOutSeconds(30);
    request->setDeadlineSeconds(60);
    request->setPlayerWaits(true);
    // The body carries the password or the token: never to another host.
    request->setFollowRedirects(false);
    request->setDelegate(this);
    return request;
}

// An address the HTTP layer refuses (not http or https, or malformed): no
// transfer starts, and the caller still hears of it.
TwitterError TwitterClient::badAddress() { return {TwitterError::kURLDomain, -1000, "bad URL"}; }

void TwitterClient::failLater(bool exchange, const std::string& identifier, TwitterError error) {
    // The block keeps only a weak reference, so once the client is destroyed the lock fails or the
    // flag reads false and the block does nothing.
    if (!alive_) alive_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = alive_;
    NSRunLoop::mainRunLoop()->performBlock([this, alive, exchange, identifier, error] {
        auto flag = alive.lock();
        // delegate_ is read when the block runs, so a delegate cleared in the meantime gets
        // nothing.
        if (!flag || !*flag || !delegate_) return;
        if (exchange) {
            delegate_->twitterXAuthConnectionDidFailWithError(error);
        } else {
            delegate_->requestFailed(identifier, error);
        }
    });
}

void TwitterClient::exchangeAccessTokenForUsername(const std::string& username, const std::string& password) {
    // Recorded before any check, so a later clearAccessToken or isAuthorized uses this name even
    // when the exchange fails.
    username_ = username;
    if (!hasConsumerCredentials()) {
        failLater(true, "", {TwitterError::kClientDomain, TwitterError::kNoConsumerCredentials,
                             "No Twitter consumer key and secret are configured"});
        return;
    }
    HttpRequest* request = signedPost(kAccessTokenPath,
                                      {{"x_auth_username", username},
                                       {"x_auth_password", password},
                                       {"x_auth_mode", "client_auth"}},
                                      "", "");
    if (!request) {
        failLater(true, "", badAddress());
        return;
    }
    pending_[ns_retain(request)] = Pending{true, "", username};
    request->startAsynchronous();
}

std::string TwitterClient::sendUpdate(const std::string& status) {
    // The identifier is made before any check, so early failures carry one too; the first call
    // gives "twitter-request-1".
    const std::string identifier = "twitter-request-" + std::to_string(nextIdentifier_++);
    if (!hasConsumerCredentials()) {
        failLater(false, identifier, {TwitterError::kClientDomain, TwitterError::kNoConsumerCredentials,
                                      "No Twitter consumer key and secret are configured"});
        return identifier;
    }
    if (!isAuthorized()) {
        failLater(false, identifier, {TwitterError::kClientDomain, TwitterError::kNotAuthorized,
                                      "Not signed in to Twitter"});
        return identifier;
    }
    HttpRequest* request = signedPost(kStatusUpdatePath, {{"status", status}}, token_, tokenSecret_);
    if (!request) {
        failLater(false, identifier, badAddress());
        return identifier;
    }
    pending_[ns_retain(request)] = Pending{false, identifier, username_};
    request->startAsynchronous();
    return identifier;
}

void TwitterClient::clearAccessToken() {
    token_.clear();
    tokenSecret_.clear();
    if (delegate_) delegate_->storeCachedTwitterOAuthData("", username_);
}

TwitterError TwitterClient::errorForRequest(HttpRequest* request) {
    const int status = request->responseStatusCode();
    // A status outside 2xx is reported as itself, e.g. 401 gives {HTTP, 401, "unauthorized"}; a
    // status of 0 falls through to the transport error.
    if (status >= 300 || (status > 0 && status < 200))
        return {TwitterError::kHTTPDomain, status, reasonPhrase(status)};
    const std::string& why = request->errorDescription();
    switch (request->error()) {
    case kHttpTimedOut: return {TwitterError::kURLDomain, TwitterError::kTimedOut, "The request timed out."};
    case kHttpBadURL: return badAddress();
    case kHttpCancelled: return {TwitterError::kURLDomain, -999, "cancelled"};
    case kHttpConnectionFailure:
        // The transport's description text picks the code, checked in this order, so a text
        // holding both "SSL" and "connect" is reported as the SSL failure.
        if (contains(why, "SSL") || contains(why, "certificate"))
            return {TwitterError::kURLDomain, TwitterError::kSecureConnectionFailed,
                    "An SSL error has occurred and a secure connection to the server cannot be made."};
        if (contains(why, "resolve"))
            return {TwitterError::kURLDomain, TwitterError::kCannotFindHost,
                    "A server with the specified hostname could not be found."};
        if (contains(why, "connect"))
            return {TwitterError::kURLDomain, TwitterError::kCannotConnectToHost, "Could not connect to the server."};
        return {TwitterError::kURLDomain, TwitterError::kConnectionLost, "The network connection was lost."};
    default: break;
    }
    // Any other transport error, including none, is reported as a lost connection.
    return {TwitterError::kURLDomain, TwitterError::kConnectionLost, "The network connection was lost."};
}

void TwitterClient::requestFinished(HttpRequest* request) {
    const int status = request->responseStatusCode();
    finish(request, status >= 200 && status < 300);
}

void TwitterClient::requestFailed(HttpRequest* request) { finish(request, false); }

void TwitterClient::finish(HttpRequest* request, bool ok) {
    auto it = pending_.find(request);
    // Unknown or already finished requests are ignored, so a second callback for the same request
    // does nothing.
    if (it == pending_.end()) return;
    Pending pending = it->second;
    // The entry is copied and erased before the delegate runs, so nothing in pending_ is used
    // after a callback.
    pending_.erase(it);
    // Held until the callbacks are done: the delegate may destroy the client.
    TwitterClientDelegate* delegate = delegate_;
    std::string body = ok ? request->responseString() : std::string();
    TwitterError error = ok ? TwitterError{} : errorForRequest(request);
    request->clearDelegate();
    // The retain taken when sending is given up by autorelease, not release, so the request stays
    // usable until this call returns.
    request->autorelease();
    if (!delegate) return;
    if (pending.exchange) {
        // A 2xx exchange reply must still hold both token parts; the whole body, not only the
        // pair, is what gets cached.
        if (ok && readToken(body)) {
            delegate->storeCachedTwitterOAuthData(body, pending.username);
        } else {
            if (ok) error = {TwitterError::kClientDomain, TwitterError::kUnreadableReply, "The reply held no token"};
            delegate->twitterXAuthConnectionDidFailWithError(error);
        }
        return;
    }
    if (ok) {
        delegate->requestSucceeded(pending.identifier);
    } else {
        delegate->requestFailed(pending.identifier, error);
    }
}
