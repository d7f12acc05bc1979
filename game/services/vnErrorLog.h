#pragma once
// Reports error texts to the platform server ("submitErrorLog.php"), each
// distinct text once per build version: texts the server accepted are kept
// in "vnErrorCached.sav" in the documents folder and forgotten when the build
// version changes. A report not yet accepted is sent again 10 s after each
// failure while the app runs. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NSObject.h"
#include "net/HttpRequest.h"

class vnCacheFile;

class vnErrorLog : public NSObject, public HttpRequestDelegate {
public:
    static constexpr const char* kCacheFileName = "vnErrorCached.sav";
    static constexpr const char* kVersionKey = "vnErrorVersion";
    static constexpr const char* kScript = "submitErrorLog.php";
    static constexpr double kRetryDelay = 10.0;

    static vnErrorLog* sharedInstance();
    // Drops the reports under way and their retries and forgets the shared instance (tests).
    static void purgeSharedInstance();

    // The build version the accepted texts are kept under; the game's own
    // unless set (tests set it before the error log is made).
    static std::string buildVersion();
    static void setBuildVersion(const std::string& version);

    vnErrorLog() = default;
    bool init();

    // Reports the error unless it was accepted before under this build; no or
    // an empty description is sent as "null".
    void logError(const std::string& error, const std::optional<std::string>& description);

    // Deletes the cache file and forgets the accepted texts.
    void clearCache();
    // True when the stored build version is the current one or none was
    // stored; either way the current one is stored.
    bool checkVersionMismatch();

    const std::vector<std::string>& cachedErrors() const { return cachedErrors_; }
    const std::string& serverUrl() const { return serverUrl_; }
    void setServerUrl(const std::string& url) { serverUrl_ = url; }
    bool isDebug() const { return isDebug_; }
    void setIsDebug(bool debug) { isDebug_ = debug; }
    // A cache-file write runs or waits.
    bool isSaving() const;
    // Requests sent and not yet answered.
    size_t requestsUnderWay() const { return requests_.size(); }

    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;

protected:
    ~vnErrorLog() override;

private:
    struct Report {
        std::string error;
        std::string description;
    };
    void sendErrorWithDictionary(const Report& report);
    void retryLater(const Report& report);
    // Takes the request out of the list; false when it is not ours.
    bool takeRequest(HttpRequest* request, Report& report);
    void saveErrors();
    void cancelAll();

    std::vector<std::string> cachedErrors_;
    std::vector<std::pair<HttpRequest*, Report>> requests_;
    std::unique_ptr<vnCacheFile> cacheFile_;
    std::string appName_;
    std::string serverUrl_;
    bool isDebug_ = false;
};
