// The connectivity status on a probe whose answers the tests set: what each
// check logs and leaves in the flags, and the message that outlives the outage.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "FakeReachabilityProbe.h"
#include "net/NetworkManager.h"

namespace {

// One check's setup: the probe's internet and host answers, and the flags and log lines expected
// from them.
struct CheckCase {
    std::string name;
    NetworkStatus internet, host;
    bool internetActive, hostActive;
    std::vector<std::string> lines;
};

// Names each instance after its case, so the names must stay letters, digits and underscores.
std::string checkCaseName(const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; }
// Lets gtest show a failing case by its name rather than by its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class NetworkCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(NetworkCheckTest, ACheckLogsBothStatusesAndSetsTheFlags) {
    const CheckCase& c = GetParam();
    // Created with `new` and given back with `release()` at the end, never deleted directly.
    NetworkManager* manager = new NetworkManager();
    ASSERT_TRUE(manager->init());
    // The fake probe answers with the case's internet status and host status.
    auto probe = std::make_shared<FakeReachabilityProbe>(c.internet, c.host);
    manager->setProbe(probe);

    // Collects the lines logged while it lives, so only the check's own lines are compared.
    LogCapture log;
    manager->loadCheckConnection();
    EXPECT_EQ(log.lines, c.lines);
    EXPECT_EQ(manager->internetActive(), c.internetActive);
    EXPECT_EQ(manager->hostActive(), c.hostActive);
    // The message is set only when the internet is down; in `HostDownOnly` it stays empty even
    // though the host is down.
    EXPECT_EQ(manager->connectionMessage(), c.internetActive ? "" : "No internet connection found");
    // The status is the internet's own answer when active, and otherwise not reachable; in
    // `UnreadableStatus` the value 7 comes back as not reachable.
    EXPECT_EQ(manager->status(), c.internetActive ? c.internet : kNetworkNotReachable);
    // With no host name set, the check asks about the default host.
    EXPECT_EQ(probe->lastHostName(), NetworkManager::kDefaultHostName);
    manager->release();
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, NetworkCheckTest,
    ::testing::Values(
        CheckCase{"WiFi", kNetworkReachableViaWiFi, kNetworkReachableViaWiFi, true, true,
                  {"The internet is working via WIFI.", "A gateway to the host server is working via WIFI."}},
        CheckCase{"MobileNetwork", kNetworkReachableViaWWAN, kNetworkReachableViaWWAN, true, true,
                  {"The internet is working via WWAN.", "A gateway to the host server is working via WWAN."}},
        CheckCase{"AirplaneMode", kNetworkNotReachable, kNetworkNotReachable, false, false,
                  {"The internet is down.", "A gateway to the host server is down."}},
        CheckCase{"HostDownOnly", kNetworkReachableViaWiFi, kNetworkNotReachable, true, false,
                  {"The internet is working via WIFI.", "A gateway to the host server is down."}},
        // A status the probe cannot tell counts as not reachable.
        CheckCase{"UnreadableStatus", static_cast<NetworkStatus>(7), static_cast<NetworkStatus>(-1), false, false,
                  {"The internet is down.", "A gateway to the host server is down."}}),
    checkCaseName);

TEST(NetworkManager, BeforeAnyCheckThereIsNoConnection) {
    NetworkManager* manager = new NetworkManager();
    ASSERT_TRUE(manager->init());
    EXPECT_FALSE(manager->internetActive());
    EXPECT_FALSE(manager->hostActive());
    EXPECT_EQ(manager->connectionMessage(), "");
    EXPECT_EQ(manager->probe(), nullptr);  // nothing is set up before the first check
    manager->release();
}

TEST(NetworkManager, TheMessageOutlivesTheOutageAndEachCheckReadsTheProbeAnew) {
    NetworkManager* manager = new NetworkManager();
    // A default fake probe; the first check below finds the internet down with it.
    auto probe = std::make_shared<FakeReachabilityProbe>();
    manager->setProbe(probe);
    LogCapture log;

    manager->loadCheckConnection();
    EXPECT_FALSE(manager->internetActive());
    EXPECT_EQ(manager->connectionMessage(), "No internet connection found");

    // Changes both answers, since the host also reads as active after the next check.
    probe->setStatus(kNetworkReachableViaWiFi);
    // The answers hold until the next check: nothing listens in between.
    EXPECT_FALSE(manager->internetActive());
    manager->loadCheckConnection();
    EXPECT_TRUE(manager->internetActive());
    EXPECT_TRUE(manager->hostActive());
    // The message set during the outage stays after the internet comes back.
    EXPECT_EQ(manager->connectionMessage(), "No internet connection found");

    probe->setStatus(kNetworkNotReachable);
    // `isConnected` runs a fresh check against the probe before answering.
    EXPECT_FALSE(manager->isConnected());  // checks first
    // Only the internet answer changes; the host stays down, as the flag below shows.
    probe->setInternetStatus(kNetworkReachableViaWWAN);
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(manager->status(), kNetworkReachableViaWWAN);
    EXPECT_FALSE(manager->hostActive());
    // Four internet queries: the two `loadCheckConnection` calls and the two `isConnected` calls.
    EXPECT_EQ(probe->internetQueries(), 4);
    manager->release();
}

TEST(NetworkManager, TheHostAskedIsASetting) {
    NetworkManager* manager = new NetworkManager();
    auto probe = std::make_shared<FakeReachabilityProbe>(kNetworkReachableViaWiFi, kNetworkReachableViaWiFi);
    manager->setProbe(probe);
    manager->setHostName("www.example.org");
    LogCapture log;
    manager->loadCheckConnection();
    EXPECT_EQ(probe->lastHostName(), "www.example.org");
    manager->release();
}

TEST(NetworkManager, TheFirstCheckWithoutAProbeUsesTheSystemOne) {
    NetworkManager* manager = new NetworkManager();
    manager->setHostName("");  // no name to look up: the test sends nothing out
    LogCapture log;
    manager->loadCheckConnection();
    // With no probe set, the first check creates one itself.
    ASSERT_NE(manager->probe(), nullptr);
    // Whatever this machine's network is, one line per question.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("The internet is ", 0), 0u);
    // An empty host name reads as down, whatever the machine's network.
    EXPECT_EQ(log.lines[1], "A gateway to the host server is down.");
    manager->release();
}

}  // namespace
