// The e-mail and tweet-sheet scenes, reached from the share panel over the
// eating scene: what the player is shown for each answer of the composer or
// the sheet, where the game returns to (with the cookie as it was left), and
// the message file the e-mail route leaves for the desktop's mail program,
// read by an independent parser; behind their alerts the window is not black.
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "CCRenderTexture.h"
#include "EatingTestSupport.h"
#include "FakeTweetService.h"
#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/NSBundle.h"
#include "image/ImageDecoder.h"
#include "scenes/EatCookieScene.h"
#include "scenes/EmailScene.h"
#include "scenes/TwitterIOS5Scene.h"
#include "scenes/TwitterScene.h"
#include "share/SharePhotoGenerator.h"
#include "share/ShareUI.h"
#include "shell/GameText.h"
#include "ui/MailHandler.h"
#include "ui/UIAlertView.h"

using namespace eatingfx;
namespace fs = std::filesystem;

namespace {


// Mail handler the fixture installs as the shared one: it answers whether a mail program exists
// from canOpen, records every path it is handed in opened, and reports from takes whether that
// program accepted the message.
class FakeMailHandler : public ns::MailHandler {
public:
    // Set to false, canOpenMessages reports no mail program, so the e-mail scene shows the "Mail"
    // alert instead of a composer.
    bool canOpen = true;
    // Returned by openMessage. False gives the "no program takes it" case, which expects the
    // sending-failed alert although the draft was still handed over.
    bool takes = true;
    // Appended on every openMessage call, whatever takes says. The composer test clears it per
    // case and counts one entry per kept draft.
    std::vector<std::string> opened;
    bool canOpenMessages() override { return canOpen; }
    bool openMessage(const std::string& path) override {
        opened.push_back(path);
        return takes;
    }
};

// Starts each test on the eating scene with a plain cookie, the recording mail handler installed
// and a chosen device profile in force. TearDown leaves no alert or shared service behind for the
// next test.
class ShareScenesTest : public EatingTestBase {
protected:
    // The profile member is built here, before SetUp launches the game, so the launch already runs
    // on that profile. Phone by default; the tablet fixture passes the tablet profile.
    explicit ShareScenesTest(const DeviceProfile& profile = DeviceProfile::phone()) : device{profile} {}

    void SetUp() override {
        EatingTestBase::SetUp();
        // Installed before the launch so the scenes built from here on reach this handler.
        ns::MailHandler::setShared(mail);
        launchGame();
        fill(root()->food(), CookieRecipe{1, 1, 0, 0, 0, {"1"}});
        // -1 makes the eating scene show the cookie just filled, not one reopened from storage.
        scenes()->setCookieStorageIndex(-1);
        toEatingScene();
    }
    // Dismisses from the back until the list is empty, so the loop relies on each dismissal taking
    // its alert off visibleAlerts. The shared handlers are cleared so the next test does not
    // inherit these.
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        ns::MailHandler::setShared(nullptr);
        TweetService::setShared(nullptr);
        EatingTestBase::TearDown();
    }

    // Three frames let the scene change take effect before the check. The ASSERT only ends this
    // helper, not the calling test.
    void toEatingScene() {
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
        ASSERT_EQ(runningKey(), EatCookieScene::kSceneKey);
    }
    // Through the share panel, as the player goes.
    template <class Scene> Scene* share(void (ShareUI::*tap)(NSObject*)) {
        // Returns null when the running scene is not the eating scene, when the panel did not
        // open, or when the scene reached is not of type Scene. Callers assert on that null.
        auto* eating = dynamic_cast<EatCookieScene*>(director->runningScene());
        if (!eating) return nullptr;
        eating->share();
        if (!eating->shareUI()) return nullptr;
        (eating->shareUI()->*tap)(nullptr);
        frames(3);
        return dynamic_cast<Scene*>(director->runningScene());
    }
    // Whether the scene alone fills the window with a picture (not black) at
    // its corners and its middle.
    static bool fillsTheWindow(CCNode* scene) {
        const CGSize w = CCDirector::sharedDirector()->winSize();
        // The texture is sized in points, with the window size truncated to whole numbers.
        CCRenderTexture* texture = CCRenderTexture::renderTextureWithWidth(int(w.width), int(w.height));
        if (!texture) return false;
        texture->beginWithClear(0, 0, 0, 0);
        scene->visit();
        texture->end();
        const Raw r = raw(texture);
        if (r.width <= 0 || r.height <= 0) return false;
        // The samples sit one pixel in from each edge so they stay inside the picture. For a width
        // of 480 the columns are 1, 240 and 478.
        const int xs[] = {1, r.width / 2, r.width - 2}, ys[] = {1, r.height / 2, r.height - 2};
        for (int x : xs)
            for (int y : ys) {
                const uint8_t* p = r.at(x, y);
                if (p[3] < 250 || int(p[0]) + p[1] + p[2] < 90) return false;
            }
        return true;
    }
    // Titles in the order the alerts are listed, so tests compare both count and order.
    static std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (UIAlertView* a : UIAlertView::visibleAlerts()) titles.push_back(a->title());
        return titles;
    }

    // Checked by what happens, not by pixels: the standard phone's back buffer
    // draws in a quarter of the high-density one's time in software GL.
    ScopedDeviceProfile device;
    // Held by a shared pointer so MailHandler::setShared can keep it while the tests flip its
    // fields.
    std::shared_ptr<FakeMailHandler> mail = std::make_shared<FakeMailHandler>();
};

// One answer of the mail composer: takes goes to the handler, answer acts on the composer, alerts
// are the localized keys of the expected titles, and draftKept says whether a draft file reaches
// the handler.
struct ComposerCase {
    const char* name;
    bool takes;
    std::function<void(MFMailComposeViewController*)> answer;
    std::vector<std::string> alerts;  // localized keys
    bool draftKept;
};

TEST_F(ShareScenesTest, EachComposerAnswerShowsItsAlertAndReturnsToTheEatingScene) {
    // Cancel keeps no draft and shows nothing. Send hands the draft over, and the alert tells
    // whether the mail program took it.
    const ComposerCase cases[] = {
        {"cancel", true, [](MFMailComposeViewController* c) { c->cancel(); }, {}, false},
        {"send", true, [](MFMailComposeViewController* c) { c->send(); }, {"Message Draft Saved!"}, true},
        {"no program takes it", false, [](MFMailComposeViewController* c) { c->send(); },
         {"Message Sending Failed!"}, true},
    };
    // Each case must start on the eating scene, which the previous case returns to before its
    // alerts are dismissed.
    for (const ComposerCase& c : cases) {
        SCOPED_TRACE(c.name);
        mail->takes = c.takes;
        mail->opened.clear();
        EmailScene* scene = share<EmailScene>(&ShareUI::tapEmailButton);
        ASSERT_NE(scene, nullptr);
        MFMailComposeViewController* composer = scene->picker();
        ASSERT_NE(composer, nullptr);
        EXPECT_NE(composer->view()->window(), nullptr) << "the composer is not shown";
        EXPECT_EQ(composer->modalTransitionStyle(), UIModalTransitionStyleCrossDissolve);
        // Retained so the composer can still be checked after its answer dismisses it. It is
        // released below.
        composer->retain();
        c.answer(composer);

        std::vector<std::string> expected;
        for (const std::string& key : c.alerts) expected.push_back(localized(key));
        EXPECT_EQ(alertTitles(), expected);
        EXPECT_EQ(composer->view()->window(), nullptr) << "the composer stayed";
        // One path per kept draft. The file must exist at the composer's draft path, since the
        // mail program opens it later.
        EXPECT_EQ(mail->opened.size(), c.draftKept ? 1u : 0u);
        if (c.draftKept) {
            EXPECT_TRUE(fs::exists(composer->draftPath()));
        }
        composer->release();
        // Going back to the eating scene needs frames before the running scene changes.
        frames(3);
        EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
        // Clears this case's alerts so the next case's title list starts empty.
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    }
}

// No composer is made. The scene waits behind its "Mail" alert until the player clicks, and only
// then returns.
TEST_F(ShareScenesTest, WithoutAMailProgramTheMailAlertLeadsBack) {
    mail->canOpen = false;
    EmailScene* scene = share<EmailScene>(&ShareUI::tapEmailButton);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->picker(), nullptr);
    ASSERT_EQ(alertTitles(), std::vector<std::string>{localized("Mail")});
    EXPECT_EQ(runningKey(), EmailScene::kSceneKey) << "it waits for the player";
    EXPECT_TRUE(fillsTheWindow(scene)) << "black behind the alert";
    // Clicking the alert's single button is what leads back, three frames later.
    UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
    frames(3);
    EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
}

TEST_F(ShareScenesTest, TheDraftIsAMimeMessageWithTheInvitationAndTheSharePictureAsJpeg) {
    EmailScene* scene = share<EmailScene>(&ShareUI::tapEmailButton);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->picker(), nullptr);
    scene->picker()->send();
    ASSERT_EQ(mail->opened.size(), 1u);
    const std::string draft = mail->opened[0];
    // The draft is written into the documents directory.
    EXPECT_EQ(fs::path(draft).parent_path(), fs::path(ns::documentsPath()));

    // The parser writes each message part to this directory as part0, part1 and so on, and prints
    // one line per header or part.
    TempDir out{"zc-mail-parts"};
    const std::string reader = std::string(ZC_TEST_DATA_DIR) + "/../scripts/read_mail.py";
    // Each path is wrapped in single quotes so that spaces in it reach the script as a single
    // argument.
    const std::string command = "python3 '" + reader + "' '" + draft + "' '" + out.path().string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string lines;
    char buf[512];
    while (fgets(buf, sizeof buf, pipe)) lines += buf;
    // pclose gives the script's exit status. On a failure, its output is printed to help explain
    // it.
    ASSERT_EQ(pclose(pipe), 0) << lines;

    // Fields are separated by '|'. The HTML part has an empty file name and disposition, and the
    // picture is an attachment named newImage.jpg with the type shown.
    const std::string expected = "subject|" + localized("My cookie made just for You") +
                                 "\nunsent|1\nroot|multipart/mixed\npart|text/html||\n"
                                 "part|newimage/jpg|newImage.jpg|attachment\n";
    EXPECT_EQ(lines, expected);

    std::ifstream htmlFile(out.path() / "part0");
    std::stringstream html;
    html << htmlFile.rdbuf();
    // The HTML body must equal messageBody exactly, and each link must appear in it.
    EXPECT_EQ(html.str(), EmailScene::messageBody());
    for (const char* link : {kRatingPageURL, kGameWebPageURL, kEmailInvitePicture1URL, kEmailInvitePicture2URL})
        EXPECT_NE(html.str().find(link), std::string::npos) << link;

    // Only the sizes of the JPEG and the stored PNG are compared, since JPEG encoding does not
    // keep the exact pixels.
    CGImage jpeg, png;
    std::string error;
    ASSERT_TRUE(ns::decodeImageFile((out.path() / "part1").string(), jpeg, &error)) << error;
    // The e-mail took the picture in memory; the stored one may still be on its way.
    PlistValue::Bytes stored = SharePhotoGenerator::storedPicture();
    ASSERT_TRUE(ns::decodePNG(stored.data(), stored.size(), png));
    EXPECT_EQ(jpeg.width, png.width);
    EXPECT_EQ(jpeg.height, png.height);
}

// backToPreviousScene goes to the saved previous scene only for the eating scene and the cookie
// box. With the main menu saved, the current scene stays as it was (expected is null).
TEST_F(ShareScenesTest, BothScenesReturnOnlyToTheSceneThatOpenedTheShare) {
    struct Case {
        const char* previous;
        const char* expected;
    };
    const Case cases[] = {{"EatCookieScene", "EatCookieScene"}, {"CookieStorage", "CookieStorage"},
                          {"MainMenuScene", nullptr}};
    for (const Case& c : cases) {
        for (bool email : {true, false}) {
            SCOPED_TRACE(std::string(c.previous) + (email ? " e-mail" : " tweet sheet"));
            // Each case starts again from the eating scene; before keeps its key for the case that
            // must not move.
            toEatingScene();
            const std::string before = scenes()->currentScene();
            scenes()->savePreviousSceneWithKey(c.previous);
            // The share scene is fetched by key without being run, and its back step is called
            // directly.
            if (email)
                static_cast<EmailScene*>(scenes()->sceneForKey(EmailScene::kSceneKey))->backToPreviousScene();
            else
                static_cast<TwitterIOS5Scene*>(scenes()->sceneForKey(TwitterIOS5Scene::kSceneKey))
                    ->backToPreviousScene();
            EXPECT_EQ(scenes()->currentScene(), c.expected ? c.expected : before);
            // Lets any scene change finish before the next case goes back to the eating scene.
            frames(3);
        }
    }
}

// The route goes straight to the sheet scene because, with a service that cannot send, the panel's
// Twitter button would lead to the game's own Twitter scene.
TEST_F(ShareScenesTest, ASheetThatCannotBeSentShowsTheUnableAlertAndLeadsBack) {
    // The panel offered the sheet, and the service can no longer send it.
    auto service = std::make_shared<FakeTweetService>();
    service->can = false;
    TweetService::setShared(service);
    auto* eating = dynamic_cast<EatCookieScene*>(director->runningScene());
    ASSERT_NE(eating, nullptr);
    eating->share();
    ASSERT_NE(eating->shareUI(), nullptr);
    // The share picture is made before the panel closes, so the sheet has its one image.
    eating->shareUI()->generatePhotoToShare();
    eating->shareUI()->closeShareUI(nullptr);
    scenes()->changeSceneWithKey(TwitterIOS5Scene::kSceneKey);
    frames(3);
    auto* scene = dynamic_cast<TwitterIOS5Scene*>(director->runningScene());
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(alertTitles(), std::vector<std::string>{localized("Unable to tweet")});
    // The tag is what the scene's alert handling checks, so it must be the unable-to-tweet tag.
    EXPECT_EQ(UIAlertView::visibleAlerts().back()->tag(), TwitterIOS5Scene::kUnableToTweetAlertTag);
    EXPECT_TRUE(fillsTheWindow(scene)) << "black behind the alert";
    // The sheet was complete all the same.
    ASSERT_NE(scene->sheet(), nullptr);
    EXPECT_EQ(scene->sheet()->initialText(), localized("@varnel I so love Zuli's Cookies 2 for iOS"));
    EXPECT_EQ(scene->sheet()->images().size(), 1u);
    EXPECT_EQ(scene->sheet()->urls(), std::vector<std::string>{kRatingPageURL});
    UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
    frames(3);
    EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
    // The scene keeps its sheet only while it runs.
    EXPECT_EQ(scene->sheet(), nullptr) << "leaving lets go of the sheet";
}

// Cancel runs first and send second, so exactly one tweet reaches the service.
TEST_F(ShareScenesTest, TheSheetTweetsOrCancelsAndReturns) {
    auto service = std::make_shared<FakeTweetService>();
    TweetService::setShared(service);
    for (bool send : {false, true}) {
        SCOPED_TRACE(send ? "send" : "cancel");
        auto* scene = share<TwitterIOS5Scene>(&ShareUI::tapTwitterButton);
        ASSERT_NE(scene, nullptr);
        TWTweetComposeViewController* sheet = scene->sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_NE(sheet->view()->window(), nullptr) << "the sheet is not shown";
        // Once shown, the sheet refuses to change its text and reports that with false.
        EXPECT_FALSE(sheet->setInitialText("too late")) << "a shown sheet can still change";
        // Retained so the sheet can be checked after its answer dismisses it.
        sheet->retain();
        send ? (void)sheet->send() : sheet->cancel();
        EXPECT_EQ(alertTitles(), send ? std::vector<std::string>{localized("Tweeted")} : std::vector<std::string>{});
        EXPECT_EQ(sheet->view()->window(), nullptr) << "the sheet stayed";
        sheet->release();
        frames(3);
        EXPECT_EQ(runningKey(), EatCookieScene::kSceneKey);
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    }
    ASSERT_EQ(service->sent.size(), 1u);
    EXPECT_EQ(service->sent[0].text, localized("@varnel I so love Zuli's Cookies 2 for iOS"));
    EXPECT_EQ(service->sent[0].images, 1u);
}

// Going to a share scene and back builds the eating scene again: the cookie
// comes back as the player left it, bites and all; eat again, or any other
// way in, shows it whole.
TEST_F(ShareScenesTest, TheBittenCookieComesBackFromEveryShareRoute) {
    // One service serves all cases. Only the tweet-sheet case installs it; with no service, the
    // Twitter button leads to the game's own scene.
    auto service = std::make_shared<FakeTweetService>();
    struct Case {
        const char* name;
        bool tweetService;
        void (ShareUI::*tap)(NSObject*);
        const char* shareScene;
        std::function<void(CCScene*)> back;
    };
    // Each route has its own way back: the two scenes' back step, or cancelling the sheet.
    const Case cases[] = {
        {"e-mail", false, &ShareUI::tapEmailButton, EmailScene::kSceneKey,
         [](CCScene* s) { static_cast<EmailScene*>(s)->backToPreviousScene(); }},
        {"in-game Twitter", false, &ShareUI::tapTwitterButton, TwitterScene::kSceneKey,
         [](CCScene* s) { static_cast<TwitterScene*>(s)->backToPreviousScene(); }},
        {"tweet sheet", true, &ShareUI::tapTwitterButton, TwitterIOS5Scene::kSceneKey,
         [](CCScene* s) { static_cast<TwitterIOS5Scene*>(s)->sheet()->cancel(); }},
    };
    const CGSize w = director->winSize();
    const CGPoint centre = CGPointMake(w.width / 2, w.height / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweetService::setShared(c.tweetService ? service : nullptr);
        auto* eating = dynamic_cast<EatCookieScene*>(director->runningScene());
        ASSERT_NE(eating, nullptr);
        // eatAgain makes the cookie whole, so whole is the picture before any bite.
        eating->eatAgain();
        const Raw whole = raw(eating->cookieTexture());
        // Two taps, on the centre and beside it, bite the cookie. The assertion checks that the
        // picture really changed.
        tap(centre);
        tap(CGPointMake(centre.x + 20, centre.y + 10));
        const Raw bitten = raw(eating->cookieTexture());
        ASSERT_NE(bitten.rgba, whole.rgba);

        eating->share();
        ASSERT_NE(eating->shareUI(), nullptr);
        (eating->shareUI()->*c.tap)(nullptr);
        frames(3);
        ASSERT_EQ(runningKey(), c.shareScene);
        c.back(director->runningScene());
        frames(3);
        ASSERT_EQ(runningKey(), EatCookieScene::kSceneKey);
        // The scene is fetched again because coming back builds a new eating scene.
        eating = dynamic_cast<EatCookieScene*>(director->runningScene());
        EXPECT_EQ(raw(eating->cookieTexture()).rgba, bitten.rgba) << "the bites were lost";
        // After eat again, the cookie must match the whole picture taken before the bites.
        eating->eatAgain();
        EXPECT_EQ(raw(eating->cookieTexture()).rgba, whole.rgba);

        // In again from the cookie box: the cookie is whole.
        tap(centre);
        // After the bite just taken, the route through the cookie box must still bring the cookie
        // back whole.
        scenes()->changeSceneWithKey("CookieStorage");
        frames(3);
        toEatingScene();
        eating = dynamic_cast<EatCookieScene*>(director->runningScene());
        ASSERT_NE(eating, nullptr);
        EXPECT_EQ(raw(eating->cookieTexture()).rgba, whole.rgba);
    }
}

// On tablets the wall picture carries the asset scale of 1.2: a backdrop sized
// from that left black bands along the top and the right of the window.
class ShareScenesTabletTest : public ShareScenesTest {
protected:
    // Tablet profile, so the wall picture is drawn with the tablet's asset scale.
    ShareScenesTabletTest() : ShareScenesTest(DeviceProfile::tablet()) {}
};

TEST_F(ShareScenesTabletTest, BehindEachAlertTheWallFillsTheTabletWindow) {
    struct Route {
        const char* name;
        // Enters the share scene and returns it while it waits behind its single alert, or null.
        std::function<CCNode*()> enter;  // the share scene, waiting behind its alert
    };
    const Route routes[] = {
        {"mail without a mail program",
         [this]() -> CCNode* {
             // With no mail program, the e-mail route stops behind the "Mail" alert.
             mail->canOpen = false;
             return share<EmailScene>(&ShareUI::tapEmailButton);
         }},
        {"a tweet sheet that cannot be sent",
         [this]() -> CCNode* {
             // The sheet scene is entered by key, since the panel would not offer it with a
             // service that cannot send.
             auto service = std::make_shared<FakeTweetService>();
             service->can = false;
             TweetService::setShared(service);
             scenes()->changeSceneWithKey(TwitterIOS5Scene::kSceneKey);
             frames(3);
             return dynamic_cast<TwitterIOS5Scene*>(director->runningScene());
         }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        CCNode* scene = r.enter();
        ASSERT_NE(scene, nullptr);
        // Exactly one alert, so the click below answers the one in front of this scene.
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        EXPECT_TRUE(fillsTheWindow(scene)) << "black bands beside the wall";
        // The click leads back. The assertion keeps the next route starting from the eating scene.
        UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
        frames(3);
        ASSERT_EQ(runningKey(), EatCookieScene::kSceneKey);
    }
}

}  // namespace
