#include "services/GameConfigParser.h"

#include "services/ServiceCallLog.h"

namespace {
GameConfigParser* gShared = nullptr;
}

GameConfigParser* GameConfigParser::sharedInstance() {
    if (!gShared) {
        gShared = new GameConfigParser();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void GameConfigParser::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

void GameConfigParser::downloadConfigFromServer() {
    ServiceCallLog::shared().record("GameConfigParser downloadConfigFromServer");
}
