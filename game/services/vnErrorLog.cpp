/*
 * Sends error reports to a server and remembers each error the server accepted, so that error is
 * never sent again while the cache lasts. A shared instance loads the accepted errors from a cache
 * file under Documents at init and clears them when the stored build version differs from a
 * non-empty earlier one. Each report becomes one request whose query fields are escaped; the
 * request is kept paired with its report until it finishes or fails. Failed sends, and replies
 * carrying a nonzero platform code, are retried after kRetryDelay through a main run loop timer.
 */
#include "services/vnErrorLog.h"

#include <algorithm>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "foundation/NSUserDefaults.h"
#include "services/vnCacheFile.h"
#include "services/vnServerUtils.h"
#include "shell/GameConstants.h"

namespace {
vnErrorLog* gSharedVnErrorLog = nullptr;
// Set only by tests; empty means the bundle's version.
std::string gBuildVersion;
}  // namespace

vnErrorLog* vnErrorLog::sharedInstance() {
    if (!gSharedVnErrorLog) {
        gSharedVnErrorLog = new vnErrorLog();
        // If init fails, the pointer is nulled, so the next call builds and tries a fresh
        // instance.
        if (!gSharedVnErrorLog->init()) CC_SAFE_RELEASE_NULL(gSharedVnErrorLog);
    }
    return gSharedVnErrorLog;
}

void vnErrorLog::purgeSharedInstance() {
    if (!gSharedVnErrorLog) return;
    // Detaches and cancels the in-flight requests before the instance is released, so none of them
    // reports to it afterwards.
    gSharedVnErrorLog->cancelAll();
    CC_SAFE_RELEASE_NULL(gSharedVnErrorLog);
}

// An empty test override falls back to the bundle's version.
std::string vnErrorLog::buildVersion() { return gBuildVersion.empty() ? gameBundleVersion() : gBuildVersion; }

void vnErrorLog::setBuildVersion(const std::string& version) {
    gBuildVersion = version;
}

vnErrorLog::~vnErrorLog() { cancelAll(); }

bool vnErrorLog::init() {
    cacheFile_ = std::make_unique<vnCacheFile>(ns::documentsPath() + "/" + kCacheFileName, "vnErrorLog: ");
    for (const PlistValue& item : cacheFile_->load()) {
        if (item.isString()) cachedErrors_.push_back(item.asString());
    }
    appName_ = kGameBundleIdentifier;
    serverUrl_ = vnServerUtils::platformScriptURL(kScript);
    // The cache is kept when the version matches or none was stored yet; otherwise it is removed.
    if (!checkVersionMismatch()) clearCache();
    isDebug_ = false;
    return true;
}

void vnErrorLog::cancelAll() {
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // The list is emptied first, so a callback arriving during cancel finds no entry in
    // takeRequest and is ignored.
    auto requests = std::move(requests_);
    requests_.clear();
    for (auto& [request, report] : requests) {
        request->setDelegate(nullptr);
        request->cancel();
    }
}

void vnErrorLog::logError(const std::string& error, const std::optional<std::string>& description) {
    if (isDebug_) return;
    if (std::find(cachedErrors_.begin(), cachedErrors_.end(), error) != cachedErrors_.end()) return;
    // An absent or empty description is sent as the text "null".
    sendErrorWithDictionary({error, description && !description->empty() ? *description : "null"});
}

void vnErrorLog::sendErrorWithDictionary(const Report& report) {
    if (isDebug_) return;
    if (std::find(cachedErrors_.begin(), cachedErrors_.end(), report.error) != cachedErrors_.end()) return;
    // Every value is escaped: an "&" or "=" in a text would otherwise split the fields.
    std::string url = serverUrl_ + "?appName=" + vnServerUtils::escapeQueryValue(appName_) +
                      "&errorDescription=" + vnServerUtils::escapeQueryValue(report.error) +
                      "&additionalInfo=" + vnServerUtils::escapeQueryValue(report.description);
    HttpRequest* request = HttpRequest::requestWithURL(url);
    // A request that cannot be made is retried after kRetryDelay instead of being dropped.
    if (!request) {
        retryLater(report);
        return;
    }
    request->setUserInfo(PlistValue::Dict{{"error", report.error}, {"description", report.description}});
    request->setDelegate(this);
    requests_.emplace_back(request, report);
    request->startAsynchronous();
}

void vnErrorLog::retryLater(const Report& report) {
    // The retry passes through sendErrorWithDictionary again, which skips the report if its error
    // was accepted meanwhile.
    NSRunLoop::mainRunLoop()->addTimer(
        NSTimer::performRequest(kRetryDelay, this, [this, report] { sendErrorWithDictionary(report); }));
}

bool vnErrorLog::takeRequest(HttpRequest* request, Report& report) {
    // Removing the entry makes a second callback for the same request a no-op.
    auto it = std::find_if(requests_.begin(), requests_.end(), [request](const auto& e) { return e.first == request; });
    if (it == requests_.end()) return false;
    report = it->second;
    requests_.erase(it);
    return true;
}

void vnErrorLog::requestFinished(HttpRequest* request) {
    Report report;
    if (!takeRequest(request, report)) return;
    int code = vnServerUtils::varnelPlatformGetErrorCode(request->responseString());
    // A nonzero code means the server did not accept the report, so it is retried.
    if (code != 0) {
        retryLater(report);
        return;
    }
    // Two reports of one error may be in flight at once; this check keeps the cache free of
    // duplicates.
    if (std::find(cachedErrors_.begin(), cachedErrors_.end(), report.error) == cachedErrors_.end())
        cachedErrors_.push_back(report.error);
    saveErrors();
    NSLog("vnErrorLog: Error sent to server. \nReason: %s \nDescription: %s", report.error.c_str(),
          report.description.c_str());
}

void vnErrorLog::requestFailed(HttpRequest* request) {
    Report report;
    if (!takeRequest(request, report)) return;
    retryLater(report);
}

void vnErrorLog::saveErrors() {
    cacheFile_->save([this] {
        PlistValue::Array list;
        for (const std::string& error : cachedErrors_) list.emplace_back(error);
        return list;
    });
}

bool vnErrorLog::isSaving() const { return cacheFile_->isSaving(); }

void vnErrorLog::clearCache() {
    cacheFile_->remove();
    cachedErrors_.clear();
}

bool vnErrorLog::checkVersionMismatch() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    std::string stored = defaults.stringForKey(kVersionKey);
    std::string current = buildVersion();
    // Stored A and current B: B is stored and false is returned, so init clears the cache. With
    // nothing stored, true is returned and the cache is kept.
    if (stored == current) return true;
    defaults.setString(current, kVersionKey);
    defaults.synchronize();
    return stored.empty();
}
