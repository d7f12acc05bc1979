#include "services/VarnelConfigs.h"

#include "services/ServiceCallLog.h"

namespace {
VarnelConfigs* gShared = nullptr;
}

VarnelConfigs* VarnelConfigs::sharedInstance() {
    if (!gShared) {
        gShared = new VarnelConfigs();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void VarnelConfigs::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

void VarnelConfigs::downloadConfigsAsync(const std::string& bundleIdentifier) {
    ServiceCallLog::shared().record("VarnelConfigs downloadConfigsAsync " + bundleIdentifier);
}
