// The dough scene on the running game: a choice tints the dough at once, back
// leaves for the main menu with flavour 1.
#include <gtest/gtest.h>

#include <array>

#include "MakingSceneTestSupport.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "scenes/ChooseDoughScene.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/FoodTable.h"
#include "ui/UIController.h"

namespace {

using makingfx::MakingSceneTest;

// Enters the dough scene and reads back both the catalogue's colours and the pixels drawn on
// screen.
class DoughScene : public MakingSceneTest {
protected:
    ChooseDoughScene* enterDough() {
        enter(ChooseDoughScene::kSceneKey);
        return scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    }
    // The catalogue's colour for the flavour, each channel cut to a byte.
    ccColor3B catalogueColour(int doughId) {
        // Each channel int is cast to GLubyte, which keeps its low 8 bits.
        PlistValue entry = root()->config()->getDoughColorDataWithId(doughId);
        return ccColor3B{GLubyte(entry["redChannel"].asInt()), GLubyte(entry["greenChannel"].asInt()),
                         GLubyte(entry["blueChannel"].asInt())};
    }
    // The frame's pixel at the dough's middle.
    std::array<int, 3> doughPixel(ChooseDoughScene* s) {
        CCNode* sprite = s->cookieSprite();
        CGSize size = sprite->contentSize();
        // The sprite's centre in world points.
        CGPoint world = sprite->convertToWorldSpace(CGPointMake(size.width / 2, size.height / 2));
        harness::CapturedFrame frame;
        EXPECT_TRUE(game.capturePixels(&frame));
        // Frame pixels per point, from the frame width over the window width; the frame may be
        // larger than the window in points.
        float scale = float(frame.width) / CCDirector::sharedDirector()->winSize().width;
        // The frame's rows run top-down while world y runs upward, so the row is flipped: on a
        // 960-row frame, world y 0 is row 959.
        const uint8_t* p = frame.pixel(int(world.x * scale), frame.height - 1 - int(world.y * scale));
        return {p[0], p[1], p[2]};
    }
};

TEST_F(DoughScene, AChoiceSetsTheFlavourAndTintsTheDough) {
    ChooseDoughScene* s = enterDough();
    Dough* dough = root()->food()->componentForKey<Dough>(kDoughComponentKey);
    // Out of order, so each choice must replace the dough drawn by the one before.
    for (int id : {2, 5, 1, 9}) {
        SCOPED_TRACE(id);
        CCSpriteTouchable* before = s->cookieSprite();
        s->_didSelectItemInTable(id);
        EXPECT_EQ(dough->doughId(), id);
        ccColor3B want = catalogueColour(id);
        EXPECT_EQ(dough->color().r, want.r);
        ASSERT_NE(s->cookieSprite(), nullptr);
        EXPECT_NE(s->cookieSprite(), before) << "the dough is drawn anew";
        EXPECT_EQ(s->cookieSprite()->color().r, want.r);
        EXPECT_EQ(s->cookieSprite()->color().g, want.g);
        EXPECT_EQ(s->cookieSprite()->color().b, want.b);
        EXPECT_EQ(s->cookieSprite()->parent(), s->worldLayer());
        // Looking the tag up finds the new sprite, so the old one is no longer in the layer.
        EXPECT_EQ(s->worldLayer()->getChildByTag(kMakingCookieSpriteTag), s->cookieSprite()) << "one dough only";
    }
}

TEST_F(DoughScene, ThePlayerSeesTheChosenColour) {
    ChooseDoughScene* s = enterDough();
    s->_didSelectItemInTable(1);  // vanilla
    // Two frames are rendered so the capture shows the new tint.
    ASSERT_TRUE(game.step(2));
    std::array<int, 3> vanilla = doughPixel(s);
    s->_didSelectItemInTable(2);  // chocolate
    ASSERT_TRUE(game.step(2));
    std::array<int, 3> chocolate = doughPixel(s);
    // The channel sum must exceed chocolate's by more than 120, not merely be larger.
    EXPECT_GT(vanilla[0] + vanilla[1] + vanilla[2], chocolate[0] + chocolate[1] + chocolate[2] + 120)
        << "chocolate is drawn darker than vanilla";
}

TEST_F(DoughScene, BackLeavesForTheMainMenuWithFlavourOne) {
    ChooseDoughScene* s = enterDough();
    // Flavour 4 is chosen before back, so flavour 1 afterwards comes from leaving, not from the
    // default.
    s->_didSelectItemInTable(4);
    tapNode(s->uiController()->getButton(kMakingBackButton));
    EXPECT_EQ(game.currentSceneKey(), "MainMenuScene");
    Dough* dough = root()->food()->componentForKey<Dough>(kDoughComponentKey);
    EXPECT_EQ(dough->doughId(), 1);
    // Lets the scene change finish before the scene is entered again.
    settle();

    s = enterDough();
    // On the next visit the chooser opens at flavour 1 and the dough carries its colour.
    EXPECT_EQ(s->foodTable()->startingPoint(), 1) << "the chooser starts at flavour 1";
    ccColor3B want = catalogueColour(1);
    EXPECT_EQ(s->cookieSprite()->color().r, want.r);
    EXPECT_EQ(s->cookieSprite()->color().g, want.g);
    EXPECT_EQ(s->cookieSprite()->color().b, want.b);
}

TEST_F(DoughScene, NextKeepsTheFlavourForTheNextVisit) {
    ChooseDoughScene* s = enterDough();
    // Unlike back, next keeps the chosen flavour, so the next visit opens at 3 with its colour.
    s->_didSelectItemInTable(3);
    tapNode(s->uiController()->getButton(kMakingNextButton));
    EXPECT_EQ(game.currentSceneKey(), "ChooseIngredientsScene");
    settle();
    s = enterDough();
    EXPECT_EQ(s->foodTable()->startingPoint(), 3);
    EXPECT_EQ(s->cookieSprite()->color().r, catalogueColour(3).r);
}

}  // namespace
