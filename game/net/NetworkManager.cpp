/*
 * Reads the probe's two answers on demand and turns them into the manager's flags.
 * loadCheckConnection makes a probe if none was set and runs checkNetworkStatus, which copies the
 * internet answer into status_ and internetActive_ and the host answer into hostActive_.
 */
#include "net/NetworkManager.h"

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "net/LinuxReachabilityProbe.h"

void NetworkManager::loadCheckConnection() {
    // A probe given through setProbe before the first check is kept; only a missing one is
    // replaced.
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
        NSLogDebug("The internet is working via WIFI.");
        setInternetActive(true);
        break;
    case kNetworkReachableViaWWAN:
        NSLogDebug("The internet is working via WWAN.");
        setInternetActive(true);
        break;
    default:
        NSLogDebug("The internet is down.");
        setConnectionMessage(kNoConnectionMessage);
        setInternetActive(false);
        // Any answer other than the two reachable values, including one outside the enum, leaves
        // status() as kNetworkNotReachable.
        status_ = kNetworkNotReachable;
        break;
    }

    switch (host) {
    case kNetworkReachableViaWiFi:
        NSLogDebug("A gateway to the host server is working via WIFI.");
        setHostActive(true);
        break;
    case kNetworkReachableViaWWAN:
        NSLogDebug("A gateway to the host server is working via WWAN.");
        setHostActive(true);
        break;
    default:
        NSLogDebug("A gateway to the host server is down.");
        setHostActive(false);
        break;
    }
}

bool NetworkManager::isConnected() {
    loadCheckConnection();
    return internetActive();
}
