#pragma once
// The game's own key-value configuration from the platform server: each
// finished reply is parsed into a dictionary of data keys and values, which
// replaces the one before (null for a reply without the status); a failed
// request leaves the dictionary as it was.
#include <mutex>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "net/HttpRequest.h"

class GameConfigParser : public NSObject, public HttpRequestDelegate {
public:
    // Made with init on first use; any thread.
    static GameConfigParser* sharedInstance();
    // Releases the shared instance; its requests in flight are cancelled (tests).
    static void purgeSharedInstance();

    GameConfigParser() = default;
    bool init() { return true; }

    // Starts the game-configuration request; returns at once. Any thread.
    void downloadConfigFromServer();

    // Whether a request started here has not called back yet.
    bool loading();

    // The request's callbacks (main thread).
    void requestDone(HttpRequest* request);
    void requestFailed(HttpRequest* request) override;
    void requestFinished(HttpRequest* request) override { requestDone(request); }

    // The data keys and values of a reply; null when the first line lacks "status=ok".
    static PlistValue parseResponseString(const std::string& text);

    // A dictionary of strings, or null before the first finished reply. Main thread.
    const PlistValue& reponseDictionary() const { return reponseDictionary_; }
    void setReponseDictionary(PlistValue dictionary) { reponseDictionary_ = std::move(dictionary); }

    // Does nothing.
    void setGameConfigValue() {}

protected:
    ~GameConfigParser() override;

private:
    void forget(HttpRequest* request);

    PlistValue reponseDictionary_;
    std::mutex inFlightMutex_;
    std::vector<HttpRequest*> inFlight_;  // retained
};
