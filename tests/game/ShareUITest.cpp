// The share panel over the eating scene: every route makes a fresh share
// picture, changes to its scene and tells the host in order; the album gets a
// decodable PNG or, when it cannot be written, the player is told; the panel
// takes taps away from the cookie beneath.
#include <cstdlib>
#include <fstream>
#include <functional>

#include "EatingTestSupport.h"
#include "RunLoopPump.h"
#include "TempDir.h"
#include "CCLayer.h"
#include "CCMenuItem.h"
#include "device/DeviceProfile.h"
#include "foundation/NSBundle.h"
#include "image/ImageDecoder.h"
#include "net/FakeReachabilityProbe.h"
#include "net/NetworkManager.h"
#include "scenes/EatCookieScene.h"
#include "share/PhotoAlbum.h"
#include "share/SharePhotoGenerator.h"
#include "share/ShareUI.h"
#include "share/ShareUIDelegate.h"
#include "touch/CookieHitShapes.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

using namespace eatingfx;
namespace fs = std::filesystem;
using ns::decodePNG;
using ns::decodeImageFile;

namespace {

std::string localized(const std::string& key) { return NSBundle::mainBundle().localizedStringForKey(key); }

// Records what the panel says, then lets the host answer as it would.
class RecordingDelegate : public ShareUIDelegate {
public:
    explicit RecordingDelegate(ShareUIDelegate* host) : host_(host) {}
    void _didCloseShareUI() override { note("close"), host_->_didCloseShareUI(); }
    void _didMoveToNextScene() override { note("next"), host_->_didMoveToNextScene(); }
    void _didMoveToNextSceneTwitter() override { note("twitter"), host_->_didMoveToNextSceneTwitter(); }
    void _didMoveToNextSceneEmail() override { note("email"), host_->_didMoveToNextSceneEmail(); }
    std::vector<std::string> calls;

private:
    void note(const char* call) { calls.push_back(call); }
    ShareUIDelegate* host_;
};

// HOME points at a temporary folder with no pictures folder configured.
class ScopedHome {
public:
    explicit ScopedHome(const fs::path& home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    }
    ~ScopedHome() {
        for (auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class ShareUITest : public EatingTestBase {
protected:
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
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        EatingTestBase::TearDown();
    }

    // Opens the panel with a recording delegate in front of the scene.
    ShareUI* openPanel() {
        scene->share();
        ShareUI* panel = scene->shareUI();
        if (panel) {
            recorder = std::make_unique<RecordingDelegate>(scene);
            panel->setDelegate(recorder.get());
        }
        return panel;
    }
    static PlistValue::Bytes storedPicture() { return SharePhotoGenerator::storedPicture(); }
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
    std::unique_ptr<RecordingDelegate> recorder;
};

struct RouteCase {
    const char* name;
    const char* systemVersion;
    std::function<void(ShareUI*)> tap;
    const char* targetScene;
    std::vector<std::string> calls;
};

TEST_F(ShareUITest, EveryRouteMakesAFreshPictureChangesSceneAndTellsTheHostInOrder) {
    const RouteCase cases[] = {
        {"e-mail", "6.1", [](ShareUI* p) { p->tapEmailButton(nullptr); }, "EmailScene", {"email", "close"}},
        {"old twitter", "4.3", [](ShareUI* p) { p->tapTwitterButton(nullptr); }, "TwitterScene", {"twitter", "close"}},
        {"tweet sheet", "5.0", [](ShareUI* p) { p->tapTwitterButton(nullptr); }, "TwitterIOS5Scene", {"close"}},
        {"tweet sheet 10", "10.0", [](ShareUI* p) { p->tapTwitterButton(nullptr); }, "TwitterIOS5Scene", {"close"}},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (scenes()->currentScene() != EatCookieScene::kSceneKey) {
            scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
            frames(3);
            scene = dynamic_cast<EatCookieScene*>(director->runningScene());
            ASSERT_NE(scene, nullptr);
        }
        DeviceProfile profile = DeviceProfile::current();
        profile.systemVersion = c.systemVersion;
        ScopedDeviceProfile scoped(profile);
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
        EXPECT_EQ(scenes()->currentScene(), c.targetScene);
        frames(3);
        EXPECT_EQ(runningKey(), c.targetScene);
    }
}

TEST_F(ShareUITest, CloseTellsTheHostFirstAndStillCleansTheRemovedLayer) {
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    CCLayer* render = panel->renderLayer();
    ASSERT_NE(render, nullptr);
    EXPECT_NE(render->getChildByTag(ShareUI::kBackgroundTag), nullptr);
    EXPECT_NE(panel->uiController()->getButton(ShareUI::kEmailType), nullptr);

    panel->closeShareUI(nullptr);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});
    EXPECT_EQ(scene->shareLayer(), nullptr);
    EXPECT_EQ(render->parent(), nullptr);
    for (int tag : {ShareUI::kBackgroundTag, ShareUI::kCloseMenuTag, ShareUI::kIconMenuTag, ShareUI::kTitleTag})
        EXPECT_EQ(render->getChildByTag(tag), nullptr) << tag;
    EXPECT_EQ(scenes()->currentScene(), EatCookieScene::kSceneKey);
}

TEST_F(ShareUITest, TheAlbumGetsADecodablePictureAndTheAlertFollowsTheClose) {
    TempDir pictures{"zc-album"};
    ScopedHome home(pictures.path());
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapSavePhotoButton();
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"close"});

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(pictures.path() / "Pictures")) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".png");
    CGImage picture;
    std::string error;
    ASSERT_TRUE(decodeImageFile(files[0].string(), picture, &error)) << error;
    float s = CCDirector::sharedDirector()->contentScaleFactor();
    EXPECT_EQ(picture.width, int(CCDirector::sharedDirector()->winSize().width * s));

    EXPECT_EQ(newestAlert(), nullptr) << "the alert comes after its delay";
    pumpDelay(0.35);
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), localized("You’ve just saved your Cookie in your Photo Album"));

    // A second save keeps the first picture.
    alert->dismissWithClickedButtonIndex(0, false);
    openPanel()->tapSavePhotoButton();
    EXPECT_EQ(std::distance(fs::directory_iterator(pictures.path() / "Pictures"), fs::directory_iterator()), 2);
}

TEST_F(ShareUITest, AnUnwritablePicturesFolderIsReportedAsAFailure) {
    TempDir pictures{"zc-album"};
    ScopedHome home(pictures.path());
    std::ofstream(pictures.path() / "Pictures") << "not a folder";
    ShareUI* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->tapSavePhotoButton();
    pumpDelay(0.35);
    UIAlertView* alert = newestAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), localized("Your Cookie could not be saved in your Photo Album"));
}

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

TEST_F(ShareUITest, ATapOnTheOpenPanelDoesNotBiteTheCookie) {
    CGSize w = CCDirector::sharedDirector()->winSize();
    CGPoint gl = CookieHitShapes::bodyPositionForScene(CookieHitScene::Eating, w,
                                                       AssetManager::sharedInstance()->deviceResolution());
    CGPoint centre = CGPointMake(gl.x, w.height - gl.y);
    ASSERT_NE(openPanel(), nullptr);
    tap(centre);
    EXPECT_EQ(sound->count("eating.wav"), 0) << "the tap went through the panel";

    scene->shareUI()->closeShareUI(nullptr);
    tap(centre);
    EXPECT_GT(sound->count("eating.wav"), 0) << "the closed panel still takes taps";
}

}  // namespace
