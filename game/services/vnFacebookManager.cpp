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

void vnFacebookManager::loginWithPermissions(const std::vector<std::string>& permissions,
                                             const std::string& urlSchemeSuffix) {
    std::string entry = "vnFacebookManager loginWithPermissions";
    for (const std::string& p : permissions) entry += " " + p;
    ServiceCallLog::shared().record(entry + " " + urlSchemeSuffix);
}

void vnFacebookManager::logout() {
    ServiceCallLog::shared().record("vnFacebookManager logout");
    loggedIn_ = false;
}

void vnFacebookManager::finishLogin(bool loggedIn, const std::string& error) {
    loggedIn_ = loggedIn;
    if (delegate_) delegate_->didLoginError(loggedIn, error);
}
