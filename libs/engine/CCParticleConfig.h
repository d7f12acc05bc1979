#pragma once
// Reading a particle property list: the emitter settings of a dictionary, and
// the picture some files carry inline under "textureImageData" (base64 of a
// gzip or zlib stream of a PNG or JPEG file). No GL and no nodes here, so the
// reader can be checked on its own, also against hostile bytes.
//
// Every value is read as a number: a number object or a string holding one;
// an absent key reads as 0.
#include <cstdint>
#include <string>

#include "ccTypes.h"
#include "foundation/CGGeometry.h"

class PlistValue;
struct CGImage;
namespace ns {
struct ImageLimits;
}

// A system's pool is drawn with 16-bit indices, four vertices a quad.
inline constexpr uint32_t kCCParticleSystemMaxParticles = 16384;

struct CCParticleConfig {
    uint32_t totalParticles = 0;
    float angle = 0, angleVar = 0;
    float duration = 0;
    ccBlendFunc blendFunc{};
    ccColor4F startColor{}, startColorVar{}, endColor{}, endColorVar{};
    float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
    CGPoint position{}, posVar{};
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    int emitterMode = 0;
    // Gravity mode.
    CGPoint gravity{};
    float speed = 0, speedVar = 0;
    float radialAccel = 0, radialAccelVar = 0;
    float tangentialAccel = 0, tangentialAccelVar = 0;
    // Radius mode.
    float startRadius = 0, startRadiusVar = 0, endRadius = 0;
    float rotatePerSecond = 0, rotatePerSecondVar = 0;
    float life = 0, lifeVar = 0;
    std::string textureFileName;
};

// Fills `out` from the dictionary. False, with the refusal's text in *error,
// for an unknown emitter type. A pool size out of range is capped, and blend
// factors that GL does not know give the default blend; both are logged.
bool ccParticleConfigFromDictionary(const PlistValue& dictionary, CCParticleConfig& out, std::string* error);

// Decodes the inline picture of the dictionary. False, with one of the texts
// "CCParticleSystem: Couldn't load texture" (no "textureImageData"),
// "CCParticleSystem: error decoding textureImageData" (not base64),
// "CCParticleSystem: error ungzipping textureImageData" (not a gzip or zlib
// stream, or one that inflates past the engine's cap) or
// "CCParticleSystem: error loading the texture" (not a picture within `limits`).
bool ccParticleImageFromDictionary(const PlistValue& dictionary, CGImage& out, std::string* error,
                                   const ns::ImageLimits& limits);

// Whether GL knows the value as a source (or destination) blend factor.
bool ccIsBlendFactor(uint32_t factor, bool source);
