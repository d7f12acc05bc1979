#pragma once
// The particle emitter node. It holds an emitter description (rate and
// duration, lifetimes, colours, sizes, spins, and one of two motion modes),
// owns a fixed pool of particle records, emits from its per-frame update, ages
// and moves the live particles, and hands each one with its drawing position
// to a hook. This base class draws nothing; CCParticleSystemQuad turns every
// particle into a textured quad.
//
// Live particles are always the first particleCount() records of the pool: a
// dying one is replaced by the last live record, so emission and death never
// allocate and never leave holes.
#include <cstdint>
#include <string>

#include "CCNode.h"
#include "CCParticleConfig.h"
#include "CCProtocols.h"

class CCParticleBatchNode;
class CCTexture2D;
class PlistValue;

// `duration` of an emitter that runs until it is stopped.
inline constexpr float kCCParticleDurationInfinity = -1;
// `endSize` that keeps every particle at its start size.
inline constexpr float kCCParticleStartSizeEqualToEndSize = -1;
// `endRadius` that keeps every particle at its start radius.
inline constexpr float kCCParticleStartRadiusEqualToEndRadius = -1;

enum : int32_t {
    kCCParticleModeGravity = 0,
    kCCParticleModeRadius = 1,
};

// Where live particles are drawn when the emitter moves.
enum tCCPositionType : int32_t {
    // Where they were born, in world space: a moving emitter leaves them behind.
    kCCPositionTypeFree = 0,
    // Where they were born relative to the emitter's parent.
    kCCPositionTypeRelative = 1,
    // Attached to the emitter: they move with it.
    kCCPositionTypeGrouped = 2,
};

// One particle. Only the mode block of the system's emitter mode is meaningful.
struct sCCParticle {
    CGPoint position;       // offset from the emission origin, points
    CGPoint startPosition;  // the emitter's reference point at birth
    ccColor4F color;
    ccColor4F deltaColor;  // per second
    float size;
    float deltaSize;
    float rotation;  // degrees
    float deltaRotation;
    float timeToLive;     // seconds
    uint32_t atlasIndex;  // quad slot within the system's block of its batch's atlas

    struct Gravity {
        CGPoint direction;  // velocity, points per second
        float radialAccel;
        float tangentialAccel;
    };
    struct Radius {
        float angle;         // radians
        float angularSpeed;  // radians per second
        float radius;
        float deltaRadius;  // per second
    };
    union Mode {
        Gravity gravity{};
        Radius radius;
    } mode;
};

class CCParticleSystem : public CCNode, public CCTextureProtocol {
public:
    // Autoreleased; nullptr when the file cannot be read or configured.
    static CCParticleSystem* particleWithFile(const std::string& file);

    CCParticleSystem() = default;
    // Refused: a system needs a pool size.
    bool init() override;
    // The file is looked up in the bundle (with the screen's suffixes) and read as a dictionary.
    virtual bool initWithFile(const std::string& file);
    virtual bool initWithDictionary(const PlistValue& dictionary);
    // The designated initialiser. A count above kCCParticleSystemMaxParticles is capped.
    virtual bool initWithTotalParticles(uint32_t numberOfParticles);

    // --- emission
    // False when the pool is full.
    bool addParticle();
    void initParticle(sCCParticle* particle);
    bool isFull() const { return particleCount_ == totalParticles_; }
    // Stops emitting; live particles finish their lives.
    void stopSystem();
    // Emits again from elapsed 0; every live particle dies at the next update.
    void resetSystem();
    void update(float dt) override;
    void updateWithNoTime() { update(0); }

    // --- hooks of the drawing subclass
    // Writes the particle's geometry; `newPosition` is where it is drawn.
    virtual void updateQuadWithParticle(sCCParticle* particle, CGPoint newPosition);
    // Runs once after each update's walk over the particles (unbatched systems only).
    virtual void postStep();

    // --- batching
    CCParticleBatchNode* batchNode() const { return batchNode_; }
    // Not owned. Setting a batch numbers every pool record's atlas slot by its pool index.
    virtual void setBatchNode(CCParticleBatchNode* batchNode);
    uint32_t atlasIndex() const { return atlasIndex_; }
    void setAtlasIndex(uint32_t index) { atlasIndex_ = index; }

    // --- texture and blending
    CCTexture2D* texture() const override { return texture_; }
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    // (GL_SRC_ALPHA, GL_ONE) and nothing else.
    bool blendAdditive() const;
    void setBlendAdditive(bool additive);

    // --- state
    bool active() const { return active_; }
    uint32_t particleCount() const { return particleCount_; }
    uint32_t totalParticles() const { return totalParticles_; }
    // The pool, totalParticles() records; the first particleCount() are alive.
    const sCCParticle* particles() const { return particles_; }
    sCCParticle* particles() { return particles_; }
    // The record the current update walk is at; after an update, the number of particles it wrote.
    uint32_t particleIdx() const { return particleIdx_; }
    float elapsed() const { return elapsed_; }
    float emitCounter() const { return emitCounter_; }

    // --- emitter properties
    float duration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }
    CGPoint sourcePosition() const { return sourcePosition_; }
    void setSourcePosition(CGPoint p) { sourcePosition_ = p; }
    CGPoint posVar() const { return posVar_; }
    void setPosVar(CGPoint p) { posVar_ = p; }
    float angle() const { return angle_; }
    void setAngle(float a) { angle_ = a; }
    float angleVar() const { return angleVar_; }
    void setAngleVar(float a) { angleVar_ = a; }
    int32_t emitterMode() const { return emitterMode_; }
    void setEmitterMode(int32_t mode) { emitterMode_ = mode; }
    float startSize() const { return startSize_; }
    void setStartSize(float s) { startSize_ = s; }
    float startSizeVar() const { return startSizeVar_; }
    void setStartSizeVar(float s) { startSizeVar_ = s; }
    float endSize() const { return endSize_; }
    void setEndSize(float s) { endSize_ = s; }
    float endSizeVar() const { return endSizeVar_; }
    void setEndSizeVar(float s) { endSizeVar_ = s; }
    float life() const { return life_; }
    void setLife(float l) { life_ = l; }
    float lifeVar() const { return lifeVar_; }
    void setLifeVar(float l) { lifeVar_ = l; }
    ccColor4F startColor() const { return startColor_; }
    void setStartColor(ccColor4F c) { startColor_ = c; }
    ccColor4F startColorVar() const { return startColorVar_; }
    void setStartColorVar(ccColor4F c) { startColorVar_ = c; }
    ccColor4F endColor() const { return endColor_; }
    void setEndColor(ccColor4F c) { endColor_ = c; }
    ccColor4F endColorVar() const { return endColorVar_; }
    void setEndColorVar(ccColor4F c) { endColorVar_ = c; }
    float startSpin() const { return startSpin_; }
    void setStartSpin(float s) { startSpin_ = s; }
    float startSpinVar() const { return startSpinVar_; }
    void setStartSpinVar(float s) { startSpinVar_ = s; }
    float endSpin() const { return endSpin_; }
    void setEndSpin(float s) { endSpin_ = s; }
    float endSpinVar() const { return endSpinVar_; }
    void setEndSpinVar(float s) { endSpinVar_ = s; }
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float r) { emissionRate_ = r; }
    tCCPositionType positionType() const { return positionType_; }
    void setPositionType(tCCPositionType t) { positionType_ = t; }
    bool autoRemoveOnFinish() const { return autoRemoveOnFinish_; }
    void setAutoRemoveOnFinish(bool remove) { autoRemoveOnFinish_ = remove; }

    // Gravity mode only (a precondition failure in radius mode).
    CGPoint gravity() const;
    void setGravity(CGPoint g);
    float speed() const;
    void setSpeed(float s);
    float speedVar() const;
    void setSpeedVar(float s);
    float tangentialAccel() const;
    void setTangentialAccel(float a);
    float tangentialAccelVar() const;
    void setTangentialAccelVar(float a);
    float radialAccel() const;
    void setRadialAccel(float a);
    float radialAccelVar() const;
    void setRadialAccelVar(float a);
    // Radius mode only (a precondition failure in gravity mode).
    float startRadius() const;
    void setStartRadius(float r);
    float startRadiusVar() const;
    void setStartRadiusVar(float r);
    float endRadius() const;
    void setEndRadius(float r);
    float endRadiusVar() const;
    void setEndRadiusVar(float r);
    float rotatePerSecond() const;
    void setRotatePerSecond(float degrees);
    float rotatePerSecondVar() const;
    void setRotatePerSecondVar(float degrees);

protected:
    ~CCParticleSystem() override;

    // The drawing hook as a plain function of the concrete class, so that the
    // walk over the particles calls it without a virtual dispatch per particle.
    using QuadHook = void (*)(CCParticleSystem* system, sCCParticle* particle, CGPoint newPosition);
    virtual QuadHook quadHook() const;

    bool checkGravityMode() const;
    bool checkRadiusMode() const;

    sCCParticle* particles_ = nullptr;  // owned (calloc)
    uint32_t totalParticles_ = 0;
    uint32_t particleCount_ = 0;
    uint32_t particleIdx_ = 0;
    uint32_t atlasIndex_ = 0;
    CCParticleBatchNode* batchNode_ = nullptr;  // not owned
    CCTexture2D* texture_ = nullptr;            // owned
    ccBlendFunc blendFunc_{CC_BLEND_SRC, CC_BLEND_DST};
    QuadHook quadHook_ = nullptr;

    bool active_ = false;
    float duration_ = 0;
    float elapsed_ = 0;
    float emitCounter_ = 0;
    float emissionRate_ = 0;
    CGPoint sourcePosition_{};
    CGPoint posVar_{};
    float angle_ = 0, angleVar_ = 0;
    int32_t emitterMode_ = kCCParticleModeGravity;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = 0, endSizeVar_ = 0;
    float life_ = 0, lifeVar_ = 0;
    ccColor4F startColor_{}, startColorVar_{}, endColor_{}, endColorVar_{};
    float startSpin_ = 0, startSpinVar_ = 0, endSpin_ = 0, endSpinVar_ = 0;
    tCCPositionType positionType_ = kCCPositionTypeFree;
    bool autoRemoveOnFinish_ = false;

    struct GravityMode {
        CGPoint gravity{};
        float speed = 0, speedVar = 0;
        float tangentialAccel = 0, tangentialAccelVar = 0;
        float radialAccel = 0, radialAccelVar = 0;
    } gravityMode_;
    struct RadiusMode {
        float startRadius = 0, startRadiusVar = 0;
        float endRadius = 0, endRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
    } radiusMode_;
};
