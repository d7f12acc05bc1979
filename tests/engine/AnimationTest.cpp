// Frame animations and the animation cache, and the animate action playing a
// real animation on a real sprite (directly and through the frame loop).
#include <gtest/gtest.h>

#include <string>

#include "CCActionManager.h"
#include "CCAnimation.h"
#include "CCAnimationCache.h"
#include "CCSprite.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "SpriteTestSupport.h"
#include "Support/CCArray.h"
#include "actions/CCActionAnimate.h"
#include "foundation/PlistValue.h"

using namespace spritefx;

namespace {
using Dict = PlistValue::Dict;
using Array = PlistValue::Array;
}  // namespace

class AnimationTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // Each test gets a 12 x 4 texture made from strip() and three 4 x 4 frames cut from it.
        // The frames are registered in the shared sprite frame cache under f1, f2 and f3, which
        // are the names the cache dictionaries below refer to.
        texture = textureOf(strip());
        for (int i = 0; i < 3; ++i) {
            // Frame i covers x from 4i to 4i + 4, so frames[0] is red, frames[1] green and
            // frames[2] blue.
            CCSpriteFrame* f = CCSpriteFrame::frameWithTexture(texture, CGRectMake(4.0f * i, 0, 4, 4));
            frames[i] = f;
            // Names start at f1 rather than f0, so frames[i] is known to the cache as "f" followed
            // by i + 1.
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(f, "f" + std::to_string(i + 1));
        }
    }
    void TearDown() override {
        // Actions added to the shared manager would otherwise stay around for the next test, so it
        // is purged before the base class tears down.
        CCActionManager::purgeSharedManager();
        SpriteGLTest::TearDown();
    }
    // Red, green and blue squares of 4 x 4 side by side.
    static Picture strip() {
        Picture p(12, 4);
        p.fillRect(0, 0, 4, 4, kRed);
        p.fillRect(4, 0, 4, 4, kGreen);
        p.fillRect(8, 0, 4, 4, kBlue);
        return p;
    }
    CCAnimationCache* cache() { return CCAnimationCache::sharedAnimationCache(); }
    // Puts the given objects, in order, into a new array from CCArray::array().
    static CCArray* arrayOf(std::initializer_list<NSObject*> objects) {
        CCArray* a = CCArray::array();
        for (NSObject* o : objects) a->addObject(o);
        return a;
    }

    CCTexture2D* texture = nullptr;
    // Filled by SetUp in strip order: red, green, blue.
    CCSpriteFrame* frames[3] = {};
};

// ---------------------------------------------------------------- animations

TEST_F(AnimationTest, AnAnimationKeepsItsOwnListOfFrames) {
    CCArray* given = arrayOf({frames[0], frames[1]});
    CCAnimation* a = CCAnimation::animationWithFrames(given, 0.25f);
    // Adding to the source array afterwards must not reach the animation, so animationWithFrames
    // keeps a list of its own instead of the given array.
    given->addObject(frames[2]);
    EXPECT_EQ(a->frames()->count(), 2u);
    EXPECT_FLOAT_EQ(a->delay(), 0.25f);
    // A null frame list gives an animation with an empty frames array, not a null one.
    EXPECT_EQ(CCAnimation::animationWithFrames(nullptr, 1)->frames()->count(), 0u);
    EXPECT_EQ(CCAnimation::animation()->delay(), 0.0f);

    // setFrames keeps the array it is given.
    a->setFrames(given);
    EXPECT_EQ(a->frames(), given);
    // The description prints the frame count and the delay with six decimals, so 0.25 appears as
    // 0.250000.
    EXPECT_EQ(a->description(), "<CCAnimation = " + ns::hexAddress(a) + " | frames=3, delay:0.250000>");

    CCAnimation* built = CCAnimation::animation();
    built->addFrame(frames[2]);
    // A frame made from a texture and a rect keeps exactly that rect.
    built->addFrameWithTexture(texture, CGRectMake(0, 0, 2, 2));
    std::string png = writePNG("frame.png", Picture(6, 5, kRed));
    // A frame loaded from an image file covers the whole image, so the 6 x 5 PNG gives the rect 0,
    // 0, 6, 5.
    built->addFrameWithFilename(png);
    LogCapture log;
    // A missing file still appends a frame, with a zero rect and no texture, which brings the
    // count to four.
    built->addFrameWithFilename(pathOf("missing.png"));
    ASSERT_EQ(built->frames()->count(), 4u);
    auto frameAt = [&](uint32_t i) { return static_cast<CCSpriteFrame*>(built->frames()->objectAtIndex(i)); };
    EXPECT_EQ(frameAt(1)->rect(), CGRectMake(0, 0, 2, 2));
    EXPECT_EQ(frameAt(2)->rect(), CGRectMake(0, 0, 6, 5));
    EXPECT_NE(frameAt(2)->texture(), nullptr);
    EXPECT_EQ(frameAt(3)->rect(), CGRectZero);
    EXPECT_EQ(frameAt(3)->texture(), nullptr);
}

// ---------------------------------------------------------------- the cache

TEST_F(AnimationTest, ACacheDictionaryKeepsTheFramesItFinds) {
    // Six entries cover the cases. walk mixes known and unknown names, ghost has only unknown
    // names and still has no delay. framesless has no frames, numbers lists non-string frames and
    // notADict is not a dictionary.
    PlistValue file(Dict{
        {"animations",
         PlistValue(Dict{
             {"walk", PlistValue(Dict{{"frames", PlistValue(Array{"f1", "nope", "f3"})}, {"delay", 0.2}})},
             {"ghost", PlistValue(Dict{{"frames", PlistValue(Array{"nope", "nada"})}, {"delay", 1}})},
             {"still", PlistValue(Dict{{"frames", PlistValue(Array{"f2"})}})},
             {"framesless", PlistValue(Dict{{"delay", 1}})},
             {"numbers", PlistValue(Dict{{"frames", PlistValue(Array{1, 2})}})},
             {"notADict", PlistValue("f1")},
         })}});
    cache()->addAnimationsWithDictionary(file);

    CCAnimation* walk = cache()->animationByName("walk");
    ASSERT_NE(walk, nullptr);
    // Unknown frame names are dropped, so walk keeps f1 and f3 in the order they are listed.
    ASSERT_EQ(walk->frames()->count(), 2u);
    EXPECT_EQ(walk->frames()->objectAtIndex(0), frames[0]);
    EXPECT_EQ(walk->frames()->objectAtIndex(1), frames[2]);
    EXPECT_FLOAT_EQ(walk->delay(), 0.2f);
    // An animation none of whose frame names resolve is not added at all.
    EXPECT_EQ(cache()->animationByName("ghost"), nullptr);
    // With no delay key, the delay defaults to zero.
    EXPECT_EQ(cache()->animationByName("still")->delay(), 0.0f);
    EXPECT_EQ(cache()->animationByName("framesless"), nullptr);
    EXPECT_EQ(cache()->animationByName("numbers"), nullptr);
    // Only walk and still are added.
    EXPECT_EQ(cache()->count(), 2u);
    // The description format has two spaces before the count.
    EXPECT_EQ(cache()->description(), "<CCAnimationCache = " + ns::hexAddress(cache()) + " | num of animations =  2>");

    LogCapture log;
    // A dictionary without an animations key adds nothing, and the log capture takes whatever it
    // reports.
    cache()->addAnimationsWithDictionary(PlistValue(Dict{{"other", 1}}));
    EXPECT_EQ(cache()->count(), 2u);
}

TEST_F(AnimationTest, ACacheFileIsReadXMLOrBinaryAndAMissingOneIsLogged) {
    PlistValue file(Dict{{"animations", PlistValue(Dict{{"blink", PlistValue(Dict{{"frames", PlistValue(Array{
                                                                                      "f1", "f2"})},
                                                                                  {"delay", 0.5}})}})}});
    // The file is written as a binary plist and then read back through addAnimationsWithFile.
    ASSERT_TRUE(file.writeFile(pathOf("anim.plist"), PlistValue::Format::Binary));
    cache()->addAnimationsWithFile(pathOf("anim.plist"));
    ASSERT_NE(cache()->animationByName("blink"), nullptr);
    EXPECT_EQ(cache()->animationByName("blink")->frames()->count(), 2u);

    LogCapture log;
    cache()->addAnimationsWithFile(pathOf("none.plist"));
    EXPECT_TRUE(log.contains("CCAnimationCache: File could not be found: " + pathOf("none.plist")));
    // A PNG saved under a plist name cannot be read as animations, so the count stays at one,
    // blink only.
    writePNG("broken.plist", Picture(1, 1));
    cache()->addAnimationsWithFile(pathOf("broken.plist"));
    EXPECT_EQ(cache()->count(), 1u);

    try {
        // An empty path raises PreconditionFailure instead of being logged as a missing file.
        cache()->addAnimationsWithFile("");
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Invalid texture file name");
    }
}

TEST_F(AnimationTest, NamesAreReplacedRemovedAndPurged) {
    CCAnimation* first = CCAnimation::animationWithFrames(arrayOf({frames[0]}), 1);
    CCAnimation* second = CCAnimation::animationWithFrames(arrayOf({frames[1]}), 2);
    cache()->addAnimation(first, "a");
    // Adding under a name that is already taken replaces the earlier animation.
    cache()->addAnimation(second, "a");
    EXPECT_EQ(cache()->animationByName("a"), second);
    // Removing an empty or unknown name changes nothing, so the count stays at one.
    cache()->removeAnimationByName("");
    cache()->removeAnimationByName("unknown");
    EXPECT_EQ(cache()->count(), 1u);

    try {
        // Constructing the cache directly throws while a shared instance exists.
        new CCAnimationCache();
        ADD_FAILURE();
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "Attempted to allocate a second instance of a singleton.");
    }

    CCAnimationCache* old = cache();
    old->retain();  // so the fresh cache cannot take its address
    CCAnimationCache::purgeSharedAnimationCache();
    EXPECT_NE(cache(), old) << "a fresh cache after the purge";
    // Only the test's own retain is left on the old cache, so the purge released it exactly once.
    EXPECT_EQ(old->retainCount(), 1u) << "the purge let go of the old one";
    EXPECT_EQ(cache()->count(), 0u);
    EXPECT_EQ(cache()->animationByName("a"), nullptr);
    // Balances the retain taken above.
    old->release();
    // The fresh cache accepts an animation that was made before the purge.
    cache()->addAnimation(first, "b");
    cache()->removeAnimationByName("b");
    EXPECT_EQ(cache()->animationByName("b"), nullptr);
}

// ---------------------------------------------------------------- the animate action on sprites

TEST_F(AnimationTest, TheAnimateActionStepsThroughFramesAndRestoresTheFirst) {
    CCSprite* sprite = CCSprite::spriteWithSpriteFrame(frames[2]);
    CCAnimation* animation = CCAnimation::animationWithFrames(arrayOf({frames[0], frames[1]}), 0.5f);
    CCAnimate* animate = CCAnimate::actionWithAnimation(animation);
    // Duration is the number of frames times the delay: 2 x 0.5 = 1.0.
    EXPECT_FLOAT_EQ(animate->duration(), 1.0f);

    // Starting records the frame the sprite shows now, blue, as the original frame.
    animate->startWithTarget(sprite);
    ASSERT_NE(animate->originalFrame(), nullptr);
    // With a duration of 1, 0.1 falls in the first 0.5-long slot (frame 0) and 0.6 in the second
    // (frame 1).
    animate->update(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[0]));
    animate->update(0.6f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
    // The end of the run keeps the last frame shown; only stop brings back the original.
    animate->update(1.0f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
    animate->stop();
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[2]));

    // Reversed: copies of the frames, last first, on an animation of the same class.
    CCAnimate* back = animate->reverse();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(dynamic_cast<CCAnimation*>(back->animation()), nullptr);
    back->startWithTarget(sprite);
    // In reverse, frame 1 plays first and frame 0 takes over in the second half.
    back->update(0.0f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[1]));
    back->update(0.9f);
    EXPECT_TRUE(sprite->isFrameDisplayed(frames[0]));
    back->stop();
}

TEST_F(AnimationTest, AReversedAnimationOfSheetFramesKeepsItsPicture) {
    std::string png = writePNG("strip.png", strip());
    CCArray* named = CCArray::array();
    // These frames are made from a file name instead of a texture object, and the reversed copies
    // must still carry their picture.
    for (int i = 0; i < 2; ++i)
        named->addObject(CCSpriteFrame::frameWithTextureFilename(png, CGRectMake(4.0f * i, 0, 4, 4)));
    CCSprite* sprite = CCSprite::spriteWithSpriteFrame(static_cast<CCSpriteFrame*>(named->objectAtIndex(0)));
    ASSERT_NE(sprite->texture(), nullptr);

    CCAnimate* back = CCAnimate::actionWithAnimation(CCAnimation::animationWithFrames(named, 0.1f))->reverse();
    back->startWithTarget(sprite);
    back->update(0.0f);
    EXPECT_NE(sprite->texture(), nullptr);
    // Reversed, the first frame shown is the second one in the list, which starts at x = 4.
    EXPECT_EQ(sprite->textureRect(), CGRectMake(4, 0, 4, 4));
    back->stop();
}

TEST_F(AnimationTest, TheFrameLoopPlaysTheAnimation) {
    CCSprite* sprite = CCSprite::spriteWithSpriteFrame(frames[2]);  // blue
    // Scaled by ten so the 4 x 4 frame covers the sample point at the sprite's position.
    sprite->setScale(10);
    sprite->setPosition({160, 240});
    CCScene* scene = CCScene::node();
    scene->addChild(sprite);
    drawFrame(scene);
    EXPECT_COLOUR(at(160, 240), kBlue);

    CCAnimation* animation = CCAnimation::animationWithFrames(arrayOf({frames[0], frames[1]}), 0.5f);
    CCActionManager::sharedManager()->addAction(CCAnimate::actionWithAnimation(animation), sprite, false);
    drawFrame(scene);
    // The first frame drawn after the action is added already shows frame 0, red.
    EXPECT_COLOUR(at(160, 240), kRed);
    // After 0.5 s the second slot begins, which is green.
    clock.advance(0.5);
    drawFrame(scene);
    EXPECT_COLOUR(at(160, 240), kGreen);
    // Another 0.6 s passes the 1 s duration, so the finished action restores blue and is removed
    // from the manager.
    clock.advance(0.6);
    drawFrame(scene);
    EXPECT_COLOUR(at(160, 240), kBlue);  // finished: the first frame is back
    EXPECT_EQ(CCActionManager::sharedManager()->numberOfRunningActionsInTarget(sprite), 0u);
}
