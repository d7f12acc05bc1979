#pragma once
// Cross-promotion of the maker's other apps and its local notifications.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class UILocalNotification;
class vnFeatSavedFile;

// Told when the pop-up is gone. Optional; not owned by the manager.
class vnFeaturedAppDelegate {
public:
    virtual ~vnFeaturedAppDelegate() = default;
    virtual void didCancelPopUp() {}
};

class vnFeaturedAppManager : public NSObject {
public:
    // Made with init on first use.
    static vnFeaturedAppManager* sharedInstance();
    // Releases the shared instance (tests).
    static void purgeSharedInstance();

    vnFeaturedAppManager() = default;
    bool init() { return true; }

    void setIsLandscapeOrientation(bool landscape);
    void setIsAutoRotateEnabled(bool enabled);
    // The game's store identifier.
    void setAppId(const std::string& appId);
    bool isLandscapeOrientation() const { return isLandscapeOrientation_; }
    bool isAutoRotateEnabled() const { return isAutoRotateEnabled_; }
    const std::string& appId() const { return appId_; }

    // Not owned: a delegate that goes away must clear itself first.
    vnFeaturedAppDelegate* delegate() const { return delegate_; }
    void setDelegate(vnFeaturedAppDelegate* delegate) { delegate_ = delegate; }
    // The state file, made on first use.
    vnFeatSavedFile* featuredSaveFile();
    // The pop-up closed: the state file is saved and the delegate told.
    void cancelPopUp();

    // The application went to the background / is coming back.
    void onNotificationDidEnterBackground();
    void oNnotificationWillEnterForeground();
    // A local notification that arrived while the application was inactive / active.
    void handleReceiveNotificationFromOutside(UILocalNotification* notification);
    void handleReceivedNotification(UILocalNotification* notification);

protected:
    ~vnFeaturedAppManager() override;

private:
    bool isLandscapeOrientation_ = false;
    bool isAutoRotateEnabled_ = false;
    std::string appId_;
    vnFeaturedAppDelegate* delegate_ = nullptr;
    vnFeatSavedFile* saveFile_ = nullptr;  // retained
};
