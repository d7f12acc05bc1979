#pragma once
// Whether there is an internet connection right now, for the screens that need
// the network before they start a Facebook action. The game root makes one;
// the options, eating and cookie-box scenes are handed it. Readers call
// loadCheckConnection() and read internetActive() at once, on the main thread.
//
// A check asks the probe (the Linux one unless a test gives its own) about the
// default route and about a gateway towards one public web server; the answers
// hold until the next check, nothing listens in between. Before any check the
// manager answers that there is no connection. Once a check has found the
// internet down, connectionMessage() keeps saying so, also after the
// connection is back.
#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "net/ReachabilityProbe.h"

class NetworkManager : public NSObject {
public:
    // The outside host whose gateway is checked: any widely available public web server.
    static constexpr const char* kDefaultHostName = "www.example.com";
    static constexpr const char* kNoConnectionMessage = "No internet connection found";

    NetworkManager() = default;
    // Sets nothing up: the first check makes the probe.
    bool init() { return true; }

    // The probe that checks ask; shared so that a test can keep changing its fake.
    void setProbe(std::shared_ptr<ReachabilityProbe> probe) { probe_ = std::move(probe); }
    const std::shared_ptr<ReachabilityProbe>& probe() const { return probe_; }
    void setHostName(const std::string& hostName) { hostName_ = hostName; }
    const std::string& hostName() const { return hostName_; }

    // Runs a check now, before returning.
    void loadCheckConnection();
    // Reads both statuses and updates the fields (the argument is not used).
    void checkNetworkStatus(NSObject* sender = nullptr);

    bool internetActive() const { return internetActive_; }
    void setInternetActive(bool active) { internetActive_ = active; }
    bool hostActive() const { return hostActive_; }
    void setHostActive(bool active) { hostActive_ = active; }
    // "" until a check finds the internet down.
    const std::string& connectionMessage() const { return connectionMessage_; }
    void setConnectionMessage(const std::string& message) { connectionMessage_ = message; }

    // The internet status of the last check.
    NetworkStatus status() const { return status_; }
    // Checks now and answers internetActive().
    bool isConnected();

protected:
    ~NetworkManager() override = default;

private:
    std::shared_ptr<ReachabilityProbe> probe_;
    std::string hostName_ = kDefaultHostName;
    NetworkStatus status_ = kNetworkNotReachable;
    bool internetActive_ = false;
    bool hostActive_ = false;
    std::string connectionMessage_;
};
