#pragma once
// Eleven ready-made emitters: quad particle systems configured in code, all
// drawing the picture "fire.png" from the texture cache. Each takes its pool
// size from init() (the table below) or from initWithTotalParticles(); rates
// computed from the pool follow whatever size it was given. Positions come
// from the window size at the moment of creation.
#include <cstdint>

#include "CCParticleSystemQuad.h"
#include "actions/CCAction.h"

#define CC_PARTICLE_PRESET(Class, poolSize)                                              \
    class Class : public CCParticleSystemQuad {                                          \
    public:                                                                              \
        static constexpr uint32_t kDefaultTotalParticles = poolSize;                     \
        /* Autoreleased, with the default pool; nullptr when the pool cannot be had. */ \
        static Class* node() {                                                           \
            return cc_make<Class>([](Class* s) { return s->init(); });                   \
        }                                                                                \
        static Class* particleWithTotalParticles(uint32_t numberOfParticles) {           \
            return cc_make<Class>(                                                       \
                [&](Class* s) { return s->initWithTotalParticles(numberOfParticles); }); \
        }                                                                                \
        bool init() override { return initWithTotalParticles(kDefaultTotalParticles); } \
        bool initWithTotalParticles(uint32_t numberOfParticles) override;                \
    }

CC_PARTICLE_PRESET(CCParticleFireworks, 1500);
CC_PARTICLE_PRESET(CCParticleFire, 250);
CC_PARTICLE_PRESET(CCParticleSun, 350);
CC_PARTICLE_PRESET(CCParticleGalaxy, 200);
CC_PARTICLE_PRESET(CCParticleFlower, 250);
CC_PARTICLE_PRESET(CCParticleMeteor, 150);
CC_PARTICLE_PRESET(CCParticleSpiral, 500);
CC_PARTICLE_PRESET(CCParticleExplosion, 700);
CC_PARTICLE_PRESET(CCParticleSmoke, 200);
CC_PARTICLE_PRESET(CCParticleSnow, 700);
CC_PARTICLE_PRESET(CCParticleRain, 1000);

#undef CC_PARTICLE_PRESET
