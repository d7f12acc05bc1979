#include "net/NetworkManager.h"

#include "foundation/Log.h"
#include "net/LinuxReachabilityProbe.h"

void NetworkManager::loadCheckConnection() {
    if (!probe_) probe_ = std::make_shared<LinuxReachabilityProbe>();
    checkNetworkStatus(nullptr);
}

void NetworkManager::checkNetworkStatus(NSObject*) {
    // Without a probe nothing can be read, which counts as not reachable.
    NetworkStatus internet = probe_ ? probe_->internetStatus() : kNetworkNotReachable;
    NetworkStatus host = probe_ ? probe_->hostStatus(hostName_) : kNetworkNotReachable;
    status_ = internet;

    switch (internet) {
    case kNetworkReachableViaWiFi:
        NSLog("The internet is working via WIFI.");
        setInternetActive(true);
        break;
    case kNetworkReachableViaWWAN:
        NSLog("The internet is working via WWAN.");
        setInternetActive(true);
        break;
    default:
        NSLog("The internet is down.");
        setConnectionMessage(kNoConnectionMessage);
        setInternetActive(false);
        status_ = kNetworkNotReachable;
        break;
    }

    switch (host) {
    case kNetworkReachableViaWiFi:
        NSLog("A gateway to the host server is working via WIFI.");
        setHostActive(true);
        break;
    case kNetworkReachableViaWWAN:
        NSLog("A gateway to the host server is working via WWAN.");
        setHostActive(true);
        break;
    default:
        NSLog("A gateway to the host server is down.");
        setHostActive(false);
        break;
    }
}

bool NetworkManager::isConnected() {
    loadCheckConnection();
    return internetActive();
}
