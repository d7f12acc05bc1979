#pragma once
// Reports named events to the platform server ("logEvent.php"), one GET per
// event, signed with an MD5 hash over the unescaped values.
//
// Every event is written to "vnEventCachedLogs.sav" in the documents folder
// before it is sent and leaves the file once the server accepted it, so an
// event survives failures, refusals and the end of the process: it is sent
// again 10 s after each failure and at the next creation of the logger. The
// one-time "new_user" event is never cached; it is asked again every 10 s
// until accepted. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NSObject.h"
#include "net/HttpRequest.h"

class vnCacheFile;

class vnEventLogs : public NSObject, public HttpRequestDelegate {
public:
    static constexpr const char* kCacheFileName = "vnEventCachedLogs.sav";
    static constexpr const char* kHasLoggedNewUserKey = "hasLoggedNewUser";
    static constexpr const char* kScript = "logEvent.php";
    static constexpr double kRetryDelay = 10.0;

    // Made with init on first use.
    static vnEventLogs* sharedInstance();
    // Drops the requests under way and the retries and forgets the shared
    // instance (tests); cached events stay in the file.
    static void purgeSharedInstance();

    vnEventLogs() = default;
    bool init();

    // Caches and sends one event; nothing while isDebug is set.
    void logEvent(const std::string& event, const std::string& value);
    // Sends "new_user" with the value "null" once per installation.
    void logNewUser();

    // The hash the server checks: MD5 over the MD5 of the user id, the app
    // name, the event, the user id and the value, all unescaped.
    static std::string hashFor(const std::string& guid, const std::string& appName, const std::string& event,
                               const std::string& value);

    // Events waiting for delivery, oldest first, as (event, value).
    std::vector<std::pair<std::string, std::string>> cachedEvents() const;
    const std::string& serverUrl() const { return serverUrl_; }
    void setServerUrl(const std::string& url) { serverUrl_ = url; }
    bool isDebug() const { return isDebug_; }
    void setIsDebug(bool debug) { isDebug_ = debug; }
    const std::string& guid() const { return guid_; }
    // A cache-file write runs or waits.
    bool isSaving() const;
    // Requests sent and not yet answered.
    size_t requestsUnderWay() const { return requests_.size(); }

    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;

protected:
    ~vnEventLogs() override;

private:
    struct Record {
        uint64_t id;
        std::string event;
        std::string value;
    };
    struct Pending {
        HttpRequest* request;
        bool newUser;
        Record record;
    };
    Record makeRecord(const std::string& event, const std::string& value);
    HttpRequest* startRequest(const std::string& event, const std::string& value);
    void sendRequestWithDictionary(const Record& record);
    // Leaves the record once, at the end of the cache.
    void recache(const Record& record);
    void uncache(uint64_t id);
    void retryLater(const Record& record);
    void retryNewUserLater();
    bool takeRequest(HttpRequest* request, Pending& pending);
    void saveRequests();
    void cancelAll();

    std::vector<Pending> requests_;
    std::vector<Record> cachedRequests_;
    std::unique_ptr<vnCacheFile> cacheFile_;
    std::string guid_;
    std::string appName_;
    std::string serverUrl_;
    uint64_t nextId_ = 1;
    bool isDebug_ = false;
};
