#pragma once
// How far the process's resident memory rose while a test ran, for the tests
// that a hostile reply cannot make the game hold much. Linux only: the peak is
// the kernel's high-water mark (VmHWM), reset through /proc/self/clear_refs.
//
//   PeakMemoryWatch watch;
//   ... run the transfer ...
//   EXPECT_LT(watch.growth(), 32u << 20);
#include <cstdint>
#include <fstream>
#include <string>

namespace processmemory {

// A "Vm...:  N kB" field of /proc/self/status, in bytes; 0 when unreadable.
inline uint64_t statusBytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

inline uint64_t residentBytes() { return statusBytes("VmRSS"); }
inline uint64_t peakResidentBytes() { return statusBytes("VmHWM"); }

// Makes the peak the current size; false when the kernel does not allow it.
inline bool resetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

}  // namespace processmemory

class PeakMemoryWatch {
public:
    PeakMemoryWatch() : resetOk_(processmemory::resetPeak()), start_(processmemory::residentBytes()) {}
    // Bytes the peak rose above the size at construction.
    uint64_t growth() const {
        uint64_t peak = processmemory::peakResidentBytes();
        return peak > start_ ? peak - start_ : 0;
    }
    bool usable() const { return resetOk_ && start_ > 0; }

private:
    bool resetOk_;
    uint64_t start_;
};
