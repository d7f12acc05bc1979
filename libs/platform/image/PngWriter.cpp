#include "image/PngWriter.h"

#include <cstdio>
#include <vector>

#include "image/ImageEncoder.h"

namespace ns {
bool writePNG(const std::string& path, int width, int height, const uint8_t* rgba, bool bottomUp) {
    std::vector<uint8_t> bytes;
    if (!encodePNG(width, height, rgba, bytes, bottomUp)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
}  // namespace ns
