/*
 * Defines eleven ready-made particle effects, each one a constant table of gravity-mode settings
 * applied to a quad particle system right after its base initialiser. A macro generates
 * initWithTotalParticles for every effect class: it refuses when the base refuses, and otherwise
 * calls apply with that class's preset. apply sets the emitter mode before the mode's own
 * properties, and it turns positions given as fractions of the window into points using the window
 * size at init time. The emission rate is derived from the pool size when a preset asks for it,
 * and the blend is set around the texture call in an order chosen per preset.
 */
#include "CCParticleExamples.h"

#include "CCDirector.h"
#include "CCTextureCache.h"

namespace {

// PerLife emits pool / life particles per second, PerDuration emits pool / duration, and Fixed
// uses fixedRate.
enum class Rate { PerLife, PerDuration, Fixed };

// A point made of a part of the window size plus points.
struct Place {
    float ofWidth = 0, ofHeight = 0;
    float x = 0, y = 0;
    // Example: a 480 x 320 window makes the fire's position {0.5, 0, 0, 60} into (240, 60), and
    // its variance {0, 0, 40, 20} into (40, 20).
    CGPoint in(CGSize window) const { return {window.width * ofWidth + x, window.height * ofHeight + y}; }
};

// Presets are built positionally, so the field order here must match every initialiser below.
struct Preset {
    float duration;
    CGPoint gravity;
    float speed, speedVar;
    float radialAccel, radialAccelVar;
    float tangentialAccel, tangentialAccelVar;
    float angle, angleVar;
    Place position, posVar;
    float life, lifeVar;
    float startSize, startSizeVar;
    Rate rate;
    float fixedRate;
    ccColor4F startColor, startColorVar, endColor, endColorVar;
    bool additive;
    // The sun turns additive before anything else; the texture then only adjusts the default blend.
    bool additiveFirst = false;
};

constexpr float kForever = kCCParticleDurationInfinity;
const Place kCentre{0.5f, 0.5f, 0, 0};
const Place kNone{};

// Fields follow the Preset order: duration, gravity, speed, radial and tangential acceleration
// with their variances, angle, position, life, start size, rate, fixed rate, four colours, and
// additive.
const Preset kFireworks{kForever, {0, -90}, 180, 50, 0, 0, 0, 0, 90, 20, kCentre, kNone, 3.5f, 1, 8, 2,
                        Rate::PerLife, 0,
                        {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f},
                        {0.1f, 0.1f, 0.1f, 0.2f}, false};
const Preset kFire{kForever, {0, 0}, 60, 20, 0, 0, 0, 0, 90, 10, {0.5f, 0, 0, 60}, {0, 0, 40, 20}, 3, 0.25f, 54, 10,
                   Rate::PerLife, 0,
                   {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
const Preset kSun{kForever, {0, 0}, 20, 5, 0, 0, 0, 0, 90, 360, kCentre, kNone, 1, 0.5f, 30, 10,
                  Rate::PerLife, 0,
                  {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true, true};
const Preset kGalaxy{kForever, {0, 0}, 60, 10, -80, 0, 80, 0, 90, 360, kCentre, kNone, 4, 1, 37, 10,
                     Rate::PerLife, 0,
                     {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
const Preset kFlower{kForever, {0, 0}, 80, 10, -60, 0, 15, 0, 90, 360, kCentre, kNone, 4, 1, 30, 10,
                     Rate::PerLife, 0,
                     {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
const Preset kMeteor{kForever, {-200, 200}, 15, 5, 0, 0, 0, 0, 90, 360, kCentre, kNone, 2, 1, 60, 10,
                     Rate::PerLife, 0,
                     {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1}, {0, 0, 0, 0}, true};
// No variance in speed, angle or life, so every particle follows the same curve.
const Preset kSpiral{kForever, {0, 0}, 150, 0, -380, 0, 45, 0, 90, 0, kCentre, kNone, 12, 0, 20, 0,
                     Rate::PerLife, 0,
                     {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0},
                     false};
// The duration of 0.1 with PerDuration emits the whole pool at ten times the pool per second, in
// one short burst.
const Preset kExplosion{0.1f, {0, 0}, 70, 40, 0, 0, 0, 0, 90, 360, kCentre, kNone, 5, 2, 15, 10,
                        Rate::PerDuration, 0,
                        {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0},
                        false};
const Preset kSmoke{kForever, {0, 0}, 25, 10, 0, 0, 0, 0, 90, 5, {0.5f, 0, 0, 0}, {0, 0, 20, 0}, 4, 1, 60, 10,
                    Rate::PerLife, 0,
                    {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, false};
// An angle of -90 points emission downwards, and the fixed rate gives 10 particles per second
// whatever the pool size.
const Preset kSnow{kForever, {0, -1}, 5, 1, 0, 1, 0, 1, -90, 5, {0.5f, 1, 0, 10}, {0.5f, 0, 0, 0}, 45, 15, 10, 5,
                   Rate::Fixed, 10,
                   {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, false};
const Preset kRain{kForever, {10, -10}, 130, 30, 0, 1, 0, 1, -90, 5, {0.5f, 1, 0, 0}, {0.5f, 0, 0, 0}, 4.5f, 0, 4, 2,
                   Rate::Fixed, 20,
                   {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f}, {0, 0, 0, 0}, false};

void apply(CCParticleSystemQuad* s, const Preset& p) {
    if (p.additiveFirst) s->setBlendAdditive(true);

    s->setDuration(p.duration);
    // The mode goes first: its properties check it.
    s->setEmitterMode(kCCParticleModeGravity);
    s->setGravity(p.gravity);
    s->setSpeed(p.speed);
    s->setSpeedVar(p.speedVar);
    s->setRadialAccel(p.radialAccel);
    s->setRadialAccelVar(p.radialAccelVar);
    s->setTangentialAccel(p.tangentialAccel);
    s->setTangentialAccelVar(p.tangentialAccelVar);
    s->setAngle(p.angle);
    s->setAngleVar(p.angleVar);

    // The window size is read once, so a later resize does not move an existing system.
    CGSize window = CCDirector::sharedDirector()->winSize();
    s->setPosition(p.position.in(window));
    s->setPosVar(p.posVar.in(window));

    s->setLife(p.life);
    s->setLifeVar(p.lifeVar);
    s->setStartSize(p.startSize);
    s->setStartSizeVar(p.startSizeVar);
    // The end size is set to the same-as-start marker rather than a size.
    s->setEndSize(kCCParticleStartSizeEqualToEndSize);

    switch (p.rate) {
        // Every preset using PerLife has a nonzero life, and the only PerDuration preset has a
        // nonzero duration.
        case Rate::PerLife: s->setEmissionRate(float(s->totalParticles()) / p.life); break;
        case Rate::PerDuration: s->setEmissionRate(float(s->totalParticles()) / p.duration); break;
        case Rate::Fixed: s->setEmissionRate(p.fixedRate); break;
    }

    s->setStartColor(p.startColor);
    s->setStartColorVar(p.startColorVar);
    s->setEndColor(p.endColor);
    s->setEndColorVar(p.endColorVar);

    s->setTexture(CCTextureCache::sharedTextureCache()->addImage("fire.png"));
    // For the other presets, additive blending is set after the texture, so the texture call
    // cannot change it afterwards.
    if (!p.additiveFirst) s->setBlendAdditive(p.additive);
}

}  // namespace

// The generated initialiser passes the pool size through to the base, so the derived emission
// rates scale with numberOfParticles.
#define CC_PARTICLE_PRESET_INIT(Class, preset)                              \
    bool Class::initWithTotalParticles(uint32_t numberOfParticles) {        \
        if (!CCParticleSystemQuad::initWithTotalParticles(numberOfParticles)) \
            return false;                                                   \
        apply(this, preset);                                                \
        return true;                                                        \
    }

CC_PARTICLE_PRESET_INIT(CCParticleFireworks, kFireworks)
CC_PARTICLE_PRESET_INIT(CCParticleFire, kFire)
CC_PARTICLE_PRESET_INIT(CCParticleSun, kSun)
CC_PARTICLE_PRESET_INIT(CCParticleGalaxy, kGalaxy)
CC_PARTICLE_PRESET_INIT(CCParticleFlower, kFlower)
CC_PARTICLE_PRESET_INIT(CCParticleMeteor, kMeteor)
CC_PARTICLE_PRESET_INIT(CCParticleSpiral, kSpiral)
CC_PARTICLE_PRESET_INIT(CCParticleExplosion, kExplosion)
CC_PARTICLE_PRESET_INIT(CCParticleSmoke, kSmoke)
CC_PARTICLE_PRESET_INIT(CCParticleSnow, kSnow)
CC_PARTICLE_PRESET_INIT(CCParticleRain, kRain)

#undef CC_PARTICLE_PRESET_INIT
