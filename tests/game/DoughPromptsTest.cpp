// The prompts of the dough scene after the main menu's start button: the
// rate-me prompt by the remote configuration's rule, its answers, and the
// mailing-list form that locks the chooser and next until it closes.
#include <memory>
#include <gtest/gtest.h>

#include "MakingSceneTestSupport.h"
#include "foundation/Format.h"
#include "scenes/ChooseDoughScene.h"
#include "services/MailingListForm.h"
#include "services/MailingListManager.h"
#include "FakeReachabilityProbe.h"
#include "services/Reachability.h"
#include "services/VarnelConfigs.h"
#include "shell/GameConstants.h"
#include "ui/FoodTable.h"
#include "ui/UIController.h"
#include "ui/UIScrollView.h"

namespace {

using makingfx::MakingSceneTest;

// Scene changes run without transitions, opened URLs are recorded instead of opened, and
// reachability answers from a fake probe that starts on WiFi.
class DoughPrompts : public MakingSceneTest {
protected:
    void SetUp() override {
        MakingSceneTest::SetUp();
        // Plain scene changes: a start is one frame away.
        defaults().setBool(false, kDefaultsTransition);
        // Each URL is recorded, and opensPages is the answer given back, so a test can make the
        // platform refuse to open the page.
        UIApplication::sharedApplication()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return opensPages;
        });
        Reachability::reachabilityForInternetConnection()->setProbe(network);
    }

    // A cookie started from the main menu: the menu sets the flag, the dough scene comes in.
    void startCookie() {
        // The start button's flag must be set while the main menu is the current scene, so the
        // test goes there first when it is somewhere else.
        if (game.currentSceneKey() != "MainMenuScene") { ASSERT_TRUE(game.changeScene("MainMenuScene")); }
        defaults().setBool(true, kDefaultsFromPlayButton);
        ASSERT_TRUE(game.changeScene(ChooseDoughScene::kSceneKey));
        // One frame lets the dough scene come in and run its prompts.
        ASSERT_TRUE(game.step(1));
    }
    static ChooseDoughScene* dough() { return scene<ChooseDoughScene>(ChooseDoughScene::kSceneKey); }
    static int64_t counter(const char* key) { return defaults().integerForKey(key); }
    // The remote configuration as a reply holding one "ratemepopup" line.
    static void configureRateMe(const char* enabled, int initial, int interval, int max) {
        // Fields are separated by ";;;" and the line ends with a newline, as configParser reads
        // it.
        VarnelConfigs::sharedInstance()->configParser(ns::format(
            "name=ratemepopup;;;enable=%s;;;initial=%d;;;interval=%d;;;max=%d;;;\n", enabled, initial, interval, max));
    }
    static UIAlertView* rateMeAlert() {
        // Returns the first visible alert carrying the rate-me tag, or nullptr when there is none.
        for (UIAlertView* a : UIAlertView::visibleAlerts())
            if (a->tag() == kRateMeAlertTag) return a;
        return nullptr;
    }

    std::vector<std::string> opened;
    bool opensPages = true;
    std::shared_ptr<FakeReachabilityProbe> network = std::make_shared<FakeReachabilityProbe>(kNetworkReachableViaWiFi);
};

TEST_F(DoughPrompts, RateMeComesAtTheConfiguredStartAndNeverAgain) {
    // initial=3, interval=2, max=2. The chance counter rises with every start; the prompt comes
    // only at the third, when the shown count first reaches 1, and from the fourth start on the
    // count reads 2 with a total of 4 and no prompt.
    configureRateMe("true", 3, 2, 2);
    struct Start {
        int check;  // the shown count after the start
        bool prompt;
        int total;
    } starts[] = {{0, false, 1}, {0, false, 1}, {1, true, 1}, {2, false, 4}, {2, false, 4}, {2, false, 4},
                  {2, false, 4}};
    int n = 0;
    for (const Start& want : starts) {
        SCOPED_TRACE(++n);
        startCookie();
        EXPECT_EQ(counter(kDefaultsRateMeChances), n);
        EXPECT_EQ(counter(kDefaultsRateMeShown), want.check);
        EXPECT_EQ(dough()->rateMe().total(), want.total);
        // The dough scene clears the flag, so a later entry that does not come through the menu
        // cannot reuse it.
        EXPECT_FALSE(defaults().boolForKey(kDefaultsFromPlayButton)) << "the flag is used up";
        UIAlertView* alert = rateMeAlert();
        ASSERT_EQ(alert != nullptr, want.prompt);
        if (alert) {
            EXPECT_EQ(alert->title(), "Rate me!");
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "Okay");
            EXPECT_EQ(alert->buttonTitleAtIndex(1), "Later");
            EXPECT_EQ(alert->delegate(), dough());
            EXPECT_TRUE(defaults().boolForKey(kDefaultsAlertPrompted));
            // Button 1 is "Later".
            ASSERT_TRUE(game.answerAlert(1));
        }
    }
    EXPECT_TRUE(opened.empty()) << "\"Later\" never opens the rating page";
}

TEST_F(DoughPrompts, OfflineTheCheckSaysNoAndCountsNothingButTheChance) {
    configureRateMe("true", 1, 0, 5);
    network->setInternetStatus(kNetworkNotReachable);
    // Offline, every start still counts a chance, but nothing is shown and the total stays at 1.
    for (int i = 1; i <= 3; ++i) {
        startCookie();
        EXPECT_EQ(rateMeAlert(), nullptr);
        EXPECT_EQ(counter(kDefaultsRateMeChances), i);
    }
    EXPECT_EQ(counter(kDefaultsRateMeShown), 0);
    EXPECT_EQ(dough()->rateMe().total(), 1);

    network->setInternetStatus(kNetworkReachableViaWWAN);
    // Three chances are past the initial 1, so even online the checker says no.
    EXPECT_FALSE(dough()->rateMeChecker()) << "the chance counter has passed the initial number";
    defaults().setInteger(1, kDefaultsRateMeChances);
    // With the counter back at the initial 1, a mobile connection is enough for a yes.
    EXPECT_TRUE(dough()->rateMeChecker()) << "a mobile connection counts";
}

TEST_F(DoughPrompts, NoPromptWithoutTheStartButtonOrAnEnabledSection) {
    configureRateMe("true", 1, 0, 5);
    // Entered without the start button's flag, the scene gives neither prompt a chance.
    ASSERT_TRUE(game.changeScene(ChooseDoughScene::kSceneKey));
    ASSERT_TRUE(game.step(1));
    EXPECT_EQ(rateMeAlert(), nullptr);
    EXPECT_EQ(counter(kDefaultsRateMeChances), 0);
    EXPECT_EQ(counter(kDefaultsEmailChances), 0) << "the mailing list was not given a chance";

    for (const char* enabled : {"false", ""}) {
        configureRateMe(enabled, 1, 0, 5);
        // Reset so each start lands exactly on initial=1, where an enabled rule would prompt.
        defaults().setInteger(0, kDefaultsRateMeChances);
        startCookie();
        EXPECT_EQ(rateMeAlert(), nullptr) << enabled;
    }
    // Purging the configuration removes the ratemepopup section altogether.
    VarnelConfigs::purgeSharedInstance();
    defaults().setInteger(0, kDefaultsRateMeChances);
    startCookie();
    EXPECT_EQ(rateMeAlert(), nullptr) << "no section";
    EXPECT_EQ(counter(kDefaultsRateMeShown), 0);
}

// One answer to the prompt: the button index, whether the opener succeeds, the URLs expected to be
// opened, and whether a connection alert must follow.
struct AnswerCase {
    const char* name;
    int button;
    bool opens;  // whether the platform opens the page
    std::vector<std::string> wantOpened;
    bool wantConnectionAlert;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class DoughPromptAnswer : public DoughPrompts, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DoughPromptAnswer, OpensTheRatingPageOnlyForOkay) {
    const AnswerCase& c = GetParam();
    // Set before the prompt, so the opener's reply matches the case.
    opensPages = c.opens;
    // initial=1 makes the first start prompt.
    configureRateMe("true", 1, 1, 1);
    startCookie();
    ASSERT_NE(rateMeAlert(), nullptr);
    // Turned off first, so the check below shows that answering turns interaction back on.
    dough()->foodTable()->setUserInteraction(false);
    ASSERT_TRUE(game.answerAlert(c.button));
    EXPECT_TRUE(dough()->foodTable()->scrollView()->isUserInteractionEnabled());
    EXPECT_EQ(opened, c.wantOpened);
    const std::vector<UIAlertView*>& alerts = UIAlertView::visibleAlerts();
    // A refused open leaves exactly one alert, the connection failure with no delegate; other
    // answers leave none.
    ASSERT_EQ(alerts.size(), c.wantConnectionAlert ? 1u : 0u);
    if (c.wantConnectionAlert) {
        EXPECT_EQ(alerts[0]->tag(), kConnectionFailedAlertTag);
        EXPECT_EQ(alerts[0]->title(), "Connection Failed");
        EXPECT_EQ(alerts[0]->message(), "No internet connection found");
        EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "Dismiss");
        EXPECT_EQ(alerts[0]->delegate(), nullptr);
    }
    EXPECT_EQ(game.currentSceneKey(), ChooseDoughScene::kSceneKey);
}

// "OkayRefused" still tries the rating page, so its URL is recorded, but the refusal brings up the
// connection alert.
INSTANTIATE_TEST_SUITE_P(
    Buttons, DoughPromptAnswer,
    ::testing::Values(AnswerCase{"Okay", 0, true, {kRatingPageURL}, false},
                      AnswerCase{"OkayRefused", 0, false, {kRatingPageURL}, true},
                      AnswerCase{"Later", 1, true, {}, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// The parameter picks how the form closes: true submits it, false taps Cancel.
class DoughMailingForm : public DoughPrompts, public ::testing::WithParamInterface<bool> {};

TEST_P(DoughMailingForm, LocksTheChooserAndNextUntilItCloses) {
    const bool submit = GetParam();
    MailingListManager* mailing = MailingListManager::sharedManager();
    ASSERT_NE(mailing, nullptr);
    // The form's rule says yes at the first chance, which the start from the menu counts.
    VarnelConfigs::sharedInstance()->configParser("name=emailpopup;;;enable=true;;;initial=1;;;interval=1;;;max=1;;;\n");
    startCookie();

    ChooseDoughScene* s = dough();
    MailingListForm* form = mailing->mailingListForm();
    EXPECT_EQ(mailing->delegate(), s);
    // Once shown, the form cannot be shown again.
    EXPECT_FALSE(mailing->canShow()) << "offered once";
    ASSERT_NE(form->view()->superview(), nullptr);
    // The last subview is drawn on top.
    EXPECT_EQ(form->view()->superview()->subviews().back(), form->view()) << "in front";
    EXPECT_FALSE(s->foodTable()->scrollView()->isUserInteractionEnabled());
    // Next is locked while the form is open; back stays usable.
    EXPECT_FALSE(s->uiController()->getButton(kMakingNextButton)->isEnabled());
    EXPECT_TRUE(s->uiController()->getButton(kMakingBackButton)->isEnabled()) << "back stays usable";

    if (submit) {
        form->submit();
    } else {
        // The form's Cancel button, in the middle of its panel's lower part.
        UIView* panel = form->view()->subviews().at(0);
        // Cancel is found by geometry: centred across the first subview's panel, 35 points above
        // its bottom edge.
        CGRect frame = panel->frame();
        ASSERT_TRUE(game.tap(CGPointMake(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height - 35)));
    }
    // Closing by either path takes the form out of the view tree and unlocks the chooser and next.
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_TRUE(s->foodTable()->scrollView()->isUserInteractionEnabled());
    EXPECT_TRUE(s->uiController()->getButton(kMakingNextButton)->isEnabled());
    // Next now works and leads to the ingredients scene.
    tapNode(s->uiController()->getButton(kMakingNextButton));
    EXPECT_EQ(game.currentSceneKey(), "ChooseIngredientsScene");
}

INSTANTIATE_TEST_SUITE_P(Closes, DoughMailingForm, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Submitted" : "Cancelled");
                         });

}  // namespace
