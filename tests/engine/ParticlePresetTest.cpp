// The eleven ready-made emitters: pool sizes, rates that follow the pool,
// placement from the window, and the blend function they end with for a
// particle picture with and without premultiplied alpha.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CCParticleExamples.h"
#include "CCScene.h"
#include "ParticleTestSupport.h"
#include "image/ImageDecoder.h"

using namespace particlefx;
using namespace spritefx;

namespace {

// How a preset's rate is made: from its life, its duration, or a fixed number.
struct PresetCase {
    const char* name;
    std::function<CCParticleSystemQuad*()> make;
    std::function<CCParticleSystemQuad*(uint32_t)> makeWithPool;
    uint32_t pool;
    float rateWithPoolOf100;
    float duration;
    bool additive;
    // Position as (part of W, part of H, points added).
    float ofW, ofH, plusX, plusY;
};

template <class T> PresetCase preset(const char* name, float rate100, float duration, bool additive, float ofW,
                                     float ofH, float plusX = 0, float plusY = 0) {
    return {name,
            [] { return static_cast<CCParticleSystemQuad*>(T::node()); },
            [](uint32_t n) { return static_cast<CCParticleSystemQuad*>(T::particleWithTotalParticles(n)); },
            T::kDefaultTotalParticles,
            rate100,
            duration,
            additive,
            ofW,
            ofH,
            plusX,
            plusY};
}

const float kForever = kCCParticleDurationInfinity;

// Rates of a pool of 100: 100 / life, 100 / duration for the explosion, fixed for snow and rain.
const PresetCase kPresets[] = {
    preset<CCParticleFireworks>("Fireworks", 100 / 3.5f, kForever, false, 0.5f, 0.5f),
    preset<CCParticleFire>("Fire", 100 / 3.0f, kForever, true, 0.5f, 0, 0, 60),
    preset<CCParticleSun>("Sun", 100 / 1.0f, kForever, true, 0.5f, 0.5f),
    preset<CCParticleGalaxy>("Galaxy", 100 / 4.0f, kForever, true, 0.5f, 0.5f),
    preset<CCParticleFlower>("Flower", 100 / 4.0f, kForever, true, 0.5f, 0.5f),
    preset<CCParticleMeteor>("Meteor", 100 / 2.0f, kForever, true, 0.5f, 0.5f),
    preset<CCParticleSpiral>("Spiral", 100 / 12.0f, kForever, false, 0.5f, 0.5f),
    preset<CCParticleExplosion>("Explosion", 100 / 0.1f, 0.1f, false, 0.5f, 0.5f),
    preset<CCParticleSmoke>("Smoke", 100 / 4.0f, kForever, false, 0.5f, 0),
    preset<CCParticleSnow>("Snow", 10, kForever, false, 0.5f, 1, 0, 10),
    preset<CCParticleRain>("Rain", 20, kForever, false, 0.5f, 1),
};

class ParticlePresetTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        drawFrame(CCScene::node());
        window = director->winSize();
        ASSERT_GT(window.width, 0);
    }

    // Puts a picture under the presets' file name into the texture cache: with
    // alpha (a premultiplied texture) or opaque (a straight one).
    CCTexture2D* cacheFirePicture(bool withAlpha) {
        CGImage image;
        image.width = image.height = 8;
        image.alphaInfo = withAlpha ? kCGImageAlphaLast : kCGImageAlphaNoneSkipLast;
        image.pixels.assign(8 * 8 * 4, 200);
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addCGImage(&image, "fire.png");
        EXPECT_EQ(texture->hasPremultipliedAlpha(), withAlpha);
        return texture;
    }

    CGSize window{};
};

TEST_F(ParticlePresetTest, EveryPresetTakesItsPoolRatePlaceAndBlend) {
    for (bool premultiplied : {true, false}) {
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        CCTexture2D* fire = cacheFirePicture(premultiplied);
        const ccBlendFunc plain = premultiplied ? ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
                                                : ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        for (const PresetCase& c : kPresets) {
            SCOPED_TRACE(std::string(c.name) + (premultiplied ? " premultiplied" : " straight"));
            CCParticleSystemQuad* s = c.make();
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->totalParticles(), c.pool);
            EXPECT_EQ(s->emitterMode(), kCCParticleModeGravity);
            EXPECT_FLOAT_EQ(s->duration(), c.duration);
            EXPECT_FLOAT_EQ(s->endSize(), kCCParticleStartSizeEqualToEndSize);
            EXPECT_FLOAT_EQ(s->position().x, window.width * c.ofW + c.plusX);
            EXPECT_FLOAT_EQ(s->position().y, window.height * c.ofH + c.plusY);
            EXPECT_EQ(s->texture(), fire);
            EXPECT_EQ(s->blendAdditive(), c.additive);
            EXPECT_EQ(s->blendFunc(), c.additive ? (ccBlendFunc{GL_SRC_ALPHA, GL_ONE}) : plain);
            // Rates computed from the pool follow it; snow and rain keep theirs.
            bool fixed = c.rateWithPoolOf100 == 10 || c.rateWithPoolOf100 == 20;
            float rate = fixed ? c.rateWithPoolOf100 : c.rateWithPoolOf100 * float(c.pool) / 100;
            EXPECT_NEAR(s->emissionRate(), rate, rate * 1e-5f) << "default pool";

            CCParticleSystemQuad* small = c.makeWithPool(100);
            ASSERT_NE(small, nullptr);
            EXPECT_EQ(small->totalParticles(), 100u);
            EXPECT_NEAR(small->emissionRate(), c.rateWithPoolOf100, c.rateWithPoolOf100 * 1e-5f);
        }
    }
}

TEST_F(ParticlePresetTest, FireWithAPoolOfHundredEmitsAThirdOfItPerSecond) {
    cacheFirePicture(true);
    EXPECT_NEAR(CCParticleFire::particleWithTotalParticles(100)->emissionRate(), 33.333f, 1e-3);
    EXPECT_NEAR(CCParticleFire::node()->emissionRate(), 83.333f, 1e-3);
}

TEST_F(ParticlePresetTest, TheExplosionFillsItsPoolOnceWithinATenthOfASecond) {
    cacheFirePicture(true);
    CCParticleExplosion* s = CCParticleExplosion::node();
    s->unscheduleUpdate();
    uint32_t most = 0;
    for (int i = 0; i < 4; ++i) {
        s->update(0.04f);
        most = std::max(most, s->particleCount());
    }
    EXPECT_EQ(most, 700u);
    EXPECT_FALSE(s->active());
    // Its particles live on for 5 +- 2 seconds, and nothing new comes.
    s->update(2.5f);
    EXPECT_EQ(s->particleCount(), 700u);
    for (int i = 0; i < 10; ++i) s->update(0.5f);
    EXPECT_EQ(s->particleCount(), 0u);
}

TEST_F(ParticlePresetTest, PresetsDrawTheirPicture) {
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    cacheFirePicture(true);
    CCScene* scene = CCScene::node();
    CCParticleSun* sun = CCParticleSun::node();
    scene->addChild(sun);
    // A few frames: enough for a handful of particles, too few for white-hot.
    for (int i = 0; i < 3; ++i) drawFrame(scene);
    EXPECT_GT(sun->particleCount(), 0u);
    RGBA centre = at(window.width / 2, window.height / 2);
    EXPECT_GT(centre.r, 60) << show(centre);
    EXPECT_GT(centre.r, centre.b) << show(centre);
}

}  // namespace
