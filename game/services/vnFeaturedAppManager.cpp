#include "services/vnFeaturedAppManager.h"

#include "services/ServiceCallLog.h"
#include "services/vnFeatSavedFile.h"
#include "ui/UIApplication.h"

namespace {
vnFeaturedAppManager* gShared = nullptr;
}

vnFeaturedAppManager* vnFeaturedAppManager::sharedInstance() {
    if (!gShared) {
        gShared = new vnFeaturedAppManager();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void vnFeaturedAppManager::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

vnFeaturedAppManager::~vnFeaturedAppManager() { CC_SAFE_RELEASE(saveFile_); }

vnFeatSavedFile* vnFeaturedAppManager::featuredSaveFile() {
    if (!saveFile_) saveFile_ = ns_retain(vnFeatSavedFile::load());
    return saveFile_;
}

void vnFeaturedAppManager::cancelPopUp() {
    ServiceCallLog::shared().record("vnFeaturedAppManager cancelPopUp");
    if (vnFeatSavedFile* file = featuredSaveFile()) file->save();
    if (delegate_) delegate_->didCancelPopUp();
}

void vnFeaturedAppManager::setIsLandscapeOrientation(bool landscape) {
    isLandscapeOrientation_ = landscape;
    ServiceCallLog::shared().record(std::string("vnFeaturedAppManager setIsLandscapeOrientation ") + serviceBool(landscape));
}

void vnFeaturedAppManager::setIsAutoRotateEnabled(bool enabled) {
    isAutoRotateEnabled_ = enabled;
    ServiceCallLog::shared().record(std::string("vnFeaturedAppManager setIsAutoRotateEnabled ") + serviceBool(enabled));
}

void vnFeaturedAppManager::setAppId(const std::string& appId) {
    appId_ = appId;
    ServiceCallLog::shared().record("vnFeaturedAppManager setAppId " + appId);
}

void vnFeaturedAppManager::onNotificationDidEnterBackground() {
    ServiceCallLog::shared().record("vnFeaturedAppManager onNotificationDidEnterBackground");
}

void vnFeaturedAppManager::oNnotificationWillEnterForeground() {
    ServiceCallLog::shared().record("vnFeaturedAppManager oNnotificationWillEnterForeground");
}

void vnFeaturedAppManager::handleReceiveNotificationFromOutside(UILocalNotification* notification) {
    ServiceCallLog::shared().record("vnFeaturedAppManager handleReceiveNotificationFromOutside " +
                                    (notification ? notification->alertBody : std::string("(nil)")));
}

void vnFeaturedAppManager::handleReceivedNotification(UILocalNotification* notification) {
    ServiceCallLog::shared().record("vnFeaturedAppManager handleReceivedNotification " +
                                    (notification ? notification->alertBody : std::string("(nil)")));
}
