// The in-game Twitter scene on the launched game, against the loopback
// server: reached from the share panel, signing in, the tweet 1.0 s after a
// token is stored, the alert for each failure (of the sign-in too), log-out,
// the way back, and where the token is (and is not) kept.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "EatingTestSupport.h"
#include "FakePlatformServer.h"
#include "LogCapture.h"
#include "RunLoopPump.h"
#include "UndrawnFrames.h"
#include "CCMenuItem.h"
#include "foundation/NSBundle.h"
#include "FakeReachabilityProbe.h"
#include "device/DeviceProfile.h"
#include "net/TwitterClient.h"
#include "net/TwitterSettings.h"
#include "net/TwitterTokenStore.h"
#include "scenes/EatCookieScene.h"
#include "scenes/TwitterScene.h"
#include "share/ShareUI.h"
#include "ui/UIController.h"
#include "services/Reachability.h"
#include "ui/BusyAgent.h"
#include "ui/UIAlertView.h"

using namespace eatingfx;

namespace {

// Expected alert texts passed through this lookup match whatever the main bundle maps the key to.
// Texts compared raw, such as "Twitter error!", are expected without localization.
std::string localized(const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); }

// Typed at every sign-in, then searched for in the captured log and in files under home to show it
// is never written out.
const char* const kPassword = "Pa55-w0rd!";
// The fake server's reply to an access-token request. The whole string is what the token store is
// expected to hold, and its token and secret parts are the strings searched for in logs and files.
const char* const kTokenReply = "oauth_token=42-t0kenValue&oauth_token_secret=t0kenS3cret&user_id=42&screen_name=baker";
const char* const kInvalidLogin =
    "Your username and password could not be verified. Double check that you entered them correctly and try again.";
const char* const kOffline = "Sorry, it looks like you lost your Internet connection. Please reconnect and try again.";

class TwitterSceneTest : public EatingTestBase {
protected:
    // Gives the client a consumer key and secret through the environment, and removes any
    // inherited environment setting value.
    void SetUp() override {
        EatingTestBase::SetUp();
        setenv(TwitterSettings::kConsumerKeyVariable, "consumerKey012345", 1);
        setenv(TwitterSettings::kConsumerSecretVariable, "consumerSecret0123456789abcdefghijklmnopqrs", 1);
        unsetenv(TwitterSettings::kEnvironmentVariable);
        launchGame();
        // Online unless a test says otherwise, whatever network the machine has.
        Reachability::reachabilityForInternetConnection()->setProbe(network);
        // The client's service address comes from user defaults; here it points at the loopback
        // server.
        defaults().setString(server.baseURL(), TwitterSettings::kUserDefaultsKey);
        // By default both calls succeed; a test overrides a route to make one fail.
        server.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text(kTokenReply));
        server.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("{\"id\":1}"));
    }
    // Alerts are dismissed and the busy agent purged, so the next test starts with no alert and a
    // busy count of zero.
    void TearDown() override {
        dismissAlerts();
        unsetenv(TwitterSettings::kConsumerKeyVariable);
        unsetenv(TwitterSettings::kConsumerSecretVariable);
        BusyAgent::purgeDefaultAgent();
        EatingTestBase::TearDown();
    }

    // Dismisses from the newest alert down, always through button 0, until none is shown.
    static void dismissAlerts() {
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    }

    // Enters the scene as the share panel over the eating scene does.
    TwitterScene* enter() {
        // Saving the eating scene as the previous one makes backToPreviousScene return there. The
        // three frames let the change take effect; the cast gives null if the running scene is not
        // a TwitterScene.
        scenes()->savePreviousSceneWithKey(EatCookieScene::kSceneKey);
        scenes()->changeSceneWithKey(TwitterScene::kSceneKey);
        frames(3);
        return dynamic_cast<TwitterScene*>(CCDirector::sharedDirector()->runningScene());
    }

    // Frames of the fake clock, each followed by the run-loop pass that fires
    // due performs; only the last is drawn.
    void advance(int n) {
        // A count of zero or less does nothing. For 65, the first 64 ticks run inside an
        // UndrawnFrames scope and only the 65th is drawn. The tests treat 60 frames as short of
        // the one-second tweet delay and 65 as past it.
        if (n <= 0) return;
        {
            UndrawnFrames between;
            for (int i = 1; i < n; ++i) tick();
        }
        tick();
    }
    // One frame, then one run-loop pass so performs that have come due fire.
    void tick() {
        frame();
        NSRunLoop::mainRunLoop()->runOnce();
    }

    // Until the scene's client has no request out and the callbacks have run.
    bool settle(TwitterScene* scene) {
        // True only if both pumps succeed. A scene without a client counts as having nothing out.
        return pumpUntil([&] { return !scene->twitterEngine() || scene->twitterEngine()->pendingRequests() == 0; }) &&
               pumpUntilIdle();
    }

    // The newest visible alert, or null when none is shown.
    static UIAlertView* newestAlert() {
        auto& alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    static int busyCount() { return BusyAgent::defaultAgent()->busyCount(); }

    // Permission bits of the token file, including setuid, setgid and sticky. It returns 0 when
    // the file is missing, so an expectation of 0600 fails when no file exists too.
    static mode_t tokenFileMode() {
        struct stat st {};
        if (::stat(TwitterTokenStore::path().c_str(), &st) != 0) return 0;
        return st.st_mode & 07777;
    }

    // Fills both fields and submits, which starts the access-token exchange against the fake
    // server.
    void signIn(TwitterScene* scene, const std::string& user = "baker@example.test") {
        scene->usernameField()->setText(user);
        scene->passwordField()->setText(kPassword);
        scene->pressedSubmitButton();
    }

    // A tweet that fails as `arrange` makes it: the alert it shows, and the token kept.
    struct SubmitFailure {
        const char* name;
        std::function<void(FakePlatformServer&)> arrange;
        // The texts the failure's single alert is expected to show.
        std::string title, message, button;
    };
    // A stored token and the logged-in flag make submit tweet without signing in. All cases share
    // one scene and one server and run in order, so a case that stops the server must come last.
    void expectSubmitFailures(const std::vector<SubmitFailure>& cases, NetworkStatus internet) {
        ASSERT_TRUE(TwitterTokenStore::save(kTokenReply));
        defaults().setBool(true, TwitterScene::kLoggedInKey);
        TwitterScene* scene = enter();
        ASSERT_NE(scene, nullptr);
        // Set once, so every case runs under the same network status.
        network->setStatus(internet);
        for (const SubmitFailure& c : cases) {
            SCOPED_TRACE(c.name);
            c.arrange(server);
            scene->pressedSubmitButton();
            // 65 frames carry the submit past the one-second delay before the tweet is sent.
            advance(65);
            ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
            ASSERT_TRUE(settle(scene));
            // Exactly one alert per failure: no second alert for the same error.
            ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
            EXPECT_EQ(newestAlert()->title(), c.title);
            EXPECT_EQ(newestAlert()->message(), c.message);
            EXPECT_EQ(newestAlert()->numberOfButtons(), 1);
            EXPECT_EQ(newestAlert()->buttonTitleAtIndex(0), c.button);
            EXPECT_EQ(busyCount(), 0);
            // The token survives every failure, 401 included.
            EXPECT_EQ(TwitterTokenStore::load(), kTokenReply);
            dismissAlerts();
        }
    }

    // Checked by what happens, not by pixels: the standard phone's back buffer
    // draws in a quarter of the high-density one's time in software GL.
    ScopedDeviceProfile device{DeviceProfile::phone()};
    // Captures the game's log lines, so tests can check that no secret reaches them.
    LogCapture log;
    FakePlatformServer server;
    // Shared with Reachability in SetUp; tests change the reported status through setStatus.
    std::shared_ptr<FakeReachabilityProbe> network = std::make_shared<FakeReachabilityProbe>(kNetworkReachableViaWiFi);
};

TEST_F(TwitterSceneTest, SignInStoresTheTokenInAPrivateFileAndTweetsOneSecondLater) {
    TwitterScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    // Before sign-in the password field is shown and the log-out button hidden.
    EXPECT_FALSE(scene->passwordField()->isHidden());
    EXPECT_FALSE(scene->logoutButton()->visible());

    signIn(scene);
    // The busy state begins as soon as submit is pressed, before any reply.
    EXPECT_EQ(busyCount(), 1);
    ASSERT_TRUE(settle(scene));
    EXPECT_EQ(server.requestsTo(TwitterClient::kAccessTokenPath).size(), 1u);
    EXPECT_EQ(defaults().stringForKey(TwitterScene::kUsernameKey), "baker@example.test");
    EXPECT_TRUE(defaults().boolForKey(TwitterScene::kLoggedInKey));

    EXPECT_EQ(TwitterTokenStore::load(), kTokenReply);
    // 0600: only the owner may read or write the token file.
    EXPECT_EQ(tokenFileMode(), mode_t(0600));
    // The token is not left in the user defaults.
    EXPECT_TRUE(defaults().objectForKey(TwitterScene::kCachedTokenKey).isNull());

    // Not before a second has passed.
    advance(60);
    ASSERT_TRUE(settle(scene));
    // 60 frames are not yet a second, so no status update has gone out.
    EXPECT_TRUE(server.requestsTo(TwitterClient::kStatusUpdatePath).empty());
    // Five more frames pass the one-second mark and the tweet goes out.
    advance(5);
    ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
    ASSERT_TRUE(settle(scene));

    auto tweets = server.requestsTo(TwitterClient::kStatusUpdatePath);
    ASSERT_EQ(tweets.size(), 1u);
    // The status text is the localized message, a space, then the rating page address.
    EXPECT_EQ(tweets[0].formValue("status"), localized("I so love Zuli's Cookies 2!") + " " + kRatingPageURL);
    // The tweet is signed with the token value from the access-token reply.
    EXPECT_NE(tweets[0].header("Authorization").find("42-t0kenValue"), std::string::npos);
    ASSERT_NE(newestAlert(), nullptr);
    EXPECT_EQ(newestAlert()->title(), localized("Tweet sent!"));
    EXPECT_EQ(newestAlert()->message(), localized("The tweet was successfully sent."));
    EXPECT_EQ(busyCount(), 0);
    // After a successful tweet the scene shows the signed-in layout: password hidden, log-out and
    // its label shown.
    EXPECT_TRUE(scene->passwordField()->isHidden());
    EXPECT_TRUE(scene->logoutButton()->visible());
    EXPECT_TRUE(scene->logoutButtonString()->visible());

    // Neither secret reaches a log line, nor the user defaults' file.
    for (const char* secret : {kPassword, "42-t0kenValue", "t0kenS3cret"}) {
        EXPECT_FALSE(log.contains(secret)) << secret;
    }
    // Writes the user defaults to disk, so the scan below sees their current contents.
    defaults().synchronize();
    // Every regular file under home except the token file is read in full and must hold neither
    // the password nor the token secret.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (!entry.is_regular_file() || entry.path() == TwitterTokenStore::path()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(kPassword), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("t0kenS3cret"), std::string::npos) << entry.path();
    }
}

// As a player goes: the share panel's Twitter text over the eating scene (no
// tweet service on the desktop), the sign-in, and the tweet.
TEST_F(TwitterSceneTest, FromTheSharePanelAPlayerSignsInAndTweets) {
    fill(root()->food(), CookieRecipe{1, 1, 0, 0, 0, {"1"}});
    scenes()->setCookieStorageIndex(-1);
    scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
    frames(3);
    auto* eating = dynamic_cast<EatCookieScene*>(CCDirector::sharedDirector()->runningScene());
    ASSERT_NE(eating, nullptr);
    eating->share();
    ASSERT_NE(eating->shareUI(), nullptr);
    // The share panel's Twitter button; the player reaches the scene by tapping it.
    CCMenuItem* text = eating->shareUI()->uiController()->getButton(ShareUI::kTwitterType);
    ASSERT_NE(text, nullptr);
    const CGSize size = text->contentSize();
    // The button's centre, converted to world coordinates.
    const CGPoint gl = text->convertToWorldSpace(CGPointMake(size.width / 2, size.height / 2));
    // World coordinates have their origin at the bottom left and window points at the top left, so
    // y is flipped: with a window height of 480 and a world y of 100, the tap lands at 380.
    tap(CGPointMake(gl.x, CCDirector::sharedDirector()->winSize().height - gl.y));
    frames(3);
    auto* scene = dynamic_cast<TwitterScene*>(CCDirector::sharedDirector()->runningScene());
    ASSERT_NE(scene, nullptr) << "the panel did not open the Twitter scene";

    signIn(scene);
    ASSERT_TRUE(settle(scene));
    // Past the one-second delay after sign-in, so the tweet goes out.
    advance(65);
    ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
    ASSERT_TRUE(settle(scene));
    EXPECT_EQ(server.requestsTo(TwitterClient::kAccessTokenPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(TwitterClient::kStatusUpdatePath).size(), 1u);
    EXPECT_EQ(newestAlert()->title(), localized("Tweet sent!"));
    dismissAlerts();
    // Goes back to the eating scene the share panel came from.
    scene->backToPreviousScene();
    frames(3);
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
}

// A sign-in that never reached the service says why, as a failed tweet does;
// only a refusal speaks of the user name and password.
TEST_F(TwitterSceneTest, AFailedSignInSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(FakePlatformServer&)> arrange;
        NetworkStatus internet;
        std::string title;
    };
    // "no server" and "no network" arrange the same stopped server and differ only in network
    // status, which alone picks the title. The ftp address reaches neither the server nor an HTTP
    // status and gets the raw "Network Error!" title.
    const Case cases[] = {
        {"no server", [](FakePlatformServer& s) { s.stop(); }, kNetworkReachableViaWiFi,
         localized("Could not connect to the server!")},
        {"no network", [](FakePlatformServer& s) { s.stop(); }, kNetworkNotReachable, localized("You're offline!")},
        {"service down",
         [](FakePlatformServer& s) { s.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text("", 503)); },
         kNetworkReachableViaWiFi, localized("Hold your taps!")},
        {"not an http address",
         [](FakePlatformServer&) { defaults().setString("ftp://127.0.0.1/", TwitterSettings::kUserDefaultsKey); },
         kNetworkReachableViaWiFi, "Network Error!"},
        {"refused", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text("", 401)); },
         kNetworkReachableViaWiFi, localized("Oops!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server per case, so stopping it or pointing defaults at it leaves the fixture's server
        // alone; it is destroyed at the end of the iteration.
        FakePlatformServer own;
        own.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text(kTokenReply));
        defaults().setString(own.baseURL(), TwitterSettings::kUserDefaultsKey);
        c.arrange(own);
        network->setStatus(c.internet);
        TwitterScene* scene = enter();
        ASSERT_NE(scene, nullptr);
        signIn(scene);
        ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
        ASSERT_TRUE(settle(scene));
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(newestAlert()->title(), c.title);
        EXPECT_EQ(busyCount(), 0);
        // A failed sign-in keeps the password field shown for another try.
        EXPECT_FALSE(scene->passwordField()->isHidden());
        dismissAlerts();
        // Leaving the scene means the next iteration's enter() builds a fresh one.
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
    }
}

TEST_F(TwitterSceneTest, AStoredTokenTweetsOneSecondAfterSubmitWithoutAskingForThePassword) {
    struct Case {
        const char* name;
        std::function<void()> store;
    } cases[] = {
        {"token file", [] { ASSERT_TRUE(TwitterTokenStore::save(kTokenReply)); }},
        // An older game left it in the user defaults: it moves to the file at the first lookup.
        {"user defaults", [] { defaults().setString(kTokenReply, TwitterScene::kCachedTokenKey); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwitterTokenStore::save("");
        // The request record is cleared, so the counts below cover this case alone.
        server.clearRequests();
        // The logged-in flag and user name a signed-in player would have stored.
        defaults().setBool(true, TwitterScene::kLoggedInKey);
        defaults().setString("baker", TwitterScene::kUsernameKey);
        c.store();
        TwitterScene* scene = enter();
        ASSERT_NE(scene, nullptr);
        // With a stored token the password field is hidden, and the user name comes from defaults.
        EXPECT_TRUE(scene->passwordField()->isHidden());
        EXPECT_EQ(scene->usernameField()->text(), "baker");

        scene->pressedSubmitButton();
        // Busy from the press, although nothing is sent for about a second.
        EXPECT_EQ(busyCount(), 1);
        advance(60);
        ASSERT_TRUE(settle(scene));
        // During the first 60 frames the server gets no request at all.
        EXPECT_EQ(server.requestCount(), 0u);
        advance(5);
        ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
        EXPECT_EQ(server.requestsTo(TwitterClient::kStatusUpdatePath).size(), 1u);
        // No access-token exchange: the stored token is used as it is.
        EXPECT_TRUE(server.requestsTo(TwitterClient::kAccessTokenPath).empty());
        EXPECT_EQ(newestAlert()->title(), localized("Tweet sent!"));
        EXPECT_EQ(busyCount(), 0);

        // Afterwards the defaults key is empty and the token sits in the file with mode 0600; for
        // the defaults case this shows it was moved.
        EXPECT_TRUE(defaults().objectForKey(TwitterScene::kCachedTokenKey).isNull());
        EXPECT_EQ(TwitterTokenStore::load(), kTokenReply);
        EXPECT_EQ(tokenFileMode(), mode_t(0600));
        EXPECT_FALSE(log.contains("t0kenS3cret"));
        dismissAlerts();
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
    }
}

TEST_F(TwitterSceneTest, LeavingBeforeTheTweetDropsItAndEndsTheBusyState) {
    ASSERT_TRUE(TwitterTokenStore::save(kTokenReply));
    defaults().setBool(true, TwitterScene::kLoggedInKey);
    TwitterScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    scene->pressedSubmitButton();
    ASSERT_EQ(busyCount(), 1);
    // Leaving during the one-second delay ends the busy state at once.
    scene->backToPreviousScene();
    frames(3);
    EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
    EXPECT_EQ(busyCount(), 0);
    advance(70);
    ASSERT_TRUE(pumpUntilIdle());
    // Even 70 frames later no tweet is sent and no alert appears, so leaving dropped the pending
    // tweet.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(TwitterSceneTest, EachTweetFailureShowsItsAlertAndKeepsTheToken) {
    const std::string ok = localized("Ok");
    // The 500 case expects raw, unlocalized texts. A dropped reply and a refused connection read
    // the same while online: could not connect, with the offline message.
    const std::vector<SubmitFailure> cases = {
        {"401", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 401)); },
         localized("Oops!"), localized(kInvalidLogin), ok},
        {"403", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 403)); },
         localized("Slow down!"), localized("Tweet already posted!"), ok},
        {"500", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 500)); },
         "Twitter error!", "500 internal server error", "Ok"},
        {"502", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 502)); },
         localized("Fail whale!"),
         localized("Looks like Twitter is down or being updated. Please wait a few seconds and try again."), ok},
        {"503", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 503)); },
         localized("Hold your taps!"),
         localized("Looks like Twitter is overloaded. Please wait a few seconds and try again."), ok},
        {"cut reply", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::drop()); },
         localized("Could not connect to the server!"), localized(kOffline), ok},
        // Last: the server goes away for good.
        {"refused", [](FakePlatformServer& s) { s.stop(); }, localized("Could not connect to the server!"),
         localized(kOffline), ok},
    };
    expectSubmitFailures(cases, kNetworkReachableViaWiFi);
}

// A transfer that gets no answer while the machine has no network at all is
// "You're offline!"; a server that answers is reported as it answered.
TEST_F(TwitterSceneTest, WithoutANetworkAFailedTransferSaysYouAreOffline) {
    const std::string ok = localized("Ok");
    // The 503 still shows its own alert because the server answered. Only the transfers that got
    // no answer read as "You're offline!".
    const std::vector<SubmitFailure> cases = {
        {"503", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 503)); },
         localized("Hold your taps!"),
         localized("Looks like Twitter is overloaded. Please wait a few seconds and try again."), ok},
        {"cut reply", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::drop()); },
         localized("You're offline!"), localized(kOffline), ok},
        {"refused", [](FakePlatformServer& s) { s.stop(); }, localized("You're offline!"), localized(kOffline), ok},
    };
    expectSubmitFailures(cases, kNetworkNotReachable);
}

// Every way a transfer can fail reads as one of the two plain alerts, chosen
// by the network; the service's own answers and the other failures keep theirs.
TEST(TwitterSceneAlertTest, EachFailureReadsAsThePlayersAlert) {
    // Raw titles: alertForFailure is called directly here, and the expectations are compared
    // without localization.
    const std::string couldNotConnect = "Could not connect to the server!";
    const std::string offline = "You're offline!";
    struct Case {
        TwitterError error;
        NetworkStatus internet;
        std::string title, message, button;
    } cases[] = {
        {{TwitterError::kURLDomain, TwitterError::kCannotFindHost, "no such host"}, kNetworkReachableViaWiFi,
         couldNotConnect, kOffline, "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kCannotFindHost, "no such host"}, kNetworkNotReachable, offline,
         kOffline, "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kCannotConnectToHost, "refused"}, kNetworkReachableViaWWAN,
         couldNotConnect, kOffline, "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kTimedOut, "timed out"}, kNetworkReachableViaWiFi, couldNotConnect,
         kOffline, "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kTimedOut, "timed out"}, kNetworkNotReachable, offline, kOffline,
         "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kConnectionLost, "cut off"}, kNetworkReachableViaWiFi,
         couldNotConnect, kOffline, "Ok"},
        // A status the monitor does not know counts as no network.
        {{TwitterError::kURLDomain, TwitterError::kCannotFindHost, "no such host"}, NetworkStatus(7), offline, kOffline,
         "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kNotConnected, "offline"}, kNetworkReachableViaWiFi, offline,
         kOffline, "Ok"},
        {{TwitterError::kURLDomain, TwitterError::kSecureConnectionFailed, "tls"}, kNetworkNotReachable,
         "Secure connection failed",
         "I couldn't connect to Twitter. This is most likely a temporary issue, please try again.", "Ok"},
        {{TwitterError::kURLDomain, -1000, "bad URL"}, kNetworkReachableViaWiFi, "Network Error!",
         "NSURLErrorDomain xx -1000: bad URL", "Ok"},
        {{TwitterError::kClientDomain, TwitterError::kNotAuthorized, "signed out"}, kNetworkNotReachable,
         "Network Error!", "TwitterClient xx 3: signed out", "Ok"},
        {{TwitterError::kHTTPDomain, 503, "service unavailable"}, kNetworkNotReachable, "Hold your taps!",
         "Looks like Twitter is overloaded. Please wait a few seconds and try again.", "Ok"},
        {{TwitterError::kHTTPDomain, 420, "enhance your calm"}, kNetworkReachableViaWiFi, "Twitter error!",
         "420 enhance your calm", "Ok"},
    };
    for (const Case& c : cases) {
        TwitterScene::Alert alert = TwitterScene::alertForFailure(c.error, c.internet);
        // The error's description and the status number identify a failing row.
        const std::string trace = c.error.description + " / " + std::to_string(int(c.internet));
        EXPECT_EQ(alert.title, c.title) << trace;
        EXPECT_EQ(alert.message, c.message) << trace;
        EXPECT_EQ(alert.button, c.button) << trace;
    }
}

TEST_F(TwitterSceneTest, AFailedSignInLeavesThePlayerSignedOutWithThePasswordFieldShown) {
    struct Case {
        const char* name;
        std::function<void(FakePlatformServer&)> arrange;
        // How many access-token requests the case should reach the server.
        size_t exchangesSent;
    } cases[] = {
        {"wrong credentials",
         [](FakePlatformServer& s) { s.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text("", 401)); }, 1},
        {"no consumer key", [](FakePlatformServer&) { unsetenv(TwitterSettings::kConsumerKeyVariable); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.arrange(server);
        TwitterScene* scene = enter();
        ASSERT_NE(scene, nullptr);
        signIn(scene);
        ASSERT_TRUE(pumpUntil([&] { return newestAlert() != nullptr; }));
        ASSERT_TRUE(settle(scene));
        EXPECT_EQ(server.requestsTo(TwitterClient::kAccessTokenPath).size(), c.exchangesSent);
        EXPECT_EQ(newestAlert()->title(), localized("Oops!"));
        EXPECT_EQ(newestAlert()->message(), localized(kInvalidLogin));
        EXPECT_EQ(busyCount(), 0);
        // A failure stores neither the logged-in flag nor a token.
        EXPECT_FALSE(defaults().boolForKey(TwitterScene::kLoggedInKey));
        EXPECT_TRUE(TwitterTokenStore::load().empty());
        EXPECT_FALSE(scene->passwordField()->isHidden());
        EXPECT_TRUE(scene->usernameField()->isEnabled());  // a mistyped name can be corrected
        EXPECT_FALSE(log.contains(kPassword));
        dismissAlerts();

        // Still signed out on the next visit.
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
        // A new scene from the stored state still shows the signed-out layout.
        scene = enter();
        EXPECT_FALSE(scene->passwordField()->isHidden());
        EXPECT_FALSE(scene->logoutButton()->visible());
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
    }
}

TEST_F(TwitterSceneTest, SubmitWithAnEmptyFieldAsksForBothAndSendsNothing) {
    TwitterScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    // An empty user name and a filled user name with an empty password both get the same alert.
    for (const char* user : {"", "baker"}) {
        scene->usernameField()->setText(user);
        scene->passwordField()->setText("");
        scene->pressedSubmitButton();
        ASSERT_NE(newestAlert(), nullptr) << user;
        EXPECT_EQ(newestAlert()->title(), "No Username / Password");
        EXPECT_EQ(newestAlert()->message(), "Please put your username or password");
        EXPECT_EQ(newestAlert()->buttonTitleAtIndex(0), "Clear");
        EXPECT_EQ(busyCount(), 0);
        dismissAlerts();
    }
    // Pumping until idle shows that no request was started later either.
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(sound->effects.size(), 2u);  // the tap sound of each submit
}

TEST_F(TwitterSceneTest, LogOutForgetsTheTokenAndShowsThePasswordFieldAtOnce) {
    ASSERT_TRUE(TwitterTokenStore::save(kTokenReply));
    defaults().setBool(true, TwitterScene::kLoggedInKey);
    defaults().setString("baker", TwitterScene::kUsernameKey);
    TwitterScene* scene = enter();
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->logoutButton()->visible());
    ASSERT_TRUE(scene->passwordField()->isHidden());

    scene->pressedLogoutButton();
    // The token file is removed from disk, not just emptied.
    EXPECT_FALSE(std::filesystem::exists(TwitterTokenStore::path()));
    EXPECT_FALSE(defaults().boolForKey(TwitterScene::kLoggedInKey));
    EXPECT_FALSE(scene->logoutButton()->visible());
    EXPECT_FALSE(scene->logoutButtonString()->visible());
    EXPECT_FALSE(scene->passwordField()->isHidden());
    // Log-out also clears the user name field.
    EXPECT_EQ(scene->usernameField()->text(), "");
    EXPECT_FALSE(scene->twitterEngine()->isAuthorized());
}

TEST_F(TwitterSceneTest, BackKeepsTheUserNameOnlyWithRememberMe) {
    struct Case {
        uint32_t toggle;
        std::string storedName;
        int64_t selectedIndex;
    } cases[] = {{0, "", 0}, {1, "typed-baker", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toggle);
        defaults().setString("earlier-baker", TwitterScene::kUsernameKey);
        TwitterScene* scene = enter();
        ASSERT_NE(scene, nullptr);
        // The toggle starts off even when the previous case left index 1 in the defaults.
        EXPECT_EQ(scene->rememberToggle()->selectedIndex(), 0u);  // always starts off
        scene->rememberToggle()->setSelectedIndex(c.toggle);
        scene->usernameField()->setText("typed-baker");
        scene->backToPreviousScene();
        frames(3);
        EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
        EXPECT_EQ(defaults().stringForKey(TwitterScene::kUsernameKey), c.storedName);
        EXPECT_EQ(defaults().objectForKey(TwitterScene::kSelectedIndexKey).asInt(), c.selectedIndex);
    }
}

}  // namespace
