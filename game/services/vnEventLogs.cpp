/*
 * Sends each logged event to the server and keeps it in a cache file until the server accepts it.
 * logEvent adds a Record to cachedRequests_, saves the file and starts a request. Each request
 * sits in requests_ until requestFinished or requestFailed takes it out. An accepted event leaves
 * the cache. A refused or failed one moves to the end of the cache and is sent again by a timer.
 * The one-time "new_user" request takes the same path but is never cached; once it is accepted, a
 * user-defaults flag stops it from being sent again.
 */
#include "services/vnEventLogs.h"

#include <algorithm>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "foundation/NSUserDefaults.h"
#include "services/vnCacheFile.h"
#include "services/vnServerUtils.h"
#include "services/vnUDID.h"
#include "shell/GameConstants.h"

namespace {
vnEventLogs* gSharedVnEventLogs = nullptr;
constexpr const char* kNewUserEvent = "new_user";
constexpr const char* kNewUserValue = "null";
}  // namespace

vnEventLogs* vnEventLogs::sharedInstance() {
    if (!gSharedVnEventLogs) {
        gSharedVnEventLogs = new vnEventLogs();
        if (!gSharedVnEventLogs->init()) CC_SAFE_RELEASE_NULL(gSharedVnEventLogs);
    }
    return gSharedVnEventLogs;
}

void vnEventLogs::purgeSharedInstance() {
    if (!gSharedVnEventLogs) return;
    gSharedVnEventLogs->cancelAll();
    CC_SAFE_RELEASE_NULL(gSharedVnEventLogs);
}

vnEventLogs::~vnEventLogs() { cancelAll(); }

bool vnEventLogs::init() {
    appName_ = kGameBundleIdentifier;
    serverUrl_ = vnServerUtils::platformScriptURL(kScript);
    isDebug_ = false;
    guid_ = vnUDID::defaultUdid()->getUdid();
    // Entries whose "event" or "value" is not a string are skipped. Loaded records get fresh ids:
    // with two entries in the file they become ids 1 and 2, and the next logEvent gets 3.
    cacheFile_ = std::make_unique<vnCacheFile>(ns::documentsPath() + "/" + kCacheFileName, "vnEventLogs: ");
    for (const PlistValue& item : cacheFile_->load()) {
        if (!item["event"].isString() || !item["value"].isString()) continue;
        cachedRequests_.push_back(makeRecord(item["event"].asString(), item["value"].asString()));
    }
    // Iterates a copy, so a reply handled during the loop that changed cachedRequests_ could not
    // break the iteration.
    for (const Record& record : std::vector<Record>(cachedRequests_)) sendRequestWithDictionary(record);
    return true;
}

void vnEventLogs::cancelAll() {
    // Retry timers are registered with this object as target, so cancelling by target stops them
    // from calling into a destroyed logger.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // The vector is moved out and cleared before cancelling. A moved-from vector has no guaranteed
    // contents, and any callback that ran during cancel finds no entries through takeRequest.
    auto requests = std::move(requests_);
    requests_.clear();
    for (Pending& p : requests) {
        // The delegate is unset first, so a cancelled request cannot report back to this object.
        p.request->setDelegate(nullptr);
        p.request->cancel();
    }
}

std::string vnEventLogs::hashFor(const std::string& guid, const std::string& appName, const std::string& event,
                                 const std::string& value) {
    return vnServerUtils::convertMD5WithArray({vnServerUtils::convertMD5WithString(guid), appName, event, guid, value});
}

vnEventLogs::Record vnEventLogs::makeRecord(const std::string& event, const std::string& value) {
    // Ids start at 1, so the id 0 used for "new_user" never matches a cached record.
    return Record{nextId_++, event, value};
}

void vnEventLogs::logEvent(const std::string& event, const std::string& value) {
    if (isDebug_) return;
    Record record = makeRecord(event, value);
    // Cached first, so an event still in flight when the process ends is sent at the next launch.
    cachedRequests_.push_back(record);
    saveRequests();
    sendRequestWithDictionary(record);
}

HttpRequest* vnEventLogs::startRequest(const std::string& event, const std::string& value) {
    // The hash covers the values as they are; the address carries them escaped.
    std::string url = serverUrl_ + "?hash=" + hashFor(guid_, appName_, event, value) +
                      "&appName=" + vnServerUtils::escapeQueryValue(appName_) +
                      "&eventName=" + vnServerUtils::escapeQueryValue(event) +
                      "&uid=" + vnServerUtils::escapeQueryValue(guid_) +
                      "&value=" + vnServerUtils::escapeQueryValue(value);
    HttpRequest* request = HttpRequest::requestWithURL(url);
    if (request) request->setDelegate(this);
    return request;
}

// If no request could be made, the record stays cached and is tried again after kRetryDelay.
void vnEventLogs::sendRequestWithDictionary(const Record& record) {
    HttpRequest* request = startRequest(record.event, record.value);
    if (!request) {
        retryLater(record);
        return;
    }
    request->setUserInfo(PlistValue::Dict{{"event", record.event}, {"value", record.value}});
    // The entry is added before the start, so takeRequest can find the request whichever way its
    // reply arrives.
    requests_.push_back({request, false, record});
    request->startAsynchronous();
}

void vnEventLogs::logNewUser() {
    if (isDebug_ || NSUserDefaults::standardUserDefaults().boolForKey(kHasLoggedNewUserKey)) return;
    HttpRequest* request = startRequest(kNewUserEvent, kNewUserValue);
    if (!request) {
        retryNewUserLater();
        return;
    }
    // The new-user request is marked so that its reply touches neither the cache nor the file.
    requests_.push_back({request, true, Record{0, kNewUserEvent, kNewUserValue}});
    request->startAsynchronous();
}

// Returns false for a request that is no longer listed, for example after cancelAll. The callback
// then does nothing.
bool vnEventLogs::takeRequest(HttpRequest* request, Pending& pending) {
    auto it = std::find_if(requests_.begin(), requests_.end(), [request](const Pending& p) { return p.request == request; });
    if (it == requests_.end()) return false;
    pending = *it;
    requests_.erase(it);
    return true;
}

void vnEventLogs::requestFinished(HttpRequest* request) {
    Pending p;
    if (!takeRequest(request, p)) return;
    // An error code of 0 counts as accepted. Any other code is a refusal and is handled like a
    // failure.
    int code = vnServerUtils::varnelPlatformGetErrorCode(request->responseString());
    if (p.newUser) {
        if (code == 0) {
            NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
            defaults.setBool(true, kHasLoggedNewUserKey);
            defaults.synchronize();
        } else {
            retryNewUserLater();
        }
        return;
    }
    if (code == 0) {
        // Rewritten at once, so a delivered event is not sent again at the next launch.
        uncache(p.record.id);
        saveRequests();
        return;
    }
    // A refused event moves to the end of the cache, and the file is rewritten before the retry is
    // scheduled.
    recache(p.record);
    saveRequests();
    retryLater(p.record);
}

void vnEventLogs::requestFailed(HttpRequest* request) {
    Pending p;
    if (!takeRequest(request, p)) return;
    if (p.newUser) {
        retryNewUserLater();
        return;
    }
    recache(p.record);
    saveRequests();
    retryLater(p.record);
    if (isDebug_)
        NSLogDebug("vnEventLogs: Log Failed! EVENT: %s VALUE: %s ERROR: %s", p.record.event.c_str(), p.record.value.c_str(),
              request->errorDescription().c_str());
}

void vnEventLogs::uncache(uint64_t id) {
    // Removes every record with this id. Since ids are unique per logger, that is at most one.
    cachedRequests_.erase(std::remove_if(cachedRequests_.begin(), cachedRequests_.end(),
                                         [id](const Record& r) { return r.id == id; }),
                          cachedRequests_.end());
}

void vnEventLogs::recache(const Record& record) {
    uncache(record.id);
    cachedRequests_.push_back(record);
}

void vnEventLogs::retryLater(const Record& record) {
    NSRunLoop::mainRunLoop()->addTimer(
        NSTimer::performRequest(kRetryDelay, this, [this, record] { sendRequestWithDictionary(record); }));
}

void vnEventLogs::retryNewUserLater() {
    // The retry calls logNewUser again, which checks the flag and isDebug_ once more.
    NSRunLoop::mainRunLoop()->addTimer(NSTimer::performRequest(kRetryDelay, this, [this] { logNewUser(); }));
}

void vnEventLogs::saveRequests() {
    // Only event and value are written. Ids are not stored, so they are reassigned on the next
    // load.
    cacheFile_->save([this] {
        PlistValue::Array list;
        for (const Record& r : cachedRequests_) list.emplace_back(PlistValue::Dict{{"event", r.event}, {"value", r.value}});
        return list;
    });
}

bool vnEventLogs::isSaving() const { return cacheFile_->isSaving(); }

// Order follows the cache vector, so a record that failed moves behind the others.
std::vector<std::pair<std::string, std::string>> vnEventLogs::cachedEvents() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Record& r : cachedRequests_) out.emplace_back(r.event, r.value);
    return out;
}
