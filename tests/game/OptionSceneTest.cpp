// The options and credits: Done waits for the change into the scene to end,
// the table comes 1.0 s after entry with transitions on, the sound switch
// stops the music and is remembered across a restart, the transition switch
// decides the next scene change, and the rows lead where they say.
#include "CCTransition.h"
#include "FakeFacebookClient.h"
#include "MenuTestSupport.h"
#include "Platforms/Linux/EAGLView.h"
#include "FakeReachabilityProbe.h"
#include "net/NetworkManager.h"
#include "scenes/CreditScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/OptionScene.h"
#include "services/vnFacebookManager.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

using namespace menufx;

namespace {

// Options tests on the launched game with the recording sound manager and URL opener, on the
// standard phone profile.
class OptionSceneTest : public MenuTestBase {
protected:
    // From the main menu, as the options text does; the frames run until the
    // options scene has entered (also during a cross-fade).
    OptionScene* openOptions() {
        enter(MainMenuScene::kSceneKey);
        // With transitions on, 3 × 64 frames of 1/64 s give 3 s, past the cross-fade into the main
        // menu.
        if (scenes()->transition()) ticks(3 * 64);
        scenes()->changeSceneWithKey(OptionScene::kSceneKey);
        ticks(2);
        // Looked up by key rather than as the running scene, because during a cross-fade the
        // director runs a `CCTransitionScene`.
        return dynamic_cast<OptionScene*>(scenes()->sceneForKey(OptionScene::kSceneKey));
    }
    // A view counts as shown only when it sits directly on the GL view; null counts as not shown.
    static bool shown(UIView* view) { return view && view->superview() == CCDirector::sharedDirector()->openGLView(); }
    // Scrolls the row into sight and lays the table out, so its cell exists.
    static UITableViewCell* cell(OptionScene* options, int section, int row) {
        // Scrolled without animation, so the layout right after it can build the row's cell.
        options->optionTable()->scrollToRowAtIndexPath(NSIndexPath(section, row), UITableViewScrollPositionNone, false);
        options->optionTable()->layoutIfNeeded();
        return options->optionTable()->cellForRowAtIndexPath(NSIndexPath(section, row));
    }
    // Sets the opposite value and then sends value-changed, the event the scene's switch handler
    // receives.
    static void flip(UISwitch* s) {
        s->setOn(!s->isOn());
        s->sendActionsForControlEvents(UIControlEventValueChanged);
    }
};

TEST_F(OptionSceneTest, DoneIsIgnoredUntilTheCrossFadeHasEndedAndThenWorksOnce) {
    launchGame(true);
    OptionScene* options = openOptions();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->isRunning()) << "entered while the cross-fade runs";
    ASSERT_NE(dynamic_cast<CCTransitionScene*>(director->runningScene()), nullptr);
    // During the fade `donePressed` is already set, and `sendAction` leaves the scene where it is.
    EXPECT_TRUE(options->donePressed());
    EXPECT_TRUE(options->doneButton()->isEnabled()) << "enabled, but ignored";
    options->doneButton()->sendAction();
    EXPECT_EQ(scenes()->currentScene(), OptionScene::kSceneKey);

    // 2 × 64 + 4 frames is about 2.06 s, which covers the 2 s fade plus the frames that take its
    // pictures.
    ticks(2 * 64 + 4);  // the fade starts once its two pictures are taken, one a frame
    ASSERT_EQ(running<OptionScene>(), options);
    EXPECT_FALSE(options->donePressed());
    sound->clear();
    UIBarButtonItem* done = options->doneButton();
    // Retained because Done takes the scene's views down at once, and the button is sent a second
    // action below.
    done->retain();
    EXPECT_TRUE(done->sendAction());
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey);
    EXPECT_TRUE(sound->saw("effect tap.wav"));
    EXPECT_EQ(options->optionTable(), nullptr) << "taken down at once";
    // Leaving also clears the Facebook manager's delegate.
    EXPECT_EQ(vnFacebookManager::sharedInstance()->delegate(), nullptr);
    scenes()->changeSceneWithKey(LoadingScene::kSceneKey);  // what a second Done would undo
    done->sendAction();
    EXPECT_EQ(scenes()->currentScene(), LoadingScene::kSceneKey) << "a second Done does nothing";
    // Balances the retain above.
    done->release();
}

TEST_F(OptionSceneTest, WithoutTransitionsDoneWorksAtOnce) {
    launchGame(false);
    OptionScene* options = openOptions();
    ASSERT_EQ(running<OptionScene>(), options);
    EXPECT_FALSE(options->donePressed());
    // Calls the handler directly; with no fade, nothing holds it back.
    options->doneButtonPressed();
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey);
}

TEST_F(OptionSceneTest, TheTableComesOneSecondAfterEntryWithTransitionsOn) {
    // Both modes run in one home; each pass quits at its end so the next one launches again.
    for (bool transitions : {true, false}) {
        SCOPED_TRACE(transitions);
        launchGame(transitions);
        enter(MainMenuScene::kSceneKey);
        // Lets the cross-fade into the main menu end before the options change begins.
        ticks(3 * 64);
        scenes()->changeSceneWithKey(OptionScene::kSceneKey);
        auto* options = dynamic_cast<OptionScene*>(scenes()->sceneForKey(OptionScene::kSceneKey));
        // Step until it has entered; then the delay counts.
        while (!options->isRunning()) tick();
        // The fake clock's time at entry; the table delay counts from here.
        const double entered = clock.now();
        if (transitions) {
            EXPECT_FALSE(shown(options->optionTable()));
            // Frames run until 0.02 s before the delay, more than one 1/64 s frame early, and the
            // table must stay off the GL view throughout.
            while (clock.now() < entered + OptionScene::kTableDelay - 0.02) {
                tick();
                ASSERT_FALSE(shown(options->optionTable())) << "at " << clock.now() - entered;
            }
            // Three more frames, about 47 ms, carry the clock past the delay.
            ticks(3);
        }
        EXPECT_TRUE(shown(options->optionTable()));
        EXPECT_TRUE(shown(options->titleBar()));
        // The header takes the 320-point width of the phone profile.
        EXPECT_EQ(options->optionTable()->tableHeaderView()->frame().size.width, 320);
        EXPECT_EQ(options->titleBar()->topItem()->title(), "Options");
        EXPECT_EQ(options->titleBar()->topItem()->rightBarButtonItem(), options->doneButton());
        // Puts the game's own sound manager back and drops the recording one before the quit.
        restoreSoundManager();
        quit();
    }
}

TEST_F(OptionSceneTest, TheSoundSwitchStopsTheMusicAndIsRememberedAfterARestart) {
    launchGame();
    OptionScene* options = openOptions();
    // The sound switch lives in row 1 of section 0, so its cell must exist before the switch is
    // read.
    ASSERT_NE(cell(options, 0, 1), nullptr);
    UISwitch* soundSwitch = options->soundSwitch();
    ASSERT_NE(soundSwitch, nullptr);
    EXPECT_TRUE(soundSwitch->isOn());
    sound->clear();
    flip(soundSwitch);
    // Exactly two events: the music stops and the effects volume goes to 0, recorded as volume ×
    // 100.
    EXPECT_EQ(sound->events(), (std::vector<std::string>{"stopMusic", "effectsVolume 0"}));
    // The choice is stored in the defaults, which the restart keeps.
    EXPECT_FALSE(defaults().boolForKey(kDefaultsSoundIsOn));

    restart();
    tick();  // the loading scene enters and loads
    auto* loading = running<LoadingScene>();
    ASSERT_NE(loading, nullptr);
    // Frames and run-loop passes go on until the loading scene reports that it has finished.
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
    EXPECT_FALSE(sound->sawPrefix("playMusic")) << "the music stays off after the restart";
    options = openOptions();
    ASSERT_NE(cell(options, 0, 1), nullptr);
    EXPECT_FALSE(options->soundSwitch()->isOn());
    sound->clear();
    flip(options->soundSwitch());
    // Switching back on plays the background music in a loop and sets the effects volume to 100.
    EXPECT_EQ(sound->events(), (std::vector<std::string>{"playMusic cookieBGM.wav loop", "effectsVolume 100"}));
    EXPECT_TRUE(defaults().boolForKey(kDefaultsSoundIsOn));
}

TEST_F(OptionSceneTest, TheTransitionSwitchDecidesTheNextSceneChange) {
    launchGame(true);
    OptionScene* options = openOptions();
    // Past the cross-fade into the options, so the row's cell can be laid out.
    ticks(3 * 64);
    ASSERT_NE(cell(options, 0, 0), nullptr);
    UISwitch* transitionSwitch = options->transitionSwitch();
    ASSERT_TRUE(transitionSwitch->isOn());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        flip(transitionSwitch);
        ASSERT_EQ(transitionSwitch->isOn(), on);
        EXPECT_EQ(defaults().boolForKey(kDefaultsTransition), on);
        scenes()->changeSceneWithKey(MainMenuScene::kSceneKey);
        // One frame, so the director is running whatever the change produced.
        tick();
        // A `CCTransitionScene` runs only while the switch is on.
        EXPECT_EQ(dynamic_cast<CCTransitionScene*>(director->runningScene()) != nullptr, on);
        EXPECT_EQ(scenes()->transition(), on);
        // 3 s per change, so any cross-fade ends before the next one.
        ticks(3 * 64);
        scenes()->changeSceneWithKey(OptionScene::kSceneKey);
        ticks(3 * 64);
        ASSERT_NE(cell(options, 0, 0), nullptr);
        // Read again after the scene re-entered, in case the switch was rebuilt with its cell.
        transitionSwitch = options->transitionSwitch();
        EXPECT_EQ(transitionSwitch->isOn(), on) << "shows the stored choice";
    }
}

TEST_F(OptionSceneTest, TheVibrationRowShowsOnlyWithTheVibratorFlag) {
    launchGame();
    for (bool vibrator : {false, true}) {
        SCOPED_TRACE(vibrator);
        // Set before each visit, since the table counts its rows when the options open.
        defaults().setBool(vibrator, OptionScene::kDefaultsVibrator);
        OptionScene* options = openOptions();
        // Section 0 holds the transition and sound rows, plus the vibration row when the flag is
        // set.
        EXPECT_EQ(options->optionTable()->numberOfRowsInSection(0), vibrator ? 3 : 2);
        for (int s = 1; s < 4; ++s) EXPECT_EQ(options->optionTable()->numberOfRowsInSection(s), 1);
        UITableViewCell* c = cell(options, OptionScene::kCreditsSection, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->accessoryView(), nullptr) << "rows without a switch have no accessory";
        if (vibrator) {
            // The vibration switch is in row 2; flipping it from off stores true.
            ASSERT_NE(cell(options, 0, 2), nullptr);
            flip(options->vibrateSwitch());
            EXPECT_TRUE(defaults().boolForKey(OptionScene::kDefaultsVibrate));
        }
    }
}

TEST_F(OptionSceneTest, TheRatingRowOpensTheRatingPageOrSaysItCannot) {
    launchGame();
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        OptionScene* options = openOptions();
        // The recording opener returns this value for every page asked for.
        openerAnswer = answer;
        opened.clear();
        const size_t before = UIAlertView::visibleAlerts().size();
        options->tableViewDidSelectRowAtIndexPath(options->optionTable(), NSIndexPath(OptionScene::kRateSection, 0));
        // The rating page is asked for whether or not the opener succeeds.
        EXPECT_EQ(opened, std::vector<std::string>{kRatingPageURL});
        // An alert comes only when the opener answers false.
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), before + (answer ? 0 : 1));
        if (!answer) {
            EXPECT_EQ(UIAlertView::visibleAlerts().back()->tag(), OptionScene::kConnectionFailedAlertTag);
            // Dismissed, so the next pass counts alerts from the same base.
            UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
        }
    }
}

TEST_F(OptionSceneTest, TheFacebookRowLogsInOutOrSaysWhyItCannot) {
    launchGame();
    // A default fake probe, which reads as offline until its status is set.
    auto probe = std::make_shared<FakeReachabilityProbe>();
    // The game's network manager answers the row's online check from this probe.
    root()->networkManager()->setProbe(probe);
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    FakeFacebookClient* client = FakeFacebookClient::client();
    // The Facebook manager sends its session calls to the fake client, which records them.
    facebook->setClient(client);
    OptionScene* options = openOptions();
    const NSIndexPath row(OptionScene::kFacebookSection, 0);
    // The cell is fetched anew on each call, so the text is read from the current cell.
    auto rowText = [&] { return cell(options, row.section(), row.row())->textLabel()->text(); };
    EXPECT_EQ(rowText(), "Log in with your account");

    // Offline.
    options->tableViewDidSelectRowAtIndexPath(options->optionTable(), row);
    ASSERT_FALSE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->tag(), OptionScene::kConnectionFailedAlertTag);
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->title(), "Connection Failed");
    UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
    // Offline, the client receives no call at all.
    EXPECT_EQ(client->calls, std::vector<std::string>{}) << "no log-in offline";

    // Online and logged out: a log-in; the row changes only when it went through.
    probe->setStatus(kNetworkReachableViaWiFi);
    // Each log-in is a session made with the manager's app id and a fixed second argument, then
    // opened with the login UI.
    const std::vector<std::string> login{"createSession " + facebook->fbAppId() + " vorezuzuzedari",
                                         "openSessionWithLoginUI"};
    options->tableViewDidSelectRowAtIndexPath(options->optionTable(), row);
    EXPECT_EQ(client->calls, login);
    // A cancelled log-in raises no alert and leaves the row as it was.
    client->finishLogin(FacebookSessionState::ClosedLoginFailed, {FacebookError::kLoginCancelled, "cancelled"});
    EXPECT_EQ(rowText(), "Log in with your account");
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty()) << "the player cancelled it";
    // One that cannot reach the service says so, once however often the session reports its end.
    client->calls.clear();
    options->tableViewDidSelectRowAtIndexPath(options->optionTable(), row);
    EXPECT_EQ(client->calls, login);
    const FacebookError unreachable{FacebookError::kConnectionFailed, "Could not connect"};
    client->finishLogin(FacebookSessionState::ClosedLoginFailed, unreachable);
    facebook->sessionStateChanged(FacebookSessionState::Closed, unreachable);
    // Two reports of the same failed ending, from the client and from the manager, still leave
    // exactly one alert.
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->title(), "Network Error");
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->tag(), OptionScene::kConnectionFailedAlertTag);
    UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
    EXPECT_EQ(rowText(), "Log in with your account");
    client->calls.clear();
    options->tableViewDidSelectRowAtIndexPath(options->optionTable(), row);
    EXPECT_EQ(client->calls, login);
    // Only an open session turns the row into the log-out row.
    client->finishLogin(FacebookSessionState::Open);
    EXPECT_EQ(rowText(), "Log out of your account");

    // Logged in: asked first; NO keeps the session, YES ends it.
    for (int button : {1, 0}) {
        // Button 1 keeps the player logged in; button 0 logs out, so after both passes the row
        // invites a log-in again.
        options->tableViewDidSelectRowAtIndexPath(options->optionTable(), row);
        ASSERT_FALSE(UIAlertView::visibleAlerts().empty());
        UIAlertView* ask = UIAlertView::visibleAlerts().back();
        EXPECT_EQ(ask->tag(), OptionScene::kLogoutAlertTag);
        EXPECT_EQ(ask->message(), "Are you sure you want to logout Facebook?");
        ask->clickButtonAtIndex(button);
        EXPECT_EQ(facebook->isLoggedIn(), button == 1);
    }
    EXPECT_EQ(rowText(), "Log in with your account");
}

TEST_F(OptionSceneTest, CreditsComeInPlainlyAndLeadBackToTheOptions) {
    launchGame(true);
    OptionScene* options = openOptions();
    ticks(3 * 64);
    options->tableViewDidSelectRowAtIndexPath(options->optionTable(), NSIndexPath(OptionScene::kCreditsSection, 0));
    // Choosing credits takes the table down at once.
    EXPECT_EQ(options->optionTable(), nullptr);
    // One frame is enough: even with transitions on, the credits come in without a cross-fade.
    tick();
    auto* credits = running<CreditScene>();
    ASSERT_NE(credits, nullptr) << "no cross-fade into the credits";
    for (int tag : {CreditScene::kBackgroundTag, CreditScene::kBackIconMenuTag, CreditScene::kBackTextMenuTag})
        EXPECT_NE(credits->getChildByTag(tag), nullptr) << tag;
    // Called with no sender, as the back menus' handler.
    credits->backToOptions(nullptr);
    EXPECT_EQ(scenes()->currentScene(), OptionScene::kSceneKey);
    // The change back to the options runs with transitions on, so 3 s pass before checking the
    // running scene.
    ticks(3 * 64);
    EXPECT_EQ(running<OptionScene>(), options);
    // The credits scene has no children left after it exits.
    EXPECT_EQ(credits->children() ? credits->children()->count() : 0u, 0u) << "cleaned on exit";
}

TEST_F(OptionSceneTest, LeavingByAnotherWayTakesTheViewsDown) {
    launchGame();
    OptionScene* options = openOptions();
    UITableView* table = options->optionTable();
    ASSERT_TRUE(shown(table));
    // A plain change away from the options, not through Done.
    enter("ChooseDoughScene");
    // Neither a table view nor a navigation bar is left among the GL view's subviews.
    for (UIView* v : director->openGLView()->subviews()) {
        EXPECT_EQ(dynamic_cast<UITableView*>(v), nullptr);
        EXPECT_EQ(dynamic_cast<UINavigationBar*>(v), nullptr);
    }
}

}  // namespace
