// The shape scene: a choice shows that shape's picture in the dough's colour
// and stores its id; a visit starts at the stored shape; back resets it to 1.
#include <gtest/gtest.h>

#include "MakingSceneTestSupport.h"
#include "assets/Asset.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Shape.h"
#include "scenes/ChooseCookieShapeScene.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/FoodTable.h"
#include "ui/UIController.h"

namespace {
// The running game's Shape component; the dynamic cast gives null if the component under that key
// is not a Shape.
Shape* sharedShape() {
    return dynamic_cast<Shape*>(GameHandler::existingInstance()->food()->componentsForKey(kShapeComponentKey));
}
}  // namespace

class ChooseCookieShapeSceneTest : public MakingSceneHarness {};

// The stored shape is set to 4 before the scene is entered, so both the picture and the table's
// starting point must come from the stored id.
TEST_F(ChooseCookieShapeSceneTest, AChoiceShowsThatShapeInTheDoughColourAndKeepsItsId) {
    ASSERT_TRUE(startGame()) << game.lastError();
    sharedShape()->setShapeId(4);
    auto* scene = enter<ChooseCookieShapeScene>(ChooseCookieShapeScene::kSceneKey);
    ASSERT_NE(scene, nullptr) << game.lastError();
    // Yields "(none)" when there is no sprite or no asset, so a mismatch fails with a readable
    // value rather than a null dereference.
    auto shownImage = [&] {
        CCSpriteTouchable* sprite = scene->cookieSprite();
        return sprite && sprite->asset() ? sprite->asset()->key() : std::string("(none)");
    };
    auto catalogueImage = [&](int id) { return root()->config()->getShapeDataWithdId(id)["image"].asString(); };
    EXPECT_EQ(shownImage(), catalogueImage(4)) << "the visit starts at the stored shape";
    EXPECT_EQ(scene->foodTable()->startingPoint(), 4);

    // The repeated 2 checks that choosing the current shape again still leaves exactly one sprite
    // under tag 7 with the right picture and colour.
    for (int id : {2, 2, 5, 1}) {
        SCOPED_TRACE(id);
        scene->_didSelectItemInTable(id);
        EXPECT_EQ(sharedShape()->shapeId(), id);
        EXPECT_EQ(shownImage(), catalogueImage(id));
        ASSERT_NE(scene->cookieSprite(), nullptr);
        const ccColor3B shown = scene->cookieSprite()->color();
        const ccColor3B dough = scene->dough()->color();
        EXPECT_EQ(shown.r, dough.r);
        EXPECT_EQ(shown.g, dough.g);
        EXPECT_EQ(shown.b, dough.b);
        EXPECT_EQ(scene->worldLayer()->getChildByTag(7), scene->cookieSprite()) << "one shape on show";
    }
}

// Back must reset the stored shape to 1 even after 3 was chosen and return to the ingredients
// scene; next keeps the chosen 6 and goes on to baking.
TEST_F(ChooseCookieShapeSceneTest, BackResetsTheShapeAndSkipsTheMixing) {
    ASSERT_TRUE(startGame()) << game.lastError();
    auto* scene = enter<ChooseCookieShapeScene>(ChooseCookieShapeScene::kSceneKey);
    ASSERT_NE(scene, nullptr) << game.lastError();
    scene->_didSelectItemInTable(3);
    scene->uiController()->getButton(kMakingBackButton)->activate();
    ASSERT_TRUE(game.step(2));
    EXPECT_EQ(game.currentSceneKey(), "ChooseIngredientsScene");
    EXPECT_EQ(sharedShape()->shapeId(), 1);

    scene = enter<ChooseCookieShapeScene>(ChooseCookieShapeScene::kSceneKey);
    ASSERT_NE(scene, nullptr);
    scene->_didSelectItemInTable(6);
    scene->uiController()->getButton(kMakingNextButton)->activate();
    ASSERT_TRUE(game.step(2));
    EXPECT_EQ(game.currentSceneKey(), "BakeCookieScene");
    EXPECT_EQ(sharedShape()->shapeId(), 6);
}
