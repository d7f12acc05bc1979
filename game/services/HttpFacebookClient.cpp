/*
 * Implements the desktop client: a device-code log-in, token-bearing graph requests and
 * browser-opened dialogs over HttpRequest. openSessionWithLoginUI posts to the device-login path,
 * and deviceLoginReplied then stores the codes, shows the alert, opens the page and schedules
 * poll. Every request passes through newRequest and startRequest into pending_, keyed by pointer;
 * finish removes it and dispatches by its Kind. stopLogin tears down the timer, the log-in
 * requests and the alert but leaves graph requests running. Deferred blocks and the timer check
 * the shared alive_ flag, so none of them runs after destruction.
 */
#include "services/HttpFacebookClient.h"

#include <cmath>
#include <random>

#include <nlohmann/json.hpp>

#include "foundation/Clock.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "services/FacebookSettings.h"
#include "services/WallClock.h"
#include "services/vnServerUtils.h"
#include "ui/UIApplication.h"
#include "ui/URLOpener.h"

namespace {

// Each object or array level adds one to the depth, starting from 0 at the root.
constexpr int kMaxJSONDepth = 64;

PlistValue fromJSON(const nlohmann::json& j, int depth) {
    // Past the limit a null comes back. Callers tell this apart from a JSON null by checking the
    // source value, and then make the whole container null.
    if (depth > kMaxJSONDepth) return PlistValue();
    switch (j.type()) {
    case nlohmann::json::value_t::object: {
        PlistValue::Dict d;
        for (auto it = j.begin(); it != j.end(); ++it) {
            PlistValue v = fromJSON(it.value(), depth + 1);
            if (!it.value().is_null() && v.isNull()) return PlistValue();  // nested too deeply
            if (!v.isNull()) d[it.key()] = std::move(v);
        }
        return d;
    }
    case nlohmann::json::value_t::array: {
        PlistValue::Array a;
        for (const auto& item : j) {
            PlistValue v = fromJSON(item, depth + 1);
            if (!item.is_null() && v.isNull()) return PlistValue();
            if (!v.isNull()) a.push_back(std::move(v));
        }
        return a;
    }
    case nlohmann::json::value_t::string: return j.get<std::string>();
    case nlohmann::json::value_t::boolean: return j.get<bool>();
    case nlohmann::json::value_t::number_integer: return j.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: return int64_t(j.get<uint64_t>());
    case nlohmann::json::value_t::number_float: return j.get<double>();
    // JSON null and discarded values become null here.
    default: return PlistValue();
    }
}

std::string formText(const PlistValue& value) {
    switch (value.type()) {
    // Bools go out as the words true and false; every other value uses asString.
    case PlistValue::Type::Bool: return value.asBool() ? "true" : "false";
    default: return value.asString();
    }
}

// A boundary that no part contains.
std::string boundaryFor(const PlistValue::Dict& parameters) {
    static const char hex[] = "0123456789abcdef";
    std::random_device random;
    // Keeps drawing a fresh 24-hex-digit boundary until no key or value text contains it, so the
    // loop normally runs once.
    for (;;) {
        std::string boundary = "zc-facebook-";
        for (int i = 0; i < 24; ++i) boundary += hex[random() % 16];
        bool clash = false;
        for (const auto& [key, value] : parameters) {
            // Picture bytes are searched as raw text, so the boundary cannot appear inside the PNG
            // data either.
            const std::string text = value.isData() ? std::string(value.asData().begin(), value.asData().end()) : formText(value);
            clash = clash || key.find(boundary) != std::string::npos || text.find(boundary) != std::string::npos;
        }
        if (!clash) return boundary;
    }
}

// Field names stay inside their quotes.
std::string quotedName(const std::string& key) {
    std::string out;
    for (char c : key)
        if (c != '"' && c != '\r' && c != '\n') out += c;
    return out;
}

// A multipart form: pictures as PNG files, everything else as text fields.
std::string multipartBody(const PlistValue::Dict& parameters, std::string* boundaryOut) {
    const std::string boundary = boundaryFor(parameters);
    std::string body;
    for (const auto& [key, value] : parameters) {
        const std::string name = quotedName(key);
        body += "--" + boundary + "\r\n";
        if (value.isData()) {
            // The same cleaned name serves as the field name and, with ".png" added, as the file
            // name.
            body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name + ".png\"\r\n";
            body += "Content-Type: image/png\r\n\r\n";
            body.append(value.asData().begin(), value.asData().end());
        } else {
            body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
            body += formText(value);
        }
        body += "\r\n";
    }
    // The closing delimiter carries the trailing "--" that ends the form.
    body += "--" + boundary + "--\r\n";
    *boundaryOut = boundary;
    return body;
}

std::string localizedOrKey(const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key, key); }

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The service's own words for a failed graph request, else the status.
FacebookError graphError(int status, const PlistValue& reply) {
    std::string message = reply["error"]["message"].asString();
    if (message.empty()) message = "The Facebook service answered with status " + std::to_string(status);
    // A status of 0 or below, where no HTTP status was read, is reported as an unreadable reply
    // instead.
    return {status > 0 ? status : FacebookError::kUnreadableReply, message};
}

}  // namespace

HttpFacebookClient::~HttpFacebookClient() {
    *alive_ = false;
    stopLogin();
    // stopLogin has already ended the log-in requests; this loop ends the graph requests it leaves
    // running, detaching each one before cancelling it.
    for (auto& [request, pending] : pending_) {
        request->clearDelegate();
        request->cancel();
        request->release();
    }
    pending_.clear();
}

void HttpFacebookClient::setBaseURL(const std::string& base) {
    baseURL_ = base;
    while (!baseURL_.empty() && baseURL_.back() == '/') baseURL_.pop_back();
}

std::string HttpFacebookClient::baseURL() const {
    return baseURL_.empty() ? FacebookSettings::baseURL() : baseURL_;
}

PlistValue HttpFacebookClient::plistFromJSON(const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is tested
    // next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return PlistValue();
    return fromJSON(doc, 0);
}

void HttpFacebookClient::later(std::function<void()> block) {
    // Only a weak reference is captured, so the queued block neither keeps the flag alive nor runs
    // once the destructor has set it false.
    std::weak_ptr<bool> alive = alive_;
    NSRunLoop::mainRunLoop()->performBlock([alive, block = std::move(block)] {
        auto flag = alive.lock();
        if (flag && *flag) block();
    });
}

// ---------------------------------------------------------------- session

void HttpFacebookClient::createSession(const std::string& appId, const std::vector<std::string>& permissions,
                                       const std::string&) {
    stopLogin();
    handler_ = nullptr;
    appId_ = appId;
    permissions_ = permissions;
    // A cached token is looked up only for a non-empty app id, with the current wall time passed
    // along.
    token_ = appId.empty() ? std::nullopt : FacebookTokenCache::load(appId, WallClock::current().now());
    // CreatedTokenLoaded lets openSessionWithoutLoginUI open the session without any request.
    state_ = token_ ? FacebookSessionState::CreatedTokenLoaded : FacebookSessionState::Created;
}

bool HttpFacebookClient::isSessionOpen() const {
    return state_ == FacebookSessionState::Open || state_ == FacebookSessionState::OpenTokenExtended;
}

bool HttpFacebookClient::openSessionWithoutLoginUI() {
    // Only a session with a loaded token opens here; any other state is left as it is, and the
    // result only reports whether the session is open.
    if (state_ == FacebookSessionState::CreatedTokenLoaded) state_ = FacebookSessionState::Open;
    return isSessionOpen();
}

void HttpFacebookClient::openSessionWithLoginUI(StateHandler handler) {
    handler_ = std::move(handler);
    if (openSessionWithoutLoginUI()) {
        // Even when the session is already open, the handler runs from the run loop, never inside
        // this call, and only if the session is still open by then.
        later([this] {
            if (handler_ && isSessionOpen()) handler_(state_, {});
        });
        return;
    }
    // A log-in already under way continues with the new handler instead of starting a second
    // device request.
    if (state_ == FacebookSessionState::Opening) return;
    state_ = FacebookSessionState::Opening;
    if (appId_.empty()) {
        // A missing app id fails through the run loop too, so the handler never runs before
        // openSessionWithLoginUI returns.
        later([this] { loginFailed(FacebookError::kNotConfigured, "The game has no Facebook application id"); });
        return;
    }
    HttpRequest* request = newRequest(kDeviceLoginPath, Kind::DeviceLogin);
    // For log-in kinds, newRequest has already queued the failure.
    if (!request) return;
    request->setPostValue(appId_, "client_id");
    std::string scope;
    // Permissions are joined with commas, so {a, b} gives "a,b".
    for (const std::string& p : permissions_) scope += (scope.empty() ? "" : ",") + p;
    request->setPostValue(scope, "scope");
    startRequest(request, Kind::DeviceLogin, {});
}

void HttpFacebookClient::closeAndClearTokenInformation() {
    stopLogin();
    handler_ = nullptr;
    token_.reset();
    FacebookTokenCache::clear();
    state_ = FacebookSessionState::Closed;
}

bool HttpFacebookClient::handleOpenURL(const std::string&) {
    // The page may send the player back here once the code is entered: ask at
    // once instead of at the next poll. The URL itself is never trusted for a token.
    if (state_ != FacebookSessionState::Opening || deviceCode_.empty()) return false;
    // A status request already in flight will answer soon, so no second one is sent.
    bool polling = false;
    for (const auto& [request, pending] : pending_) polling = polling || pending.kind == Kind::LoginStatus;
    if (!polling) poll();
    return true;
}

void HttpFacebookClient::requestNewPermissions(const std::vector<std::string>& permissions) {
    // The desktop flow grants what the log-in asked for; further ones come with the next log-in.
    for (const std::string& p : permissions) permissions_.push_back(p);
}

void HttpFacebookClient::stopLogin() {
    if (pollTimer_) {
        pollTimer_->invalidate();
        CC_SAFE_RELEASE_NULL(pollTimer_);
    }
    for (auto it = pending_.begin(); it != pending_.end();) {
        // Graph requests belong to callers of the open session and keep running when a log-in is
        // restarted or fails.
        if (it->second.kind == Kind::Graph) {
            ++it;
            continue;
        }
        // The delegate is cleared before cancel, so the cancelled request never reaches finish.
        it->first->clearDelegate();
        it->first->cancel();
        it->first->release();
        it = pending_.erase(it);
    }
    if (loginAlert_) {
        loginAlert_->setDelegate(nullptr);
        // The delegate is removed first, so this dismissal does not reach
        // alertViewClickedButtonAtIndex and report a cancel.
        loginAlert_->dismissWithClickedButtonIndex(0, false);
        CC_SAFE_RELEASE_NULL(loginAlert_);
    }
    deviceCode_.clear();
    userCode_.clear();
    verificationURI_.clear();
    // Only Opening falls back to Created; a state that the callers set afterwards is kept.
    if (state_ == FacebookSessionState::Opening) state_ = FacebookSessionState::Created;
}

void HttpFacebookClient::loginFailed(int code, const std::string& description) {
    stopLogin();
    token_.reset();
    state_ = FacebookSessionState::ClosedLoginFailed;
    // Copied before the call, so the handler survives even if it replaces handler_ itself, for
    // instance by starting a new log-in.
    StateHandler handler = handler_;
    if (handler) handler(state_, {code, description});
}

void HttpFacebookClient::loginSucceeded(const std::string& accessToken, double expiresIn) {
    stopLogin();
    // With expires_in 3600 at wall time T the expiry is T+3600; an expires_in of 0 or below stores
    // 0.
    FacebookToken token{appId_, accessToken, expiresIn > 0 ? WallClock::current().now() + expiresIn : 0};
    FacebookTokenCache::save(token);
    token_ = token;
    state_ = FacebookSessionState::Open;
    StateHandler handler = handler_;
    if (handler) handler(state_, {});
}

void HttpFacebookClient::showLoginAlert() {
    const std::string message = localizedOrKey("Open this page in your browser and enter the code:") + "\n" +
                                verificationURI_ + "\n" + userCode_;
    UIAlertView* alert = UIAlertView::alertWithTitle(localizedOrKey("Facebook"), message, this, localizedOrKey("Cancel"), {});
    if (!alert) return;
    // Held so that stopLogin can dismiss it and the click handler can tell it apart from any other
    // alert.
    ns_assign(loginAlert_, alert);
    alert->show();
}

void HttpFacebookClient::alertViewClickedButtonAtIndex(UIAlertView* alertView, int) {
    // Clicks on any other alert, or after the log-in has ended, are ignored.
    if (alertView != loginAlert_ || state_ != FacebookSessionState::Opening) return;
    CC_SAFE_RELEASE_NULL(loginAlert_);  // being dismissed already
    loginFailed(FacebookError::kLoginCancelled, "The log-in was cancelled");
}

void HttpFacebookClient::schedulePoll() {
    if (pollTimer_) {
        pollTimer_->invalidate();
        CC_SAFE_RELEASE_NULL(pollTimer_);
    }
    std::weak_ptr<bool> alive = alive_;
    // The timer fires once. The block checks alive_ because it captures a raw this, and it drops
    // the timer reference before polling, so poll does not invalidate and release the timer again.
    pollTimer_ = ns_retain(NSTimer::scheduledTimerWithTimeInterval(pollInterval_, false, [this, alive](NSTimer*) {
        auto flag = alive.lock();
        if (!flag || !*flag) return;
        CC_SAFE_RELEASE_NULL(pollTimer_);
        poll();
    }));
}

void HttpFacebookClient::poll() {
    // A poll left over after the log-in ended does nothing.
    if (state_ != FacebookSessionState::Opening) return;
    if (pollTimer_) {
        pollTimer_->invalidate();
        CC_SAFE_RELEASE_NULL(pollTimer_);
    }
    // The deadline is checked on ns::Clock, the same clock that set it in deviceLoginReplied.
    if (ns::Clock::current().now() >= codeDeadline_) {
        loginFailed(FacebookError::kLoginExpired, "The log-in code has expired");
        return;
    }
    HttpRequest* request = newRequest(kLoginStatusPath, Kind::LoginStatus);
    if (!request) return;
    request->setPostValue(appId_, "client_id");
    request->setPostValue(deviceCode_, "code");
    startRequest(request, Kind::LoginStatus, {});
}

void HttpFacebookClient::deviceLoginReplied(int status, const PlistValue& reply, bool transportOK,
                                            const std::string& why) {
    if (!transportOK) {
        loginFailed(FacebookError::kConnectionFailed, why);
        return;
    }
    if (!isSuccess(status)) {
        FacebookError e = graphError(status, reply);
        loginFailed(e.code, e.description);
        return;
    }
    const std::string code = reply["code"].asString();
    const std::string userCode = reply["user_code"].asString();
    const std::string uri = reply["verification_uri"].asString();
    // The reply must be an object with all three strings, and the page must be one the platform
    // can open, before anything is shown to the player.
    if (!reply.isDict() || code.empty() || userCode.empty() || uri.empty() || !ns::isOpenableURL(uri)) {
        loginFailed(FacebookError::kUnreadableReply, "The log-in reply could not be read");
        return;
    }
    deviceCode_ = code;
    userCode_ = userCode;
    verificationURI_ = uri;
    const double interval = reply["interval"].isNumber() ? reply["interval"].asDouble() : kDefaultPollInterval;
    // An interval that is not finite falls back to the default, and a small or negative one is
    // raised to the minimum: 0.2 and -3 both become 1.0.
    pollInterval_ = std::isfinite(interval) ? std::max(interval, kMinimumPollInterval) : kDefaultPollInterval;
    const double lifetime = reply["expires_in"].isNumber() ? reply["expires_in"].asDouble() : kDefaultCodeLifetime;
    codeDeadline_ = ns::Clock::current().now() +
                    (std::isfinite(lifetime) && lifetime > 0 ? lifetime : kDefaultCodeLifetime);
    showLoginAlert();
    // Where a browser can be started, the page opens by itself; the alert tells the way anyhow.
    UIApplication::sharedApplication()->openURL(verificationURI_);
    schedulePoll();
}

void HttpFacebookClient::loginStatusReplied(int status, const PlistValue& reply, bool transportOK,
                                            const std::string& why) {
    if (!transportOK) {
        loginFailed(FacebookError::kConnectionFailed, why);
        return;
    }
    if (isSuccess(status)) {
        const std::string token = reply["access_token"].asString();
        if (token.empty()) {
            loginFailed(FacebookError::kUnreadableReply, "The log-in reply held no token");
            return;
        }
        loginSucceeded(token, reply["expires_in"].asDouble());
        return;
    }
    // A reply without a 2xx status is read by its error string; any error not listed below falls
    // back to the service's message or to the status.
    const std::string error = reply["error"].asString();
    if (error == "authorization_pending") {
        schedulePoll();
    } else if (error == "slow_down") {
        // The increase lasts for the rest of this log-in, since only deviceLoginReplied sets the
        // interval: 5 becomes 10, then 15.
        pollInterval_ += kSlowDownStep;
        schedulePoll();
    } else if (error == "expired_token") {
        loginFailed(FacebookError::kLoginExpired, "The log-in code has expired");
    } else if (error == "access_denied") {
        loginFailed(FacebookError::kLoginDenied, "The log-in was declined");
    } else {
        FacebookError e = graphError(status, reply);
        loginFailed(e.code, e.description);
    }
}

// ---------------------------------------------------------------- requests

HttpRequest* HttpFacebookClient::newRequest(const std::string& path, Kind kind) {
    // A slash is inserted only when the path lacks one, so "me" and "/me" give the same URL.
    std::string url = baseURL() + (path.empty() || path[0] != '/' ? "/" : "") + path;
    HttpRequest* request = HttpRequest::requestWithURL(url);
    if (!request) {
        // Graph callers report this failure through graphRequest; for log-in kinds the failure is
        // queued here, through the run loop.
        if (kind == Kind::Graph) return nullptr;
        later([this] { loginFailed(FacebookError::kConnectionFailed, "The Facebook address is not usable"); });
        return nullptr;
    }
    request->setTimeOutSeconds(30);
    request->setDeadlineSeconds(kRequestDeadline);
    request->setPlayerWaits(true);
    // Log-in codes and tokens reach no other host.
    request->setFollowRedirects(false);
    request->addRequestHeader("Accept", "application/json");
    return request;
}

void HttpFacebookClient::startRequest(HttpRequest* request, Kind kind, GraphHandler handler) {
    request->setDelegate(this);
    // The map holds the retained pointer until finish, stopLogin or the destructor gives it up.
    pending_[ns_retain(request)] = Pending{kind, std::move(handler)};
    request->startAsynchronous();
}

HttpRequest* HttpFacebookClient::graphRequest(const std::string& path, const std::string& method,
                                              const GraphHandler& handler) {
    FacebookError refused;
    HttpRequest* request = nullptr;
    if (!isSessionOpen() || !token_) {
        refused = {FacebookError::kNoSession, "There is no open Facebook session"};
    } else if (!(request = newRequest(path, Kind::Graph))) {
        refused = {FacebookError::kConnectionFailed, "The Facebook address is not usable"};
    }
    if (!request) {
        // The handler hears the refusal from the run loop, and nothing is returned for the caller
        // to start.
        later([handler, refused] { handler(PlistValue(), refused); });
        return nullptr;
    }
    request->setRequestMethod(method);
    request->addRequestHeader("Authorization", "Bearer " + token_->accessToken);
    return request;
}

void HttpFacebookClient::graphGet(const std::string& path, GraphHandler handler) {
    if (HttpRequest* request = graphRequest(path, "GET", handler)) startRequest(request, Kind::Graph, std::move(handler));
}

void HttpFacebookClient::graphPost(const std::string& path, const PlistValue::Dict& parameters,
                                   GraphHandler handler) {
    HttpRequest* request = graphRequest(path, "POST", handler);
    if (!request) return;
    bool hasPicture = false;
    for (const auto& [key, value] : parameters) hasPicture = hasPicture || value.isData();
    if (hasPicture) {
        std::string boundary;
        std::string body = multipartBody(parameters, &boundary);
        // The deadline grows with the body size: a 409600-byte body gets 60 + 409600/4096 = 160
        // seconds.
        request->setDeadlineSeconds(kRequestDeadline + static_cast<double>(body.size()) / kSlowestUploadBytesPerSecond);
        request->setPostBody(std::move(body), "multipart/form-data; boundary=" + boundary);
    } else {
        // Without a picture, each value goes out as an ordinary form field, with bools as true or
        // false.
        for (const auto& [key, value] : parameters) request->setPostValue(formText(value), key);
    }
    startRequest(request, Kind::Graph, std::move(handler));
}

void HttpFacebookClient::openDialog(const std::string& name, const PlistValue::Dict& parameters,
                                    DialogHandler handler) {
    std::string url = baseURL() + "/dialog/" + HttpRequest::percentEscape(name) +
                      "?app_id=" + HttpRequest::percentEscape(appId_) + "&display=page";
    for (const auto& [key, value] : parameters) {
        // Pictures, dictionaries and arrays cannot go into a URL, so they are skipped.
        if (value.isData() || value.isDict() || value.isArray()) continue;
        url += "&" + HttpRequest::percentEscape(key) + "=" + HttpRequest::percentEscape(formText(value));
    }
    // Without an app id no page is opened, and the handler hears Failed.
    const bool opened = !appId_.empty() && UIApplication::sharedApplication()->openURL(url);
    // The dialog runs in the browser: whether the player posts is not ours to
    // know, so it never counts as completed.
    later([handler, opened] {
        if (opened)
            handler(FacebookDialogResult::NotCompleted, {});
        else
            handler(FacebookDialogResult::Failed, {FacebookError::kConnectionFailed, "The dialog could not be opened"});
    });
}

void HttpFacebookClient::requestFinished(HttpRequest* request) { finish(request, true); }
void HttpFacebookClient::requestFailed(HttpRequest* request) { finish(request, false); }

void HttpFacebookClient::finish(HttpRequest* request, bool transportOK) {
    auto it = pending_.find(request);
    // A request already cancelled or unknown is ignored, so a late callback cannot be handled
    // twice.
    if (it == pending_.end()) return;
    // The entry is moved out and erased before any handler runs, so a handler that starts requests
    // or calls stopLogin does not disturb it.
    Pending pending = std::move(it->second);
    pending_.erase(it);
    request->clearDelegate();
    // Autoreleased rather than released, so the request stays valid while this method still reads
    // its status and body.
    request->autorelease();
    const int status = transportOK ? request->responseStatusCode() : 0;
    // After a transport failure the status is 0 and the reply null; a body that is not JSON also
    // gives null.
    const PlistValue reply = transportOK ? plistFromJSON(request->responseString()) : PlistValue();
    const std::string why = transportOK ? std::string() : "Could not connect to the Facebook service";
    switch (pending.kind) {
    case Kind::DeviceLogin: deviceLoginReplied(status, reply, transportOK, why); return;
    case Kind::LoginStatus: loginStatusReplied(status, reply, transportOK, why); return;
    case Kind::Graph: break;
    }
    if (!pending.handler) return;
    if (!transportOK) {
        pending.handler(PlistValue(), {FacebookError::kConnectionFailed, why});
    } else if (!isSuccess(status)) {
        pending.handler(reply, graphError(status, reply));
    } else if (reply.isNull()) {
        pending.handler(PlistValue(), {FacebookError::kUnreadableReply, "The Facebook reply could not be read"});
    } else {
        pending.handler(reply, {});
    }
}
