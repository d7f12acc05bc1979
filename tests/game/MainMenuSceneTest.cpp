// The title screen: every entry starts a fresh cookie, the cookie box button
// shows only with stored cookies, the news button keeps the buttons off until
// the form reports, the outside pages go to the opener (and a refusal says so),
// and a cross-promotion callback after the menu is gone reaches nothing.
#include <filesystem>
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "MenuTestSupport.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"
#include "data/UserData.h"
#include "foundation/NSNotificationCenter.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"
#include "scenes/MainMenuScene.h"
#include "scenes/RateMeChecker.h"
#include "services/MailingListForm.h"
#include "services/MailingListManager.h"
#include "services/vnFeatSavedFile.h"
#include "services/vnFeaturedAppManager.h"
#include "ui/BusyAgent.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

using namespace menufx;

namespace {

// enterMenu goes to the menu by its scene key and returns the running MainMenuScene, which the
// tests check for null. component casts the root food's component for a key with static_cast and
// no check, so the key must belong to C.
class MainMenuSceneTest : public MenuTestBase {
protected:
    MainMenuScene* enterMenu() {
        enter(MainMenuScene::kSceneKey);
        return running<MainMenuScene>();
    }
    Food* food() { return root()->food(); }
    template <class C> C* component(const char* key) { return static_cast<C*>(food()->componentsForKey(key)); }
    // The cookie as the making scenes leave it half-made.
    void makeSomething() {
        // Every value set here differs from the fresh values that expectFresh wants (dough 1,
        // shape 1, red 0, empty lists, storage index -1), so any field the menu fails to reset
        // shows up.
        component<Dough>(kDoughComponentKey)->setDoughId(3);
        component<Ingredients>(kIngredientComponentKey)->addIngredients(4);
        component<Shape>(kShapeComponentKey)->setShapeId(5);
        component<Temperature>(kTemperatureComponentKey)->setRed(-20);
        component<Frosting>(kFrostingComponentKey)->addFrosting(FoodRecord(PlistValue::Dict{{"id", PlistValue(2)}}));
        component<Toppings>(kToppingComponentKey)
            ->addToppings(FoodRecord(PlistValue::Dict{{"id", PlistValue(std::string("1"))}}));
        scenes()->setCookieStorageIndex(2);
    }
    void expectFresh() {
        EXPECT_EQ(component<Dough>(kDoughComponentKey)->doughId(), 1);
        EXPECT_TRUE(component<Ingredients>(kIngredientComponentKey)->ingredientsArray().empty());
        EXPECT_EQ(component<Shape>(kShapeComponentKey)->shapeId(), 1);
        EXPECT_EQ(component<Temperature>(kTemperatureComponentKey)->red(), 0);
        EXPECT_TRUE(component<Frosting>(kFrostingComponentKey)->frostingArray().empty());
        EXPECT_TRUE(component<Toppings>(kToppingComponentKey)->toppingsArray().empty());
        EXPECT_EQ(scenes()->cookieStorageIndex(), -1);
    }
    // copy() gives a component the caller owns; releasing it after handing it to the new food
    // balances that copy. The new food goes into the user data's food array, which is the cookie
    // box.
    void storeOneCookie() {
        Food* copy = Food::food();
        for (const char* key : GAME_SCENE_ALL_COMPONENTS) {
            auto* c = static_cast<FoodComponent*>(food()->componentsForKey(key)->copy());
            copy->setFoodComponents(c, key);
            c->release();
        }
        root()->userData()->foodArray()->addObject(copy);
    }
    // Requires every UI element to match and the list to be non-empty, so an empty controller
    // fails both as enabled and as disabled.
    static bool allEnabled(UIController* ui, bool enabled) {
        for (const auto& [type, item] : ui->uiElements())
            if (item->isEnabled() != enabled) return false;
        return !ui->uiElements().empty();
    }
};

// Runs twice, leaving for the options each time, so that the second visit is a new entry to the
// menu and not the same one.
TEST_F(MainMenuSceneTest, EveryEntryStartsAFreshCookie) {
    launchGame();
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        makeSomething();
        ASSERT_NE(enterMenu(), nullptr);
        expectFresh();
        enter("OptionScene");
    }
}

// The box is trimmed from the end or filled until it holds the wanted count. Entering the menu
// with 0, then 1, then 0 cookies must show the box button and its title only while cookies are
// stored. The controller's cookie-box menu must be that same tagged node.
TEST_F(MainMenuSceneTest, TheCookieBoxButtonShowsOnlyWithStoredCookies) {
    launchGame();
    struct Case {
        int stored;
        bool visible;
    } cases[] = {{0, false}, {1, true}, {0, false}};  // the last: after the only cookie was deleted
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        CCArray* box = root()->userData()->foodArray();
        while (int(box->count()) > c.stored) box->removeLastObject();
        while (int(box->count()) < c.stored) storeOneCookie();
        MainMenuScene* menu = enterMenu();
        ASSERT_NE(menu, nullptr);
        CCNode* boxMenu = menu->worldLayer()->getChildByTag(MainMenuScene::kCookieBoxMenuTag);
        CCNode* title = menu->worldLayer()->getChildByTag(MainMenuScene::kCookieBoxTitleTag);
        ASSERT_NE(boxMenu, nullptr);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(boxMenu->visible(), c.visible);
        EXPECT_EQ(title->visible(), c.visible);
        EXPECT_EQ(menu->uiController()->getMenu(MainMenuScene::kCookieBoxMenuType), boxMenu);
        enter("OptionScene");
    }
}

TEST_F(MainMenuSceneTest, OpeningTheCookieBoxTearsTheMenuDownAtOnce) {
    launchGame(true);
    storeOneCookie();
    enterMenu();
    ticks(3 * 64);  // the cross-fade in is over
    MainMenuScene* menu = running<MainMenuScene>();
    ASSERT_NE(menu, nullptr);
    menu->tapCookieStorageButton();
    EXPECT_EQ(menu->worldLayer(), nullptr);
    EXPECT_EQ(menu->uiController(), nullptr);
    // children() may be null after the teardown, which counts as zero.
    EXPECT_EQ(menu->children() ? menu->children()->count() : 0u, 0u);
    EXPECT_EQ(scenes()->currentScene(), "CookieStorage");
    ticks(3 * 64);
    // Once more ticks have run, the menu is no longer the running scene.
    EXPECT_EQ(running<MainMenuScene>(), nullptr);
}

// name becomes the test's suffix; submit picks submit() over cancel() as the form's ending.
struct FormCase {
    const char* name;
    bool submit;
};

class MainMenuFormTest : public MainMenuSceneTest, public ::testing::WithParamInterface<FormCase> {};

// The news button opens the mailing-list form in front of the GL view. While the form is up, every
// button stays disabled, even after 5 * 64 ticks. Either ending closes the form and turns all the
// buttons back on.
TEST_P(MainMenuFormTest, TheButtonsStayDisabledUntilTheFormReports) {
    launchGame();
    MainMenuScene* menu = enterMenu();
    ASSERT_NE(menu, nullptr);
    UIController* ui = menu->uiController();
    ASSERT_TRUE(allEnabled(ui, true));
    ui->activateButton(MainMenuScene::kNewsType);
    MailingListForm* form = MailingListManager::sharedManager()->mailingListForm();
    EXPECT_EQ(form->view()->superview(), director->openGLView());
    // The last subview is the frontmost one.
    EXPECT_EQ(director->openGLView()->subviews().back(), form->view()) << "in front";
    ticks(5 * 64);
    EXPECT_TRUE(allEnabled(ui, false)) << "still waiting for the form";
    if (GetParam().submit)
        form->submit();
    else
        form->cancel();
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_TRUE(allEnabled(ui, true));
}

INSTANTIATE_TEST_SUITE_P(Endings, MainMenuFormTest,
                         ::testing::Values(FormCase{"submitted", true}, FormCase{"cancelled", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The news form is opened, then the menu is left so that its UI controller is gone before the form
// reports.
TEST_F(MainMenuSceneTest, AFormThatReportsAfterTheMenuLeftTouchesNothing) {
    launchGame();
    MainMenuScene* menu = enterMenu();
    ASSERT_NE(menu, nullptr);
    menu->uiController()->activateButton(MainMenuScene::kNewsType);
    enter("OptionScene");
    EXPECT_EQ(menu->uiController(), nullptr);
    MailingListManager::sharedManager()->mailingListForm()->cancel();  // must not reach the released registry
}

// openerAnswer is what the fixture's URL opener replies. wantAlert expects a refusal to show an
// alert.
struct PageCase {
    const char* name;
    int type;  // the button tapped
    bool openerAnswer;
    const char* wantURL;
    bool wantAlert;
};

// Lets gtest print a failing case by its name alone.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class MainMenuPageTest : public MainMenuSceneTest, public ::testing::WithParamInterface<PageCase> {};

// Tapping the page button plays the tap sound first and asks the opener once, with the page's URL.
// When the opener refuses, a "Connection Failed" alert appears with tag 2 and no delegate. In
// either case the menu stays the current scene.
TEST_P(MainMenuPageTest, OutsidePagesGoToTheOpenerAndARefusalSaysSo) {
    const PageCase& c = GetParam();
    launchGame();
    MainMenuScene* menu = enterMenu();
    ASSERT_NE(menu, nullptr);
    openerAnswer = c.openerAnswer;
    // The alerts already on screen are counted first, so that exactly one new alert is expected on
    // a refusal.
    const size_t alertsBefore = UIAlertView::visibleAlerts().size();
    // Cleared so that the first recorded sound is the one from this tap.
    sound->clear();
    menu->uiController()->activateButton(c.type);
    EXPECT_EQ(opened, std::vector<std::string>{c.wantURL});
    EXPECT_EQ(sound->events().front(), "effect tap.wav") << "the tap sounds first";
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), alertsBefore + (c.wantAlert ? 1 : 0));
    if (c.wantAlert) {
        UIAlertView* alert = UIAlertView::visibleAlerts().back();
        EXPECT_EQ(alert->tag(), 2);
        EXPECT_EQ(alert->title(), "Connection Failed");
        EXPECT_EQ(alert->message(), "No internet connection found");
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Dismiss");
        EXPECT_EQ(alert->delegate(), nullptr);
        alert->clickButtonAtIndex(0);
    }
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey) << "the menu stays";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MainMenuPageTest,
    ::testing::Values(PageCase{"moreGames", MainMenuScene::kMoreGamesType, true, kMoreGamesPageURL, false},
                      PageCase{"moreGamesRefused", MainMenuScene::kMoreGamesType, false, kMoreGamesPageURL, true},
                      PageCase{"rate", MainMenuScene::kRateType, true, kRatingPageURL, false},
                      PageCase{"rateRefused", MainMenuScene::kRateType, false, kRatingPageURL, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The more-games URL is the maker-pages prefix followed by this game's moregames.php path, and
// both it and the rating URL use https.
TEST_F(MainMenuSceneTest, TheMoreGamesPageIsTheMakersPageForThisGame) {
    const std::string url = kMoreGamesPageURL;
    EXPECT_EQ(url.rfind(kMakerPagesURL, 0), 0u);
    EXPECT_EQ(url.substr(std::string(kMakerPagesURL).size()), "moreGames/moregames.php?appName=vararuzirod2");
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(kRatingPageURL).rfind("https://", 0), 0u);
}

// Start disables every button, marks the start as coming from the play button, plays the tap and
// moves to ChooseDoughScene. On a later visit to the menu, the options text is enabled and leads
// to OptionScene.
TEST_F(MainMenuSceneTest, StartTurnsTheButtonsOffAndBeginsACookieFromThePlayButton) {
    launchGame();
    MainMenuScene* menu = enterMenu();
    ASSERT_NE(menu, nullptr);
    // Preset to false so that the true read afterwards can only come from this tap.
    defaults().setBool(false, kDefaultsFromPlayButton);
    sound->clear();
    menu->uiController()->activateButton(MainMenuScene::kStartType);
    EXPECT_TRUE(allEnabled(menu->uiController(), false));
    EXPECT_TRUE(defaults().boolForKey(kDefaultsFromPlayButton));
    EXPECT_TRUE(sound->saw("effect tap.wav"));
    EXPECT_EQ(scenes()->currentScene(), "ChooseDoughScene");
    ticks(2);
    // The options text leads to the options.
    enter(MainMenuScene::kSceneKey);
    ASSERT_NE(running<MainMenuScene>(), nullptr);
    CCMenuItem* optionsText = running<MainMenuScene>()->uiController()->getButton(MainMenuScene::kOptionsType);
    ASSERT_NE(optionsText, nullptr);
    EXPECT_TRUE(optionsText->isEnabled());
    running<MainMenuScene>()->uiController()->activateButton(MainMenuScene::kOptionsType);
    EXPECT_EQ(scenes()->currentScene(), "OptionScene");
}

// The menu stays the cross-promotion delegate while the options scene runs. Closing the pop-up
// then posts "removeMeNow" once, ends the busy state and writes the saved file. Once the scene is
// unregistered and the pool drained, both delegates are null and a late cancelPopUp finds nothing.
TEST_F(MainMenuSceneTest, StaysTheCrossPromotionDelegateAfterLeavingButNotAfterItIsGone) {
    launchGame();
    vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance();
    ASSERT_NE(enterMenu(), nullptr);
    CCScene* menu = scenes()->sceneForKey(MainMenuScene::kSceneKey);
    enter("OptionScene");
    // dynamic_cast gives the address of the scene's delegate interface, which is the value the
    // manager holds.
    EXPECT_EQ(featured->delegate(), dynamic_cast<vnFeaturedAppDelegate*>(menu));

    // The pop-up closes while the menu is away: the state is saved, the busy
    // overlay goes and the others hear of it.
    int heard = 0;
    NSObject* observer = NSNotificationCenter::defaultCenter()->addObserverForName(
        "removeMeNow", nullptr, [&](NSNotification*) { ++heard; });
    BusyAgent::defaultAgent()->makeBusy(true);
    // Removed first, so that the file's presence afterwards proves cancelPopUp saved the state.
    std::filesystem::remove(vnFeatSavedFile::filePath());
    featured->cancelPopUp();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(BusyAgent::defaultAgent()->busyCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(vnFeatSavedFile::filePath())) << "the state was not saved";
    NSNotificationCenter::defaultCenter()->removeObserver(observer);

    // The scene goes for good; a late callback finds no delegate.
    scenes()->registerScene(nullptr, MainMenuScene::kSceneKey);
    // Draining the pool after unregistering frees the scene, and that is what must clear the
    // delegates checked below.
    pool.drain();
    EXPECT_EQ(featured->delegate(), nullptr);
    EXPECT_EQ(MailingListManager::sharedManager()->delegate(), nullptr);
    featured->cancelPopUp();
}

}  // namespace
