#pragma once
// What the connectivity status asks about the network: whether the default
// route is usable and over what kind of link, and whether a gateway towards a
// named host is there. Both answers must come at once: the status is read on
// the main thread, so a probe never waits for a name lookup or a reply there.
#include <cstdint>
#include <string>

// Any other value a probe may answer counts as not reachable.
enum NetworkStatus : int32_t {
    kNetworkNotReachable = 0,
    kNetworkReachableViaWiFi = 1,
    kNetworkReachableViaWWAN = 2,
};

class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() = default;
    // The general internet connection (the default route) now.
    virtual NetworkStatus internetStatus() = 0;
    // A gateway towards `hostName` now.
    virtual NetworkStatus hostStatus(const std::string& hostName) = 0;
};
