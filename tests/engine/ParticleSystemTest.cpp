// The particle emitter without drawing: emission timing and credit, duration,
// ageing, motion in both modes worked out by hand, the three position types
// under a moving parent, death and self-removal, and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "CCScheduler.h"
#include "ParticleTestSupport.h"
#include "foundation/NSObject.h"

using namespace particlefx;

namespace {

// Each test restarts the particle random stream from seed 1, so spreads repeat from run to run.
// Teardown drains the fixture's autorelease pool and then drops the shared scheduler.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ccParticleRandom().seed(1); }
    void TearDown() override {
        pool.drain();
        CCScheduler::purgeSharedScheduler();
    }

    // A recording system of that pool in gravity mode, nothing spread, nothing moving.
    RecordingSystem* plain(uint32_t poolSize, float rate, float life) {
        RecordingSystem* s = RecordingSystem::make(poolSize);
        makePlain(s, rate, life);
        return s;
    }

    NSAutoreleasePool pool;
};

TEST_F(ParticleSystemTest, EmitsOnlyOnceTheCreditExceedsOneInterval) {
    // Rate 4: one particle every 0.25 s. Credit equal to the interval is not enough.
    RecordingSystem* s = plain(10, 4, 100);
    s->update(0.25f);
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_FLOAT_EQ(s->emitCounter(), 0.25f);
    // 0.5 s of credit is more than one interval, so one particle is born and 0.25 s is left.
    s->update(0.25f);
    EXPECT_EQ(s->particleCount(), 1u);
    EXPECT_FLOAT_EQ(s->emitCounter(), 0.25f);
    s->update(1.0f);  // 1.25 s of credit: four intervals fit strictly, one is kept
    EXPECT_EQ(s->particleCount(), 5u);
    EXPECT_FLOAT_EQ(s->emitCounter(), 0.25f);
}

TEST_F(ParticleSystemTest, ANewbornAgesAndMovesInItsBirthUpdate) {
    RecordingSystem* s = plain(1, 100, 1);
    s->setSpeed(10);
    s->setAngle(0);
    s->update(0.5f);
    ASSERT_EQ(s->particleCount(), 1u);
    const sCCParticle& p = s->particles()[0];
    // Emission runs before the walk that ages and moves particles. The newborn has therefore
    // already lost 0.5 s of its life of 1 and moved 10 × 0.5 = 5.
    EXPECT_FLOAT_EQ(p.timeToLive, 0.5f);
    EXPECT_NEAR(p.position.x, 5.0f, 1e-5);
    EXPECT_EQ(s->drawn.size(), 1u);
    EXPECT_EQ(s->particleIdx(), 1u);

    // Its life ends exactly at the next half second.
    s->update(0.5f);
    // A life of exactly 0 counts as dead. The pool was still full when emission ran, so the dead
    // particle is not replaced in this update.
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_TRUE(s->drawn.empty());
}

TEST_F(ParticleSystemTest, DurationDecidesWhenEmissionStops) {
    struct Case {
        const char* name;
        float duration;
        float rate;
        bool activeAfter;
        uint32_t afterFirst, afterTenMore;
        float elapsed;
    };
    // After the first update 0.25 s of credit is left, so each later second gives 1.25 s and four
    // particles; an endless emitter reaches 3 + 10 × 4 = 43. With duration 2 the third update
    // still emits four before elapsed 3 passes 2, giving 11. A stopped system reports elapsed
    // equal to its duration, hence 0 and 2.
    const Case cases[] = {
        // 1 s of credit at 4 per second: three intervals fit strictly; then elapsed 1 > 0 stops it.
        {"zero emits in the first update only", 0, 4, false, 3, 3, 0},
        {"minus one emits until stopped", kCCParticleDurationInfinity, 4, true, 3, 43, 11},
        {"two seconds", 2, 4, false, 3, 11, 2},
        // Nothing to emit: elapsed does not even advance, so it never stops by itself.
        {"rate zero", 0.5f, 0, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSystem* s = plain(100, c.rate, 100);
        s->setDuration(c.duration);
        s->update(1);
        EXPECT_EQ(s->particleCount(), c.afterFirst);
        for (int i = 0; i < 10; ++i) s->update(1);
        EXPECT_EQ(s->particleCount(), c.afterTenMore);
        EXPECT_EQ(s->active(), c.activeAfter);
        EXPECT_FLOAT_EQ(s->elapsed(), c.elapsed);
    }
}

TEST_F(ParticleSystemTest, AFullPoolBuildsCreditAndRefillsInOneBurst) {
    RecordingSystem* s = plain(2, 2, 1000);
    ASSERT_TRUE(s->addParticle());
    ASSERT_TRUE(s->addParticle());
    EXPECT_FALSE(s->addParticle());
    EXPECT_TRUE(s->isFull());
    for (int i = 0; i < 20; ++i) s->update(0.5f);
    // While the pool is full the credit is neither spent nor capped: 20 × 0.5 s = 10 s.
    EXPECT_FLOAT_EQ(s->emitCounter(), 10.0f);

    s->resetSystem();
    // Reset keeps the credit. This zero-length update kills the old particles, and since the pool
    // is full at emission time, it adds none.
    s->update(0);  // every live particle dies
    EXPECT_EQ(s->particleCount(), 0u);
    // At 2 per second, half a second alone would give one particle; the credit refills the pool.
    s->update(0.5f);
    EXPECT_EQ(s->particleCount(), 2u);
    // 10.5 s of credit fills both slots at 0.5 s each, leaving 9.5.
    EXPECT_FLOAT_EQ(s->emitCounter(), 9.5f);
}

TEST_F(ParticleSystemTest, GravityModeFollowsTwoEulerSteps) {
    RecordingSystem* s = plain(1, 100, 2);
    s->setGravity({0, -10});
    s->setSpeed(10);
    s->setAngle(0);
    s->setRadialAccel(2);
    s->setTangentialAccel(4);
    s->setStartColor({1, 0, 0, 1});
    s->setEndColor({0, 0, 1, 1});
    s->setStartSize(10);
    s->setEndSize(20);
    s->setStartSpin(0);
    s->setEndSpin(90);

    // Step 1 at the origin: no radial or tangential part. dir (10, 0) + (0, -10) * 0.5 = (10, -5).
    s->update(0.5f);
    const sCCParticle& p = s->particles()[0];
    EXPECT_NEAR(p.mode.gravity.direction.x, 10.0f, 1e-5);
    EXPECT_NEAR(p.mode.gravity.direction.y, -5.0f, 1e-5);
    EXPECT_NEAR(p.position.x, 5.0f, 1e-5);
    EXPECT_NEAR(p.position.y, -2.5f, 1e-5);
    // Colour moves linearly from red to blue over the life of 2, so after 0.5 s red is 1 - 0.5 / 2
    // = 0.75.
    EXPECT_NEAR(p.color.r, 0.75f, 1e-6);
    EXPECT_NEAR(p.color.b, 0.25f, 1e-6);

    // Step 2: radial = (2, -1)/sqrt 5, tangential = (1, 2)/sqrt 5;
    // a = (0, -10) + 2 radial + 4 tangential = (3.577709, -7.316718).
    s->update(0.5f);
    // The direction gains a × 0.5: (10, -5) + (1.788854, -3.658359) = (11.788854, -8.658359).
    EXPECT_NEAR(p.mode.gravity.direction.x, 11.788854f, 1e-4);
    EXPECT_NEAR(p.mode.gravity.direction.y, -8.658359f, 1e-4);
    // Position uses the updated direction: (5, -2.5) + (11.788854, -8.658359) × 0.5.
    EXPECT_NEAR(p.position.x, 10.894427f, 1e-4);
    EXPECT_NEAR(p.position.y, -6.829180f, 1e-4);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-6);
    // At 1 s of the 2 s life, size is halfway from 10 to 20 and rotation is halfway from 0 to 90.
    EXPECT_NEAR(p.size, 15.0f, 1e-5);
    EXPECT_NEAR(p.rotation, 45.0f, 1e-4);
    EXPECT_NEAR(p.timeToLive, 1.0f, 1e-6);
}

TEST_F(ParticleSystemTest, RadiusModeTurnsAndGrowsAboutTheOrigin) {
    struct Case {
        const char* name;
        float endRadius;
        float radiusAfter;  // after the birth update of 0.5 s
    };
    const Case cases[] = {{"towards the end radius", 20, 12.5f},
                          {"minus one keeps the start radius", kCCParticleStartRadiusEqualToEndRadius, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSystem* s = plain(1, 100, 2);
        s->setEmitterMode(kCCParticleModeRadius);
        s->setStartRadius(10);
        s->setEndRadius(c.endRadius);
        s->setRotatePerSecond(90);
        s->setAngle(0);
        s->update(0.5f);
        const sCCParticle& p = s->particles()[0];
        // Angle 0 plus 90 degrees per second for 0.5 s gives 45 degrees. The radius grows by (20 -
        // 10) / 2 per second, so it reaches 10 + 5 × 0.5 = 12.5.
        EXPECT_NEAR(p.mode.radius.angle, M_PI / 4, 1e-5);
        EXPECT_NEAR(p.mode.radius.radius, c.radiusAfter, 1e-5);
        // Each coordinate is minus the radius times the cosine or sine of the angle. Those are
        // equal at 45 degrees, so one expected value serves both x and y.
        float expected = -std::cos(float(M_PI / 4)) * c.radiusAfter;
        EXPECT_NEAR(p.position.x, expected, 1e-4);
        EXPECT_NEAR(p.position.y, expected, 1e-4);
    }
}

TEST_F(ParticleSystemTest, EndSizeMinusOneKeepsTheStartSize) {
    RecordingSystem* s = plain(1, 100, 2);
    s->setStartSize(9);
    s->setEndSize(kCCParticleStartSizeEqualToEndSize);
    s->setEndSizeVar(5);
    s->update(0.5f);
    // An end size of minus one overrides the end variance: the particle keeps size 9 and changes
    // by nothing per second.
    EXPECT_FLOAT_EQ(s->particles()[0].size, 9);
    EXPECT_FLOAT_EQ(s->particles()[0].deltaSize, 0);
}

TEST_F(ParticleSystemTest, PositionTypesDecideWhetherParticlesFollowAMovingEmitter) {
    // One particle at rest, born with the parent at x 100 and the emitter at x 10
    // inside it; then the parent moves by 50 and the emitter by 5 within it.
    struct Case {
        const char* name;
        tCCPositionType type;
        float drawnX;  // in the emitter's space
        float worldX;  // where that lands
    };
    // The emitter was born at world 100 + 10 = 110 and now sits at 150 + 15 = 165. Free keeps
    // world 110, drawn at 110 - 165 = -55. Relative keeps 10 within the parent, drawn at 10 - 15 =
    // -5 and landing at 150 + 10 = 160. Grouped is drawn at the emitter itself.
    const Case cases[] = {
        {"free stays where it was born in the world", kCCPositionTypeFree, -55, 110},
        {"relative stays where it was born in the parent", kCCPositionTypeRelative, -5, 160},
        {"grouped moves with the emitter", kCCPositionTypeGrouped, 0, 165},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* parent = CCNode::node();
        parent->setPosition({100, 0});
        RecordingSystem* s = plain(1, 100, 10);
        s->setPositionType(c.type);
        s->setPosition({10, 0});
        parent->addChild(s);
        s->update(0.1f);
        ASSERT_EQ(s->drawn.size(), 1u);
        // With no spread the particle is born at the emitter, so it is drawn at the emitter's
        // origin whatever the type.
        EXPECT_NEAR(s->drawn[0].x, 0, 1e-4);

        parent->setPosition({150, 0});
        s->setPosition({15, 0});
        s->update(0);
        ASSERT_EQ(s->drawn.size(), 1u);
        EXPECT_NEAR(s->drawn[0].x, c.drawnX, 1e-4);
        EXPECT_NEAR(s->convertToWorldSpace(s->drawn[0]).x, c.worldX, 1e-3);
    }
}

TEST_F(ParticleSystemTest, AnInvisibleSystemEmitsButNeitherAgesNorMoves) {
    RecordingSystem* s = plain(5, 4, 1);
    s->setSpeed(10);
    s->setAngle(0);
    s->setVisible(false);
    s->update(0.5f);
    ASSERT_EQ(s->particleCount(), 1u);
    EXPECT_FLOAT_EQ(s->particles()[0].timeToLive, 1);
    EXPECT_FLOAT_EQ(s->particles()[0].position.x, 0);
    // At rate 4 these four half-seconds would bring eight more particles, but the pool stops at
    // five. With a life of 1, the first particle would be dead by now had it aged.
    for (int i = 0; i < 4; ++i) s->update(0.5f);
    EXPECT_EQ(s->particleCount(), 5u);
    EXPECT_FLOAT_EQ(s->particles()[0].timeToLive, 1);
    // Its particles are still handed to the drawing hook, so what is drawn once it turns visible is current.
    EXPECT_EQ(s->drawn.size(), 5u);
    EXPECT_EQ(s->particleIdx(), s->particleCount());
}

TEST_F(ParticleSystemTest, ADyingParticleIsReplacedByTheLastLiveOne) {
    RecordingSystem* s = plain(3, 1000, 10);
    s->update(0.0035f);  // three particles
    ASSERT_EQ(s->particleCount(), 3u);
    s->particles()[0].timeToLive = 0.001f;
    s->particles()[2].size = 77;
    // The pool is full when emission runs, so no newborn takes the freed slot.
    s->update(0.01f);
    EXPECT_EQ(s->particleCount(), 2u);
    EXPECT_FLOAT_EQ(s->particles()[0].size, 77);
    // The moved record was handled in the same walk: every live particle was drawn once.
    EXPECT_EQ(s->drawn.size(), 2u);
}

TEST_F(ParticleSystemTest, AutoRemoveLeavesTheParentWhenTheLastParticleDies) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag ? "flag on" : "flag off");
        CCNode* parent = CCNode::node();
        // A sparse emitter, still active when its only particle dies.
        RecordingSystem* s = plain(4, 1.5f, 1.0f);
        s->setAutoRemoveOnFinish(flag);
        parent->addChild(s);
        // Rate 1.5 makes one interval 0.667 s. The 0.7 s of credit gives one particle, already
        // aged to 0.3 s of its life of 1.
        s->update(0.7f);
        ASSERT_EQ(s->particleCount(), 1u);
        // 0.533 s of credit is less than an interval, so nothing is born while the particle dies.
        // Removal follows the count reaching zero even though emission is still active.
        s->update(0.5f);
        EXPECT_EQ(s->particleCount(), 0u);
        EXPECT_TRUE(s->active());
        EXPECT_EQ(s->parent() == nullptr, flag);
        EXPECT_EQ(parent->children()->count(), flag ? 0u : 1u);
    }
}

TEST_F(ParticleSystemTest, ResetKillsEveryParticleAtTheNextUpdateAndRestartsTheClock) {
    RecordingSystem* s = plain(10, 4, 100);
    s->setDuration(2);
    for (int i = 0; i < 3; ++i) s->update(1);
    EXPECT_FALSE(s->active());
    uint32_t before = s->particleCount();
    EXPECT_GT(before, 0u);

    s->resetSystem();
    EXPECT_TRUE(s->active());
    EXPECT_FLOAT_EQ(s->elapsed(), 0);
    EXPECT_EQ(s->particleCount(), before);
    // Stopping left no credit, and 0.1 s is less than the 0.25 s interval, so no newborn replaces
    // the killed particles.
    s->update(0.1f);
    EXPECT_EQ(s->particleCount(), 0u);
    EXPECT_FLOAT_EQ(s->elapsed(), 0.1f);
}

TEST_F(ParticleSystemTest, StopLetsLiveParticlesFinish) {
    RecordingSystem* s = plain(10, 4, 1.1f);
    // 1 s of credit gives three births, each aged by the whole second to 0.1 s left of its 1.1.
    s->update(1);
    ASSERT_EQ(s->particleCount(), 3u);
    s->stopSystem();
    EXPECT_FALSE(s->active());
    EXPECT_FLOAT_EQ(s->emitCounter(), 0);
    s->update(0.05f);
    EXPECT_EQ(s->particleCount(), 3u);
    s->update(1);
    EXPECT_EQ(s->particleCount(), 0u);
}

TEST_F(ParticleSystemTest, SpreadsDrawFromTheParticleStream) {
    auto positions = [&](uint32_t seed) {
        ccParticleRandom().seed(seed);
        RecordingSystem* s = plain(20, 1000, 10);
        s->setPosVar({50, 50});
        s->setLifeVar(1);
        // 0.0205 s at rate 1000 fits 20 intervals strictly, exactly the pool.
        s->update(0.0205f);
        std::vector<float> xs;
        for (uint32_t i = 0; i < s->particleCount(); ++i) {
            const sCCParticle& p = s->particles()[i];
            EXPECT_LE(std::fabs(p.position.x), 50.0f);
            // Each life is 10 ± 1, less the 0.0205 s of the birth update, checked with a little
            // slack.
            EXPECT_LE(std::fabs(p.timeToLive + 0.0205f - 10), 1.0001f);
            xs.push_back(p.position.x);
        }
        return xs;
    };
    std::vector<float> a = positions(5), b = positions(5), c = positions(6);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// blendAdditive is true only while the function is exactly (GL_SRC_ALPHA, GL_ONE); any other pair,
// such as (GL_ONE, GL_ONE), reads as not additive.
TEST_F(ParticleSystemTest, BlendAdditiveIsOneBlendFunction) {
    RecordingSystem* s = plain(1, 1, 1);
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_FALSE(s->blendAdditive());
    s->setBlendAdditive(true);
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE}));
    EXPECT_TRUE(s->blendAdditive());
    s->setBlendFunc({GL_ONE, GL_ONE});
    EXPECT_FALSE(s->blendAdditive());
    s->setBlendAdditive(false);  // no texture: the premultiplied default
    EXPECT_EQ(s->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
}

TEST_F(ParticleSystemTest, RefusedCalls) {
    RecordingSystem* gravity = plain(1, 1, 1);
    RecordingSystem* radius = plain(1, 1, 1);
    radius->setEmitterMode(kCCParticleModeRadius);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    // Each call runs under preconditionTextOrEmpty and must fail with exactly this text. The
    // mode-specific accessors refuse both reading and writing in the other mode.
    const Case cases[] = {
        {"init", [] { cc_make<CCParticleSystem>([](CCParticleSystem* s) { return s->init(); }); },
         "CCParticleSystem: Init not supported."},
        {"radius getter in gravity mode", [&] { (void)gravity->startRadius(); }, "Particle Mode should be Radius"},
        {"radius setter in gravity mode", [&] { gravity->setRotatePerSecond(1); }, "Particle Mode should be Radius"},
        {"gravity getter in radius mode", [&] { (void)radius->gravity(); }, "Particle Mode should be Gravity"},
        {"gravity setter in radius mode", [&] { radius->setTangentialAccel(1); }, "Particle Mode should be Gravity"},
    };
    for (const Case& c : cases) EXPECT_EQ(preconditionTextOrEmpty(c.call), c.text) << c.name;
}

TEST_F(ParticleSystemTest, APoolTooLargeForSixteenBitIndicesIsCapped) {
    LogCapture log;
    // 2^30 particles is far past the cap. The system is still made, with the capped pool, and a
    // warning is logged.
    RecordingSystem* s = RecordingSystem::make(1u << 30);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->totalParticles(), kCCParticleSystemMaxParticles);
    EXPECT_TRUE(log.contains("more than a system can draw"));
}

}  // namespace
