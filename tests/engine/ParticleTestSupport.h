#pragma once
// Shared by the particle tests: the GL fixture (a headless view through the
// director, textures made from pixels), systems with every spread at zero so
// that motion can be computed by hand, a system that records what it would
// draw, and particle property lists built at run time with embedded pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CCParticleBatchNode.h"
#include "CCParticleSystem.h"
#include "CCParticleSystemQuad.h"
#include "CCTextureAtlas.h"
#include "SpriteTestSupport.h"
#include "Support/CCRandom.h"
#include "actions/CCAction.h"
#include "foundation/Assert.h"
#include "foundation/Base64.h"
#include "foundation/PlistValue.h"

namespace particlefx {

using spritefx::Picture;
using spritefx::RGBA;

// Runs `f` and answers the text of the precondition it fails, or "" when it passes.
template <class F> std::string preconditionTextOrEmpty(F&& f) {
    try {
        f();
    } catch (const ns::PreconditionFailure& e) {
        return e.text;
    }
    return "";
}

// A base system that records the drawing positions its last update handed to the hook.
class RecordingSystem : public CCParticleSystem {
public:
    static RecordingSystem* make(uint32_t pool) {
        return cc_make<RecordingSystem>([&](RecordingSystem* s) { return s->initWithTotalParticles(pool); });
    }
    void update(float dt) override {
        drawn.clear();
        CCParticleSystem::update(dt);
    }
    std::vector<CGPoint> drawn;

protected:
    QuadHook quadHook() const override {
        return [](CCParticleSystem* s, sCCParticle*, CGPoint at) { static_cast<RecordingSystem*>(s)->drawn.push_back(at); };
    }
};

// No spread anywhere, emitting forever in gravity mode, particles that keep
// their size and colour: each test sets what it looks at.
inline void makePlain(CCParticleSystem* s, float rate, float life) {
    s->setDuration(kCCParticleDurationInfinity);
    s->setEmissionRate(rate);
    s->setLife(life);
    s->setLifeVar(0);
    s->setStartSize(4);
    s->setEndSize(kCCParticleStartSizeEqualToEndSize);
    s->setStartColor({1, 1, 1, 1});
    s->setEndColor({1, 1, 1, 1});
}

// ---------------------------------------------------------------- property lists

inline std::string base64Encode(const std::vector<uint8_t>& bytes) { return ns::base64Encode(bytes.data(), bytes.size()); }

// A complete particle dictionary in gravity mode (values chosen so that each is told apart).
inline PlistValue gravityDictionary() {
    PlistValue d;
    d.set("maxParticles", 40);
    d.set("angle", 90.0);
    d.set("angleVariance", 10.0);
    d.set("duration", -1.0);
    d.set("blendFuncSource", 770);       // GL_SRC_ALPHA
    d.set("blendFuncDestination", 1);    // GL_ONE
    d.set("startColorRed", 1.0);
    d.set("startColorGreen", 0.5);
    d.set("startColorBlue", 0.25);
    d.set("startColorAlpha", 1.0);
    d.set("startColorVarianceRed", 0.1);
    d.set("finishColorRed", 0.2);
    d.set("finishColorAlpha", 0.0);
    d.set("finishColorVarianceBlue", 0.3);
    d.set("startParticleSize", 12.0);
    d.set("startParticleSizeVariance", 2.0);
    d.set("finishParticleSize", -1.0);
    d.set("finishParticleSizeVariance", 1.0);
    d.set("sourcePositionx", 160.0);
    d.set("sourcePositiony", 240.0);
    d.set("sourcePositionVariancex", 7.0);
    d.set("sourcePositionVariancey", 3.0);
    d.set("rotationStart", 15.0);
    d.set("rotationStartVariance", 5.0);
    d.set("rotationEnd", 45.0);
    d.set("rotationEndVariance", 6.0);
    d.set("emitterType", 0);
    d.set("gravityx", 1.5);
    d.set("gravityy", -9.0);
    d.set("speed", 80.0);
    d.set("speedVariance", 8.0);
    d.set("radialAcceleration", -3.0);
    d.set("radialAccelVariance", 0.5);
    d.set("tangentialAcceleration", 4.0);
    d.set("tangentialAccelVariance", 0.25);
    d.set("particleLifespan", 2.0);
    d.set("particleLifespanVariance", 0.5);
    return d;
}

}  // namespace particlefx
