#pragma once
// The network reachability monitor: whether the internet can be reached, and how.
// Stand-in: answers the status a test set (Wi-Fi unless told otherwise).
#include "foundation/NSObject.h"
#include "net/NetworkManager.h"

class Reachability : public NSObject {
public:
    // The monitor of the internet connection (shared, made on first use).
    static Reachability* reachabilityForInternetConnection();
    // Releases the shared monitor; the stand-in status goes back to Wi-Fi.
    static void purgeSharedInstance();

    Reachability() = default;
    bool init() { return true; }

    NetworkStatus currentReachabilityStatus() const { return status_; }
    // Stand-in: what the monitor reports from now on.
    void setStandInStatus(NetworkStatus status) { status_ = status; }

protected:
    ~Reachability() override = default;

private:
    NetworkStatus status_ = kNetworkReachableViaWiFi;
};
