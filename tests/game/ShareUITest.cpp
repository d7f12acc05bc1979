// The share panel over the eating scene: every route makes a fresh share
// picture, changes to its scene and tells the host in order; the album gets a
// decodable PNG or, when it cannot be written, the player is told; Facebook
// logs in when needed, posts and uploads; a tap on the panel off its buttons
// bites the cookie beneath.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "EatingTestSupport.h"
#include "FakeFacebookClient.h"
#include "FakeTweetService.h"
#include "LogCapture.h"
#include "RunLoopPump.h"
#include "ScopedEnv.h"
#include "ScopedHome.h"
#include "TempDir.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/NSBundle.h"
#include "foundation/NSOperationQueue.h"
#include "image/ImageDecoder.h"
#include "FakeReachabilityProbe.h"
#include "net/NetworkManager.h"
#include "scenes/EatCookieScene.h"
#include "services/FacebookSettings.h"
#include "services/FacebookTokenCache.h"
#include "services/vnFacebookManager.h"
#include "services/vnFacebookUser.h"
#include "share/PhotoAlbum.h"
#include "share/SharePhotoGenerator.h"
#include "share/ShareUI.h"
#include "share/ShareUIDelegate.h"
#include "shell/GameText.h"
#include "shell/OutsideLinks.h"
#include "touch/CookieHitShapes.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

using namespace eatingfx;
namespace fs = std::filesystem;
using ns::decodePNG;
using ns::decodeImageFile;

namespace {


// Records what the panel says, then lets the host answer as it would.
class ShareRecorder : public ShareUIDelegate {
public:
    // host is the eating scene, and the recorder does not own it. Each call is noted and then
    // passed on, so the scene still closes the panel and changes scene as usual.
    explicit ShareRecorder(ShareUIDelegate* host) : host_(host) {}
    // The comma operator notes the call and then forwards it, in one expression.
    void _didCloseShareUI() override { note("close"), host_->_didCloseShareUI(); }
    void _didMoveToNextScene() override { note("next"), host_->_didMoveToNextScene(); }
    void _didMoveToNextSceneTwitter() override { note("twitter"), host_->_didMoveToNextSceneTwitter(); }
    void _didMoveToNextSceneEmail() override { note("email"), host_->_didMoveToNextSceneEmail(); }
    // Names in the order the panel made its calls: "close", "next", "twitter" or "email".
    std::vector<std::string> calls;

private:
    void note(const char* call) { calls.push_back(call); }
    ShareUIDelegate* host_;
};

class ShareUITest : public EatingTestBase {
protected:
    // Puts the game on the eating scene with a plain cookie showing the freshly filled cookie, and
    // keeps a pointer to that scene.
    void SetUp() override {
        EatingTestBase::SetUp();
        launchGame();
        fill(root()->food(), CookieRecipe{1, 1, 0, 0, 0, {"1"}});
        scenes()->setCookieStorageIndex(-1);
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
        scene = dynamic_cast<EatCookieScene*>(director->runningScene());
        ASSERT_NE(scene, nullptr);
    }
    // Dismisses from the back until no alert is left, so no alert from this test reaches the next.
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        EatingTestBase::TearDown();
    }

    // Opens the panel with a recording delegate in front of the scene.
    // The connectivity status says Wi-Fi from now on.
    void goOnline() {
        // A fresh probe with no status set counts as offline, as the offline test relies on.
        // Setting Wi-Fi is what lets Facebook start.
        auto probe = std::make_shared<FakeReachabilityProbe>();
        probe->setStatus(kNetworkReachableViaWiFi);
        scene->networkManager()->setProbe(probe);
    }
    // A new recorder for each panel, so calls holds only this panel's messages. The delegate is
    // set after share(), so anything share() itself reports is not recorded.
    ShareUI* openPanel() {
        scene->share();
        ShareUI* panel = scene->shareUI();
        if (panel) {
            recorder = std::make_unique<ShareRecorder>(scene);
            panel->setDelegate(recorder.get());
        }
        return panel;
    }
    // The panel open with its Facebook button tapped on `client`, logged out:
    // a log-in under way (null without a panel).
    ShareUI* panelLoggingInWith(FakeFacebookClient* client) {
        // The client is set before the start, and the start before the panel opens. The tap then
        // finds the client ready and begins a log-in.
        vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
        facebook->setClient(client);
        facebook->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
        ShareUI* panel = openPanel();
        if (panel) panel->tapFacebookButton(nullptr);
        return panel;
    }
    static PlistValue::Bytes storedPicture() { return SharePhotoGenerator::storedPicture(); }
    // The alert of a Facebook upload that worked; only it counts, as an album
    // alert of an earlier panel may still fall due.
    static UIAlertView* uploadedAlert() {
        // Found by its message, because a save alert from an earlier panel can also be on screen.
        const std::string yay = localized(
            "Yay! You’ve just uploaded your Cookie in your Facebook Photo Album. Don't forget to check the album and "
            "approve the pictures so that everyone can see your Cookie.");
        for (UIAlertView* shown : UIAlertView::visibleAlerts())
            if (shown->message() == yay) return shown;
        return nullptr;
    }
    static UIAlertView* newestAlert() {
        auto& alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // Past the album alert's delay.
    void pumpDelay(double seconds) {
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    EatCookieScene* scene = nullptr;
    std::unique_ptr<ShareRecorder> recorder;
};

// One share route: the system version put into the device profile, the tweet service (none, or one
// that can or cannot send), the button tapped, the scene expected, and the delegate calls expected
// in order.
struct ShareRouteCase {
    const char* name;
    const char* systemVersion;
    std::optional<bool> tweetServiceCanSend;  // none: no tweet service at all
    std::function<void(ShareUI*)> tap;
    const char* targetScene;
    std::vector<std::string> calls;
};

// The tweet sheet only where a tweet service can send it, whatever the
// system's version; everywhere else the game's own Twitter scene.
TEST_F(ShareUITest, EveryRouteMakesAFreshPictureChangesSceneAndTellsTheHostInOrder) {
    auto twitter = [](ShareUI* p) { p->tapTwitterButton(nullptr); };
    // The tweet-sheet route tells the host only "close", while the other routes first name their
    // target. The system versions 4.3 and 6.1 both get the sheet when the service can send.
    const ShareRouteCase cases[] = {
        {"e-mail", "6.1", {}, [](ShareUI* p) { p->tapEmailButton(nullptr); }, "EmailScene", {"email", "close"}},
        {"no tweet service", "6.1", {}, twitter, "TwitterScene", {"twitter", "close"}},
        {"a service that cannot send", "10.0", false, twitter, "TwitterScene", {"twitter", "close"}},
        {"tweet sheet", "6.1", true, twitter, "TwitterIOS5Scene", {"close"}},
        {"tweet sheet, old system", "4.3", true, twitter, "TwitterIOS5Scene", {"close"}},
    };
    for (const ShareRouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Left null when the case has no service, so setShared below removes any service a
        // previous case installed.
        std::shared_ptr<FakeTweetService> service;
        if (c.tweetServiceCanSend) {
            service = std::make_shared<FakeTweetService>();
            service->can = *c.tweetServiceCanSend;
        }
        TweetService::setShared(service);
        // A previous case left the game on its target scene. Going back rebuilds the eating scene,
        // so the pointer is fetched again.
        if (scenes()->currentScene() != EatCookieScene::kSceneKey) {
            scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
            frames(3);
            scene = dynamic_cast<EatCookieScene*>(director->runningScene());
            ASSERT_NE(scene, nullptr);
        }
        // The changed system version holds only for this iteration; the scoped profile puts the
        // old one back.
        DeviceProfile profile = DeviceProfile::current();
        profile.systemVersion = c.systemVersion;
        ScopedDeviceProfile scoped(profile);
        // Three bytes that are not a PNG. A decodable picture after the tap proves the tap made a
        // new one.
        defaults().setObject(PlistValue::data(PlistValue::Bytes{1, 2, 3}), SharePhotoGenerator::kDefaultsKey);

        ShareUI* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        CCLayer* hostLayer = scene->shareLayer();
        ASSERT_NE(hostLayer, nullptr);
        c.tap(panel);

        CGImage picture;
        PlistValue::Bytes png = storedPicture();
        EXPECT_TRUE(decodePNG(png.data(), png.size(), picture)) << "the picture was not made again";
        EXPECT_EQ(recorder->calls, c.calls);
        EXPECT_EQ(scene->shareLayer(), nullptr) << "the host still shows the panel";
        // The scene manager names the target at once, but the running scene changes only after
        // frames.
        EXPECT_EQ(scenes()->currentScene(), c.targetScene);
        frames(3);
        EXPECT_EQ(runningKey(), c.targetScene);
    }
    TweetService::setShared(nullptr);
}

TEST_F(ShareUITest, CloseTellsTheHostFirstAndStillCleansTheRemovedLayer) {
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Kept so its children can be checked after the panel removes it.
    CCLayer* render = panel->renderLayer();
    ASSERT_NE(render, nullptr);
    EXPECT_NE(render->getChildByTag(ShareUI::kBackgroundTag), nullptr);
    EXPECT_NE(panel->uiController()->getButton(ShareUI::kEmailType), nullptr);

    panel->closeShareUI(nullptr);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
    EXPECT_EQ(scene->shareLayer(), nullptr);
    EXPECT_EQ(render->parent(), nullptr);
    // Every tagged child is removed as well, not just the layer from the scene.
    for (int tag : {ShareUI::kBackgroundTag, ShareUI::kCloseMenuTag, ShareUI::kIconMenuTag, ShareUI::kTitleTag})
        EXPECT_EQ(render->getChildByTag(tag), nullptr) << tag;
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
}

// The album of a run on a home of its own is inside that home; the player's
// home is left alone.
TEST_F(ShareUITest, TheAlbumGetsADecodablePictureWithTheAlertThatFollowsTheClose) {
    // The run gets a home of its own, and the album folder is the Pictures folder under the app
    // home.
    TempDir user{"zc-album-user"};
    ScopedHome home(user.path());
    const fs::path album = fs::path(ns::appHomePath()) / "Pictures";
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // The panel closes at once. The picture is written and the alert shown only when the delay has
    // passed.
    panel->tapSavePhotoButton();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
    EXPECT_EQ(newestAlert(), nullptr) << "the alert comes after its delay";
    EXPECT_FALSE(fs::exists(album)) << "the picture is written with the alert, once encoded";
    pumpDelay(0.35);
    // The user's home stays empty: the album lives under the app home.
    EXPECT_TRUE(fs::is_empty(user.path()));

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(album)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    CGImage picture;
    std::string error;
    ASSERT_TRUE(decodeImageFile(files[0].string(), picture, &error)) << error;
    // The saved picture is the window in pixels, points times the content scale.
    float s = CCDirector::sharedDirector()->contentScaleFactor();
    EXPECT_EQ(picture.width, int(CCDirector::sharedDirector()->winSize().width * s));

    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), localized("You’ve just saved your Cookie in your Photo Album"));

    // A second save keeps the first picture.
    alert->dismissWithClickedButtonIndex(0, false);
    // A fresh panel is needed because the first closed on its save. Two files afterwards show the
    // second save did not overwrite the first.
    openPanel()->tapSavePhotoButton();
    pumpDelay(0.35);
    EXPECT_EQ(std::distance(fs::directory_iterator(album), fs::directory_iterator()), 2);
}

// With an app home named, the album is that home's Pictures folder. Without one, it falls back to
// Pictures under the user's home set by ScopedHome.
TEST(PhotoAlbum, IsThePlayersPicturesFolderOnlyWhenNoHomeIsNamed) {
    TempDir user{"zc-album-user"};
    ScopedHome home(user.path());
    const std::string named = ns::namedAppHomePath();
    ASSERT_FALSE(named.empty()) << "tests run on a home of their own";
    EXPECT_EQ(PhotoAlbum::picturesDirectory(), named + "/Pictures");

    // ZC_APP_HOME is unset for the rest of the test, which leaves namedAppHomePath empty.
    ScopedEnv noHome("ZC_APP_HOME", std::nullopt);
    ASSERT_EQ(ns::namedAppHomePath(), "");
    EXPECT_EQ(PhotoAlbum::picturesDirectory(), (user.path() / "Pictures").string());
}

TEST_F(ShareUITest, AnUnwritablePicturesFolderIsReportedAsAFailure) {
    const fs::path album = fs::path(ns::appHomePath()) / "Pictures";
    // A regular file put where the Pictures folder should be makes the save fail.
    fs::remove_all(album);
    std::ofstream(album) << "not a folder";
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapSavePhotoButton();
    pumpDelay(0.35);
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), localized("Your Cookie could not be saved in your Photo Album"));
}

// The probe has no status set, so the network counts as offline. The tap only warns: nothing is
// told to the host, the panel stays, and its Facebook button stays enabled.
TEST_F(ShareUITest, OfflineFacebookWarnsAndKeepsThePanelOpen) {
    auto probe = std::make_shared<FakeReachabilityProbe>();
    scene->networkManager()->setProbe(probe);
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapFacebookButton(nullptr);
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), localized("Network Error"));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_NE(scene->shareLayer(), nullptr);
    EXPECT_TRUE(panel->uiController()->getButton(ShareUI::kFacebookType)->isEnabled());
}

// The Facebook share on a fake client: the log-in when needed, the feed
// dialog with the post, the photo upload of the fresh share picture, and
// the "Yay!" alert only after an upload that worked.
TEST_F(ShareUITest, FacebookLogsInWhenNeededPostsUploadsAndClosesAfterTheUpload) {
    // One share run: whether a token is already cached, how a needed log-in ends, the error the
    // upload is answered with, and whether a post and a "Yay!" alert follow.
    struct Case {
        const char* name;
        bool loggedIn;
        // Used only when loggedIn is false.
        FacebookSessionState loginEnds;  // when a log-in was needed
        // An empty error means the upload worked.
        FacebookError uploadError;
        bool posted;
        bool yay;
    };
    using S = FacebookSessionState;
    const Case cases[] = {
        {"logged in", true, S::Open, {}, true, true},
        {"logs in", false, S::Open, {}, true, true},
        {"the upload fails", false, S::Open, {500, "down"}, true, false},
        {"the log-in is cancelled", false, S::ClosedLoginFailed, {}, false, false},
    };
    // Online once for every case, since the probe belongs to the scene, which stays the same.
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
        FakeFacebookClient* client = FakeFacebookClient::client();
        facebook->setClient(client);
        // Decides whether the start finds a session, and so whether the tap needs a log-in.
        client->tokenCached = c.loggedIn;
        facebook->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
        // Cleared after the start, so only the calls caused by the tap are checked.
        client->calls.clear();
        // Bytes that are not a PNG, so a decodable stored picture later shows the share made a new
        // one.
        defaults().setObject(PlistValue::data(PlistValue::Bytes{1, 2, 3}), SharePhotoGenerator::kDefaultsKey);
        ShareUI* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        // Opening the panel makes it the manager's delegate. Closing it clears that.
        EXPECT_EQ(facebook->delegate(), panel);

        panel->tapFacebookButton(nullptr);
        // When already logged in, the feed dialog comes 1.0 s after the tap: nothing at 0.99 s,
        // the dialog at 1.01 s.
        if (c.loggedIn) {
            EXPECT_TRUE(client->calls.empty()) << "a log-in while logged in";
            pumpDelay(0.99);
            EXPECT_TRUE(client->dialogCalls.empty()) << "posted before 1.0 s";
            pumpDelay(0.02);
        } else {
            // The session is created with the app id and the suffix, then opened with the log-in
            // interface.
            EXPECT_EQ(client->calls, (std::vector<std::string>{"createSession " + facebook->fbAppId() + " vorezuzuzedari",
                                                               "openSessionWithLoginUI"}));
            // Passes no error for a log-in that opens, and an error for one that ends closed.
            client->finishLogin(c.loginEnds, c.loginEnds == S::Open ? FacebookError{} : FacebookError{1, "cancelled"});
        }
        // Only the photo uploads count among the graph calls.
        std::vector<std::string> uploads;
        for (const auto& call : client->graphCalls)
            if (call.path == "me/photos") uploads.push_back(call.method);
        ASSERT_EQ(uploads.size(), c.posted ? 1u : 0u);
        ASSERT_EQ(client->dialogCalls.size(), c.posted ? 1u : 0u);
        // Without a post, the panel stays usable, and closing it by hand clears the manager's
        // delegate. The remaining checks are skipped for this case.
        if (!c.posted) {
            EXPECT_TRUE(recorder->calls.empty());
            EXPECT_NE(scene->shareLayer(), nullptr) << "the panel stays open";
            EXPECT_TRUE(panel->uiController()->getButton(ShareUI::kFacebookType)->isEnabled());
            panel->closeShareUI(nullptr);
            EXPECT_EQ(facebook->delegate(), nullptr);
            continue;
        }
        const FakeFacebookClient::DialogCall& dialog = client->dialogCalls[0];
        EXPECT_EQ(dialog.name, "feed");
        EXPECT_EQ(dialog.parameters, (PlistValue::Dict{
                                         {"description", "This is my self-made Cookie! If you want to know more, click on the logo."},
                                         {"link", kGameWebPageURL},
                                         {"picture", kFacebookInvitePictureURL}}));
        // The asserts above guarantee one photo upload, so this search stops at its index.
        size_t upload = 0;
        while (client->graphCalls[upload].path != "me/photos") ++upload;
        const PlistValue::Dict& parameters = client->graphCalls[upload].parameters;
        // The caption is empty, so no name parameter is sent.
        EXPECT_FALSE(parameters.count("name")) << "the empty caption";
        ASSERT_TRUE(parameters.count("picture"));
        const PlistValue::Bytes& sent = parameters.at("picture").asData();
        CGImage sentPicture, sharePicture;
        ASSERT_TRUE(decodePNG(sent.data(), sent.size(), sentPicture));
        PlistValue::Bytes png = storedPicture();
        ASSERT_TRUE(decodePNG(png.data(), png.size(), sharePicture)) << "the picture was not made again";
        EXPECT_EQ(sentPicture.width, sharePicture.width);
        // The uploaded pixels must equal the newly stored share picture.
        EXPECT_EQ(sentPicture.pixels, sharePicture.pixels);
        EXPECT_TRUE(recorder->calls.empty()) << "closed before the upload ended";

        // Answering the upload closes the panel whether or not it worked. Only an upload without
        // an error brings the "Yay!" alert.
        client->answerGraph(upload, PlistValue::Dict{{"id", "1"}}, c.uploadError);
        EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
        EXPECT_EQ(scene->shareLayer(), nullptr);
        UIAlertView* alert = uploadedAlert();
        EXPECT_EQ(alert != nullptr, c.yay);
        if (alert) {
            EXPECT_EQ(alert->title(), localized("Zuli's Cookies 2"));
            // Dismissed so the next case starts without it.
            alert->dismissWithClickedButtonIndex(0, false);
        }
    }
}

// A log-in that fails (no service, no application id, a code that ran out) is
// told once with the "Network Error" alert, even when the session reports its
// end twice; one the player cancelled or declined is not. Either way the panel
// stays open and usable.
TEST_F(ShareUITest, AFailedFacebookLogInIsToldOnceAndThePanelStaysUsable) {
    struct Case {
        const char* name;
        FacebookError error;
        bool told;
    };
    // Connection, configuration and expiry failures are told to the player. A cancel or a refusal
    // is not.
    const Case cases[] = {
        {"no service", {FacebookError::kConnectionFailed, "Could not connect"}, true},
        {"no application id", {FacebookError::kNotConfigured, "No application id"}, true},
        {"the code ran out", {FacebookError::kLoginExpired, "expired"}, true},
        {"cancelled", {FacebookError::kLoginCancelled, "cancelled"}, false},
        {"declined", {FacebookError::kLoginDenied, "declined"}, false},
    };
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
        FakeFacebookClient* client = FakeFacebookClient::client();
        ShareUI* panel = panelLoggingInWith(client);
        ASSERT_NE(panel, nullptr);
        // The session reports its end twice, once from the client and once as a plain close with
        // the same error. The count below must still be one alert.
        client->finishLogin(FacebookSessionState::ClosedLoginFailed, c.error);
        facebook->sessionStateChanged(FacebookSessionState::Closed, c.error);

        ASSERT_EQ(UIAlertView::visibleAlerts().size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(newestAlert()->title(), localized("Network Error"));
            EXPECT_EQ(newestAlert()->message(), localized("Failed to connect to Facebook"));
            newestAlert()->dismissWithClickedButtonIndex(0, false);
        }
        EXPECT_TRUE(recorder->calls.empty());
        EXPECT_NE(scene->shareLayer(), nullptr) << "the panel stays open";
        // All three share buttons stay enabled, so the panel can be used again.
        for (int type : {ShareUI::kFacebookType, ShareUI::kTwitterType, ShareUI::kEmailType})
            EXPECT_TRUE(panel->uiController()->getButton(type)->isEnabled()) << type;
        // Closed so the next case opens a new panel and log-in.
        panel->closeShareUI(nullptr);
    }
}

// A log-in answered after the eating scene was left reaches neither the panel
// nor the scene: nothing is posted or uploaded and no alert comes.
TEST_F(ShareUITest, ALogInAnsweredAfterTheSceneWasLeftReachesNothingOfIt) {
    goOnline();
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    FakeFacebookClient* client = FakeFacebookClient::client();
    ShareUI* panel = panelLoggingInWith(client);
    ASSERT_NE(panel, nullptr);
    // The panel is the delegate while its log-in is under way.
    ASSERT_EQ(facebook->delegate(), panel);

    // Leaving the eating scene clears the delegate before the log-in is answered.
    scenes()->changeSceneWithKey("MainMenuScene");
    frames(3);
    ASSERT_EQ(scenes()->currentScene(), std::string("MainMenuScene"));
    EXPECT_EQ(facebook->delegate(), nullptr);

    client->finishLogin(FacebookSessionState::Open);
    // 1.5 s is past the 1.0 s at which a post would follow an open session.
    pumpDelay(1.5);
    EXPECT_TRUE(client->dialogCalls.empty());
    for (const auto& call : client->graphCalls) EXPECT_NE(call.path, "me/photos");
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// With no Facebook service to reach, the real client's log-in fails and the
// player hears of it once.
TEST_F(ShareUITest, WithNoReachableFacebookServiceTheLogInSaysSo) {
    // Stopped at once, so the client is pointed at an address where nothing answers.
    FakePlatformServer gone;
    gone.stop();
    setenv(FacebookSettings::kEnvironmentVariable, gone.baseURL().c_str(), 1);
    goOnline();
    vnFacebookManager::sharedInstance()->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapFacebookButton(nullptr);
    // After the first alert, the loop runs until idle so a second alert would have time to show.
    // The count must then be one.
    ASSERT_TRUE(pumpUntil([] { return !UIAlertView::visibleAlerts().empty(); }));
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(newestAlert()->title(), localized("Network Error"));
    EXPECT_NE(scene->shareLayer(), nullptr);
    EXPECT_TRUE(panel->uiController()->getButton(ShareUI::kFacebookType)->isEnabled());
    // Unset so later tests reach the default service.
    unsetenv(FacebookSettings::kEnvironmentVariable);
}

// The whole way on the real client against the loopback service: log-in by
// device code, the post, the upload and the log-out, with the token in no
// log line, its cache private, and nothing left behind after the log-out.
TEST_F(ShareUITest, FacebookShareRunsOnTheRealClientAndTheLogOutLeavesNothing) {
    // The token the loopback service hands out. It is later searched for in log lines and in every
    // URL opened.
    const std::string secret = "tok-share-7f3a9c";
    // Captures from the start so the whole run, including the log-in, is searched.
    LogCapture log;
    setenv(FacebookSettings::kEnvironmentVariable, server.baseURL().c_str(), 1);
    FakeFacebook::install(server, secret);
    std::vector<std::string> opened;
    // URLs are recorded instead of opened, and reported as opened.
    app()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    goOnline();
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    facebook->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
    ASSERT_FALSE(facebook->isLoggedIn());

    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapFacebookButton(nullptr);
    // The device-code log-in shows the user code in an alert. Polling starts only after that.
    ASSERT_TRUE(pumpUntil([] {
        for (UIAlertView* shown : UIAlertView::visibleAlerts())
            if (shown->message().find(FakeFacebook::kUserCode) != std::string::npos) return true;
        return false;
    })) << "no code shown";
    // Moves the clock one second so the client polls, and the loopback service then gives the
    // token.
    pumpDelay(1.0);  // the poll
    ASSERT_TRUE(pumpUntil([&] { return !recorder->calls.empty(); }));
    EXPECT_TRUE(facebook->isLoggedIn());
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
    ASSERT_NE(uploadedAlert(), nullptr) << "the upload did not report success";
    EXPECT_EQ(uploadedAlert()->title(), localized("Zuli's Cookies 2"));

    auto photos = server.requestsTo("/me/photos");
    ASSERT_EQ(photos.size(), 1u);
    // The upload carries the token as a bearer token, and its body has a single part, which must
    // decode as a PNG.
    EXPECT_EQ(photos[0].header("Authorization"), "Bearer " + secret);
    ASSERT_EQ(photos[0].parts.size(), 1u);
    CGImage uploaded;
    const std::string& png = photos[0].parts[0].content;
    EXPECT_TRUE(decodePNG(reinterpret_cast<const uint8_t*>(png.data()), png.size(), uploaded)) << "the picture was not a PNG";
    // The user's id and its archive arrive after the share. The test waits for both before
    // checking the files.
    ASSERT_TRUE(pumpUntil([&] { return facebook->user() && !facebook->user()->fbId().empty(); }));
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(vnFacebookUser::archivePath()) && !facebook->user()->isSaving(); }));
    // Masked with all, the token cache must be readable and writable by its owner only (0600).
    EXPECT_EQ(fs::status(FacebookTokenCache::path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(opened.size(), 2u) << "the log-in page and the feed dialog";
    EXPECT_EQ(opened[1].find(server.baseURL() + "/dialog/feed?"), 0u);

    // Logging out removes the token cache and the user archive. The wait lets the user's queued
    // operations finish first.
    facebook->logout();
    vnFacebookUser::operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(facebook->isLoggedIn());
    EXPECT_FALSE(fs::exists(FacebookTokenCache::path()));
    EXPECT_FALSE(fs::exists(vnFacebookUser::archivePath()));
    for (const std::string& url : opened) EXPECT_EQ(url.find(secret), std::string::npos);
    EXPECT_FALSE(log.contains(secret)) << "the token reached a log line";
    unsetenv(FacebookSettings::kEnvironmentVariable);
}

// Each text stands on one line right of its icon, inside the panel.
TEST_F(ShareUITest, TextsNeitherCoverTheirIconsNorWrap) {
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    CCNode* icons = panel->renderLayer()->getChildByTag(ShareUI::kIconMenuTag);
    CCNode* background = panel->renderLayer()->getChildByTag(ShareUI::kBackgroundTag);
    ASSERT_NE(icons, nullptr);
    ASSERT_NE(background, nullptr);
    // The last check adds half the window width to the text's right edge before comparing it with
    // the panel's box. This places the text in window coordinates.
    const float centre = CCDirector::sharedDirector()->winSize().width / 2;
    const CGRect panelBox = background->boundingBox();
    const int types[] = {ShareUI::kFacebookType, ShareUI::kTwitterType, ShareUI::kEmailType};
    // The icon menu's children are taken in the same order as types, so the i-th icon belongs to
    // the i-th text.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(types[i]);
        auto* text = dynamic_cast<CCNode*>(panel->uiController()->getButton(types[i]));
        auto* icon = dynamic_cast<CCNode*>(icons->children()->objectAtIndex(uint32_t(i)));
        ASSERT_NE(text, nullptr);
        ASSERT_NE(icon, nullptr);
        const CGRect t = text->boundingBox(), b = icon->boundingBox();
        // The text must start right of its icon and lie within the icon's height, which rules out
        // a second line.
        EXPECT_GE(t.origin.x, b.origin.x + b.size.width) << "the text covers its icon";
        EXPECT_LE(t.size.height, b.size.height) << "the text wraps";
        EXPECT_GE(t.origin.y, b.origin.y);
        EXPECT_LE(t.origin.y + t.size.height, b.origin.y + b.size.height);
        EXPECT_LE(centre + t.origin.x + t.size.width, panelBox.origin.x + panelBox.size.width) << "out of the panel";
    }
}

// The panel leaves the scene registered: a tap on it that hits none of its
// buttons still bites the cookie beneath.
TEST_F(ShareUITest, ATapOnThePanelOffItsButtonsBitesTheCookieBeneath) {
    ASSERT_NE(openPanel(), nullptr);
    CCDirector* d = CCDirector::sharedDirector();
    const CGSize w = d->winSize();
    // The centre of the cookie's body on the eating scene, in GL coordinates, for this window and
    // resolution.
    const CGPoint body = CookieHitShapes::bodyPositionForScene(CookieHitScene::Eating, w,
                                                             AssetManager::sharedInstance()->deviceResolution());
    // A point of the cookie's outline that no enabled button of the panel or
    // of the scene stands on.
    std::vector<CCMenu*> menus = {scene->buttonMenu(), scene->textMenu()};
    // The panel's menus sit over the scene's, and a tap on any item of either would be taken as a
    // button.
    for (int tag : {ShareUI::kCloseMenuTag, ShareUI::kIconMenuTag, ShareUI::kTextMenuTag})
        menus.push_back(dynamic_cast<CCMenu*>(scene->shareUI()->renderLayer()->getChildByTag(tag)));
    // Makes a touch at a view point. A point is free only when every menu exists and none has an
    // item under it; a missing menu counts as not free.
    auto offButtons = [&](CGPoint view) {
        auto* touch = new UITouch(nullptr, view, 0);
        bool free = true;
        for (CCMenu* m : menus) free = free && m && !m->itemForTouch(touch);
        touch->release();
        return free;
    };
    std::optional<CGPoint> spot;
    // Searches a 9×9 grid stepping 10 from -40 to 40 around the body, and keeps the first point
    // inside the cookie's hit shapes and off every button.
    for (float dy = -40; dy <= 40 && !spot; dy += 10)
        for (float dx = -40; dx <= 40 && !spot; dx += 10) {
            // View y is measured from the top: with a window height of 320, GL y 100 becomes view
            // y 220.
            const CGPoint gl = CGPointMake(body.x + dx, body.y + dy), view = CGPointMake(gl.x, w.height - gl.y);
            if (scene->hitShapes()->checkChipmunkVerticesWithLocation(gl, scene->position()) > 0 && offButtons(view))
                spot = view;
        }
    ASSERT_TRUE(spot) << "no free point of the cookie under the panel";

    const Raw whole = raw(scene->cookieTexture());
    tap(*spot);
    // The bite plays the eating sound and changes the cookie's picture. The panel stays open, the
    // host is told nothing, and the scene keeps running.
    EXPECT_GT(sound->count("eating.wav"), 0);
    EXPECT_TRUE(raw(scene->cookieTexture()).rgba != whole.rgba) << "the cookie beneath kept its whole picture";
    EXPECT_NE(scene->shareLayer(), nullptr) << "the tap closed the panel";
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(director->runningScene(), scene);
}

}  // namespace
