#pragma once
// The network reachability monitor: whether the internet can be reached, and
// how. It asks a probe (the system's default route and links unless a test
// sets another), so reading the status never waits.
#include <memory>

#include "foundation/NSObject.h"
#include "net/ReachabilityProbe.h"

class Reachability : public NSObject {
public:
    // The monitor of the internet connection (shared, made on first use).
    static Reachability* reachabilityForInternetConnection();
    // Releases the shared monitor and its probe.
    static void purgeSharedInstance();

    Reachability() = default;
    bool init() { return true; }

    NetworkStatus currentReachabilityStatus();
    void setProbe(std::shared_ptr<ReachabilityProbe> probe) { probe_ = std::move(probe); }

protected:
    ~Reachability() override = default;

private:
    std::shared_ptr<ReachabilityProbe> probe_;
};
