#pragma once
// What the Facebook manager asks of a Facebook client: one active session
// (open from a cached token or through a log-in the player completes), graph
// requests made with the session's token, and the "feed" dialog. The game uses
// HttpFacebookClient; tests use a fake.
//
// Every completion runs on the main thread, never from inside the call that
// started it.
#include <functional>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

// An error of a session, a graph request or a dialog; code 0 means none.
struct FacebookError {
    static constexpr const char* kDomain = "FacebookClient";
    // Codes of the client's own (HTTP statuses of the service are passed as they are).
    static constexpr int kLoginCancelled = 1;
    static constexpr int kLoginExpired = 2;
    static constexpr int kLoginDenied = 3;
    static constexpr int kConnectionFailed = 4;
    static constexpr int kUnreadableReply = 5;
    static constexpr int kNoSession = 6;
    static constexpr int kNotConfigured = 7;

    int code = 0;
    std::string description;

    bool isError() const { return code != 0; }
    bool operator==(const FacebookError&) const = default;
};

enum class FacebookSessionState {
    Created,            // no token
    CreatedTokenLoaded, // a cached token waits to be opened
    Opening,            // a log-in is under way
    Open,
    OpenTokenExtended,
    ClosedLoginFailed,
    Closed,
};

enum class FacebookDialogResult { Completed, NotCompleted, Failed };

class FacebookClient : public NSObject {
public:
    using StateHandler = std::function<void(FacebookSessionState, const FacebookError&)>;
    // The reply of a graph request as plain values (a dictionary for a JSON object).
    using GraphHandler = std::function<void(const PlistValue& result, const FacebookError& error)>;
    using DialogHandler = std::function<void(FacebookDialogResult, const FacebookError&)>;

    // Makes a new active session, closing the previous one without clearing its
    // token; a token cached for the same application is loaded.
    virtual void createSession(const std::string& appId, const std::vector<std::string>& permissions,
                               const std::string& urlSchemeSuffix) = 0;
    virtual bool isSessionOpen() const = 0;
    virtual FacebookSessionState sessionState() const = 0;
    // The active session's application id ("" before createSession).
    virtual std::string sessionAppId() const = 0;
    // Opens from the cached token only, without any log-in UI; answers whether
    // the session is open now.
    virtual bool openSessionWithoutLoginUI() = 0;
    // Opens, showing the log-in when no token is cached; every later state
    // change of the session (open, closed, closed after a failed log-in) goes
    // to the handler.
    virtual void openSessionWithLoginUI(StateHandler handler) = 0;
    // Closes the active session and forgets its cached token; the handler is not told.
    virtual void closeAndClearTokenInformation() = 0;
    // A URL that the system opened in the game and that carries the session's
    // own scheme; answers whether the session had a use for it.
    virtual bool handleOpenURL(const std::string& url) = 0;
    // Asks the active session for further permissions; nothing reports back.
    virtual void requestNewPermissions(const std::vector<std::string>& permissions) = 0;

    virtual void graphGet(const std::string& path, GraphHandler handler) = 0;
    // Data values among the parameters are pictures (PNG) and go as images.
    virtual void graphPost(const std::string& path, const PlistValue::Dict& parameters, GraphHandler handler) = 0;
    virtual void openDialog(const std::string& name, const PlistValue::Dict& parameters, DialogHandler handler) = 0;
};
