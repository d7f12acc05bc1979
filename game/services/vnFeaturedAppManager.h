#pragma once
// Cross-promotion of the maker's other apps: asks the platform server which
// app to feature ("v2getFeaturedApp.php"), checks the reply, applies the
// cross-promotion frequency rule and shows the pop-up; plans the promotion's
// local notifications. A paid build learns from the store's price lookup
// whether it has become free. Its state between launches is a
// vnFeatSavedFile. Main thread only; the requests call back there.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "net/HttpRequest.h"
#include "services/vnFeaturedAppUIView.h"

class UILocalNotification;
class vnFeatSavedFile;

// App status values.
inline constexpr const char* kAppStatusFree = "freeVersion";
inline constexpr const char* kAppStatusFullToFree = "fullToFree";
inline constexpr const char* kAppStatusFull = "fullVersion";

using FeaturedReply = std::map<std::string, std::string>;

// Told about the pop-up's end and the reply; every call is optional.
class vnFeaturedAppDelegate {
public:
    virtual ~vnFeaturedAppDelegate() = default;
    virtual void didCancelPopUp() {}
    virtual void didReceiveConfigFromServer(const FeaturedReply& reply) { (void)reply; }
    virtual void didFinishDownloadingIcon(const std::vector<uint8_t>& bytes) { (void)bytes; }
};

class vnFeaturedAppManager : public NSObject, public HttpRequestDelegate, public vnFeaturedAppUIViewDelegate {
public:
    static constexpr const char* kScript = "v2getFeaturedApp.php";
    static constexpr const char* kSection = "v2featuredapp";
    static constexpr const char* kProductName = "Zuli's Cookies 2";
    static constexpr const char* kUserAgent = "ZuliCookie-HttpRequest/1.0";
    static constexpr double kTimeOut = 2.0;
    // The featured reply and the price are a few lines: no request of theirs takes longer in all.
    static constexpr double kDeadline = 6.0;
    // Where the store's lookup service is: the environment, else the user
    // default, else a host that never resolves (the lookup then fails).
    static constexpr const char* kStoreLookupEnvironment = "ZC_STORE_LOOKUP_URL";
    static constexpr const char* kStoreLookupDefaultsKey = "ZCStoreLookupURL";
    static constexpr const char* kStoreLookupBuildDefault = "https://store-lookup.zc.invalid";

    // The keys a reply must hold to be taken.
    static const std::vector<std::string>& requiredKeys();

    // Made with init on first use.
    static vnFeaturedAppManager* sharedInstance();
    // The shared manager when one exists; makes none (a manager reads and
    // writes the user defaults as it starts).
    static vnFeaturedAppManager* existingInstance();
    // Cancels the requests, takes the pop-up down and forgets the shared instance (tests).
    static void purgeSharedInstance();

    vnFeaturedAppManager() = default;
    bool init();

    // --- settings of the app
    void setIsLandscapeOrientation(bool landscape);
    void setIsAutoRotateEnabled(bool enabled);
    void setIsPaidApp(bool paid);
    void setAppId(const std::string& appId);
    void setIsPopupEnabled(bool enabled) { isPopupEnabled_ = enabled; }
    void setDelegate(vnFeaturedAppDelegate* delegate) { delegate_ = delegate; }
    bool isLandscapeOrientation() const { return isLandscapeOrientation_; }
    bool isAutoRotateEnabled() const { return isAutoRotateEnabled_; }
    bool isPaidApp() const { return isPaidApp_; }
    const std::string& appId() const { return appId_; }
    bool isPopupEnabled() const { return isPopupEnabled_; }
    vnFeaturedAppDelegate* delegate() const { return delegate_; }
    vnFeatSavedFile* featuredSaveFile() const { return featuredSaveFile_; }
    void setFeaturedSaveFile(vnFeatSavedFile* file);
    vnFeaturedAppUIView* featuredAppUIView() const { return featuredAppUIView_; }

    // Whether the internet can be reached; replaceable (tests). Logs a line.
    bool connectedToInternet();
    void setConnectionCheck(std::function<bool()> check) { connectionCheck_ = std::move(check); }

    // --- the promotion
    bool isPromoDay();
    void sendFeaturedRequestWithAppName(const std::string& appName, bool isFromNotification);
    // Takes a reply text apart; a reply without every required key is refused.
    void parseData(const std::string& text);
    // The reply text as a dictionary (exposed for tests).
    static FeaturedReply parseReply(const std::string& text);
    void setValueOfTheParameter(const FeaturedReply& reply);
    bool checker();
    void cancelPopUp();
    bool activateDownload();
    void checkPriceWithId(const std::string& storeId);
    bool downloadIcon();

    // --- notifications
    void scheduleLocalNotification();
    void onNotificationDidEnterBackground();
    // The game ends: plans (or cancels) as entering the background does.
    void onNotificationWillTerminate();
    // Also opens the latest notification that fell due while the game was away.
    void oNnotificationWillEnterForeground();
    void handleReceiveNotificationFromOutside(UILocalNotification* notification);
    void handleReceivedNotification(UILocalNotification* notification);

    // --- state, read by tests and the app
    const std::string& appStatus() const { return appStatus_; }
    void setAppStatus(const std::string& status) { appStatus_ = status; }
    int popupInitialCount() const { return popupInitialCount_; }
    int popUpInterval() const { return popUpInterval_; }
    int numberOfNotifications() const { return numberOfNotifications_; }
    float notificationIntervalHour() const { return notificationIntervalHour_; }
    bool isNotificationsEnabled() const { return isNotificationsEnabled_; }
    bool canActivateDownload() const { return canActivateDownload_; }
    const std::string& promoAppUrl() const { return promoAppUrl_; }
    const std::string& appBundleName() const { return appBundleName_; }
    bool isRequestUnderWay() const { return !requests_.empty(); }

    // The store lookup's base address, as set now.
    static std::string storeLookupURL();

    // HttpRequestDelegate
    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;
    // vnFeaturedAppUIViewDelegate
    void didCancelPressed() override { cancelPopUp(); }
    void didLinkPressed() override { activateDownload(); }

protected:
    ~vnFeaturedAppManager() override;

private:
    HttpRequest* startRequest(const std::string& url, const std::string& kind);
    void forget(HttpRequest* request);
    void featuredFinished(HttpRequest* request);
    void priceFinished(HttpRequest* request);
    void cancelAllLocalNotifications();
    void planOrCancelNotifications();
    void startNotificationDelivery();

    bool isLandscapeOrientation_ = false;
    bool isAutoRotateEnabled_ = false;
    bool isPaidApp_ = false;
    std::string appId_;
    bool isPopupEnabled_ = true;
    vnFeaturedAppDelegate* delegate_ = nullptr;  // not owned
    vnFeatSavedFile* featuredSaveFile_ = nullptr;  // retained
    vnFeaturedAppUIView* featuredAppUIView_ = nullptr;  // retained
    std::function<bool()> connectionCheck_;

    int popUpMax_ = 0;
    int popUpInitial_ = 0;
    int popupInitialCount_ = 0;
    int popUpInterval_ = 0;
    int numberOfNotifications_ = 1;
    float notificationIntervalHour_ = 168.0f;
    std::string notificationText_;
    bool isNotificationsEnabled_ = true;
    bool willShowPopupOnNewInstallOnly_ = false;
    bool isEventLoggingEnabled_ = false;
    std::string appBundleName_;
    std::string promoAppName_;
    std::string promoAppUrl_;
    std::string iconUrl_;
    bool canActivateDownload_ = false;
    std::string appStatus_;
    std::vector<HttpRequest*> requests_;  // retained
};
