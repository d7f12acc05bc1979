// Reachability from the kernel's route tables and the interfaces' state, read
// from fixture folders; host lookups happen off the asking thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <net/if.h>

#include "RunLoopPump.h"
#include "TempDir.h"
#include "net/LinuxReachabilityProbe.h"

namespace {

// The column header every IPv4 fixture table starts with, as the kernel's route table has; the
// cases without a row still carry it.
constexpr const char* kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// The flags an interface needs to count; the InterfaceNotRunning case gives IFF_UP alone and
// expects no reachability.
constexpr int kUpRunning = IFF_UP | IFF_RUNNING;

// One route row: interface, destination, a fixed gateway, flags, zero reference and use counts,
// metric, mask, then zero MTU, window and IRTT, all tab-separated.
std::string ipv4Route(const std::string& iface, const std::string& dest, const std::string& flags, int metric,
                      const std::string& mask) {
    return iface + "\t" + dest + "\t0100A8C0\t" + flags + "\t0\t0\t" + std::to_string(metric) + "\t" + mask +
           "\t0\t0\t0\n";
}
// A default route: destination and mask all zeros, with flags 0003 (up, via a gateway), so
// DefaultRouteNotUp differs from it only in its flags.
std::string ipv4Default(const std::string& iface, int metric = 100) {
    return ipv4Route(iface, "00000000", "0003", metric, "00000000");
}
// A ::/0 row in the IPv6 table's space-separated layout, ending with flags and interface; 00000003
// gives a usable route, while the loopback case passes reject flags.
std::string ipv6Default(const std::string& iface, const std::string& flags) {
    return "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
           "fe800000000000000000000000000001 00000400 00000001 00000000 " +
           flags + " " + iface + "\n";
}

struct RouteCase {
    std::string name;
    // With no value the fixture writes no proc/route file at all, while the IPv6 table is always
    // written, empty when the string is.
    std::optional<std::string> route;  // none: no file
    std::string ipv6Route;
    std::map<std::string, std::string> uevents;  // interface -> uevent text
    // Interfaces absent from this map answer -1 from interfaceFlags, which InterfaceGone relies
    // on.
    std::map<std::string, int> flags;            // interfaces that exist
    NetworkStatus expected;
    // The expected defaultRouteInterface(), empty whenever nothing is reachable.
    std::string iface;
};

std::string routeCaseName(const ::testing::TestParamInfo<RouteCase>& info) { return info.param.name; }
// Lets gtest print a failing parameter as its name instead of raw bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ProbeFixture {
public:
    explicit ProbeFixture(const RouteCase& c) {
        if (c.route) dir.write("proc/route", *c.route);
        dir.write("proc/ipv6_route", c.ipv6Route);
        for (const auto& [iface, text] : c.uevents) dir.write("sys/" + iface + "/uevent", text);
        flags = c.flags;
    }
    // The callback captures this, so the fixture must outlive any probe given it.
    LinuxReachabilityProbe::InterfaceFlags interfaceFlags() {
        return [this](const std::string& name) {
            auto it = flags.find(name);
            return it == flags.end() ? -1 : it->second;
        };
    }
    TempDir dir{"zc-reach"};
    std::map<std::string, int> flags;
};

class RouteTableTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTableTest, TheDefaultRouteAndItsInterfaceDecide) {
    const RouteCase& c = GetParam();
    ProbeFixture fx(c);
    int lookups = 0;
    // The resolver only counts and succeeds, so the not-reachable branch can check that nothing
    // was looked up.
    LinuxReachabilityProbe probe(fx.dir.at("proc"), fx.dir.at("sys"), fx.interfaceFlags(),
                                 [&](const std::string&) { return ++lookups, true; });
    EXPECT_EQ(probe.internetStatus(), c.expected);
    EXPECT_EQ(probe.defaultRouteInterface(), c.iface);
    if (c.expected == kNetworkNotReachable) {
        // Without a route nothing is looked up and the host is down too.
        EXPECT_EQ(probe.hostStatus("www.example.com"), kNetworkNotReachable);
        EXPECT_FALSE(probe.lookupRunning());
        EXPECT_EQ(lookups, 0);
    }
}

const std::string kHeader = kRouteHeader;

// In LowestMetricUsableRouteWins eth0 has the lowest metric (50) but is only IFF_UP, so it is
// skipped and wlan0 at 600 beats wwan0 at 700.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteTableTest,
    ::testing::Values(
        RouteCase{"WirelessLink", (kHeader + ipv4Default("wlan0")), "",
                  {{"wlan0", "DEVTYPE=wlan\nINTERFACE=wlan0\n"}}, {{"wlan0", kUpRunning}},
                  kNetworkReachableViaWiFi, "wlan0"},
        RouteCase{"WiredLinkCountsAsWiFi", kHeader + ipv4Default("eth0"), "", {{"eth0", "INTERFACE=eth0\n"}},
                  {{"eth0", kUpRunning}}, kNetworkReachableViaWiFi, "eth0"},
        RouteCase{"NoRouteFiles", std::nullopt, "", {}, {{"eth0", kUpRunning}}, kNetworkNotReachable, ""},
        RouteCase{"MobileBroadbandByDeviceType", (kHeader + ipv4Default("usb0")), "",
                  {{"usb0", "INTERFACE=usb0\nDEVTYPE=wwan\n"}}, {{"usb0", kUpRunning}}, kNetworkReachableViaWWAN,
                  "usb0"},
        RouteCase{"PointToPointLink", (kHeader + ipv4Default("ppp0")), "", {}, {{"ppp0", kUpRunning}},
                  kNetworkReachableViaWWAN, "ppp0"},
        RouteCase{"InterfaceNotRunning", (kHeader + ipv4Default("eth0")), "", {}, {{"eth0", IFF_UP}},
                  kNetworkNotReachable, ""},
        RouteCase{"InterfaceGone", (kHeader + ipv4Default("eth0")), "", {}, {}, kNetworkNotReachable, ""},
        RouteCase{"OnlyASubnetRoute", (kHeader + ipv4Route("eth0", "0010A8C0", "0001", 0, "00FFFFFF")), "",
                  {}, {{"eth0", kUpRunning}}, kNetworkNotReachable, ""},
        RouteCase{"DefaultRouteNotUp", (kHeader + ipv4Route("eth0", "00000000", "0000", 0, "00000000")), "",
                  {}, {{"eth0", kUpRunning}}, kNetworkNotReachable, ""},
        RouteCase{"LowestMetricUsableRouteWins",
                  (kHeader + ipv4Default("eth0", 50) + ipv4Default("wwan0", 700) + ipv4Default("wlan0", 600)),
                  "", {}, {{"eth0", IFF_UP}, {"wwan0", kUpRunning}, {"wlan0", kUpRunning}},
                  kNetworkReachableViaWiFi, "wlan0"},
        RouteCase{"IPv6OnlyDefaultRoute", kRouteHeader, ipv6Default("eth0", "00000003"), {}, {{"eth0", kUpRunning}},
                  kNetworkReachableViaWiFi, "eth0"},
        RouteCase{"IPv6RejectRouteOnLoopback", kRouteHeader, ipv6Default("lo", "00200200"), {},
                  {{"lo", kUpRunning | IFF_LOOPBACK}}, kNetworkNotReachable, ""},
        RouteCase{"GarbledTables", "garbage\nwlan0 zz 00 0003 x y z w\n\n", "not a route table\n", {},
                  {{"wlan0", kUpRunning}}, kNetworkNotReachable, ""}),
    routeCaseName);

// A resolver that answers only when the test lets it, and notes its thread.
struct HeldResolver {
    // Notes the caller's thread and host, then blocks until release or openAll; open is reset
    // after each wake, so one release lets exactly one lookup through.
    bool operator()(const std::string& host) {
        std::unique_lock<std::mutex> lock(m);
        thread = std::this_thread::get_id();
        asked = host;
        released.wait(lock, [this] { return open || always; });
        open = false;
        return answer;
    }
    // From now on every lookup answers at once.
    void openAll(bool result) {
        std::lock_guard<std::mutex> lock(m);
        answer = result;
        always = true;
        released.notify_all();
    }
    // Lets the one waiting lookup answer result; the next lookup blocks again.
    void release(bool result) {
        std::lock_guard<std::mutex> lock(m);
        answer = result;
        open = true;
        released.notify_all();
    }
    std::mutex m;
    std::condition_variable released;
    bool open = false;
    bool always = false;
    bool answer = false;
    std::thread::id thread;
    std::string asked;
};

TEST(LinuxReachabilityProbe, HostLookupsRunOffTheAskingThread) {
    std::string route = kHeader + ipv4Default("wlan0");
    ProbeFixture fx(RouteCase{"", route, "", {}, {{"wlan0", kUpRunning}}, kNetworkReachableViaWiFi, "wlan0"});
    // Shared so the lambda keeps it alive on the lookup thread, whatever the order in which probe
    // and test end.
    auto resolver = std::make_shared<HeldResolver>();
    LinuxReachabilityProbe probe(fx.dir.at("proc"), fx.dir.at("sys"), fx.interfaceFlags(),
                                 [resolver](const std::string& host) { return (*resolver)(host); });

    // The lookup is held, yet the answer comes: a gateway is there, nothing has failed yet.
    EXPECT_EQ(probe.hostStatus("www.example.com"), kNetworkReachableViaWiFi);
    // The first ask started a lookup, still blocked inside the resolver.
    EXPECT_TRUE(probe.lookupRunning());
    EXPECT_EQ(probe.hostStatus("www.example.com"), kNetworkReachableViaWiFi);  // no second lookup while one runs

    // The held lookup now fails.
    resolver->release(false);
    // The probe runs its lookup on another thread; pumping waits until the probe reports it over.
    ASSERT_TRUE(pumpUntil([&] { return !probe.lookupRunning(); }));
    EXPECT_NE(resolver->thread, std::this_thread::get_id());
    EXPECT_EQ(resolver->asked, "www.example.com");

    // The name did not resolve: the host is down; asking starts a fresh lookup.
    EXPECT_EQ(probe.hostStatus("www.example.com"), kNetworkNotReachable);
    // The fresh lookup started by the ask above now succeeds.
    resolver->release(true);
    ASSERT_TRUE(pumpUntil([&] { return !probe.lookupRunning(); }));
    EXPECT_EQ(probe.hostStatus("www.example.com"), kNetworkReachableViaWiFi);
    resolver->openAll(false);
    ASSERT_TRUE(pumpUntil([&] { return !probe.lookupRunning(); }));

    // Another name starts from nothing known.
    EXPECT_EQ(probe.hostStatus("www.example.org"), kNetworkReachableViaWiFi);
    ASSERT_TRUE(pumpUntil([&] { return !probe.lookupRunning(); }));
    EXPECT_EQ(probe.hostStatus("www.example.org"), kNetworkNotReachable);
    // The ask just above started another lookup; waiting for it leaves none running when the probe
    // is destroyed.
    ASSERT_TRUE(pumpUntil([&] { return !probe.lookupRunning(); }));
}

}  // namespace
