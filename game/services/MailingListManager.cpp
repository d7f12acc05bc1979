#include "services/MailingListManager.h"

#include "services/ServiceCallLog.h"

namespace {
MailingListManager* gShared = nullptr;
}

void MailingListManager::initMngrForGameType(int gameType, const std::string& appId) {
    ServiceCallLog::shared().record("MailingListManager initMngrForGameType " + std::to_string(gameType) + " " +
                                    appId);
    auto* manager = new MailingListManager();
    if (!manager->initWithGameType(gameType, appId)) CC_SAFE_RELEASE_NULL(manager);
    CC_SAFE_RELEASE(gShared);
    gShared = manager;
}

MailingListManager* MailingListManager::sharedManager() { return gShared; }

void MailingListManager::purgeSharedManager() { CC_SAFE_RELEASE_NULL(gShared); }

bool MailingListManager::initWithGameType(int gameType, const std::string& appId) {
    gameType_ = gameType;
    appId_ = appId;
    return true;
}
