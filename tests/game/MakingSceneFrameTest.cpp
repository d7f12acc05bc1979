// What every making scene shares, on the running game: visits rebuilt from
// scratch, stored cookies, the chooser shown only once the scene is in, the
// back arrow, the chooser's reload after a download, the layout by language.
#include <gtest/gtest.h>

#include "MakingSceneTestSupport.h"
#include "CCLabelTTF.h"
#include "CCMenuItem.h"
#include "device/DeviceProfile.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Ingredients.h"
#include "data/UserData.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseIngredientsScene.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/FoodTable.h"
#include "ui/UIController.h"
#include "ui/UIScrollView.h"

namespace {

using makingfx::MakingSceneTest;

// Shares the MakingSceneTest fixture under its own suite name.
class MakingFrameTest : public MakingSceneTest {};

// Checks that a second visit builds the same scene and leaves no residue from the first.
TEST_F(MakingFrameTest, NextBackNextBuildsTheSameSceneAgainAndLeavesNothingBehind) {
    enter(ChooseDoughScene::kSceneKey);
    auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    auto* ingredients = scene<ChooseIngredientsScene>(ChooseIngredientsScene::kSceneKey);

    tapNode(dough->uiController()->getButton(kMakingNextButton));
    settle();
    ASSERT_EQ(game.currentSceneKey(), ChooseIngredientsScene::kSceneKey);
    // A torn-down scene keeps only its own node.
    EXPECT_EQ(countNodes(dough), 1) << "the dough scene tore its visit down";
    // These counts from the first visit must reappear exactly after back and next.
    const int nodes = countNodes(ingredients);
    const uint32_t touches = touchDelegates();
    const size_t views = viewsOverGL();
    UIController* firstRegistry = ingredients->uiController();

    tapNode(ingredients->uiController()->getButton(kMakingBackButton));
    settle();
    ASSERT_EQ(game.currentSceneKey(), ChooseDoughScene::kSceneKey);
    EXPECT_EQ(countNodes(ingredients), 1);
    tapNode(dough->uiController()->getButton(kMakingNextButton));
    settle();
    ASSERT_EQ(game.currentSceneKey(), ChooseIngredientsScene::kSceneKey);

    EXPECT_EQ(countNodes(ingredients), nodes);
    EXPECT_EQ(touchDelegates(), touches) << "no touch registration of the first visit is left";
    EXPECT_EQ(viewsOverGL(), views);
    // Each visit gets its own button registry, so the pointer from the first visit must differ.
    EXPECT_NE(ingredients->uiController(), firstRegistry) << "a fresh button registry per visit";
    EXPECT_EQ(ingredients->uiController()->uiElements().size(), 3u) << "next, back and undo";
}

TEST_F(MakingFrameTest, ChoicesOnAStoredCookieChangeThatCookieOnly) {
    Food* shared = root()->food();
    // The copy is appended to the user's cookies. The array now holds it, and release balances the
    // copy's own reference.
    auto* stored = dynamic_cast<Food*>(shared->copy());
    ASSERT_NE(stored, nullptr);
    root()->userData()->foodArray()->addObject(stored);
    stored->release();
    // Index 0 points the making scenes at the array's first cookie rather than the shared one.
    scenes()->setCookieStorageIndex(0);

    enter(ChooseDoughScene::kSceneKey);
    auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    // Picking dough 4 must change the stored cookie while the shared one keeps dough 1.
    dough->_didSelectItemInTable(4);
    EXPECT_EQ(stored->componentForKey<Dough>(kDoughComponentKey)->doughId(), 4);
    EXPECT_EQ(shared->componentForKey<Dough>(kDoughComponentKey)->doughId(), 1);

    dough->uiController()->activateButton(kMakingNextButton);
    settle();
    auto* ingredients = scene<ChooseIngredientsScene>(ChooseIngredientsScene::kSceneKey);
    // Selecting ingredient 2, tapping the cookie to place it, then pressing next records {"2"} on
    // the stored cookie only.
    ingredients->_didSelectItemInTable(2);
    tapNode(ingredients->cookieSprite());
    ingredients->uiController()->activateButton(kMakingNextButton);
    EXPECT_EQ(stored->componentForKey<Ingredients>(kIngredientComponentKey)->ingredientsArray(),
              std::vector<std::string>{"2"});
    EXPECT_TRUE(shared->componentForKey<Ingredients>(kIngredientComponentKey)->ingredientsArray().empty());
}

TEST_F(MakingFrameTest, TheChooserStaysHiddenUntilTheSceneIsIn) {
    ASSERT_TRUE(game.changeScene(ChooseDoughScene::kSceneKey));
    // At one second the scene is still half-way through its cross-fade, and by 2.2 seconds it is
    // in.
    ASSERT_TRUE(game.wait(1.0));
    auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    ASSERT_NE(dough->foodTable(), nullptr);
    ASSERT_NE(dough->foodTable()->scrollView(), nullptr);
    EXPECT_TRUE(dough->foodTable()->scrollView()->isHidden()) << "half-way through the cross-fade";
    ASSERT_TRUE(game.wait(1.2));
    EXPECT_FALSE(dough->foodTable()->scrollView()->isHidden());
}

struct BackCase {
    const char* scene;
    const char* before;  // where the scene is entered from
    const char* target;
};
// Names each parameter after its scene in gtest output.
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.scene; }

class MakingBackArrow : public MakingSceneTest, public ::testing::WithParamInterface<BackCase> {};

// The arrow beside "Back" goes back as the label does, in every scene.
TEST_P(MakingBackArrow, GoesBackAsTheLabelDoes) {
    const BackCase& c = GetParam();
    // The scene is entered from before, so back must return there.
    enter(c.before);
    enter(c.scene);
    auto* making = scene<MakingScene>(c.scene);
    ASSERT_NE(making->backArrow(), nullptr);
    tapNode(making->backArrow());
    EXPECT_EQ(game.currentSceneKey(), c.target);
}

// Each instance is named after its scene.
INSTANTIATE_TEST_SUITE_P(Scenes, MakingBackArrow,
                         ::testing::Values(BackCase{"ChooseDoughScene", "MainMenuScene", "MainMenuScene"},
                                           BackCase{"ChooseIngredientsScene", "ChooseDoughScene",
                                                    "ChooseDoughScene"}),
                         [](const ::testing::TestParamInfo<BackCase>& info) {
                             return std::string(info.param.scene);
                         });

TEST_F(MakingFrameTest, ADownloadRebuildsTheChooserAndTheDoughSceneUnlocksIt) {
    enter(ChooseDoughScene::kSceneKey);
    auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    FoodTable* table = dough->foodTable();
    // The table is locked first, so the check below shows that the download callback unlocks it.
    dough->foodTable()->setUserInteraction(false);
    uint64_t generation = table->generation();
    dough->_didFinishDownloading();
    EXPECT_GT(table->generation(), generation) << "the grid is built anew";
    EXPECT_TRUE(table->scrollView()->isUserInteractionEnabled());
    // Cells are rebuilt later, so after half a second more than one subview is expected.
    ASSERT_TRUE(game.wait(0.5));
    EXPECT_GT(table->scrollView()->subviews().size(), 1u) << "the cells are back";

    dough->uiController()->activateButton(kMakingNextButton);
    settle();
    auto* ingredients = scene<ChooseIngredientsScene>(ChooseIngredientsScene::kSceneKey);
    table = ingredients->foodTable();
    generation = table->generation();
    // The ingredients chooser rebuilds on a download as well.
    ingredients->_didFinishDownloading();
    EXPECT_GT(table->generation(), generation);
}

TEST_F(MakingFrameTest, AnyAlertAnswerUnlocksTheDoughChooser) {
    enter(ChooseDoughScene::kSceneKey);
    auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
    // The download-offer tag and an unrelated tag 99 must both unlock the chooser.
    for (int tag : {kDownloadOfferAlertTag, 99}) {
        dough->foodTable()->setUserInteraction(false);
        UIAlertView* alert = UIAlertView::alertWithTitle("t", "m", dough, "OK", {});
        alert->setTag(tag);
        alert->show();
        ASSERT_TRUE(game.answerAlert(0)) << game.lastError();
        EXPECT_TRUE(dough->foodTable()->scrollView()->isUserInteractionEnabled()) << tag;
        EXPECT_EQ(game.currentSceneKey(), ChooseDoughScene::kSceneKey) << "no other effect";
    }
}

TEST_F(MakingFrameTest, ChineseMovesTheNextButton) {
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        // Each language restarts on the phone, because the profile is read when the scene is
        // built.
        startOn("phone");
        DeviceProfile profile = DeviceProfile::current();
        profile.preferredLanguage = language;
        DeviceProfile::set(profile);
        const bool chinese = std::string(language) != "en";

        enter(ChooseDoughScene::kSceneKey);
        auto* dough = scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey);
        // Chinese moves next from x 150 to x 240, matching the DoughPhone rows of the layout test.
        EXPECT_FLOAT_EQ(dough->uiController()->getButton(kMakingNextButton)->position().x, chinese ? 240 : 150);
        int secondTitles = 0;
        CCArray* children = dough->worldLayer()->children();
        for (uint32_t i = 0; i < children->count(); ++i) {
            auto* label = dynamic_cast<CCLabelTTF*>(children->objectAtIndex(i));
            if (!label || label->string() != "flavor") continue;
            ++secondTitles;
            // Exactly one second title line reading "flavor" is expected, at size 23, which is the
            // phone's title2 size.
            EXPECT_FLOAT_EQ(label->fontSize(), 23);
        }
        EXPECT_EQ(secondTitles, 1);
    }
}

}  // namespace
