/*
 * Keeps crash reports in two archived lists in the caches' Crashlog folder: pending ones still to
 * send, and cached ones the server accepted. init loads both lists and adds the report a crash
 * left in the last run. processPendingLogs posts every pending report; each request's callback
 * either moves its report to cached or schedules a retry after kRetryInterval. The lists, the
 * enabled flag and the request list are guarded by mutex_, and every change to the lists is
 * written back through saveLogs.
 */
#include "services/vnCrashLogger.h"

#include <algorithm>

#include "device/UIDevice.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSTimer.h"
#include "net/ServerSettings.h"
#include "services/vnCrashLoggerHandlers.h"
#include "services/vnUDID.h"
#include "shell/GameConstants.h"

namespace {
vnCrashLogger* gSharedVnCrashLogger = nullptr;
// Guards only the creation and purging of the shared instance; the logger's own state has mutex_.
std::mutex gCrashLoggerMutex;

constexpr const char* kArchiveRootKey = "root";
// The HTTP client's own name.
constexpr const char* kUserAgent = "HttpRequest";
}  // namespace

vnCrashLogger* vnCrashLogger::sharedInstance() {
    std::lock_guard<std::mutex> lock(gCrashLoggerMutex);
    if (!gSharedVnCrashLogger) {
        gSharedVnCrashLogger = new vnCrashLogger();
        if (!gSharedVnCrashLogger->init()) CC_SAFE_RELEASE_NULL(gSharedVnCrashLogger);
    }
    return gSharedVnCrashLogger;
}

void vnCrashLogger::purgeSharedInstance() {
    vnCrashLogger* logger = nullptr;
    {
        std::lock_guard<std::mutex> lock(gCrashLoggerMutex);
        // Swapped out under the lock and released outside it, so the release never runs while the
        // lock is held.
        std::swap(logger, gSharedVnCrashLogger);
    }
    if (logger) logger->release();
}

bool vnCrashLogger::init() {
    crashLogRootDirectory_ = ns::cachesPath() + "/Crashlog";
    NSFileManager& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(crashLogRootDirectory_)) {
        std::string error;
        if (!files.createDirectoryAtPath(crashLogRootDirectory_, true, &error))
            NSLog("vnCrashLogger: cannot make %s: %s", crashLogRootDirectory_.c_str(), error.c_str());
    }
    cachedLogs_ = loadCachedLogs();
    pendingLogs_ = loadPendingLogs();
    takeLastCrashReport();

    // Monotonic start time, handed to the crash handlers in installHandlers.
    clock_gettime(CLOCK_MONOTONIC, &timeStart_);
    appName_ = kGameBundleIdentifier;
    serverUrl_ = ServerSettings::scriptURL("submitCrashLog.php");
    uid_ = vnUDID::defaultUdid()->getUdid();
    isEnabled_ = true;
    return true;
}

vnCrashLogger::~vnCrashLogger() {
    for (HttpRequest* request : requests_) {
        request->setDelegate(nullptr);
        request->cancel();
        // Each request was retained when it was added to requests_; this drops that retain after
        // detaching and cancelling it.
        request->release();
    }
    for (NSTimer* timer : retryTimers_) {
        timer->invalidate();
        timer->release();
    }
}

std::string vnCrashLogger::filePath(const char* fileName) const { return crashLogRootDirectory_ + "/" + fileName; }

// The report a crash of the last run wrote, if any, joins the pending ones.
void vnCrashLogger::takeLastCrashReport() {
    const std::string path = filePath(kCrashReportFileName);
    std::vector<uint8_t> bytes;
    // A missing or empty file means there is nothing to take. The file is deleted only after
    // saveLogs has stored the report in the pending list.
    if (!ns::readFile(path, bytes) || bytes.empty()) return;
    pendingLogs_.emplace_back(bytes.begin(), bytes.end());
    saveLogs();
    NSFileManager::defaultManager().removeItemAtPath(path);
}

bool vnCrashLogger::installHandlers() {
    const UIDevice& device = UIDevice::currentDevice();
    vncrash::ReportParts parts{gameBundleVersion(), device.model(), device.systemName(), device.systemVersion(), uid_};
    // The handlers get the same path that takeLastCrashReport reads at the next init.
    if (!vncrash::installHandlers(filePath(kCrashReportFileName), parts, timeStart_)) {
        NSLog("vnCrashLogger: cannot open %s; crashes will not be reported", filePath(kCrashReportFileName).c_str());
        return false;
    }
    return true;
}

void vnCrashLogger::setIsEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    isEnabled_ = enabled;
}

bool vnCrashLogger::isEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isEnabled_;
}

std::vector<std::string> vnCrashLogger::pendingLogs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pendingLogs_;
}

std::vector<std::string> vnCrashLogger::cachedLogs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cachedLogs_;
}

size_t vnCrashLogger::requestsUnderWay() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
}

void vnCrashLogger::processPendingLogs() {
    std::vector<std::string> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // While disabled nothing is sent, and the reports stay pending.
        if (!isEnabled_) return;
        // Copied so that sendCrashLog runs without the lock; it takes mutex_ itself, and
        // std::mutex would deadlock if it were held here.
        snapshot = pendingLogs_;
    }
    if (!snapshot.empty()) NSLogDebug("vnCrashLogger: Sending %d crashes to server...", static_cast<int>(snapshot.size()));
    // Each call posts every pending report, including any that is already being posted.
    for (const std::string& text : snapshot) sendCrashLog(text);
}

void vnCrashLogger::sendCrashLog(const std::string& text) {
    // Made and released here rather than autoreleased: the caller may be a
    // thread without a pool. The request keeps itself alive until its callback.
    auto* request = new HttpRequest();
    if (!request->initWithURL(serverUrl_)) {
        request->release();
        return;
    }
    request->setPostValue(appName_, "appName");
    request->setPostValue(text, "crashLog");
    request->addRequestHeader("User-Agent", kUserAgent);
    // The text rides along in userInfo, so the callbacks know which report the request carried.
    request->setUserInfo(PlistValue::Dict{{"crashLog", PlistValue(text)}});
    request->setDelegate(this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // requests_ holds its own retain until forgetRequest, so the release below leaves the
        // request alive.
        requests_.push_back(ns_retain(request));
    }
    request->startAsynchronous();
    request->release();
}

void vnCrashLogger::forgetRequest(HttpRequest* request) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find(requests_.begin(), requests_.end(), request);
    // A request that was already forgotten is ignored, so its retain is released only once.
    if (it == requests_.end()) return;
    requests_.erase(it);
    request->release();
}

void vnCrashLogger::requestFinished(HttpRequest* request) {
    const std::string text = request->userInfo()["crashLog"].asString();
    const int status = request->responseStatusCode();
    // Only a 2xx answer counts as delivered.
    if (status >= 200 && status < 300) {
        sendCrashLogSuccessful(request, text);
        return;
    }
    // An error page is no delivery: the report stays pending.
    NSLog("vnCrashLogger: The server answered %d; the crash stays pending.", status);
    forgetRequest(request);
    scheduleRetry(text);
}

void vnCrashLogger::requestFailed(HttpRequest* request) {
    sendCrashLogFailed(request, request->userInfo()["crashLog"].asString());
}

void vnCrashLogger::sendCrashLogSuccessful(HttpRequest* request, const std::string& text) {
    forgetRequest(request);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Removes every pending copy equal to the text, then records it once as cached.
        pendingLogs_.erase(std::remove(pendingLogs_.begin(), pendingLogs_.end(), text), pendingLogs_.end());
        cachedLogs_.push_back(text);
    }
    NSLogDebug("vnCrashLogger: Crash sent to server. \n %s", text.c_str());
    saveLogs();
}

void vnCrashLogger::sendCrashLogFailed(HttpRequest* request, const std::string& text) {
    const bool cancelled = request->error() == kHttpCancelled;
    forgetRequest(request);
    // A cancelled request is forgotten without a retry.
    if (cancelled) return;
    NSLog("vnCrashLogger: Sending a crash failed (%s); trying again in %.0f s.", request->errorDescription().c_str(),
          kRetryInterval);
    scheduleRetry(text);
}

// Main thread (the callbacks). One timer per failed post; a report delivered
// meanwhile by another post is not sent again.
void vnCrashLogger::scheduleRetry(const std::string& text) {
    // The timer does not repeat; its block removes itself from retryTimers_ and drops the retain
    // taken below before checking the report.
    NSTimer* timer = NSTimer::scheduledTimerWithTimeInterval(kRetryInterval, false, [this, text](NSTimer* fired) {
        auto it = std::find(retryTimers_.begin(), retryTimers_.end(), fired);
        if (it != retryTimers_.end()) {
            retryTimers_.erase(it);
            fired->release();
        }
        bool stillPending;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The lock is released before sendCrashLog, which takes it again.
            stillPending = std::find(pendingLogs_.begin(), pendingLogs_.end(), text) != pendingLogs_.end();
        }
        if (stillPending) sendCrashLog(text);
    });
    if (timer) retryTimers_.push_back(ns_retain(timer));
}

std::string vnCrashLogger::deviceLines() const {
    const UIDevice& device = UIDevice::currentDevice();
    return ns::format("buildVersion = %s;\nmodel = %s;\nsystemName = %s;\nsystemVersion = %s;", gameBundleVersion().c_str(),
                      device.model().c_str(), device.systemName().c_str(), device.systemVersion().c_str());
}

void vnCrashLogger::log(const std::string& text) {
    // E.g. the text "boom" gives the four device lines followed by "\nexception = boom;".
    const std::string report = deviceLines() + "\nexception = " + text + ";";
    NSLogDebug("vnCrashLogger: \n%s", report.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pendingLogs_.push_back(report);
    }
    saveLogs();
}

std::vector<std::string> vnCrashLogger::loadLogs(const std::string& fileName) const {
    const std::string path = crashLogRootDirectory_ + "/" + fileName;
    std::vector<uint8_t> bytes;
    if (!ns::readFile(path, bytes)) return {};
    NSKeyedUnarchiver unarchiver(bytes);
    PlistValue list;
    if (unarchiver.isValid()) list = unarchiver.decodePlistForKey(kArchiveRootKey);
    // Also checked after decoding: an archive can be valid and still fail on the key or hold a
    // root that is not an array.
    if (!unarchiver.isValid() || unarchiver.hasError() || !list.isArray()) {
        NSLog("vnCrashLogger: %s is unreadable; deleting it", fileName.c_str());
        NSFileManager::defaultManager().removeItemAtPath(path);
        return {};
    }
    std::vector<std::string> logs;
    for (const PlistValue& item : list.asArray())
        if (item.isString()) logs.push_back(item.asString());
    return logs;
}

std::vector<std::string> vnCrashLogger::loadCachedLogs() const { return loadLogs(kCachedFileName); }
std::vector<std::string> vnCrashLogger::loadPendingLogs() const { return loadLogs(kPendingFileName); }

void vnCrashLogger::saveLogs() {
    // Both files are written under one lock, so they come from the same state of the lists;
    // callers release mutex_ before calling this.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [fileName, logs] : {std::pair{kPendingFileName, &pendingLogs_}, std::pair{kCachedFileName, &cachedLogs_}}) {
        // Each report becomes a string value, archived under the same root key that loadLogs
        // reads.
        PlistValue::Array list(logs->begin(), logs->end());
        NSKeyedArchiver archiver;
        archiver.encodePlist(PlistValue(std::move(list)), kArchiveRootKey);
        archiver.finishEncoding();
        if (!ns::writeFileAtomically(filePath(fileName), archiver.encodedData()))
            NSLog("vnCrashLogger: cannot write %s", filePath(fileName).c_str());
    }
}
