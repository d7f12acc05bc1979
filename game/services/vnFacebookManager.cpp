#include "services/vnFacebookManager.h"

#include "services/ServiceCallLog.h"

namespace {
vnFacebookManager* gShared = nullptr;
}

vnFacebookManager* vnFacebookManager::sharedInstance() {
    if (!gShared) {
        gShared = new vnFacebookManager();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void vnFacebookManager::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

void vnFacebookManager::startFacebookWithUrlSchemeSuffix(const std::string& suffix) {
    ServiceCallLog::shared().record("vnFacebookManager startFacebookWithUrlSchemeSuffix " + suffix);
}

bool vnFacebookManager::handleOpenURL(const std::string& url) {
    ServiceCallLog::shared().record("vnFacebookManager handleOpenURL " + url);
    return openURLAnswer_;
}
