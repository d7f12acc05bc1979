// Frame animations built from a character's animation list, with the frames
// of its sprite sheet from the asset catalogue (the shipped "zuli" sheet).
#include <gtest/gtest.h>

#include "AssetManagerTestSupport.h"
#include "CCAnimation.h"
#include "CCSpriteFrame.h"
#include "CCSpriteFrameCache.h"
#include "Support/CCArray.h"
#include "assets/DynamicAnimation.h"
#include "device/DeviceProfile.h"

using namespace assetfx;

namespace {

class DynamicAnimationTest : public AssetGLTest {
protected:
    void SetUp() override {
        AssetGLTest::SetUp();
        ns::setBundlePath(generatedBundle());
        loadManager(512);
    }

    // A list in the documents folder, which wins over the bundle's.
    void writeDocumentsList(const std::string& frames, float delay = 0.5f) {
        PlistValue list(PlistValue::Dict{
            {"dance", PlistValue(PlistValue::Dict{
                          {"delay", delay}, {"filenamePrefix", "dance_"}, {"animationFrames", frames}})}});
        fs::create_directories(folders->documents());
        ASSERT_TRUE(list.writeFile((folders->documents() / "zuli_animation.plist").string()));
    }

    // The frames' names in order, as the sheet's frame for each.
    static std::vector<CCSpriteFrame*> framesNamed(const std::vector<int>& numbers) {
        std::vector<CCSpriteFrame*> frames;
        for (int n : numbers)
            frames.push_back(
                CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("dance_" + std::to_string(n) + ".png"));
        return frames;
    }

    static std::vector<CCSpriteFrame*> framesOf(CCAnimation* animation) {
        std::vector<CCSpriteFrame*> frames;
        for (NSObject* f : *animation->frames()) frames.push_back(static_cast<CCSpriteFrame*>(f));
        return frames;
    }
};

}  // namespace

TEST_F(DynamicAnimationTest, BuildsTheShippedDanceFromTheBundleList) {
    CCAnimation* dance = DynamicAnimation::loadPlistForAnimationWithName("dance", "zuli");
    ASSERT_NE(dance, nullptr);
    EXPECT_FLOAT_EQ(dance->delay(), 0.12f);
    EXPECT_EQ(framesOf(dance), framesNamed({1, 2, 3, 4, 3, 2, 1, 2, 3, 4}));
    EXPECT_NE(framesOf(dance).front(), nullptr);
}

TEST_F(DynamicAnimationTest, ADocumentsCopyOfTheListWins) {
    writeDocumentsList("1,2,3,2,1", 0.25f);
    CCAnimation* dance = DynamicAnimation::loadPlistForAnimationWithName("dance", "zuli");
    ASSERT_NE(dance, nullptr);
    EXPECT_FLOAT_EQ(dance->delay(), 0.25f);
    EXPECT_EQ(framesOf(dance), framesNamed({1, 2, 3, 2, 1}));
}

TEST_F(DynamicAnimationTest, MissingListsAndAnimationsGiveNilWithTheirMessage) {
    LogCapture log;
    EXPECT_EQ(DynamicAnimation::loadPlistForAnimationWithName("dance", "nobody"), nullptr);
    EXPECT_TRUE(log.contains("Error reading plist: nobody_animation.plist"));

    EXPECT_EQ(DynamicAnimation::loadPlistForAnimationWithName("moonwalk", "zuli"), nullptr);
    EXPECT_TRUE(log.contains("Could not locate AnimationWithName:moonwalk"));
}

TEST_F(DynamicAnimationTest, AnUnreadableDocumentsListGivesNil) {
    writeBytes(folders->documents() / "zuli_animation.plist", "<plist><dict><key>dance");
    LogCapture log;
    EXPECT_EQ(DynamicAnimation::loadPlistForAnimationWithName("dance", "zuli"), nullptr);
    EXPECT_TRUE(log.contains("Error reading plist: zuli_animation.plist"));
}

// A frame the cache lacks is left out; with no frame left there is no animation.
TEST_F(DynamicAnimationTest, FramesMissingFromTheCacheAreSkipped) {
    struct Case {
        const char* frames;
        std::vector<int> expected;  // empty: no animation
        std::vector<const char*> missing;
    } cases[] = {
        {"1,99,2", {1, 2}, {"dance_99.png"}},
        {"5,6", {}, {"dance_5.png", "dance_6.png"}},  // frames of the other sheet, not loaded here
        {"", {}, {"dance_.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        writeDocumentsList(c.frames);
        LogCapture log;
        CCAnimation* dance = DynamicAnimation::loadPlistForAnimationWithName("dance", "zuli");
        if (c.expected.empty()) {
            EXPECT_EQ(dance, nullptr);
            EXPECT_TRUE(log.contains("dance of zuli has no frames"));
        } else {
            ASSERT_NE(dance, nullptr);
            EXPECT_EQ(framesOf(dance), framesNamed(c.expected));
        }
        for (const char* name : c.missing) EXPECT_TRUE(log.contains(std::string("no sprite frame ") + name)) << name;
    }
}

// The loading scene adds the second sheet itself before asking for "dance2".
TEST_F(DynamicAnimationTest, TheSecondDanceNeedsTheSecondSheet) {
    AssetManager::addSpriteSheetWithKey("zuli2");
    CCAnimation* dance2 = DynamicAnimation::loadPlistForAnimationWithName("dance2", "zuli");
    ASSERT_NE(dance2, nullptr);
    EXPECT_EQ(framesOf(dance2), framesNamed({5, 6, 7, 8, 7, 6, 5, 6, 7, 8}));
}
