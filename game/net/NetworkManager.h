#pragma once
// The connectivity checker handed to the options, eating and cookie-box
// scenes. It answers "connected" until it watches the network itself.
#include "foundation/NSObject.h"

enum NetworkStatus {
    kNetworkNotReachable = 0,
    kNetworkReachableViaWiFi = 1,
    kNetworkReachableViaWWAN = 2,
};

class NetworkManager : public NSObject {
public:
    NetworkManager() = default;
    bool init() { return true; }

    NetworkStatus status() const { return status_; }
    bool isConnected() const { return status_ != kNetworkNotReachable; }

protected:
    ~NetworkManager() override = default;

private:
    NetworkStatus status_ = kNetworkReachableViaWiFi;
};
