// PNG and JPEG files through the picture decoder.
#include "FuzzSupport.h"
#include "image/ImageDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

// Decodes are capped at 4096 per side and a million pixels. A success must report a complete
// image, and every pixel byte is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ns::ImageLimits limits;
    limits.maxSide = 4096;
    limits.maxPixels = 1024 * 1024;
    CGImage image;
    std::string error;
    if (ns::decodeImage(data, size, image, &error, limits)) {
        if (!image.isComplete()) __builtin_trap();
        zcfuzz::touch(image.pixels.data(), image.pixels.size());
    }
    return 0;
}
