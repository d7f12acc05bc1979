#pragma once
// Small helpers shared by the fuzz targets.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/Log.h"

namespace zcfuzz {
// Reads every byte so that the sanitizers see a buffer that is shorter than claimed.
inline void touch(const void* p, size_t n) {
    const volatile uint8_t* b = static_cast<const volatile uint8_t*>(p);
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum ^= b[i];
    (void)sum;
}

// Log lines of refused input are expected by the thousand; keep them off the terminal.
inline void quietLogs() {
    ns::setLogSink([](const std::string&) {});
}

// A file that lives in memory, rewritten for each input.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, 0)) {
        quietLogs();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void assign(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0) return;
        size_t done = 0;
        while (done < size) {
            ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
            if (n <= 0) return;
            done += size_t(n);
        }
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};
}  // namespace zcfuzz
