// The mixing scene in the running game: only moves of a touch that began on
// the dough stir, the 37th finishes (buttons off, touches given up, the
// progress dots shown) and the alert comes when the three-second spin ends;
// its answer opens the shape scene. The ingredients leave the cookie at load.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "MakingSceneTestSupport.h"
#include "UndrawnFrames.h"
#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "model/Food.h"
#include "model/Ingredients.h"
#include "scenes/MixingScene.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

namespace {

// Tag under which the scene's world layer holds the arrow menu; the finish checks and the
// back-arrow test both look the menu up by it.
constexpr int kMixingArrowMenuTag = 5;

// Reads the ingredients component of the shared cookie anew on each call, so it sees whatever the
// scene last left there; the cast yields null if the component under that key is of another class.
Ingredients* sharedIngredients() {
    return dynamic_cast<Ingredients*>(GameHandler::existingInstance()->food()->componentsForKey(kIngredientComponentKey));
}

}  // namespace

// Builds on the harness base, so touches are given in window points and a scene change is plain,
// followed by two frames.
class MixingSceneTest : public MakingSceneHarness {
protected:
    // Enters the scene with three pieces in the bowl.
    MixingScene* enterWithPieces() {
        // `startGame` starts the game only when it is not running, so the cases of one test share
        // a single launch.
        if (!startGame()) return nullptr;
        Ingredients* placed = sharedIngredients();
        // Reset first so the bowl holds exactly the ids 1, 2 and 3, which the tests count as three
        // pieces.
        placed->resetComponent();
        for (int id : {1, 2, 3}) placed->addIngredients(id);
        // Null when the change or the two frames fail, or when the scene under the key is not a
        // `MixingScene`.
        return enter<MixingScene>(MixingScene::kSceneKey);
    }

    // A touch down at `from`, `moves` moves around the dough, and (unless kept)
    // up, with no frame in between (the pieces start fading at the next one).
    void stir(MixingScene* scene, CGPoint from, int moves, bool lift = true) {
        // The dough's position is in GL points; `window()` flips it so the moves share the
        // touch-down's window space.
        const CGPoint dough = window(scene->cookieSprite()->position());
        ASSERT_TRUE(game.touchDown(from));
        for (int i = 0; i < moves; ++i) {
            // The moves cycle through four points 80 window points to the right, below, left and
            // above the dough; 37 moves make nine full turns and one more to the right.
            const CGPoint offsets[] = {{80, 0}, {0, 80}, {-80, 0}, {0, -80}};
            const CGPoint o = offsets[i % 4];
            ASSERT_TRUE(game.touchMove(CGPointMake(dough.x + o.x, dough.y + o.y)));
        }
        // With `lift` false the touch stays down, so a later call continues the same touch.
        if (lift) { ASSERT_TRUE(game.touchUp(from)); }
    }
};

TEST_F(MixingSceneTest, OnlyMovesOfATouchBegunOnTheDoughStir) {
    struct Case {
        const char* what;
        bool beginOnDough;
        int moves;
        float alpha;
        int opacity;
        bool finished;
    };
    // Each counted move takes 1.5 off the pieces' alpha: 255 − 36 × 1.5 = 201, and 255 − 37 × 1.5
    // = 199.5, whose integer opacity is 199; a touch begun beside the dough leaves 255.
    const Case cases[] = {
        {"36 moves from the dough", true, 36, 201.0f, 201, false},
        {"a touch begun beside the dough", false, 40, 255.0f, 255, false},
        {"37 moves from the dough", true, 37, 199.5f, 199, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case enters the scene again and reloads three fresh pieces.
        MixingScene* scene = enterWithPieces();
        ASSERT_NE(scene, nullptr) << game.lastError();
        ASSERT_EQ(scene->pieces().size(), 3u);
        EXPECT_TRUE(sharedIngredients()->ingredientsArray().empty()) << "mixed in: the cookie forgets them";

        const CGPoint dough = window(scene->cookieSprite()->position());
        // 150 points right of and below the dough's centre, off the dough.
        const CGPoint beside = CGPointMake(dough.x + 150, dough.y - 150);
        stir(scene, c.beginOnDough ? dough : beside, c.moves);

        EXPECT_FLOAT_EQ(scene->componentsAlpha(), c.alpha);
        EXPECT_EQ(scene->isFinished(), c.finished);
        for (CCSpriteTouchable* piece : scene->pieces()) EXPECT_EQ(int(piece->opacity()), c.opacity);
        EXPECT_EQ(scene->uiController()->getButton(kMakingBackButton)->isEnabled(), !c.finished);
        // `menuEnabled` returns true for a null menu, so the finished case also shows that the
        // menu was found.
        auto* arrows = dynamic_cast<CCMenu*>(scene->worldLayer()->getChildByTag(kMixingArrowMenuTag));
        EXPECT_EQ(menuEnabled(arrows), !c.finished)
            << "the back arrow stops with the label";
        // The scene is a touch delegate until the finish, and then it is removed.
        EXPECT_EQ(listens(scene), !c.finished);
        EXPECT_EQ(game.visibleAlertCount(), 0);
        if (!c.beginOnDough) { EXPECT_FLOAT_EQ(scene->cookieSprite()->rotation(), 0.0f); }

        // Leave and come back: the next case starts from a fresh visit.
        if (!c.finished) { ASSERT_TRUE(game.changeScene("ChooseShape")); }
    }
}

// Ten counted moves, then a lift; the next touch begins beside the dough, so its 30 moves count
// for nothing.
TEST_F(MixingSceneTest, ALiftedFingerStopsStirringUntilItTouchesTheDoughAgain) {
    MixingScene* scene = enterWithPieces();
    ASSERT_NE(scene, nullptr) << game.lastError();
    const CGPoint dough = window(scene->cookieSprite()->position());
    stir(scene, dough, 10);
    EXPECT_FALSE(scene->isArmed());
    stir(scene, CGPointMake(dough.x + 150, dough.y - 150), 30);
    // 255 − 10 × 1.5 = 240: only the ten moves of the first touch lowered the alpha.
    EXPECT_FLOAT_EQ(scene->componentsAlpha(), 255.0f - 10 * 1.5f);
}

TEST_F(MixingSceneTest, TheDoughFacesTheFinger) {
    MixingScene* scene = enterWithPieces();
    ASSERT_NE(scene, nullptr) << game.lastError();
    const CGPoint dough = window(scene->cookieSprite()->position());
    struct Case {
        CGPoint offset;  // window points from the dough
        float rotation;
    };
    // The offsets put the finger above, left of, below and right of the dough, in window points (y
    // grows downwards); the angle falls by 90 at each step.
    const Case cases[] = {{{0, -100}, 0.0f}, {{-100, 0}, -90.0f}, {{0, 100}, -180.0f}, {{100, 0}, -270.0f}};
    // One touch stays down through all four moves, with no frame stepped between them.
    ASSERT_TRUE(game.touchDown(dough));
    for (const Case& c : cases) {
        ASSERT_TRUE(game.touchMove(CGPointMake(dough.x + c.offset.x, dough.y + c.offset.y)));
        EXPECT_FLOAT_EQ(scene->angle(), c.rotation);
        EXPECT_FLOAT_EQ(scene->cookieSprite()->rotation(), c.rotation);
        // Each piece turns against the dough: its own stored rotation minus the dough's angle.
        for (size_t i = 0; i < scene->pieces().size(); ++i)
            EXPECT_FLOAT_EQ(scene->pieces()[i]->rotation(), std::stof(scene->pieceRotations()[i]) - c.rotation);
    }
    ASSERT_TRUE(game.touchUp(dough));
}

TEST_F(MixingSceneTest, TheAlertComesThreeSecondsAfterTheLastMoveAndLeadsToTheShapeScene) {
    MixingScene* scene = enterWithPieces();
    ASSERT_NE(scene, nullptr) << game.lastError();
    const CGPoint dough = window(scene->cookieSprite()->position());
    // The dot's position is taken as its lower-left corner, so half its size is added to find the
    // centre.
    CCSpriteTouchable* dot = scene->loadingDot(1);
    ASSERT_NE(dot, nullptr);
    const CGPoint dotCentre = window(CGPointMake(dot->position().x + dot->contentSize().width / 2,
                                                 dot->position().y + dot->contentSize().height / 2));
    // The captured frame is in pixels, so window points are multiplied by the content scale.
    const float pixels = float(CCDirector::sharedDirector()->contentScaleFactor());
    auto dotPixel = [&](harness::CapturedFrame& f) {
        const uint8_t* p = f.pixel(int(dotCentre.x * pixels), int(dotCentre.y * pixels));
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Captured before the stir, for comparison with the dot's pixel after the finish.
    harness::CapturedFrame before;
    ASSERT_TRUE(game.capturePixels(&before));

    stir(scene, dough, 37);
    ASSERT_TRUE(scene->isFinished());
    ASSERT_TRUE(game.step(1));
    harness::CapturedFrame after;
    ASSERT_TRUE(game.capturePixels(&after));
    EXPECT_NE(dotPixel(before), dotPixel(after)) << "the first progress dot shows";
    EXPECT_EQ(scene->hintLabel(2)->visible(), false);

    // The spin lasts 3.0 s of the game's clock; two frames have passed.
    {
        UndrawnFrames spinning;  // no check reads the spin's pixels
        // 180 frames make the 3.0 s spin; after the two frames already passed, 172 more stop 6
        // frames before its end, and the 12 below go 6 frames past it.
        ASSERT_TRUE(game.step(180 - 2 - 6));
    }
    EXPECT_EQ(game.visibleAlertCount(), 0);
    ASSERT_TRUE(game.step(12));
    ASSERT_EQ(game.visibleAlertCount(), 1);
    // The newest of the visible alerts is the one the spin's end raised.
    UIAlertView* alert = UIAlertView::visibleAlerts().back();
    EXPECT_EQ(alert->title(), "Your delicious cookie is done mixing!");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    for (CCSpriteTouchable* piece : scene->pieces()) EXPECT_EQ(int(piece->opacity()), 0) << "faded out";

    // Button 0 is the alert's only button.
    ASSERT_TRUE(game.answerAlert(0));
    ASSERT_TRUE(game.step(2));
    EXPECT_EQ(game.currentSceneKey(), "ChooseShape");
}

TEST_F(MixingSceneTest, BackLeavesTheTouchFanOutForTheIngredientsScene) {
    // The back arrow is the first item of the arrow menu.
    const int backArrowTag = kMixingArrowMenuTag;
    for (bool arrow : {false, true}) {
        SCOPED_TRACE(arrow ? "back arrow" : "back label");
        MixingScene* scene = enterWithPieces();
        ASSERT_NE(scene, nullptr) << game.lastError();
        // A tap on the dough while the scene listens; the check below shows it is still registered
        // before going back.
        ASSERT_TRUE(game.tap(window(scene->cookieSprite()->position())));
        ASSERT_TRUE(listens(scene));
        if (arrow) {
            auto* menu = dynamic_cast<CCMenu*>(scene->worldLayer()->getChildByTag(backArrowTag));
            ASSERT_NE(menu, nullptr);
            auto* item = dynamic_cast<CCMenuItem*>(menu->children()->objectAtIndex(0));
            item->activate();
        } else {
            scene->uiController()->getButton(kMakingBackButton)->activate();
        }
        ASSERT_TRUE(game.step(2));
        EXPECT_EQ(game.currentSceneKey(), "ChooseIngredientsScene");
        // Both ways back leave no touch delegates at all, not just the scene removed.
        EXPECT_EQ(touches()->delegateCount(), 0u);
        // Going back does not restore the ingredients that the load took out of the cookie.
        EXPECT_TRUE(sharedIngredients()->ingredientsArray().empty());
    }
}
