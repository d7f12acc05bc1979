// The ingredients scene on the running game: taps on the dough drop pieces
// turned by the game's random stream, undo takes the newest away, next writes
// the ids in order, back forgets them.
#include <gtest/gtest.h>

#include <algorithm>

#include "MakingSceneTestSupport.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "data/CookiesConfig.h"
#include "model/Food.h"
#include "model/Ingredients.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseIngredientsScene.h"
#include "shell/GameRandom.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/UIController.h"

namespace {

using makingfx::MakingSceneTest;

// Fixture over MakingSceneTest that enters the ingredients scene through the game's own scene
// change and reads back what the cookie holds, so each test can compare the scene's placed list
// with the food's stored ingredients.
class IngredientsScene : public MakingSceneTest {
protected:
    // Enters by key, then fetches the running scene object under that same key, so both steps must
    // name the same scene.
    ChooseIngredientsScene* enterIngredients() {
        enter(ChooseIngredientsScene::kSceneKey);
        return scene<ChooseIngredientsScene>(ChooseIngredientsScene::kSceneKey);
    }
    // The Ingredients component of the root's food, looked up under kIngredientComponentKey; its
    // ingredientsArray holds ids as strings, while the scene's placedIds holds ints.
    Ingredients* held() { return root()->food()->componentForKey<Ingredients>(kIngredientComponentKey); }
    // Taps the dough, far enough apart not to count as a double tap.
    void tapDough(ChooseIngredientsScene* s, int times = 1) {
        for (int i = 0; i < times; ++i) {
            tapNode(s->cookieSprite());
            // The 0.6-second wait keeps taps apart; an ASSERT failing here leaves only this
            // helper, so the calling test goes on after a failed wait.
            ASSERT_TRUE(game.wait(0.6));
        }
    }
};

TEST_F(IngredientsScene, UndoTakesTheNewestAndNextWritesTheRestInOrder) {
    ChooseIngredientsScene* s = enterIngredients();
    // Each id is chosen in the table and then dropped with one tap, so placedIds records the order
    // of selection: 2, 5, 3.
    for (int id : {2, 5, 3}) {
        s->_didSelectItemInTable(id);
        tapDough(s);
    }
    ASSERT_EQ(s->placedIds(), (std::vector<int>{2, 5, 3}));
    CCSpriteTouchable* third = s->placedPieces().back();
    // Retained so the piece stays alive after undo takes it off the bowl and its parent can still
    // be read; the release below balances it.
    third->retain();
    tapNode(s->uiController()->getButton(kMakingUndoButton));
    EXPECT_EQ(s->placedIds(), (std::vector<int>{2, 5}));
    EXPECT_EQ(s->placedPieces().size(), 2u);
    EXPECT_EQ(third->parent(), nullptr) << "the third piece left the bowl";
    third->release();
    EXPECT_TRUE(held()->ingredientsArray().empty()) << "nothing is written before next";

    // Activates next's action directly rather than by a tap; only the two remaining ids are
    // written, as strings, in placement order.
    s->uiController()->activateButton(kMakingNextButton);
    EXPECT_EQ(held()->ingredientsArray(), (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(game.currentSceneKey(), "MixingScene");
}

TEST_F(IngredientsScene, UndoWithNothingPlacedChangesNothing) {
    ChooseIngredientsScene* s = enterIngredients();
    // Counted before undo so the comparison afterwards shows that undo on an empty list, with a
    // null sender, neither adds nor removes any node.
    const int nodes = countNodes(s);
    s->undo(nullptr);
    EXPECT_TRUE(s->placedPieces().empty());
    EXPECT_EQ(countNodes(s), nodes);
}

TEST_F(IngredientsScene, PiecesTurnByTheRandomStreamInStepsOf45Degrees) {
    ChooseIngredientsScene* s = enterIngredients();
    // Seeding twice with the same value replays the stream: the 24 renders are assumed to draw one
    // number each, so the replayed draws line up with the pieces in order; a draw of 13 gives 13 &
    // 7 = 5, that is 225 degrees.
    GameRandom::shared().seed(7);
    for (int i = 0; i < 24; ++i) s->renderIngredients();
    GameRandom::shared().seed(7);
    for (CCSpriteTouchable* piece : s->placedPieces()) {
        uint32_t n = GameRandom::shared().next();
        EXPECT_FLOAT_EQ(piece->rotation(), float(n & 7) * 45.0f);
    }
}

TEST_F(IngredientsScene, ATapBeforeAnyChoiceDropsIngredientOne) {
    ChooseIngredientsScene* s = enterIngredients();
    tapDough(s);
    ASSERT_EQ(s->placedIds(), std::vector<int>{1});
    // The config entry for id 1; the piece's asset must be the one keyed by that entry's "image"
    // string.
    PlistValue first = root()->config()->getIngredientsDataWithId(1);
    ASSERT_NE(s->placedPieces()[0]->asset(), nullptr);
    EXPECT_EQ(s->placedPieces()[0]->asset(), AssetManager::getAssetWithKey(first["image"].asString()));
}

TEST_F(IngredientsScene, BackLeavesTheCookieWithoutIngredients) {
    // Stored before entering, so the test shows that back discards both this ingredient and the
    // two tapped pieces.
    held()->addIngredients(6);
    ChooseIngredientsScene* s = enterIngredients();
    tapDough(s, 2);
    tapNode(s->uiController()->getButton(kMakingBackButton));
    EXPECT_EQ(game.currentSceneKey(), ChooseDoughScene::kSceneKey);
    EXPECT_TRUE(held()->ingredientsArray().empty());
}

TEST_F(IngredientsScene, ACookieWithIngredientsShowsThemUntilNext) {
    held()->addIngredients(3);
    held()->addIngredients(4);
    ChooseIngredientsScene* s = enterIngredients();
    EXPECT_EQ(s->placedIds(), (std::vector<int>{3, 4}));
    EXPECT_TRUE(held()->ingredientsArray().empty()) << "emptied while the scene holds them";
    EXPECT_EQ(s->currentIngredient()["id"].asInt(), 1) << "taps drop ingredient 1 again";
    s->uiController()->activateButton(kMakingNextButton);
    EXPECT_EQ(held()->ingredientsArray(), (std::vector<std::string>{"3", "4"}));
}

// Runs the same check once for each device profile name passed to startOn.
class IngredientsPieces : public IngredientsScene, public ::testing::WithParamInterface<const char*> {};

// A piece turns about the dough's middle: whatever its turn, the middle of
// what it draws lies well inside the dough, never on the bowl's rim.
TEST_P(IngredientsPieces, LandOnTheDoughWhateverTheirTurn) {
    startOn(GetParam());
    ChooseIngredientsScene* s = enterIngredients();
    tapDough(s);
    ASSERT_EQ(s->placedPieces().size(), 1u);
    CCSpriteTouchable* piece = s->placedPieces()[0];
    CCSpriteTouchable* dough = s->cookieSprite();
    EXPECT_EQ(piece->position(), dough->position());
    EXPECT_GT(piece->zOrder(), dough->zOrder()) << "above the dough";
    const CGRect d = dough->boundingBox();
    // The central half of the dough's box: for a 200 by 200 box at the origin it is the rect at
    // (50, 50) sized 100 by 100.
    const CGRect middle = CGRectMake(d.origin.x + d.size.width / 4, d.origin.y + d.size.height / 4,
                                     d.size.width / 2, d.size.height / 2);
    for (int turn = 0; turn < 8; ++turn) {
        piece->setRotation(45.0f * turn);
        const CGRect p = piece->boundingBox();
        EXPECT_TRUE(CGRectContainsPoint(middle, CGPointMake(CGRectGetMidX(p), CGRectGetMidY(p))))
            << "turned " << 45 * turn << " degrees, the piece's middle is at (" << CGRectGetMidX(p) << ", "
            << CGRectGetMidY(p) << ")";
    }
}

// gtest test names may hold only letters, digits and underscores, so the '-' is removed:
// "phone-hd" becomes "phonehd".
INSTANTIATE_TEST_SUITE_P(Devices, IngredientsPieces, ::testing::Values("phone", "phone-hd", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
