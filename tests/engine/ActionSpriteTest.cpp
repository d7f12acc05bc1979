// The actions against the real drawing classes: frame animation on a sprite,
// and the colour, opacity and flip actions through the sprite's protocols.
#include <gtest/gtest.h>

#include "CCActionManager.h"
#include "CCAnimation.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "SpriteTestSupport.h"
#include "Support/CCArray.h"
#include "actions/CCActionAnimate.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

using namespace spritefx;

// Each test gets one 16 x 16 sprite on a texture of four quadrants, made running, and the shared
// manager, which the tests step by hand.
class ActionSprite : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        texture = textureOf(quadrants(16));
        sprite = CCSprite::spriteWithTexture(texture, CGRectMake(0, 0, 16, 16));
        sprite->onEnter();
        manager = CCActionManager::sharedManager();
    }
    void TearDown() override {
        // Stops every action before the base teardown, while the sprite and texture still exist.
        manager->removeAllActions();
        SpriteGLTest::TearDown();
    }
    // The four 8 x 8 quarters as frames.
    CCAnimation* quarters(float delay) {
        // Frames are added with origins (0,0), (8,0), (0,8), (8,8), and all share one delay.
        CCArray* frames = CCArray::array();
        for (CGRect r : {CGRectMake(0, 0, 8, 8), CGRectMake(8, 0, 8, 8), CGRectMake(0, 8, 8, 8),
                         CGRectMake(8, 8, 8, 8)})
            frames->addObject(CCSpriteFrame::frameWithTexture(texture, r));
        return CCAnimation::animationWithFrames(frames, delay);
    }

    CCTexture2D* texture = nullptr;
    CCSprite* sprite = nullptr;
    CCActionManager* manager = nullptr;
};

TEST_F(ActionSprite, AnimatePlaysTheFramesAndRestoresTheFirst) {
    CCAnimation* animation = quarters(0.25f);
    CCAnimate* animate = CCAnimate::actionWithAnimation(animation);
    // Four frames at 0.25 each make the duration 1.
    EXPECT_FLOAT_EQ(animate->duration(), 1.0f);
    sprite->runAction(animate);
    const struct {
        float dt;
        float x, y;
    } steps[] = {{0, 0, 0}, {0.3f, 8, 0}, {0.3f, 0, 8}, {0.3f, 8, 8}};
    // The first update only starts the clock; elapsed 0.3, 0.6 and 0.9 fall in frames 1, 2 and 3
    // (0.3 / 0.25 = 1.2 gives index 1).
    for (const auto& s : steps) {
        manager->update(s.dt);
        EXPECT_EQ(sprite->textureRect(), CGRectMake(s.x, s.y, 8, 8)) << "after " << s.dt;
    }
    // Elapsed 1.2 passes the duration of 1.
    manager->update(0.3f);  // done: the start frame comes back
    EXPECT_EQ(sprite->textureRect(), CGRectMake(0, 0, 16, 16));
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(ActionSprite, AnimateReverseMakesAnAnimationOfTheSameClass) {
    // The reversed animation lists the frames last to first, so its first frame is the (8,8)
    // quarter, and it keeps the delay.
    CCAnimate* reversed = CCAnimate::actionWithAnimation(quarters(0.1f), false)->reverse();
    auto* animation = dynamic_cast<CCAnimation*>(reversed->animation());
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->frames()->count(), 4u);
    EXPECT_EQ(static_cast<CCSpriteFrame*>(animation->frames()->objectAtIndex(0))->rect(), CGRectMake(8, 8, 8, 8));
    EXPECT_FLOAT_EQ(animation->delay(), 0.1f);

    sprite->runAction(reversed);
    manager->update(0);
    EXPECT_EQ(sprite->textureRect(), CGRectMake(8, 8, 8, 8));
}

TEST_F(ActionSprite, ColourOpacityAndFlipReachTheSprite) {
    sprite->runAction(CCFadeTo::actionWithDuration(1, 55));
    sprite->runAction(CCTintTo::actionWithDuration(1, 0, 100, 200));
    // FlipX acts when it is run, before any update.
    sprite->runAction(CCFlipX::actionWithFlipX(true));
    EXPECT_TRUE(sprite->flipX());
    // The first update only starts the two interval actions; the update of 1 takes both to their
    // end values.
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(sprite->opacity(), 55);
    EXPECT_EQ(sprite->color(), ccc3(0, 100, 200));
}
