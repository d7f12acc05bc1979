/*
 * Encodes the picture to PNG in memory, then writes it to the file with one fwrite, and gives the
 * system's error text on failure.
 */
#include "image/PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/ImageEncoder.h"

namespace ns {
bool writePNG(const std::string& path, int width, int height, const uint8_t* rgba, bool bottomUp,
              std::string* error) {
    auto failed = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    std::vector<uint8_t> bytes;
    if (!encodePNG(width, height, rgba, bytes, bottomUp)) return failed("the picture cannot be encoded");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return failed(std::strerror(errno));
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Saved before fclose, which may change errno; a close error is reported only when the write
    // itself succeeded.
    int writeErrno = errno;
    if (std::fclose(f) != 0 && ok) return failed(std::strerror(errno));
    if (!ok) return failed(writeErrno ? std::strerror(writeErrno) : "short write");
    return true;
}
}  // namespace ns
