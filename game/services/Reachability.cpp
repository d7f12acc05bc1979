/*
 * Keeps one shared monitor, made on first use and released by purge. It reads the status from a
 * probe, which is the Linux probe made on the first read unless setProbe gave it another.
 */
#include "services/Reachability.h"

#include "net/LinuxReachabilityProbe.h"

namespace {
Reachability* gSharedReachability = nullptr;
}

Reachability* Reachability::reachabilityForInternetConnection() {
    if (!gSharedReachability) {
        gSharedReachability = new Reachability();
        if (!gSharedReachability->init()) CC_SAFE_RELEASE_NULL(gSharedReachability);
    }
    return gSharedReachability;
}

void Reachability::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedReachability); }

NetworkStatus Reachability::currentReachabilityStatus() {
    if (!probe_) probe_ = std::make_shared<LinuxReachabilityProbe>();
    return probe_->internetStatus();
}
