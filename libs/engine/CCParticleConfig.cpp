/*
 * Turns a property-list dictionary into a plain particle configuration, and decodes the picture
 * that some files carry inline. The settings reader copies numbers key by key into a zeroed
 * struct, caps the pool size, checks the blend factors against the GL list, and refuses only an
 * unknown emitter type. The image reader runs base64 decoding, inflating and image decoding in
 * that order, with malloc buffers freed on every return path. Each failure gives a fixed error
 * text.
 */
#include "CCParticleConfig.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <limits>

#include "Support/ZipUtils.h"
#include "Support/base64.h"
#include "foundation/Log.h"
#include "foundation/PlistValue.h"
#include "image/ImageDecoder.h"

namespace {

// Absent keys read as 0, so every missing setting stays zero.
float number(const PlistValue& dictionary, const char* key) { return dictionary[key].asFloat(); }

ccColor4F colour(const PlistValue& d, const char* red, const char* green, const char* blue, const char* alpha) {
    return {number(d, red), number(d, green), number(d, blue), number(d, alpha)};
}

// The error pointer may be null, and the result is always false, so callers can return it
// directly.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Owns a malloc buffer handed out by the base64 and inflate helpers.
struct MallocBuffer {
    // Both helpers allocate the buffer themselves; the destructor frees it on every early return.
    unsigned char* bytes = nullptr;
    ~MallocBuffer() { std::free(bytes); }
};

}  // namespace

bool ccIsBlendFactor(uint32_t factor, bool source) {
    switch (factor) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_CONSTANT_COLOR:
        case GL_ONE_MINUS_CONSTANT_COLOR:
        case GL_CONSTANT_ALPHA:
        case GL_ONE_MINUS_CONSTANT_ALPHA:
            return true;
        // OpenGL ES 2 allows this factor as a source factor only.
        case GL_SRC_ALPHA_SATURATE:
            return source;
        default:
            return false;
    }
}

bool ccParticleConfigFromDictionary(const PlistValue& d, CCParticleConfig& out, std::string* error) {
    // The reset leaves every field that the chosen mode does not read at its default.
    out = CCParticleConfig{};

    int64_t maxParticles = d["maxParticles"].asInt();
    if (maxParticles < 0 || maxParticles > int64_t(kCCParticleSystemMaxParticles)) {
        // Example: 20000 becomes 16384, and -5 becomes 0.
        uint32_t capped = maxParticles < 0 ? 0u : kCCParticleSystemMaxParticles;
        CCLOG("engine: CCParticleSystem: maxParticles %lld is out of range; using %u", (long long)maxParticles,
              capped);
        maxParticles = capped;
    }
    out.totalParticles = uint32_t(maxParticles);

    out.angle = number(d, "angle");
    out.angleVar = number(d, "angleVariance");
    out.duration = number(d, "duration");

    int64_t source = d["blendFuncSource"].asInt();
    int64_t destination = d["blendFuncDestination"].asInt();
    // The range is checked before the cast to 32 bits, so 0x100000302 is refused instead of being
    // truncated to 0x302, which is GL_SRC_ALPHA.
    bool known = source >= 0 && source <= int64_t(std::numeric_limits<uint32_t>::max()) && destination >= 0 &&
                 destination <= int64_t(std::numeric_limits<uint32_t>::max()) &&
                 ccIsBlendFactor(uint32_t(source), true) && ccIsBlendFactor(uint32_t(destination), false);
    if (known) {
        out.blendFunc = {GLenum(source), GLenum(destination)};
    } else {
        CCLOG("engine: CCParticleSystem: unknown blend function (%lld, %lld); using the default", (long long)source,
              (long long)destination);
        out.blendFunc = {CC_BLEND_SRC, CC_BLEND_DST};
    }

    out.startColor = colour(d, "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha");
    out.startColorVar = colour(d, "startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue",
                               "startColorVarianceAlpha");
    out.endColor = colour(d, "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha");
    out.endColorVar = colour(d, "finishColorVarianceRed", "finishColorVarianceGreen", "finishColorVarianceBlue",
                             "finishColorVarianceAlpha");

    out.startSize = number(d, "startParticleSize");
    out.startSizeVar = number(d, "startParticleSizeVariance");
    out.endSize = number(d, "finishParticleSize");
    out.endSizeVar = number(d, "finishParticleSizeVariance");

    out.position = {number(d, "sourcePositionx"), number(d, "sourcePositiony")};
    out.posVar = {number(d, "sourcePositionVariancex"), number(d, "sourcePositionVariancey")};

    out.startSpin = number(d, "rotationStart");
    out.startSpinVar = number(d, "rotationStartVariance");
    out.endSpin = number(d, "rotationEnd");
    out.endSpinVar = number(d, "rotationEndVariance");

    // 0 is the gravity mode and 1 the radius mode; in radius mode maxRadius becomes the start
    // radius and minRadius the end radius.
    int64_t mode = d["emitterType"].asInt();
    if (mode == 0) {
        out.emitterMode = 0;
        out.gravity = {number(d, "gravityx"), number(d, "gravityy")};
        out.speed = number(d, "speed");
        out.speedVar = number(d, "speedVariance");
        out.radialAccel = number(d, "radialAcceleration");
        out.radialAccelVar = number(d, "radialAccelVariance");
        out.tangentialAccel = number(d, "tangentialAcceleration");
        out.tangentialAccelVar = number(d, "tangentialAccelVariance");
    } else if (mode == 1) {
        out.emitterMode = 1;
        out.startRadius = number(d, "maxRadius");
        out.startRadiusVar = number(d, "maxRadiusVariance");
        out.endRadius = number(d, "minRadius");
        out.rotatePerSecond = number(d, "rotatePerSecond");
        out.rotatePerSecondVar = number(d, "rotatePerSecondVariance");
    } else {
        // Fields read before this point stay filled in out even though the call refuses.
        return fail(error, "Invalid emitterType in config file");
    }

    out.life = number(d, "particleLifespan");
    out.lifeVar = number(d, "particleLifespanVariance");
    out.textureFileName = d["textureFileName"].asString();
    return true;
}

bool ccParticleImageFromDictionary(const PlistValue& d, CGImage& out, std::string* error,
                                   const ns::ImageLimits& limits) {
    const PlistValue& data = d["textureImageData"];
    if (data.isNull()) return fail(error, "CCParticleSystem: Couldn't load texture");

    std::string text = data.asString();
    MallocBuffer decoded;
    int decodedLength = 0;
    // The base64 helper takes an unsigned length, so larger text leaves the length at 0 and
    // reports a decoding error.
    if (text.size() <= std::numeric_limits<unsigned int>::max())
        decodedLength = base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()),
                                          unsigned(text.size()), &decoded.bytes);
    if (decodedLength <= 0 || !decoded.bytes) return fail(error, "CCParticleSystem: error decoding textureImageData");

    // Inflated through the engine's helper, which stops at its output cap.
    MallocBuffer inflated;
    // decodedLength is positive at this point, so the cast to unsigned keeps its value.
    unsigned int inflatedLength = ccInflateBuffer(decoded.bytes, unsigned(decodedLength), &inflated.bytes);
    if (inflatedLength == 0 || !inflated.bytes) return fail(error, "CCParticleSystem: error ungzipping textureImageData");

    std::string why;
    // The decoder's reason is only logged; the caller receives the fixed text.
    if (!ns::decodeImage(inflated.bytes, inflatedLength, out, &why, limits)) {
        CCLOG("engine: CCParticleSystem: textureImageData: %s", why.c_str());
        return fail(error, "CCParticleSystem: error loading the texture");
    }
    return true;
}
