// Particle property lists (XML or binary): the emitter settings, then the
// embedded picture through base64, inflate and the picture decoder.
#include "CCParticleConfig.h"
#include "FuzzSupport.h"
#include "foundation/PlistValue.h"
#include "image/ImageDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zcfuzz::quietLogs();
    return 0;
}

// Only input that reads as a dictionary is tried.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlistValue dictionary = PlistValue::fromData(data, size);
    if (!dictionary.isDict()) return 0;

    CCParticleConfig config;
    std::string error;
    // An accepted config must keep the particle cap and hold valid blend factors, checked with a
    // different flag for source and destination. A refusal must leave an error message.
    if (ccParticleConfigFromDictionary(dictionary, config, &error)) {
        if (config.totalParticles > kCCParticleSystemMaxParticles) __builtin_trap();
        if (!ccIsBlendFactor(config.blendFunc.src, true) || !ccIsBlendFactor(config.blendFunc.dst, false))
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }

    // The picture is tried even after a refused config, under the same limits as the image target.
    ns::ImageLimits limits;
    limits.maxSide = 4096;
    limits.maxPixels = 1024 * 1024;
    CGImage image;
    if (ccParticleImageFromDictionary(dictionary, image, &error, limits)) {
        if (!image.isComplete()) __builtin_trap();
        zcfuzz::touch(image.pixels.data(), image.pixels.size());
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
