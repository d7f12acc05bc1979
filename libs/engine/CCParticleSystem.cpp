/*
 * Implements the emitter base: setup from a file, a parsed dictionary or a bare pool size; seeding
 * of each new particle from the emitter description with random spreads; and the frame step.
 * initWithDictionary first calls initWithTotalParticles, which allocates the pool, sets defaults
 * and schedules update, and then overwrites those defaults from the config and loads a texture
 * when no batch is set. Each update turns elapsed time into emission credit and calls addParticle,
 * which seeds the first free record through initParticle. It then walks the live records, ages and
 * moves each one, and passes it to the cached drawing hook.
 */
#include "CCParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CCParticleBatchNode.h"
#include "CCParticleConfig.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Support/CCFileUtils.h"
#include "Support/CCRandom.h"
#include "Support/CGPointExtension.h"
#include "actions/CCAction.h"
#include "foundation/PlistValue.h"
#include "image/ImageDecoder.h"

namespace {

// A spread factor in [-1, 1), one draw of the particle stream per use.
inline float randomMinus1To1() { return float(ccParticleRandom().next()) * (1.0f / 1073741824.0f) - 1.0f; }

inline ccColor4F clampedColour(ccColor4F base, ccColor4F spread) {
    return {std::clamp(base.r + spread.r * randomMinus1To1(), 0.0f, 1.0f),
            std::clamp(base.g + spread.g * randomMinus1To1(), 0.0f, 1.0f),
            std::clamp(base.b + spread.b * randomMinus1To1(), 0.0f, 1.0f),
            std::clamp(base.a + spread.a * randomMinus1To1(), 0.0f, 1.0f)};
}

// The base class's drawing hook. It does nothing, so a plain CCParticleSystem ages and moves
// particles but writes no geometry.
void noQuad(CCParticleSystem*, sCCParticle*, CGPoint) {}

}  // namespace

CCParticleSystem* CCParticleSystem::particleWithFile(const std::string& file) {
    return cc_make<CCParticleSystem>([&](CCParticleSystem* s) { return s->initWithFile(file); });
}

// Always refuses, because only initWithTotalParticles gives the system a pool size.
bool CCParticleSystem::init() {
    NSAssert(false, "CCParticleSystem: Init not supported.");
    return false;
}

bool CCParticleSystem::initWithFile(const std::string& file) {
    // An empty name skips the lookup and yields a non-dictionary value, so it fails the check
    // below in the same way as a missing file.
    std::string path = file.empty() ? std::string() : CCFileUtils::fullPathFromRelativePath(file);
    PlistValue dictionary = path.empty() ? PlistValue() : PlistValue::readFile(path);
    NSAssert(dictionary.isDict(), "Particles: file not found");
    // The explicit return keeps the refusal even when the assertion does not stop execution.
    if (!dictionary.isDict()) return false;
    return initWithDictionary(dictionary);
}

bool CCParticleSystem::initWithDictionary(const PlistValue& dictionary) {
    CCParticleConfig config;
    std::string error;
    // On failure the parser writes a message into error. The same string is reused for the image
    // decode further down.
    bool read = ccParticleConfigFromDictionary(dictionary, config, &error);
    NSAssert(read, "%s", error.c_str());
    if (!read) return false;

    // This must come first because it resets blendFunc_ and emitterMode_ to defaults. Calling it
    // after the assignments below would discard the config's values.
    if (!initWithTotalParticles(config.totalParticles)) return false;
    // Refusals from here on leave no update behind that would keep the system alive.
    struct Unschedule {
        CCParticleSystem* system;
        ~Unschedule() {
            if (system) system->unscheduleUpdate();
        }
    } unscheduleOnFailure{this};

    angle_ = config.angle;
    angleVar_ = config.angleVar;
    duration_ = config.duration;
    blendFunc_ = config.blendFunc;
    startColor_ = config.startColor;
    startColorVar_ = config.startColorVar;
    endColor_ = config.endColor;
    endColorVar_ = config.endColorVar;
    startSize_ = config.startSize;
    startSizeVar_ = config.startSizeVar;
    endSize_ = config.endSize;
    endSizeVar_ = config.endSizeVar;
    setPosition(config.position);
    posVar_ = config.posVar;
    startSpin_ = config.startSpin;
    startSpinVar_ = config.startSpinVar;
    endSpin_ = config.endSpin;
    endSpinVar_ = config.endSpinVar;

    // Only the block of the chosen mode is copied. The other block keeps its zero defaults.
    emitterMode_ = config.emitterMode;
    if (emitterMode_ == kCCParticleModeRadius) {
        radiusMode_.startRadius = config.startRadius;
        radiusMode_.startRadiusVar = config.startRadiusVar;
        radiusMode_.endRadius = config.endRadius;
        radiusMode_.endRadiusVar = 0;
        radiusMode_.rotatePerSecond = config.rotatePerSecond;
        radiusMode_.rotatePerSecondVar = config.rotatePerSecondVar;
    } else {
        gravityMode_.gravity = config.gravity;
        gravityMode_.speed = config.speed;
        gravityMode_.speedVar = config.speedVar;
        gravityMode_.radialAccel = config.radialAccel;
        gravityMode_.radialAccelVar = config.radialAccelVar;
        gravityMode_.tangentialAccel = config.tangentialAccel;
        gravityMode_.tangentialAccelVar = config.tangentialAccelVar;
    }

    life_ = config.life;
    lifeVar_ = config.lifeVar;
    // The rate refills the whole pool once per average life. For example, 250 particles with a
    // life of 2 s emit 125 per second.
    emissionRate_ = float(totalParticles_) / life_;

    // When a batch node is already set, no texture is looked up here and the init can succeed
    // without one.
    if (!batchNode_) {
        CCTextureCache* cache = CCTextureCache::sharedTextureCache();
        // The cache needs a name also for an inline picture: it is the picture's key.
        CCTexture2D* texture = cache->addImage(config.textureFileName);
        // A cache hit by name is used directly, and the dictionary's inline picture is never
        // decoded.
        if (texture) {
            setTexture(texture);
        } else {
            // On a miss, the picture is decoded from the dictionary itself. Its longest side is
            // capped at the device's maximum texture size when that size is reported and smaller
            // than the decoder's default.
            ns::ImageLimits limits;
            uint32_t maxTextureSize = CCTexture2D::deviceLimits().maxTextureSize;
            if (maxTextureSize > 0 && maxTextureSize < limits.maxSide) limits.maxSide = maxTextureSize;
            CGImage image;
            bool decoded = ccParticleImageFromDictionary(dictionary, image, &error, limits);
            NSAssert(decoded, "%s", error.c_str());
            if (!decoded) return false;
            // The decoded picture is stored under the config's name, so a later system with the
            // same name hits the cache above.
            if (CCTexture2D* made = cache->addCGImage(&image, config.textureFileName)) setTexture(made);
        }
        // This catches both a failed addCGImage and a setTexture that left texture_ null.
        NSAssert(texture_ != nullptr, "CCParticleSystem: error loading the texture");
        if (!texture_) return false;
    }
    // Success disarms the guard, so the update scheduled by initWithTotalParticles stays in place.
    unscheduleOnFailure.system = nullptr;
    return true;
}

bool CCParticleSystem::initWithTotalParticles(uint32_t numberOfParticles) {
    if (!CCNode::init()) return false;
    // A non-null pool means this system was already initialised. A second call is refused, which
    // keeps the existing pool and its live particles.
    if (particles_) return false;  // initialised once

    if (numberOfParticles > kCCParticleSystemMaxParticles) {
        CCLOG("engine: CCParticleSystem: %u particles are more than a system can draw; using %u", numberOfParticles,
              kCCParticleSystemMaxParticles);
        numberOfParticles = kCCParticleSystemMaxParticles;
    }
    totalParticles_ = numberOfParticles;
    // calloc zeroes every record, so atlasIndex, timeToLive and the mode blocks start at 0. At
    // least one record is allocated, so a size of 0 still succeeds; with totalParticles_ 0, isFull
    // is always true and nothing is emitted.
    particles_ = static_cast<sCCParticle*>(std::calloc(std::max<uint32_t>(numberOfParticles, 1), sizeof(sCCParticle)));
    if (!particles_) {
        CCLOG("engine: Particle system: not enough memory");
        return false;
    }

    active_ = true;
    blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    positionType_ = kCCPositionTypeFree;
    emitterMode_ = kCCParticleModeGravity;
    autoRemoveOnFinish_ = false;
    // This runs after construction, so the virtual call reaches the concrete class's override. The
    // result is cached for the per-particle walk in update.
    quadHook_ = quadHook();
    scheduleUpdateWithPriority(1);
    return true;
}

CCParticleSystem::~CCParticleSystem() {
    std::free(particles_);
    CC_SAFE_RELEASE(texture_);
}

CCParticleSystem::QuadHook CCParticleSystem::quadHook() const { return noQuad; }

// ---------------------------------------------------------------- emission

bool CCParticleSystem::addParticle() {
    // Returns false when the pool is full, so a caller can count how many emissions succeeded.
    if (isFull()) return false;
    // The new particle goes into the record just past the live ones, which keeps the live block
    // contiguous.
    initParticle(&particles_[particleCount_]);
    ++particleCount_;
    return true;
}

void CCParticleSystem::initParticle(sCCParticle* p) {
    // Every randomMinus1To1 call advances one shared stream. Reordering the draws in this method
    // therefore changes which random value each property gets. A life that comes out negative is
    // clamped to 0.
    p->timeToLive = std::max(0.0f, life_ + lifeVar_ * randomMinus1To1());

    p->position.x = sourcePosition_.x + posVar_.x * randomMinus1To1();
    p->position.y = sourcePosition_.y + posVar_.y * randomMinus1To1();

    ccColor4F start = clampedColour(startColor_, startColorVar_);
    ccColor4F end = clampedColour(endColor_, endColorVar_);
    p->color = start;
    // The colour change is per second, so the colour reaches its end value when timeToLive runs
    // out. For example, alpha going from 1 to 0 over a 2 s life gives a deltaColor.a of -0.5.
    p->deltaColor = {(end.r - start.r) / p->timeToLive, (end.g - start.g) / p->timeToLive,
                     (end.b - start.b) / p->timeToLive, (end.a - start.a) / p->timeToLive};

    p->size = std::max(0.0f, startSize_ + startSizeVar_ * randomMinus1To1());
    // This sentinel keeps the size fixed, and no end-size draw is taken in that case.
    if (endSize_ == kCCParticleStartSizeEqualToEndSize) {
        p->deltaSize = 0;
    } else {
        float endSize = std::max(0.0f, endSize_ + endSizeVar_ * randomMinus1To1());
        p->deltaSize = (endSize - p->size) / p->timeToLive;
    }

    p->rotation = startSpin_ + startSpinVar_ * randomMinus1To1();
    float endSpin = endSpin_ + endSpinVar_ * randomMinus1To1();
    p->deltaRotation = (endSpin - p->rotation) / p->timeToLive;

    // Records the reference point at birth: the node's world origin for Free, or its position for
    // Relative. For Grouped, startPosition is left as it was, and update never reads it in that
    // mode.
    if (positionType_ == kCCPositionTypeFree)
        p->startPosition = convertToWorldSpace(CGPointZero);
    else if (positionType_ == kCCPositionTypeRelative)
        p->startPosition = position_;

    // Converts degrees to radians.
    float a = (angle_ + angleVar_ * randomMinus1To1()) * 0.017453292f;

    if (emitterMode_ == kCCParticleModeGravity) {
        float v = gravityMode_.speed + gravityMode_.speedVar * randomMinus1To1();
        // The initial velocity comes from the angle. For example, an angle of 90° at speed 100
        // gives (0, 100) points per second.
        p->mode.gravity.direction = {std::cos(a) * v, std::sin(a) * v};
        p->mode.gravity.radialAccel = gravityMode_.radialAccel + gravityMode_.radialAccelVar * randomMinus1To1();
        p->mode.gravity.tangentialAccel =
            gravityMode_.tangentialAccel + gravityMode_.tangentialAccelVar * randomMinus1To1();
    } else {
        p->mode.radius.radius = radiusMode_.startRadius + radiusMode_.startRadiusVar * randomMinus1To1();
        // Drawn unconditionally, so the number of draws per particle does not depend on the
        // endRadius sentinel.
        float r2 = randomMinus1To1();
        if (radiusMode_.endRadius == kCCParticleStartRadiusEqualToEndRadius)
            p->mode.radius.deltaRadius = 0;
        else
            p->mode.radius.deltaRadius =
                (radiusMode_.endRadius + radiusMode_.endRadiusVar * r2 - p->mode.radius.radius) / p->timeToLive;
        p->mode.radius.angle = a;
        // rotatePerSecond is in degrees per second and is stored here in radians.
        p->mode.radius.angularSpeed = CC_DEGREES_TO_RADIANS(radiusMode_.rotatePerSecond +
                                                            radiusMode_.rotatePerSecondVar * randomMinus1To1());
    }
}

void CCParticleSystem::stopSystem() {
    active_ = false;
    // Setting elapsed to the duration marks the run as finished. Clearing the counter means a
    // later resetSystem starts without leftover emission credit.
    elapsed_ = duration_;
    emitCounter_ = 0;
}

void CCParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0;
    // The live count does not drop here. Each particle is removed at the next visible update, when
    // its zero timeToLive fails the liveness test.
    for (uint32_t i = 0; i < particleCount_; ++i) particles_[i].timeToLive = 0;
}

// ---------------------------------------------------------------- the frame step

void CCParticleSystem::update(float dt) {
    // With an emission rate of 0 nothing is emitted and elapsed_ does not advance, so a finite
    // duration never expires.
    if (active_ && emissionRate_ != 0) {
        // Converts to seconds per particle: 125 per second becomes 0.008 s.
        float rate = 1.0f / emissionRate_;
        // Credit builds up also while the pool is full, so freed slots refill in a burst.
        emitCounter_ += dt;
        // For example, with dt 0.02 and a rate of 0.008, the loop emits at a credit of 0.02 and
        // again at 0.012. It stops at 0.004, which carries over to the next frame.
        while (particleCount_ < totalParticles_ && emitCounter_ > rate) {
            addParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        // kCCParticleDurationInfinity (-1) never stops. Any other duration stops emission once
        // elapsed passes it.
        if (duration_ != kCCParticleDurationInfinity && duration_ < elapsed_) stopSystem();
    }

    // After the walk, this index equals the number of particles that were written.
    particleIdx_ = 0;
    CGPoint currentPosition = CGPointZero;
    if (positionType_ == kCCPositionTypeFree)
        currentPosition = convertToWorldSpace(CGPointZero);
    else if (positionType_ == kCCPositionTypeRelative)
        currentPosition = position_;

    const bool visible = visible_;
    while (particleIdx_ < particleCount_) {
        sCCParticle* p = &particles_[particleIdx_];

        // An invisible system neither ages nor moves its particles, but it still
        // writes them, so that the quads drawn after it turns visible are current.
        if (visible) {
            p->timeToLive -= dt;
            // The negated test catches NaN as well as zero and negative lifetimes.
            if (!(p->timeToLive > 0)) {
                // The dead particle's slot is read before its record is overwritten.
                uint32_t deadSlot = p->atlasIndex;
                uint32_t last = particleCount_ - 1;
                // The last live record moves into this index. The loop continues without
                // advancing, so the moved particle is processed in this same step.
                if (particleIdx_ != last) particles_[particleIdx_] = particles_[last];
                if (batchNode_) {
                    // The batch addresses slots absolutely, as this system's block start plus the
                    // particle's slot.
                    batchNode_->disableParticle(atlasIndex_ + deadSlot);
                    // The freed record keeps the dead one's slot: slots stay distinct.
                    particles_[last].atlasIndex = deadSlot;
                }
                --particleCount_;
                if (particleCount_ == 0 && autoRemoveOnFinish_) {
                    // Unscheduling stops further steps on a node that is being removed.
                    unscheduleUpdate();
                    // Alive until the pool drains: the parent may hold the only reference.
                    retain();
                    autorelease();
                    if (parent_) parent_->removeChild(this, true);
                    // Returning here skips postStep for this frame.
                    return;
                }
                continue;
            }

            if (emitterMode_ == kCCParticleModeGravity) {
                CGPoint radial = CGPointZero;
                // Position is the offset from the emission origin. At the origin itself, radial
                // stays zero rather than normalising a zero vector.
                if (p->position.x != 0 || p->position.y != 0) radial = ccpNormalize(p->position);
                // The tangential direction is the radial one rotated 90° anticlockwise.
                CGPoint tangential = {-radial.y, radial.x};
                radial = ccpMult(radial, p->mode.gravity.radialAccel);
                tangential = ccpMult(tangential, p->mode.gravity.tangentialAccel);
                CGPoint acceleration = ccpAdd(ccpAdd(radial, gravityMode_.gravity), tangential);
                p->mode.gravity.direction = ccpAdd(p->mode.gravity.direction, ccpMult(acceleration, dt));
                p->position = ccpAdd(p->position, ccpMult(p->mode.gravity.direction, dt));
            } else {
                p->mode.radius.angle += p->mode.radius.angularSpeed * dt;
                p->mode.radius.radius += p->mode.radius.deltaRadius * dt;
                // Converts polar to Cartesian. The minus signs put angle 0 on the negative x axis.
                p->position = {-std::cos(p->mode.radius.angle) * p->mode.radius.radius,
                               -std::sin(p->mode.radius.angle) * p->mode.radius.radius};
            }

            // Colours are not clamped while a particle lives, only at birth.
            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            p->size = std::max(0.0f, p->size + p->deltaSize * dt);
            p->rotation += p->deltaRotation * dt;
        }

        CGPoint newPosition = p->position;
        // For Free and Relative, the emitter's movement since birth is subtracted. If the emitter
        // moved +50 in x, the particle is drawn 50 further left, so it stays where it was born.
        // Grouped particles use their offset unchanged.
        if (positionType_ == kCCPositionTypeFree || positionType_ == kCCPositionTypeRelative)
            newPosition = ccpSub(p->position, ccpSub(currentPosition, p->startPosition));
        // A batch draws in its own space.
        if (batchNode_) newPosition = ccpAdd(newPosition, position_);

        quadHook_(this, p, newPosition);
        ++particleIdx_;
    }

    // Batched systems skip postStep.
    if (!batchNode_) postStep();
}

void CCParticleSystem::updateQuadWithParticle(sCCParticle*, CGPoint) {}

void CCParticleSystem::postStep() {}

// ---------------------------------------------------------------- batching, texture, blending

void CCParticleSystem::setBatchNode(CCParticleBatchNode* batchNode) {
    // Setting the same batch again is a no-op. A new batch renumbers every pool record, not only
    // the live ones; clearing the batch leaves the numbers as they are.
    if (batchNode_ == batchNode) return;
    batchNode_ = batchNode;
    if (batchNode)
        for (uint32_t i = 0; i < totalParticles_; ++i) particles_[i].atlasIndex = i;
}

void CCParticleSystem::setTexture(CCTexture2D* texture) {
    ns_assign(texture_, texture);
    // A texture without premultiplied alpha switches the default blend to straight alpha. A blend
    // that was set to something other than the default is kept.
    if (texture && !texture->hasPremultipliedAlpha() && blendFunc_.src == CC_BLEND_SRC &&
        blendFunc_.dst == CC_BLEND_DST)
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

bool CCParticleSystem::blendAdditive() const { return blendFunc_.src == GL_SRC_ALPHA && blendFunc_.dst == GL_ONE; }

// Turning additive off picks the blend that matches the current texture's alpha, or the default
// blend when there is no texture.
void CCParticleSystem::setBlendAdditive(bool additive) {
    if (additive)
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE};
    else if (!texture_ || texture_->hasPremultipliedAlpha())
        blendFunc_ = {CC_BLEND_SRC, CC_BLEND_DST};
    else
        blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

// ---------------------------------------------------------------- mode properties

bool CCParticleSystem::checkGravityMode() const {
    NSAssert(emitterMode_ == kCCParticleModeGravity, "Particle Mode should be Gravity");
    // In the wrong mode, getters return a zero value and setters do nothing.
    return emitterMode_ == kCCParticleModeGravity;
}

bool CCParticleSystem::checkRadiusMode() const {
    NSAssert(emitterMode_ == kCCParticleModeRadius, "Particle Mode should be Radius");
    return emitterMode_ == kCCParticleModeRadius;
}

// Generates a getter and setter pair that touches the mode field only when the check passes.
#define CC_PARTICLE_MODE_PROPERTY(Type, getter, setter, check, field)      \
    Type CCParticleSystem::getter() const { return check() ? field : Type{}; } \
    void CCParticleSystem::setter(Type value) {                              \
        if (check()) field = value;                                          \
    }

CC_PARTICLE_MODE_PROPERTY(CGPoint, gravity, setGravity, checkGravityMode, gravityMode_.gravity)
CC_PARTICLE_MODE_PROPERTY(float, speed, setSpeed, checkGravityMode, gravityMode_.speed)
CC_PARTICLE_MODE_PROPERTY(float, speedVar, setSpeedVar, checkGravityMode, gravityMode_.speedVar)
CC_PARTICLE_MODE_PROPERTY(float, tangentialAccel, setTangentialAccel, checkGravityMode, gravityMode_.tangentialAccel)
CC_PARTICLE_MODE_PROPERTY(float, tangentialAccelVar, setTangentialAccelVar, checkGravityMode,
                          gravityMode_.tangentialAccelVar)
CC_PARTICLE_MODE_PROPERTY(float, radialAccel, setRadialAccel, checkGravityMode, gravityMode_.radialAccel)
CC_PARTICLE_MODE_PROPERTY(float, radialAccelVar, setRadialAccelVar, checkGravityMode, gravityMode_.radialAccelVar)
CC_PARTICLE_MODE_PROPERTY(float, startRadius, setStartRadius, checkRadiusMode, radiusMode_.startRadius)
CC_PARTICLE_MODE_PROPERTY(float, startRadiusVar, setStartRadiusVar, checkRadiusMode, radiusMode_.startRadiusVar)
CC_PARTICLE_MODE_PROPERTY(float, endRadius, setEndRadius, checkRadiusMode, radiusMode_.endRadius)
CC_PARTICLE_MODE_PROPERTY(float, endRadiusVar, setEndRadiusVar, checkRadiusMode, radiusMode_.endRadiusVar)
CC_PARTICLE_MODE_PROPERTY(float, rotatePerSecond, setRotatePerSecond, checkRadiusMode, radiusMode_.rotatePerSecond)
CC_PARTICLE_MODE_PROPERTY(float, rotatePerSecondVar, setRotatePerSecondVar, checkRadiusMode,
                          radiusMode_.rotatePerSecondVar)

#undef CC_PARTICLE_MODE_PROPERTY
