#pragma once
// Cross-promotion of the maker's other apps and its local notifications.
// Stand-in: calls are recorded in the ServiceCallLog and do nothing else.
#include <string>

#include "foundation/NSObject.h"

class UILocalNotification;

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

    // The application went to the background / is coming back.
    void onNotificationDidEnterBackground();
    void oNnotificationWillEnterForeground();
    // A local notification that arrived while the application was inactive / active.
    void handleReceiveNotificationFromOutside(UILocalNotification* notification);
    void handleReceivedNotification(UILocalNotification* notification);

protected:
    ~vnFeaturedAppManager() override = default;

private:
    bool isLandscapeOrientation_ = false;
    bool isAutoRotateEnabled_ = false;
    std::string appId_;
};
