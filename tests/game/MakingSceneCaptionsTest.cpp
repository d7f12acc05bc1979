// The chooser scenes' titles and button captions on every device, in English
// and Chinese: each title line inside its band of the ribbon, each caption
// inside the window and the ribbon's body and off every picture button. The
// mixing and bake scenes' hints between their bar's borders, and "Back" clear
// of the bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCLabelTTF.h"
#include "MakingSceneTestSupport.h"
#include "device/DeviceProfile.h"
#include "scenes/ChooseCookieShapeScene.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseFrostingScene.h"
#include "scenes/ChooseIngredientsScene.h"
#include "scenes/ChooseToppingScene.h"
#include "scenes/BakeCookieScene.h"
#include "scenes/MixingScene.h"
#include "ui/UIController.h"
#include "ui/CaptionTarget.h"

namespace {

// Inside, allowing half a point for rounding.
bool inside(const CGRect& inner, const CGRect& outer) {
    // Each edge may overshoot the outer rectangle by up to half a point. For example, an inner min
    // x of 9.6 against an outer min x of 10 passes because 9.6 >= 9.5, while 9.4 fails. An inner
    // rectangle equal to the outer one always passes.
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) - 0.5f && CGRectGetMinY(inner) >= CGRectGetMinY(outer) - 0.5f &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) + 0.5f && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer) + 0.5f;
}

// Returns an empty vector for a null node or a node without a children array. Entries that are not
// CCNode are skipped, and the rest keep the array's order.
std::vector<CCNode*> childrenOf(CCNode* node) {
    std::vector<CCNode*> out;
    if (CCArray* children = node ? node->children() : nullptr)
        for (uint32_t i = 0; i < children->count(); ++i)
            if (auto* child = dynamic_cast<CCNode*>(children->objectAtIndex(i))) out.push_back(child);
    return out;
}

// A menu item's rectangle in the world layer (the menus stand at the window's centre).
CGRect inWorld(CCNode* item) {
    // boundingBox is in the parent menu's space, so only the menu's position is added. The result
    // is a world-layer rectangle only while the menu is unscaled, unrotated and a direct child of
    // the world layer.
    CGRect box = item->boundingBox();
    if (CCNode* menu = item->parent()) {
        box.origin.x += menu->position().x;
        box.origin.y += menu->position().y;
    }
    return box;
}

// Fixture whose games can switch device and language between runs of the same test.
class MakingCaptions : public MakingSceneHarness {
protected:
    // A fresh game on the device, speaking the language.
    bool startIn(const char* device, const char* language) {
        // startGame starts only a stopped game, so without this stop a second device in the loop
        // would reuse the first device's game.
        if (game.isRunning()) game.stop();
        if (!startGame(device)) return false;
        // The language is changed on the live profile after start-up, so only scenes entered
        // afterwards are built with it.
        DeviceProfile profile = DeviceProfile::current();
        profile.preferredLanguage = language;
        DeviceProfile::set(profile);
        return true;
    }
};

// Runs three devices × two languages × five chooser scenes, which makes thirty scene checks.
TEST_F(MakingCaptions, TitlesOnTheirBandsAndCaptionsOffThePictures) {
    const char* scenes[] = {ChooseDoughScene::kSceneKey, ChooseIngredientsScene::kSceneKey,
                            ChooseCookieShapeScene::kSceneKey, ChooseFrostingScene::kSceneKey,
                            ChooseToppingScene::kSceneKey};
    for (const char* device : {"phone", "phone-hd", "tablet"}) {
        for (const char* language : {"en", "zh-Hans"}) {
            ASSERT_TRUE(startIn(device, language)) << game.lastError();
            // The tablet puts the ribbon at y 250 and the phones at y 125, as bannerAt below
            // shows.
            const bool tablet = std::string(device) == "tablet";
            for (const char* key : scenes) {
                SCOPED_TRACE(std::string(device) + " " + language + " " + key);
                auto* scene = enter<MakingScene>(key);
                ASSERT_NE(scene, nullptr);
                const CGSize win = game.windowSize();
                const CGRect window = CGRectMake(0, 0, win.width, win.height);

                // The ribbon: the sprite standing where the layout puts it.
                const CGPoint bannerAt = tablet ? CGPointMake(0, 250) : CGPointMake(0, 125);
                // Stays zero-sized when no child matches, and the width assertion below then stops
                // this scene's check.
                CGRect banner = CGRectZero;
                std::vector<CCLabelTTF*> titles;
                for (CCNode* child : childrenOf(scene->worldLayer())) {
                    // The ribbon is the sprite at z-order 2 standing exactly at bannerAt. Its
                    // rectangle is built from its position as the lower-left corner and its
                    // content size.
                    if (child->zOrder() == 2 && dynamic_cast<CCSprite*>(child) && child->position() == bannerAt)
                        banner = {child->position(), child->contentSize()};
                    // Title lines are the labels at z-order 5.
                    if (auto* label = dynamic_cast<CCLabelTTF*>(child); label && child->zOrder() == 5)
                        titles.push_back(label);
                }
                ASSERT_GT(banner.size.width, 0);
                ASSERT_EQ(titles.size(), 2u);
                // Orders the lines so titles[0] is the upper one (the larger GL y), matching
                // titleBand(0), which the layout test places above band 1.
                if (titles[0]->position().y < titles[1]->position().y) std::swap(titles[0], titles[1]);
                for (int line = 0; line < 2; ++line)
                    EXPECT_TRUE(inside(titles[line]->boundingBox(), MakingSceneLayout::titleBand(line, banner)))
                        << titles[line]->string();

                const CGRect body = MakingSceneLayout::ribbonBody(banner);
                // Picture buttons and their captions live in two separate menus, and both are
                // converted to world space below.
                std::vector<CCNode*> pictures = childrenOf(scene->buttonMenu());
                std::vector<CCNode*> captions = childrenOf(scene->labelMenu());
                // A scene with no captions would pass the loop vacuously, so at least one is
                // required.
                ASSERT_FALSE(captions.empty());
                for (CCNode* caption : captions) {
                    const CGRect box = inWorld(caption);
                    EXPECT_TRUE(inside(box, window));
                    EXPECT_TRUE(inside(box, body));
                    for (CCNode* picture : pictures) {
                        // The arrow's touch area covers its caption on purpose; it draws nothing.
                        if (dynamic_cast<CaptionTarget*>(picture)) continue;
                        // Every caption must miss every picture button, with the caption-target
                        // arrow as the only exception.
                        EXPECT_FALSE(CGRectIntersectsRect(box, inWorld(picture)));
                    }
                }
            }
        }
    }
}

TEST_F(MakingCaptions, HintsBetweenTheBarsBordersAndBackAboveTheBar) {
    struct Case {
        const char* key;
        std::vector<int> hintTags;
    };
    // Tags of the hint labels in each scene's world layer: two for mixing and one for bake.
    const Case cases[] = {{MixingScene::kSceneKey, {17, 18}}, {BakeCookieScene::kSceneKey, {12}}};
    constexpr int kBarTag = 3;
    for (const char* device : {"phone", "phone-hd", "tablet"}) {
        for (const char* language : {"en", "zh-Hans"}) {
            ASSERT_TRUE(startIn(device, language)) << game.lastError();
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(device) + " " + language + " " + c.key);
                auto* scene = enter<MakingScene>(c.key);
                ASSERT_NE(scene, nullptr);
                CCNode* bar = scene->worldLayer()->getChildByTag(kBarTag);
                ASSERT_NE(bar, nullptr);
                // Drawn from its corner at its content size (the asset's scale applied).
                const CGRect drawn{bar->position(), bar->contentSize()};
                // barInside gives the area between the bar's borders, which every hint label must
                // lie within.
                const CGRect cream = MakingSceneLayout::barInside(drawn);
                for (int tag : c.hintTags) {
                    auto* hint = dynamic_cast<CCLabelTTF*>(scene->worldLayer()->getChildByTag(tag));
                    ASSERT_NE(hint, nullptr) << tag;
                    EXPECT_TRUE(inside(hint->boundingBox(), cream)) << hint->string();
                }
                CCMenuItem* back = scene->uiController()->getButton(kMakingBackButton);
                ASSERT_NE(back, nullptr);
                // Back's bottom edge must be at or above the bar's top, with the same half-point
                // slack that inside() uses.
                EXPECT_GE(CGRectGetMinY(inWorld(back)), CGRectGetMaxY(drawn) - 0.5f);
            }
        }
    }
}

}  // namespace
