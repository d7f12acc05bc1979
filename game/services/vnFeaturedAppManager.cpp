/*
 * Drives the cross-promotion flow on the main thread through one shared instance. Every HTTP
 * request goes through startRequest, which tags it with a kind ("featured", "price" or "icon") in
 * its user info and retains it in requests_ until requestFinished or requestFailed routes it by
 * that tag. A featured reply is parsed, checked for every required key, copied into members and
 * user defaults, and then judged by the frequency rule. A pop-up follows only when the rule allows
 * it and pop-ups are enabled; every other outcome ends in cancelPopUp. appStatus_ comes from price
 * lookups or their failure, and it decides whether notifications are planned when the game goes to
 * the background, quits or returns.
 */
#include "services/vnFeaturedAppManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "foundation/TextParts.h"
#include "net/ServerSettings.h"
#include "services/ConfigValue.h"
#include "services/CounterMath.h"
#include "services/LocalNotificationCenter.h"
#include "services/PopUpFrequencyRule.h"
#include "services/VarnelConfigs.h"
#include "services/WallClock.h"
#include "services/vnEventLogs.h"
#include "services/vnFeatSavedFile.h"
#include "services/vnLocalNotification.h"
#include "services/vnServerUtils.h"
#include "services/vnUDID.h"
#include "shell/GameConstants.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/URLOpener.h"

namespace {
vnFeaturedAppManager* gSharedVnFeaturedAppManager = nullptr;

// The app's own bundle identifier, as the other platform clients send it.
std::string bundleIdentifier() {
    const std::string id = NSBundle::mainBundle().infoDictionaryString("CFBundleIdentifier");
    // An empty Info.plist value falls back to the build's constant.
    return id.empty() ? kGameBundleIdentifier : id;
}

std::string valueOf(const FeaturedReply& reply, const char* key) {
    auto it = reply.find(key);
    // A missing key reads as empty text. parseData has already checked that the required keys
    // exist.
    return it == reply.end() ? std::string() : it->second;
}
}  // namespace

const std::vector<std::string>& vnFeaturedAppManager::requiredKeys() {
    static const std::vector<std::string> keys{
        "appname", "bundleid", "clickurl", "description", "iconurl", "notificationintervalhour",
        "notificationschedule", "notificationtext", "onlynewinstalls", "popupinitial", "popupinterval",
        "popupmax", "title", "trackappname", "isFree"};
    return keys;
}

vnFeaturedAppManager* vnFeaturedAppManager::sharedInstance() {
    if (!gSharedVnFeaturedAppManager) {
        gSharedVnFeaturedAppManager = new vnFeaturedAppManager();
        // If init returns false, the new object is released and the global stays null, so the next
        // call tries again.
        if (!gSharedVnFeaturedAppManager->init()) CC_SAFE_RELEASE_NULL(gSharedVnFeaturedAppManager);
    }
    return gSharedVnFeaturedAppManager;
}

vnFeaturedAppManager* vnFeaturedAppManager::existingInstance() { return gSharedVnFeaturedAppManager; }

void vnFeaturedAppManager::purgeSharedInstance() {
    // Delivery and the notification singleton are stopped before the manager is released. A block
    // already queued by startNotificationDelivery then finds the global null and does nothing.
    vnLocalNotification::purgeSharedInstance();
    LocalNotificationCenter::shared().stopDelivery();
    CC_SAFE_RELEASE_NULL(gSharedVnFeaturedAppManager);
}

bool vnFeaturedAppManager::init() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    popUpInitial_ = counterAsInt(defaults.integerForKey(kDefaultsPromoAnchor));
    popupInitialCount_ = counterAsInt(defaults.integerForKey("popupInitialCount"));
    popUpMax_ = counterAsInt(defaults.integerForKey(kDefaultsPromoShown));
    // On a first launch the stored shown counter starts at 1. popUpMax_ itself stays 0 until
    // checker updates it.
    if (popUpMax_ == 0) defaults.setInteger(1, kDefaultsPromoShown);
    defaults.synchronize();

    setFeaturedSaveFile(vnFeatSavedFile::load());
    featuredAppUIView_ = new vnFeaturedAppUIView();
    featuredAppUIView_->setDelegate(this);
    // A price stored by an earlier successful lookup is reused. Otherwise appStatus_ stays empty,
    // and isPromoDay answers false until a status is set.
    if (featuredSaveFile_->firstPriceCheck) appStatus_ = featuredSaveFile_->appPriceStatus;
    isNotificationsEnabled_ = true;
    isPopupEnabled_ = true;
    startNotificationDelivery();
    return true;
}

void vnFeaturedAppManager::startNotificationDelivery() {
    LocalNotificationCenter& center = LocalNotificationCenter::shared();
    center.startDelivery();
    // One that fell due while the game was closed opens the game, as if tapped.
    std::optional<ScheduledNotification> launch = center.takeLaunchNotification(WallClock::current().now());
    if (!launch) return;
    UILocalNotification* notification = LocalNotificationCenter::makeLocalNotification(*launch);
    // Retained so the notification outlives the deferred block, which releases it after handling.
    // The block runs on a later turn of the main run loop, after init has returned to
    // sharedInstance.
    notification->retain();
    NSRunLoop::mainRunLoop()->performBlock([notification] {
        if (gSharedVnFeaturedAppManager) gSharedVnFeaturedAppManager->handleReceiveNotificationFromOutside(notification);
        notification->release();
    });
}

vnFeaturedAppManager::~vnFeaturedAppManager() {
    for (HttpRequest* r : requests_) {
        // The delegate is cleared before cancel, so nothing cancel triggers can call back into
        // this manager while it is being destroyed.
        r->clearDelegate();
        r->cancel();
        r->release();
    }
    requests_.clear();
    if (featuredAppUIView_) {
        featuredAppUIView_->setDelegate(nullptr);
        featuredAppUIView_->dismissAll();
        featuredAppUIView_->release();
    }
    CC_SAFE_RELEASE_NULL(featuredSaveFile_);
}

void vnFeaturedAppManager::setFeaturedSaveFile(vnFeatSavedFile* file) { ns_assign(featuredSaveFile_, file); }

void vnFeaturedAppManager::setIsLandscapeOrientation(bool landscape) {
    isLandscapeOrientation_ = landscape;
    if (featuredAppUIView_) featuredAppUIView_->setIsLandscapeOrientation(landscape);
}

void vnFeaturedAppManager::setIsAutoRotateEnabled(bool enabled) {
    isAutoRotateEnabled_ = enabled;
    if (featuredAppUIView_) featuredAppUIView_->setIsAutoRotateEnabled(enabled);
}

void vnFeaturedAppManager::setIsPaidApp(bool paid) {
    isPaidApp_ = paid;
    // Without a store id there is nothing to look up; setAppId applies the paid flag once an id
    // arrives.
    if (appId_.empty()) return;
    if (paid)
        checkPriceWithId(appId_);
    else
        appStatus_ = kAppStatusFree;
}

void vnFeaturedAppManager::setAppId(const std::string& appId) {
    appId_ = appId;
    if (isPaidApp_)
        checkPriceWithId(appId);
    else
        appStatus_ = kAppStatusFree;
}

bool vnFeaturedAppManager::connectedToInternet() {
    // The injected check, when set, replaces the real reachability test.
    const bool connected = connectionCheck_ ? connectionCheck_() : PopUpFrequencyRule::connectedToInternet();
    NSLogDebug("vnFeaturedAppManager: %s", connected ? "the internet can be reached" : "no internet connection");
    return connected;
}

bool vnFeaturedAppManager::isPromoDay() {
    const bool connected = connectedToInternet();
    // An empty status or no connection is never a promo day, and on this path the save file is
    // left untouched.
    if (appStatus_.empty() || !connected) return false;

    VarnelConfigs* configs = VarnelConfigs::sharedInstance();
    PlistValue priority = configs->getPriorityForSection(kSection);
    const PlistValue::Array& pair = priority.asArray();
    // The priority entry must be a pair whose first item names this section and whose second is
    // "true". For example, ["v2featuredapp","true"] passes, while a one-item array or a second
    // item of "false" falls through.
    if (pair.size() >= 2 && pair[0].asString() == kSection && pair[1].asString() == "true") {
        ConfigValue* value = configs->getConfigValue(kSection, kSection);
        // A config with all three numbers zero counts as off. With any of them set, only a free or
        // now-free build has a promo day, and that path leaves isFirstLaunch alone.
        if (value && (value->initialNumber() != 0 || value->intervalTime() != 0 || value->maxValue() != 0))
            return appStatus_ == kAppStatusFree || appStatus_ == kAppStatusFullToFree;
    }
    // Every other path that reaches here marks the next launch as a first one and writes the file
    // synchronously. For this reason planOrCancelNotifications asks isPromoDay only once.
    featuredSaveFile_->isFirstLaunch = true;
    featuredSaveFile_->save();
    return false;
}

HttpRequest* vnFeaturedAppManager::startRequest(const std::string& url, const std::string& kind) {
    HttpRequest* request = HttpRequest::requestWithURL(url);
    request->addRequestHeader("User-Agent", kUserAgent);
    request->setTimeOutSeconds(kTimeOut);
    request->setDeadlineSeconds(kDeadline);
    request->setUserInfo(PlistValue(PlistValue::Dict{{"kind", PlistValue(kind)}}));
    request->setDelegate(this);
    // The extra retain is matched by the autorelease in forget.
    request->retain();
    requests_.push_back(request);
    request->startAsynchronous();
    return request;
}

void vnFeaturedAppManager::forget(HttpRequest* request) {
    auto it = std::find(requests_.begin(), requests_.end(), request);
    if (it == requests_.end()) return;
    requests_.erase(it);
    // Autoreleased rather than released, because the caller is still inside the request's
    // callback.
    request->autorelease();
}

void vnFeaturedAppManager::sendFeaturedRequestWithAppName(const std::string& appName, bool isFromNotification) {
    // When the request comes from a notification, or it is not a promo day, a flow already on
    // board is cancelled instead of doubled. Because of the short-circuit, isPromoDay is asked
    // only when isFromNotification is false. For example, a request from the app on a promo day
    // proceeds even with popOnBoard set.
    if ((isFromNotification || !isPromoDay()) && featuredSaveFile_->popOnBoard) {
        cancelPopUp();
        return;
    }
    // Set and written before the request; cancelPopUp clears it on every failure path.
    featuredSaveFile_->popOnBoard = true;
    featuredSaveFile_->save();
    const std::string url = vnServerUtils::platformScriptURL(kScript) +
                            "?appName=" + vnServerUtils::escapeQueryValue(appName) +
                            "&uid=" + vnServerUtils::escapeQueryValue(vnUDID::defaultUdid()->getUdid());
    startRequest(url, "featured");
}

void vnFeaturedAppManager::requestFinished(HttpRequest* request) {
    // Held across forget, so the request stays alive while its reply is read.
    request->retain();
    forget(request);
    const std::string kind = request->userInfo()["kind"].asString();
    if (kind == "featured")
        featuredFinished(request);
    else if (kind == "price")
        priceFinished(request);
    else if (kind == "icon" && request->responseStatusCode() / 100 == 2 && delegate_)
        delegate_->didFinishDownloadingIcon(request->responseData());
    request->release();
}

void vnFeaturedAppManager::requestFailed(HttpRequest* request) {
    request->retain();
    forget(request);
    const std::string kind = request->userInfo()["kind"].asString();
    NSLog("vnFeaturedAppManager: %s request failed: %s", kind.c_str(), request->errorDescription().c_str());
    if (kind == "featured") {
        cancelPopUp();
    } else if (kind == "price") {
        // A failed lookup treats the build as full, which stops notification planning.
        appStatus_ = kAppStatusFull;
    }
    request->release();
}

void vnFeaturedAppManager::featuredFinished(HttpRequest* request) {
    const std::string body = request->responseString();
    // An error page is no reply, whatever it holds.
    if (request->responseStatusCode() / 100 != 2 || body.empty() ||
        vnServerUtils::varnelPlatformGetErrorCode(body) != 0) {
        cancelPopUp();
        return;
    }
    parseData(body);
}

FeaturedReply vnFeaturedAppManager::parseReply(const std::string& text) {
    // Newlines and tabs are stripped, "$app" becomes the product name, and the text is split on
    // ";;;".
    std::string cleaned = TextParts::replaceAll(TextParts::replaceAll(text, "\n", ""), "\t", "");
    cleaned = TextParts::replaceAll(cleaned, "$app", kProductName);
    std::vector<std::string> pieces = TextParts::split(cleaned, ";;;");
    FeaturedReply reply;
    // The first and last pieces are dropped as framing. For example, "x;;;a=1;;;b=c=d;;;end" gives
    // {a:"1", b:"c=d"}: only the first '=' splits, a piece without '=' is skipped, and a later
    // duplicate key overwrites an earlier one.
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) continue;
        reply[piece.substr(0, eq)] = piece.substr(eq + 1);
    }
    return reply;
}

void vnFeaturedAppManager::parseData(const std::string& text) {
    FeaturedReply reply = parseReply(text);
    // A single missing key refuses the whole reply before any member changes.
    for (const std::string& key : requiredKeys()) {
        if (!reply.count(key)) {
            NSLog("vnFeaturedAppManager: the reply has no \"%s\"", key.c_str());
            cancelPopUp();
            return;
        }
    }
    setValueOfTheParameter(reply);
    if (delegate_) delegate_->didReceiveConfigFromServer(reply);
}

void vnFeaturedAppManager::setValueOfTheParameter(const FeaturedReply& reply) {
    popupInitialCount_ = counterFromText(valueOf(reply, "popupinitial"));
    popUpInterval_ = counterFromText(valueOf(reply, "popupinterval"));
    numberOfNotifications_ = counterFromText(valueOf(reply, "popupmax"));
    // strtof gives 0 for text that is not a number.
    notificationIntervalHour_ = std::strtof(valueOf(reply, "notificationintervalhour").c_str(), nullptr);
    notificationText_ = valueOf(reply, "notificationtext");
    isNotificationsEnabled_ = valueOf(reply, "notificationschedule") == "true";
    willShowPopupOnNewInstallOnly_ = valueOf(reply, "onlynewinstalls") == "true";
    // A reply can only switch event logging on, never off.
    if (valueOf(reply, "trackappname") == "true") isEventLoggingEnabled_ = true;
    appBundleName_ = valueOf(reply, "bundleid");
    promoAppName_ = valueOf(reply, "appname");
    promoAppUrl_ = valueOf(reply, "clickurl");
    iconUrl_ = valueOf(reply, "iconurl");

    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Persisted so scheduleLocalNotification can read the text back from the defaults and the next
    // launch's init gets popupInitialCount.
    defaults.setInteger(numberOfNotifications_, "popupmax");
    defaults.setInteger(popUpInterval_, "popupinterval");
    defaults.setString(notificationText_, "notificationtext");
    defaults.setBool(isNotificationsEnabled_, "featuredAppNotificationEnabled");
    defaults.setInteger(popupInitialCount_, "popupInitialCount");
    defaults.synchronize();

    // A pop-up the rule allows increments the shown counter and enables activateDownload, even
    // when pop-ups are disabled; that case still ends in cancelPopUp.
    if (checker()) {
        vnEventLogs::sharedInstance()->logEvent("v2featuredapp-show", appBundleName_);
        defaults.incrementIntegerForKey(kDefaultsPromoShown);
        defaults.synchronize();
        canActivateDownload_ = true;
        if (isPopupEnabled_) {
            featuredAppUIView_->showFeaturedPopUp(reply, featuredSaveFile_);
            return;
        }
    }
    cancelPopUp();
}

bool vnFeaturedAppManager::checker() {
    CrossPromotionCounts counts;
    counts.initialCount = popupInitialCount_;
    counts.interval = popUpInterval_;
    counts.maximum = numberOfNotifications_;
    counts.onlyNewInstalls = willShowPopupOnNewInstallOnly_;
    CrossPromotionDecision d = crossPromotionChecker(counts);
    // The anchor and shown counts are copied only when the rule reports chances. A fullVersion
    // verdict marks the build full, whatever show says.
    if (d.chances != 0) {
        popUpInitial_ = counterAsInt(d.anchor);
        popUpMax_ = counterAsInt(d.shown);
    }
    if (d.fullVersion) appStatus_ = kAppStatusFull;
    return d.show;
}

void vnFeaturedAppManager::cancelPopUp() {
    // Clearing the on-board flag stops the next request from being cancelled by
    // sendFeaturedRequestWithAppName.
    featuredSaveFile_->popOnBoard = false;
    featuredSaveFile_->save();
    if (delegate_) delegate_->didCancelPopUp();
}

bool vnFeaturedAppManager::activateDownload() {
    // Allowed only after setValueOfTheParameter has let a pop-up through.
    if (!canActivateDownload_) return false;
    if (isEventLoggingEnabled_) vnEventLogs::sharedInstance()->logEvent("v2featuredapp-click", appBundleName_);
    featuredSaveFile_->save();
    featuredAppUIView_->showVerificationPopUp();
    cancelPopUp();
    appStatus_ = kAppStatusFull;
    // The link comes from the server: only a web page is opened.
    const bool web = promoAppUrl_.rfind("http://", 0) == 0 || promoAppUrl_.rfind("https://", 0) == 0;
    if (!web || !ns::isOpenableURL(promoAppUrl_)) {
        NSLog("vnFeaturedAppManager: refusing to open the link \"%s\"", promoAppUrl_.c_str());
        // A refused link still returns true, because the click itself has already been handled.
        return true;
    }
    UIApplication::sharedApplication()->openURL(promoAppUrl_);
    return true;
}

std::string vnFeaturedAppManager::storeLookupURL() {
    return ServerSettings::addressSetting(kStoreLookupEnvironment, kStoreLookupDefaultsKey, kStoreLookupBuildDefault);
}

void vnFeaturedAppManager::checkPriceWithId(const std::string& storeId) {
    startRequest(storeLookupURL() + "/lookup?id=" + vnServerUtils::escapeQueryValue(storeId), "price");
}

void vnFeaturedAppManager::priceFinished(HttpRequest* request) {
    // Anything but a price read from a good reply counts as a failed lookup:
    // a garbled reply must not make a paid build look free, for good.
    std::optional<double> price;
    if (request->responseStatusCode() / 100 == 2) {
        const std::string body = request->responseString();
        // With exceptions off, parse returns a discarded value for bad JSON instead of throwing.
        // The price must be a number in the first object of a non-empty results array:
        // {"results":[{"price":0}]} gives fullToFree, and a price of 0.99 gives full.
        nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
        if (!doc.is_discarded() && doc.is_object()) {
            auto results = doc.find("results");
            if (results != doc.end() && results->is_array() && !results->empty() && (*results)[0].is_object()) {
                auto p = (*results)[0].find("price");
                if (p != (*results)[0].end() && p->is_number()) price = p->get<double>();
            }
        }
    }
    if (!price) {
        NSLog("vnFeaturedAppManager: the price lookup gave no price");
        appStatus_ = kAppStatusFull;
        return;
    }
    // Only a successful lookup is stored in the save file, and nothing here writes it to disk.
    appStatus_ = *price > 0 ? kAppStatusFull : kAppStatusFullToFree;
    featuredSaveFile_->appPriceStatus = appStatus_;
    featuredSaveFile_->firstPriceCheck = true;
}

bool vnFeaturedAppManager::downloadIcon() {
    if (iconUrl_.empty()) return false;
    startRequest(iconUrl_, "icon");
    return true;
}

// --- notifications

void vnFeaturedAppManager::cancelAllLocalNotifications() { LocalNotificationCenter::shared().cancelAll(); }

void vnFeaturedAppManager::scheduleLocalNotification() {
    // Nothing is planned when notifications are disabled, when the build is full, or when
    // reminders are already scheduled. Repeated backgrounding therefore keeps the first plan.
    if (!isNotificationsEnabled_ || appStatus_ == kAppStatusFull) return;
    LocalNotificationCenter& center = LocalNotificationCenter::shared();
    if (!center.scheduled().empty()) return;
    center.cancelAll();
    if (numberOfNotifications_ < 1) return;

    // The first reminder is 28800 seconds (8 hours) ahead, and each next one adds
    // notificationIntervalHour hours, truncated to whole seconds. With 3 reminders at 168 hours,
    // they fall 28800, 633600 and 1238400 seconds from now.
    float offset = 28800.0f;
    const double now = WallClock::current().now();
    for (int i = 0; i < numberOfNotifications_; ++i) {
        // The text is read back from the defaults for each reminder, and an empty text is passed
        // as no text.
        std::string text = NSUserDefaults::standardUserDefaults().stringForKey("notificationtext");
        vnLocalNotification::sharedInstance()->scheduleNotificationForDate(
            now + offset, text.empty() ? std::nullopt : std::optional<std::string>(text));
        offset = float(int64_t(offset + notificationIntervalHour_ * 3600.0f));
    }
}

void vnFeaturedAppManager::planOrCancelNotifications() {
    // Asked once: each answer may write the save file (and sync it), which a quit waits for.
    const bool promoDay = isPromoDay();
    if (promoDay && (appStatus_ == kAppStatusFree || appStatus_ == kAppStatusFullToFree)) scheduleLocalNotification();
    if (!promoDay) cancelAllLocalNotifications();
}

void vnFeaturedAppManager::onNotificationDidEnterBackground() {
    planOrCancelNotifications();
}

void vnFeaturedAppManager::onNotificationWillTerminate() {
    // A desktop game is mostly quit rather than sent away: the reminders are planned then too.
    planOrCancelNotifications();
}

void vnFeaturedAppManager::oNnotificationWillEnterForeground() {
    // Held while the game was away (see LocalNotificationCenter::deliverDue);
    // coming back is opening it, as a launch is for one due while closed.
    std::optional<ScheduledNotification> missed =
        LocalNotificationCenter::shared().takeLaunchNotification(WallClock::current().now());
    // The missed reminder is taken before any cancelling, and it is opened even when the rest are
    // cancelled.
    if (!isPromoDay()) cancelAllLocalNotifications();
    if (missed) handleReceiveNotificationFromOutside(LocalNotificationCenter::makeLocalNotification(*missed));
}

void vnFeaturedAppManager::handleReceiveNotificationFromOutside(UILocalNotification* notification) {
    if (connectedToInternet()) {
        // true marks the request as coming from a notification, so a pop-up already on board is
        // cancelled instead of doubled.
        sendFeaturedRequestWithAppName(bundleIdentifier(), true);
        return;
    }
    // When offline, the player is only told; nothing is requested or saved.
    UIAlertView::alertWithTitle("No Internet Connection Detected",
                                "Please connect to the internet to see our exciting offers", nullptr, "Ok", {})
        ->show();
}

void vnFeaturedAppManager::handleReceivedNotification(UILocalNotification* notification) {
    // A reminder received while the game is running cancels all the others.
    cancelAllLocalNotifications();
}
