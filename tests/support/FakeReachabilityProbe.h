#pragma once
// A probe whose answers are set by hand, for tests of the screens that ask
// whether the network is there.
#include <string>

#include "net/ReachabilityProbe.h"

class FakeReachabilityProbe : public ReachabilityProbe {
public:
    explicit FakeReachabilityProbe(NetworkStatus internet = kNetworkNotReachable,
                                   NetworkStatus host = kNetworkNotReachable)
        : internet_(internet), host_(host) {}

    void setInternetStatus(NetworkStatus status) { internet_ = status; }
    void setHostStatus(NetworkStatus status) { host_ = status; }
    // Both answers at once.
    void setStatus(NetworkStatus status) { internet_ = host_ = status; }

    NetworkStatus internetStatus() override {
        ++internetQueries_;
        return internet_;
    }
    NetworkStatus hostStatus(const std::string& hostName) override {
        lastHostName_ = hostName;
        return host_;
    }

    int internetQueries() const { return internetQueries_; }
    const std::string& lastHostName() const { return lastHostName_; }

private:
    NetworkStatus internet_;
    NetworkStatus host_;
    int internetQueries_ = 0;
    std::string lastHostName_;
};
