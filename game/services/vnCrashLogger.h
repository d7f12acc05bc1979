#pragma once
// The crash logger: a crash (an uncaught exception or a fatal signal) leaves a
// plain-text report in the caches' "Crashlog" folder, and a later launch posts
// the pending reports to the platform server ("submitCrashLog.php").
//
// The crash-time writing lives in vnCrashLoggerHandlers; the game installs the
// handlers at launch (installHandlers), so test binaries never have them
// unless a test installs them in a child process. At creation the logger
// takes the report the last run left into its pending list.
//
// A report is pending until a post of it is answered with a 2xx status; a
// failed post, or one answered with an error status, is tried again 10 s later
// on the main run loop, and the report is tried again at the next launch too.
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "net/HttpRequest.h"

class NSTimer;

class vnCrashLogger : public NSObject, public HttpRequestDelegate {
public:
    static constexpr const char* kPendingFileName = "vnCrashLogPending.sav";
    static constexpr const char* kCachedFileName = "vnCrashLogCached.sav";
    // What the crash handlers write; taken into the pending list at the next creation.
    static constexpr const char* kCrashReportFileName = "vnCrashReport.txt";
    static constexpr double kRetryInterval = 10.0;

    // Made on first use by whichever thread asks first.
    static vnCrashLogger* sharedInstance();
    // Cancels the posts and retries under way and forgets the shared instance (tests).
    static void purgeSharedInstance();

    vnCrashLogger() = default;
    bool init();

    // Installs the crash handlers, writing into this logger's report file.
    // False when the file cannot be opened (nothing is installed then).
    bool installHandlers();

    void setIsEnabled(bool enabled);
    bool isEnabled() const;

    // Posts every pending report, when enabled. Any thread.
    void processPendingLogs();
    // Posts one report. Any thread.
    void sendCrashLog(const std::string& text);
    // A free-text report of the device data and `text`, kept as pending.
    void log(const std::string& text);

    // The archived lists, or nothing when a file is missing; an unreadable file is deleted.
    std::vector<std::string> loadCachedLogs() const;
    std::vector<std::string> loadPendingLogs() const;
    // Writes both files, on the calling thread.
    void saveLogs();

    std::vector<std::string> pendingLogs() const;
    std::vector<std::string> cachedLogs() const;
    size_t requestsUnderWay() const;
    const std::string& crashLogRootDirectory() const { return crashLogRootDirectory_; }
    const std::string& serverUrl() const { return serverUrl_; }
    const std::string& appName() const { return appName_; }
    const std::string& uid() const { return uid_; }

    // HttpRequestDelegate (main thread).
    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;

protected:
    ~vnCrashLogger() override;

private:
    void sendCrashLogSuccessful(HttpRequest* request, const std::string& text);
    void sendCrashLogFailed(HttpRequest* request, const std::string& text);
    void forgetRequest(HttpRequest* request);
    void scheduleRetry(const std::string& text);
    void takeLastCrashReport();
    std::vector<std::string> loadLogs(const std::string& fileName) const;
    std::string deviceLines() const;
    std::string filePath(const char* fileName) const;

    mutable std::mutex mutex_;  // the lists, the requests and the flag
    std::vector<std::string> cachedLogs_;
    std::vector<std::string> pendingLogs_;
    std::vector<HttpRequest*> requests_;     // retained
    std::vector<NSTimer*> retryTimers_;      // retained; main thread
    std::string crashLogRootDirectory_;
    timespec timeStart_{};
    std::string appName_;
    std::string serverUrl_;
    std::string uid_;
    bool isEnabled_ = false;
};
