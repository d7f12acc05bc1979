#pragma once
// The Facebook client over the HTTP layer, for a desktop: the log-in is a
// device-code flow (in the manner of the OAuth 2.0 device authorization
// grant) that the player completes in a browser while the game polls.
//
// Wire format, below FacebookSettings::baseURL():
//   POST /device/login         client_id, scope
//        -> 200 {"code", "user_code", "verification_uri", "expires_in", "interval"}
//   POST /device/login_status  client_id, code
//        -> 200 {"access_token", "expires_in"}
//        -> 4xx {"error": "authorization_pending" | "slow_down" | "expired_token" | "access_denied"}
//   GET  /<graph path>, POST /<graph path> (form fields; with a picture, a
//        multipart form whose picture parts are PNG files)
//        with "Authorization: Bearer <token>"; replies are JSON, errors
//        {"error": {"message", "code"}} under a 4xx/5xx status.
//   The "feed" dialog is a page, /dialog/feed?app_id=...&<parameters>, opened
//   in the desktop's browser; it carries no token.
//
// While the player logs in an alert shows the code and the page, with a
// Cancel button. The token never goes into a URL or a log line, and requests
// that carry it never follow redirects. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/HttpRequest.h"
#include "services/FacebookClient.h"
#include "services/FacebookTokenCache.h"
#include "ui/UIAlertView.h"

class NSTimer;

class HttpFacebookClient : public FacebookClient, public HttpRequestDelegate, public UIAlertViewDelegate {
public:
    static constexpr const char* kDeviceLoginPath = "/device/login";
    static constexpr const char* kLoginStatusPath = "/device/login_status";
    // Polling: the server's interval, never below the minimum; "slow_down" adds a step.
    static constexpr double kDefaultPollInterval = 5.0;
    static constexpr double kMinimumPollInterval = 1.0;
    static constexpr double kSlowDownStep = 5.0;
    // When the server names no lifetime for its code.
    static constexpr double kDefaultCodeLifetime = 300.0;
    // A request may take this long in all; a picture's upload gets more time
    // by its size, at the slowest upload rate still worth waiting for.
    static constexpr double kRequestDeadline = 60.0;
    static constexpr double kSlowestUploadBytesPerSecond = 4096.0;

    HttpFacebookClient() = default;
    bool init() { return true; }

    // FacebookSettings::baseURL() at each request unless set (trailing "/" dropped).
    void setBaseURL(const std::string& base);
    std::string baseURL() const;

    void createSession(const std::string& appId, const std::vector<std::string>& permissions,
                       const std::string& urlSchemeSuffix) override;
    bool isSessionOpen() const override;
    FacebookSessionState sessionState() const override { return state_; }
    std::string sessionAppId() const override { return appId_; }
    bool openSessionWithoutLoginUI() override;
    void openSessionWithLoginUI(StateHandler handler) override;
    void closeAndClearTokenInformation() override;
    bool handleOpenURL(const std::string& url) override;
    void requestNewPermissions(const std::vector<std::string>& permissions) override;
    void graphGet(const std::string& path, GraphHandler handler) override;
    void graphPost(const std::string& path, const PlistValue::Dict& parameters, GraphHandler handler) override;
    void openDialog(const std::string& name, const PlistValue::Dict& parameters, DialogHandler handler) override;

    // The log-in's alert while it is shown, and the code it shows.
    UIAlertView* loginAlert() const { return loginAlert_; }
    const std::string& userCode() const { return userCode_; }
    const std::string& verificationURI() const { return verificationURI_; }
    double pollInterval() const { return pollInterval_; }
    size_t requestsUnderWay() const { return pending_.size(); }

    // JSON text as plain values: objects, arrays, strings, numbers and bools
    // (null members left out); a null value for text that is not JSON or nests
    // too deeply.
    static PlistValue plistFromJSON(const std::string& text);

    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

protected:
    ~HttpFacebookClient() override;

private:
    enum class Kind { DeviceLogin, LoginStatus, Graph };
    struct Pending {
        Kind kind = Kind::Graph;
        GraphHandler handler;
    };

    HttpRequest* newRequest(const std::string& path, Kind kind);
    void startRequest(HttpRequest* request, Kind kind, GraphHandler handler);
    // A graph request with the token, or null (the handler then hears why from the run loop).
    HttpRequest* graphRequest(const std::string& path, const std::string& method, const GraphHandler& handler);
    void finish(HttpRequest* request, bool transportOK);
    void deviceLoginReplied(int status, const PlistValue& reply, bool transportOK, const std::string& why);
    void loginStatusReplied(int status, const PlistValue& reply, bool transportOK, const std::string& why);
    void schedulePoll();
    void poll();
    void showLoginAlert();
    // Ends a log-in under way without telling anyone.
    void stopLogin();
    void loginFailed(int code, const std::string& description);
    void loginSucceeded(const std::string& accessToken, double expiresIn);
    // Runs the block on the main run loop unless the client is gone by then.
    void later(std::function<void()> block);

    std::string baseURL_;
    std::string appId_;
    std::vector<std::string> permissions_;
    FacebookSessionState state_ = FacebookSessionState::Created;
    std::optional<FacebookToken> token_;
    StateHandler handler_;

    std::string deviceCode_;
    std::string userCode_;
    std::string verificationURI_;
    double pollInterval_ = kDefaultPollInterval;
    double codeDeadline_ = 0;  // ns::Clock seconds
    NSTimer* pollTimer_ = nullptr;      // retained
    UIAlertView* loginAlert_ = nullptr; // retained
    std::map<HttpRequest*, Pending> pending_;  // retained requests
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
