#include "services/Reachability.h"

#include "net/LinuxReachabilityProbe.h"

namespace {
Reachability* gShared = nullptr;
}

Reachability* Reachability::reachabilityForInternetConnection() {
    if (!gShared) {
        gShared = new Reachability();
        if (!gShared->init()) CC_SAFE_RELEASE_NULL(gShared);
    }
    return gShared;
}

void Reachability::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gShared); }

NetworkStatus Reachability::currentReachabilityStatus() {
    if (!probe_) probe_ = std::make_shared<LinuxReachabilityProbe>();
    return probe_->internetStatus();
}
