/*
 * Decides whether the internet and a named host are reachable without blocking the caller. Default
 * routes are read from the kernel's IPv4 and IPv6 route tables under procNetDir_, filtered through
 * the injected interface-flags callback, and the lowest metric wins; its interface name or uevent
 * DEVTYPE picks WWAN or WiFi. Host answers come from a cached lookup result in the shared
 * LookupState, guarded by its mutex and written by a block on the dispatch queue. Each hostStatus
 * call reads that cached result before starting a new lookup, so its answer reflects an earlier
 * lookup, not this call's.
 */
#include "net/LinuxReachabilityProbe.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include "foundation/DispatchQueue.h"

namespace {

// Route flags of the kernel's tables.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// One usable default route; defaultRouteInterface keeps the one with the lowest metric.
struct DefaultRoute {
    std::string iface;
    unsigned long metric = 0;
};

// Splits on any run of whitespace, so the tables' padded columns keep fixed indices.
std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// Accepts only text that stoul consumes entirely, so "1G" (stops after "1") fails; empty text,
// more than 16 characters, or a value stoul cannot parse also return false.
bool parseHex(const std::string& text, unsigned long& value) {
    if (text.empty() || text.size() > 16) return false;
    try {
        size_t used = 0;
        value = std::stoul(text, &used, 16);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Interfaces are also dropped later by IFF_LOOPBACK; this filter only catches the one named "lo".
bool usableRoute(unsigned long flags, const std::string& iface) {
    return (flags & kRouteUp) && !(flags & kRouteReject) && iface != "lo";
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ...; a header line first.
void ipv4DefaultRoutes(const std::string& path, std::vector<DefaultRoute>& out) {
    std::ifstream in(path);
    std::string line;
    // Skips the header line; an unreadable file fails this read and the loop adds nothing.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields(line);
        unsigned long dest, flags, metric, mask;
        // Destination, flags and mask are hex columns; the metric column is parsed as decimal
        // below.
        if (f.size() < 8 || !parseHex(f[1], dest) || !parseHex(f[3], flags) || !parseHex(f[7], mask)) continue;
        try {
            metric = std::stoul(f[6]);
        } catch (...) {
            continue;
        }
        // A destination and mask of zero make a default route.
        if (dest == 0 && mask == 0 && usableRoute(flags, f[0])) out.push_back({f[0], metric});
    }
}

// Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface; no header.
void ipv6DefaultRoutes(const std::string& path, std::vector<DefaultRoute>& out) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = fields(line);
        unsigned long prefix, metric, flags;
        // An all-zero destination with prefix length 0 is the IPv6 default route; entries missing
        // any of the ten columns are skipped.
        if (f.size() < 10 || f[0].find_first_not_of('0') != std::string::npos || !parseHex(f[1], prefix) ||
            !parseHex(f[5], metric) || !parseHex(f[8], flags))
            continue;
        if (prefix == 0 && usableRoute(flags, f[9])) out.push_back({f[9], metric});
    }
}

}  // namespace

struct LinuxReachabilityProbe::LookupState {
    enum class Result { Unknown, Resolved, Failed };
    std::mutex m;
    std::string hostName;
    Result result = Result::Unknown;
    bool running = false;
};

// Returns -1 both when getifaddrs fails and when no entry has that name.
int LinuxReachabilityProbe::systemInterfaceFlags(const std::string& name) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return -1;
    int flags = -1;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (a->ifa_name && name == a->ifa_name) {
            flags = static_cast<int>(a->ifa_flags);
            break;
        }
    }
    freeifaddrs(list);
    return flags;
}

bool LinuxReachabilityProbe::systemResolve(const std::string& hostName) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port only shapes the query; no connection is made, only whether the name resolves
    // matters.
    if (getaddrinfo(hostName.c_str(), "80", &hints, &found) != 0) return false;
    freeaddrinfo(found);
    return true;
}

LinuxReachabilityProbe::LinuxReachabilityProbe(std::string procNetDir, std::string sysClassNetDir,
                                               InterfaceFlags flags, Resolver resolver)
    : procNetDir_(std::move(procNetDir)),
      sysClassNetDir_(std::move(sysClassNetDir)),
      flags_(std::move(flags)),
      resolver_(std::move(resolver)),
      queue_(dispatch_queue_create("LinuxReachabilityProbe")),
      lookup_(std::make_shared<LookupState>()) {}

LinuxReachabilityProbe::~LinuxReachabilityProbe() {
    // A lookup still running finishes on its own; it only touches the shared state.
    dispatch_release(queue_);
}

std::string LinuxReachabilityProbe::defaultRouteInterface() const {
    std::vector<DefaultRoute> routes;
    ipv4DefaultRoutes(procNetDir_ + "/route", routes);
    ipv6DefaultRoutes(procNetDir_ + "/ipv6_route", routes);
    const DefaultRoute* best = nullptr;
    for (const DefaultRoute& r : routes) {
        // Without a flags callback every route counts as unusable, so the result is "".
        int f = flags_ ? flags_(r.iface) : -1;
        bool usable = f >= 0 && (f & IFF_UP) && (f & IFF_RUNNING) && !(f & IFF_LOOPBACK);
        // Strict less-than keeps the first of equal metrics, and IPv4 routes are read before IPv6
        // ones.
        if (usable && (!best || r.metric < best->metric)) best = &r;
    }
    return best ? best->iface : std::string();
}

NetworkStatus LinuxReachabilityProbe::internetStatus() {
    std::string iface = defaultRouteInterface();
    if (iface.empty()) return kNetworkNotReachable;
    if (iface.rfind("ppp", 0) == 0 || iface.rfind("wwan", 0) == 0) return kNetworkReachableViaWWAN;
    std::ifstream uevent(sysClassNetDir_ + "/" + iface + "/uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return kNetworkReachableViaWWAN;
    return kNetworkReachableViaWiFi;
}

NetworkStatus LinuxReachabilityProbe::hostStatus(const std::string& hostName) {
    NetworkStatus route = internetStatus();
    if (route == kNetworkNotReachable || hostName.empty()) return kNetworkNotReachable;
    LookupState::Result result;
    {
        std::lock_guard<std::mutex> lock(lookup_->m);
        // A different name drops the previous host's answer, so it is never reported for this one.
        if (lookup_->hostName != hostName) {
            lookup_->hostName = hostName;
            lookup_->result = LookupState::Result::Unknown;
        }
        result = lookup_->result;
    }
    // Started after reading the result, so this call answers from an earlier lookup.
    startLookup(hostName);
    return result == LookupState::Result::Failed ? kNetworkNotReachable : route;
}

bool LinuxReachabilityProbe::lookupRunning() const {
    std::lock_guard<std::mutex> lock(lookup_->m);
    return lookup_->running;
}

void LinuxReachabilityProbe::startLookup(const std::string& hostName) {
    {
        std::lock_guard<std::mutex> lock(lookup_->m);
        // One lookup at a time; with no resolver the result stays Unknown and the host follows the
        // route status.
        if (lookup_->running || !resolver_) return;
        lookup_->running = true;
    }
    // Copies keep the block independent of the probe, which may be destroyed before it runs.
    std::shared_ptr<LookupState> state = lookup_;
    Resolver resolver = resolver_;
    queue_->async([state, resolver, hostName] {
        bool found = false;
        // A resolver that throws counts as not found, which marks the host Failed.
        try {
            found = resolver(hostName);
        } catch (...) {
        }
        std::lock_guard<std::mutex> lock(state->m);
        state->running = false;
        // The name asked for may have changed meanwhile; this answer is then stale.
        if (state->hostName == hostName)
            state->result = found ? LookupState::Result::Resolved : LookupState::Result::Failed;
    });
}
