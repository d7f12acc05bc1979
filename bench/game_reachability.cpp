// Cost of the connectivity check that the options row and the share panel run
// on the main thread: route tables and interface flags of this machine.
#include <benchmark/benchmark.h>

#include "net/LinuxReachabilityProbe.h"

namespace {

void BM_InternetStatus(benchmark::State& state) {
    LinuxReachabilityProbe probe;
    for (auto _ : state) benchmark::DoNotOptimize(probe.internetStatus());
}
BENCHMARK(BM_InternetStatus);

// The host question never waits for the name lookup it starts.
void BM_HostStatus(benchmark::State& state) {
    LinuxReachabilityProbe probe("/proc/net", "/sys/class/net", LinuxReachabilityProbe::systemInterfaceFlags,
                                 [](const std::string&) { return true; });
    for (auto _ : state) benchmark::DoNotOptimize(probe.hostStatus("www.example.com"));
}
BENCHMARK(BM_HostStatus);

}  // namespace
