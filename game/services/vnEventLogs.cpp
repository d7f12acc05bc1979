#include "services/vnEventLogs.h"

#include "services/ServiceCallLog.h"

namespace {
vnEventLogs* gShared = nullptr;
}

vnEventLogs* vnEventLogs::sharedInstance() {
    if (!gShared) {
        gShared = new vnEventLogs();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void vnEventLogs::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

void vnEventLogs::logNewUser() { ServiceCallLog::shared().record("vnEventLogs logNewUser"); }
