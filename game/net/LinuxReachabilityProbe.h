#pragma once
// Reachability on Linux without waiting on anything.
//
// Internet: a usable default route (IPv4 in <proc>/route, IPv6 in
// <proc>/ipv6_route; up, not a reject route, not on the loopback) whose
// interface is up and running. A mobile-broadband link (DEVTYPE=wwan in
// <sys>/<iface>/uevent, or a ppp link) answers WWAN, any other link WiFi: the
// game only tells the mobile network apart from the rest. Files that cannot
// be read count as no route.
//
// Host: the host's name is looked up on a worker queue, never on the caller's
// thread. A lookup that failed makes the host unreachable; until a lookup has
// answered, and after one succeeded, the host is as reachable as the internet.
// Each question starts a fresh lookup unless one is still running. An empty
// name is never looked up and is not reachable.
#include <functional>
#include <memory>
#include <string>

#include "net/ReachabilityProbe.h"

class DispatchQueue;

class LinuxReachabilityProbe : public ReachabilityProbe {
public:
    // The flags (IFF_*) of a network interface, or -1 when there is none of that name.
    using InterfaceFlags = std::function<int(const std::string& name)>;
    // Whether a name resolves; may block (it runs on the worker).
    using Resolver = std::function<bool(const std::string& hostName)>;

    // Interface flags from getifaddrs; host names through getaddrinfo.
    static int systemInterfaceFlags(const std::string& name);
    static bool systemResolve(const std::string& hostName);

    explicit LinuxReachabilityProbe(std::string procNetDir = "/proc/net", std::string sysClassNetDir = "/sys/class/net",
                                    InterfaceFlags flags = systemInterfaceFlags, Resolver resolver = systemResolve);
    ~LinuxReachabilityProbe() override;
    LinuxReachabilityProbe(const LinuxReachabilityProbe&) = delete;
    LinuxReachabilityProbe& operator=(const LinuxReachabilityProbe&) = delete;

    NetworkStatus internetStatus() override;
    NetworkStatus hostStatus(const std::string& hostName) override;

    // The interface of the usable default route ("" when there is none).
    std::string defaultRouteInterface() const;
    // True while a lookup runs on the worker.
    bool lookupRunning() const;

    struct LookupState;

private:
    void startLookup(const std::string& hostName);

    std::string procNetDir_;
    std::string sysClassNetDir_;
    InterfaceFlags flags_;
    Resolver resolver_;
    DispatchQueue* queue_ = nullptr;
    std::shared_ptr<LookupState> lookup_;
};
