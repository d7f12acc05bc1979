#pragma once
// The game's Twitter client: the xAuth access-token exchange and status
// updates over the HTTP layer, each request signed with OAuth 1.0a.
//
// The access token (the exchange's whole reply, "oauth_token=...&
// oauth_token_secret=...") is kept by the delegate, not by the client: the
// client asks for it with cachedTwitterOAuthData and hands a new one (or ""
// when cleared) to storeCachedTwitterOAuthData. The password is only ever put
// into the exchange's signed body; nothing here logs it or the token.
//
// Callbacks run on the main thread. Destroying the client cancels its
// requests; their callbacks never come.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/HttpRequest.h"

struct TwitterError {
    std::string domain;  // kHTTPDomain for a reply with an error status, else kURLDomain or kClientDomain
    int code = 0;
    std::string description;

    static constexpr const char* kHTTPDomain = "HTTP";
    static constexpr const char* kURLDomain = "NSURLErrorDomain";
    static constexpr const char* kClientDomain = "TwitterClient";
    // Transport codes, as the platform's URL loading reports them.
    static constexpr int kTimedOut = -1001;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kConnectionLost = -1005;
    static constexpr int kNotConnected = -1009;
    static constexpr int kSecureConnectionFailed = -1200;
    // The client's own.
    static constexpr int kNoConsumerCredentials = 1;
    static constexpr int kUnreadableReply = 2;
    static constexpr int kNotAuthorized = 3;
};

class TwitterClientDelegate {
public:
    virtual ~TwitterClientDelegate() = default;
    virtual void storeCachedTwitterOAuthData(const std::string& data, const std::string& username) = 0;
    virtual std::string cachedTwitterOAuthDataForUsername(const std::string& username) = 0;
    virtual void twitterXAuthConnectionDidFailWithError(const TwitterError& error) { (void)error; }
    virtual void requestSucceeded(const std::string& requestIdentifier) { (void)requestIdentifier; }
    virtual void requestFailed(const std::string& requestIdentifier, const TwitterError& error) {
        (void)requestIdentifier;
        (void)error;
    }
};

class TwitterClient : public HttpRequestDelegate {
public:
    // Not owned; must outlive the client or be cleared first.
    explicit TwitterClient(TwitterClientDelegate* delegate);
    ~TwitterClient() override;
    TwitterClient(const TwitterClient&) = delete;
    TwitterClient& operator=(const TwitterClient&) = delete;

    void setDelegate(TwitterClientDelegate* delegate) { delegate_ = delegate; }
    void setConsumerKey(const std::string& key) { consumerKey_ = key; }
    void setConsumerSecret(const std::string& secret) { consumerSecret_ = secret; }
    // Unix seconds for the signatures; the system's time unless set (tests).
    void setTimestampSource(std::function<int64_t()> source) { timestamp_ = std::move(source); }
    // Where the API lives; TwitterSettings::baseURL() at construction.
    void setBaseURL(const std::string& base) { baseURL_ = base; }
    const std::string& baseURL() const { return baseURL_; }

    // A token is held, or the delegate's lookup gives one with a key and a secret.
    bool isAuthorized();
    // Starts the exchange; the token reaches the delegate, or the failure does.
    void exchangeAccessTokenForUsername(const std::string& username, const std::string& password);
    // Posts a status; answers the request's identifier given to the callbacks.
    std::string sendUpdate(const std::string& status);
    // Forgets the token and stores "" through the delegate.
    void clearAccessToken();
    // Requests sent and not yet answered.
    size_t pendingRequests() const { return pending_.size(); }

    // Endpoints below the base address.
    static constexpr const char* kAccessTokenPath = "/oauth/access_token";
    static constexpr const char* kStatusUpdatePath = "/1.1/statuses/update.json";

    // What a failed HttpRequest means, as the scene's error table reads it.
    static TwitterError errorForRequest(HttpRequest* request);

    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;

private:
    struct Pending {
        bool exchange = false;
        std::string identifier;
        std::string username;
    };

    HttpRequest* signedPost(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                            const std::string& token, const std::string& tokenSecret);
    bool hasConsumerCredentials() const { return !consumerKey_.empty() && !consumerSecret_.empty(); }
    // Fills token_/tokenSecret_ from a reply; false when either is missing.
    bool readToken(const std::string& data);
    void finish(HttpRequest* request, bool ok);
    // Failures found before sending still reach the delegate from the run loop,
    // after the caller has finished its own steps.
    void failLater(bool exchange, const std::string& identifier, TwitterError error);
    static TwitterError badAddress();

    TwitterClientDelegate* delegate_;
    std::string consumerKey_;
    std::string consumerSecret_;
    std::string baseURL_;
    std::function<int64_t()> timestamp_;
    std::string token_;
    std::string tokenSecret_;
    std::string username_;
    std::shared_ptr<bool> alive_;
    std::map<HttpRequest*, Pending> pending_;  // retained requests
    uint64_t nextIdentifier_ = 1;
};
