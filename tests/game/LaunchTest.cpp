// The application delegate: the launch counters over first, second and
// hundredth launches and across restarts, the settings registered as
// defaults, the online services called in order, what the launch builds
// (window, GL view, ad view, loading scene), the device rules, and the
// lifecycle callbacks reaching the director and the services.
#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "AppExit.h"
#include "AppHeap.h"
#include "CCLabelTTF.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "DeathTestHome.h"
#include "FakeFacebookClient.h"
#include "LaunchTestSupport.h"
#include "scenes/LoadingScene.h"
#include "Platforms/Linux/CCDirectorFrameLoop.h"
#include "Platforms/Linux/EAGLView.h"
#include "RootViewController.h"
#include "data/UserData.h"
#include "device/DeviceProfile.h"
#include "foundation/LogLevels.h"
#include "foundation/NSFileManager.h"
#include "foundation/PlistValue.h"
#include "foundation/Sanitizers.h"
#include "services/GameConfigParser.h"
#include "services/LocalNotificationCenter.h"
#include "services/MailingListManager.h"
#include "services/VarnelConfigs.h"
#include "services/VideoAdvertisementManager.h"
#include "services/vnFacebookManager.h"
#include "services/vnFeaturedAppManager.h"
#include "services/vnUDID.h"
#include "shell/GameConstants.h"

using namespace launchfx;

namespace {
// A reminder due long after the test.
ScheduledNotification farReminder() {
    ScheduledNotification n;
    n.fireDate = 1e10;
    n.alertBody = "Bake!";
    return n;
}

// Whether the user-defaults file itself holds the key (registered defaults are never written).
bool storedInFile(const std::string& key) {
    NSUserDefaults::standardUserDefaults().synchronize();
    PlistValue file = PlistValue::readFile(NSUserDefaults::filePath());
    return file.isDict() && !file[key].isNull();
}

}  // namespace

// --- launch counters

struct CounterCase {
    const char* name;
    std::optional<int64_t> logCount;  // stored before the launch; nullopt: never set
    std::optional<int> eventCounter;  // "eventlogCounter"
    int wantLogCount;
    bool wantFirstLaunchValues;
    int wantEventCounter;
    bool wantNewUserEvent;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class LaunchCounters : public LaunchTestBase, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(LaunchCounters, AreUpdatedFromWhatTheLaunchReads) {
    const CounterCase& c = GetParam();
    if (c.logCount) defaults().setInteger(*c.logCount, kDefaultsLogCount);
    if (c.eventCounter) defaults().setInteger(*c.eventCounter, kDefaultsEventLogCounter);
    // What an earlier run left; only a first launch writes over it.
    defaults().setInteger(7, kDefaultsSelectedIndex);
    defaults().setBool(true, kDefaultsMailingForSubmitted);
    defaults().setString("zuli@example.com", kDefaultsFirstEmail);
    defaults().synchronize();

    launch();

    EXPECT_EQ(defaults().integerForKey(kDefaultsLogCount), c.wantLogCount);
    EXPECT_EQ(defaults().integerForKey(kDefaultsEventLogCounter), c.wantEventCounter);
    EXPECT_EQ(newUserEventsSent(), c.wantNewUserEvent ? 1 : 0);
    if (c.wantFirstLaunchValues) {
        EXPECT_EQ(defaults().integerForKey(kDefaultsSelectedIndex), 1);
        EXPECT_FALSE(defaults().boolForKey(kDefaultsMailingForSubmitted));
        EXPECT_TRUE(defaults().objectForKey(kDefaultsFirstEmail).isString());
        EXPECT_EQ(defaults().stringForKey(kDefaultsFirstEmail), "");
    } else {
        EXPECT_EQ(defaults().integerForKey(kDefaultsSelectedIndex), 7);
        EXPECT_TRUE(defaults().boolForKey(kDefaultsMailingForSubmitted));
        EXPECT_EQ(defaults().stringForKey(kDefaultsFirstEmail), "zuli@example.com");
    }
    // Written to the file at once: a crash later in the run keeps the count.
    EXPECT_TRUE(storedInFile(kDefaultsLogCount));
}

INSTANTIATE_TEST_SUITE_P(
    Launches, LaunchCounters,
    ::testing::Values(CounterCase{"first", std::nullopt, std::nullopt, 1, true, 1, true},
                      CounterCase{"second", 1, 1, 2, false, 2, true},
                      CounterCase{"third", 2, 2, 3, false, 2, false},
                      CounterCase{"hundredth", 99, 2, 100, false, 2, false},
                      CounterCase{"afterTheHundredth", 100, 2, 1, false, 2, false},
                      CounterCase{"logCountStoredAsZero", 0, 0, 1, true, 1, true},
                      // Outside the cycle: back to its start, without overflowing.
                      CounterCase{"logCountAtTheLargestInteger", INT64_MAX, 2, 1, false, 2, false},
                      CounterCase{"logCountPastTheCycle", 150, 2, 1, false, 2, false},
                      CounterCase{"logCountNegative", -5, 2, 1, false, 2, false}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

class Launch : public LaunchTestBase {};

TEST_F(Launch, RestartsCountUpAndAskForTheNewUserEventOnlyTwice) {
    // Refused, so that the second launch asks again.
    server.setScriptReply("logEvent.php", FakeReply::text("Error::0000001\n"));
    std::vector<int> logCounts, eventCounters, newUserEvents;
    for (int run = 0; run < 3; ++run) {
        launch();
        newUserEvents.push_back(newUserEventsSent());
        quit();
        logCounts.push_back(int(defaults().integerForKey(kDefaultsLogCount)));
        eventCounters.push_back(int(defaults().integerForKey(kDefaultsEventLogCounter)));
    }
    EXPECT_EQ(logCounts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(eventCounters, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(newUserEvents, (std::vector<int>{1, 1, 0}));
}

// --- the two settings

struct SettingCase {
    const char* name;
    std::optional<bool> stored;
    bool want;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class LaunchSettings : public LaunchTestBase, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(LaunchSettings, AreOnWhenNeverSetAndKeepThePlayersChoice) {
    const SettingCase& c = GetParam();
    for (const char* key : {kDefaultsSoundIsOn, kDefaultsTransition}) {
        SCOPED_TRACE(key);
        if (c.stored) defaults().setBool(*c.stored, key);
        defaults().synchronize();
        launch();
        EXPECT_EQ(defaults().boolForKey(key), c.want);
        // A default answers until the player chooses; it is never written.
        EXPECT_EQ(storedInFile(key), c.stored.has_value());
        quit();
        defaults().removeObjectForKey(key);
        defaults().synchronize();
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LaunchSettings,
                         ::testing::Values(SettingCase{"neverSet", std::nullopt, true},
                                           SettingCase{"switchedOff", false, false},
                                           SettingCase{"switchedOn", true, true}),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(Launch, APlayersTransitionChoiceSurvivesARestart) {
    launch();
    defaults().setBool(false, kDefaultsTransition);  // as the options scene does
    defaults().setBool(false, kDefaultsSoundIsOn);
    quit();

    launch();
    EXPECT_FALSE(defaults().boolForKey(kDefaultsTransition));
    EXPECT_FALSE(defaults().boolForKey(kDefaultsSoundIsOn));
    frame();
    scenes()->changeSceneWithKey("MainMenuScene");
    frame();
    EXPECT_EQ(runningKey(), "MainMenuScene") << "changed plainly, without a cross-fade";
    EXPECT_FALSE(scenes()->transition());
}

// --- services

TEST_F(Launch, ConfiguresTheOnlineServices) {
    launch();
    VideoAdvertisementManager* ads = delegate->videoAdMan();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->view()->superview(), director->openGLView());
    vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance();
    EXPECT_FALSE(featured->isLandscapeOrientation());
    EXPECT_FALSE(featured->isAutoRotateEnabled());
    EXPECT_EQ(featured->appId(), "700000002");
    MailingListManager* mailing = MailingListManager::sharedManager();
    ASSERT_NE(mailing, nullptr);
    EXPECT_EQ(mailing->gameType(), 1);
    EXPECT_EQ(mailing->appId(), "vararuzirod2");
}

TEST_F(Launch, AsksForBothConfigurationsAtOnce) {
    launch();
    auto sent = [this](const char* script) { return server.requestsTo(std::string("/varnelPlatform/") + script); };
    ASSERT_TRUE(pumpUntil(
        [&] { return !VarnelConfigs::sharedInstance()->loading() && !sent("getGameConfig.php").empty(); }));
    std::vector<RecordedRequest> general = sent("v2getGeneralConfig.php");
    ASSERT_EQ(general.size(), 1u);
    EXPECT_EQ(general[0].queryRaw,
              (FakeFieldList{{"appName", "com.vararuzirod.cookies2"}, {"uid", vnUDID::defaultUdid()->getUdid()}}));
    EXPECT_EQ(sent("getGameConfig.php")[0].queryRaw, (FakeFieldList{{"appName", "com.vararuzirod.cookies2"}}));
}

TEST_F(Launch, KeepsRunningWhenEveryScriptAnswersAGzipBombAndKeepsNoneOfIt) {
    for (const char* script : {"v2getGeneralConfig.php", "getGameConfig.php", "logEvent.php", "submitErrorLog.php",
                               "submitCrashLog.php", "v2getFeaturedApp.php"})
        server.setScriptReply(script, FakeHostile::gzipBomb(uint64_t(1) << 30));
    LogCapture log;
    launch();
    ASSERT_TRUE(pumpUntil([] { return !VarnelConfigs::sharedInstance()->loading(); }));
    frames(60);
    ASSERT_TRUE(pumpUntil([] { return !GameConfigParser::sharedInstance()->loading(); }));
    frame();
    EXPECT_FALSE(runningKey().empty());
    EXPECT_FALSE(server.requestsTo("/varnelPlatform/v2getGeneralConfig.php").empty());
    EXPECT_FALSE(storedInFile(kDefaultsResultFromLink));
    quit();
    EXPECT_LT(fs::file_size(NSUserDefaults::filePath()), 16u * 1024);
    size_t logged = 0;
    for (const std::string& line : log.lines) logged += line.size();
    EXPECT_LT(logged, 64u * 1024) << "the log took the replies in";
}

// --- what the launch builds

TEST_F(Launch, BuildsTheWindowTheGLViewAndTheAdViewAndRunsTheLoadingScene) {
    launch();
    EAGLView* glView = director->openGLView();
    ASSERT_NE(glView, nullptr);
    EXPECT_EQ(glView->pixelFormat(), kEAGLColorFormatRGB565);
    EXPECT_EQ(glView->depthFormat(), 0u);
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1.0 / 60);
    EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_TRUE(CCTexture2D::PVRImagesHavePremultipliedAlpha());

    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(app()->keyWindow(), delegate->window());
    ASSERT_NE(delegate->viewController(), nullptr);
    EXPECT_TRUE(delegate->viewController()->wantsFullScreenLayout());
    EXPECT_EQ(delegate->viewController()->view(), glView);
    EXPECT_EQ(glView->superview(), delegate->window());

    // The ad view lies over the game, covers it and lets touches through.
    ASSERT_NE(delegate->videoAdMan(), nullptr);
    UIView* ads = delegate->videoAdMan()->view();
    EXPECT_EQ(ads->superview(), glView);
    EXPECT_EQ(glView->subviews().back(), ads);
    EXPECT_EQ(ads->frame().size.width, glView->bounds().size.width);
    EXPECT_EQ(ads->frame().size.height, glView->bounds().size.height);
    EXPECT_FALSE(ads->isOpaque());
    EXPECT_EQ(delegate->window()->hitTest(CGPointMake(160, 240)), glView);

    EXPECT_EQ(scenes()->currentScene(), "LoadingScene");
    frame();
    EXPECT_EQ(runningKey(), "LoadingScene");
    EXPECT_NE(director->runningScene()->getChildByTag(LoadingScene::kWorldLayerTag), nullptr)
        << "loadSystem ran on entry";
}

// --- the device

struct DeviceCase {
    const char* name;
    DeviceProfile profile;
    float wantContentScale;
};

DeviceProfile tabletAtScale2() {
    DeviceProfile p = DeviceProfile::tablet();
    p.scale = 2;
    return p;
}

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class LaunchDevice : public LaunchTestBase, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(LaunchDevice, DoubleResolutionIsAskedForOnlyOnPhones) {
    ScopedDeviceProfile device(GetParam().profile);
    launch();
    EXPECT_FLOAT_EQ(director->contentScaleFactor(), GetParam().wantContentScale);
    quit();
}

// The managers are loaded before the GL view exists; the scenes are not: they
// are as large as the director's window, which it knows from its view.
TEST_P(LaunchDevice, TheScenesAreMadeOnceTheDirectorHasItsViewAndFillTheWindow) {
    ScopedDeviceProfile device(GetParam().profile);
    struct Made {
        std::string key;
        bool directorHadView;
        CGSize size;
    };
    std::vector<Made> made;
    GameScene::setObserver([&](GameScene* scene, const std::string& event) {
        if (event != "setSceneManager") return;
        CCDirector* d = CCDirector::sharedDirector();
        made.push_back({scene->sceneKey(), d->openGLView() != nullptr, scene->contentSize()});
    });
    launch();
    GameScene::setObserver({});
    ASSERT_FALSE(made.empty());
    const CGSize window = director->winSize();
    EXPECT_GT(window.width, 0);
    for (const Made& m : made) {
        EXPECT_TRUE(m.directorHadView) << m.key;
        EXPECT_EQ(m.size, window) << m.key;
    }
    quit();
}

INSTANTIATE_TEST_SUITE_P(Devices, LaunchDevice,
                         ::testing::Values(DeviceCase{"phoneHD", DeviceProfile::phoneHD(), 2.0f},
                                           DeviceCase{"phone", DeviceProfile::phone(), 1.0f},
                                           DeviceCase{"tablet", DeviceProfile::tablet(), 1.0f},
                                           DeviceCase{"tabletAtScale2", tabletAtScale2(), 1.0f}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST(LaunchRotation, PhonesNeverRotateTabletsOnlyBetweenPortraits) {
    struct Case {
        DeviceProfile profile;
        UIInterfaceOrientation orientation;
        bool want;
    } cases[] = {
        {DeviceProfile::phone(), UIInterfaceOrientationPortrait, false},
        {DeviceProfile::phoneHD(), UIInterfaceOrientationPortraitUpsideDown, false},
        {DeviceProfile::phoneHD(), UIInterfaceOrientationLandscapeLeft, false},
        {DeviceProfile::tablet(), UIInterfaceOrientationPortrait, true},
        {DeviceProfile::tablet(), UIInterfaceOrientationPortraitUpsideDown, true},
        {DeviceProfile::tablet(), UIInterfaceOrientationLandscapeRight, false},
        {DeviceProfile::tablet(), UIInterfaceOrientationLandscapeLeft, false},
    };
    auto* controller = new RootViewController();
    for (const Case& c : cases) {
        ScopedDeviceProfile device(c.profile);
        SCOPED_TRACE(c.profile.name + " orientation " + std::to_string(int(c.orientation)));
        EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(c.orientation), c.want);
    }
    controller->release();
}

// --- lifecycle

TEST_F(Launch, ActiveAndInactivePauseAndResumeTheDirector) {
    launch();
    delegate->applicationWillResignActive(app());
    EXPECT_TRUE(director->isPaused());
    delegate->applicationDidBecomeActive(app());
    EXPECT_FALSE(director->isPaused());
}

TEST_F(Launch, BackgroundStopsTheFramesAndPurgesUnusedPicturesForegroundStartsThem) {
    launch();
    auto* displayLinked = dynamic_cast<CCDirectorDisplayLink*>(director);
    ASSERT_NE(displayLinked, nullptr);
    ASSERT_NE(displayLinked->displayLink(), nullptr) << "running since the loading scene";
    ASSERT_NE(CCTextureCache::sharedTextureCache()->addImage("bricksBG.png"), nullptr);
    pool.drain();  // only the cache holds it now
    // Offline there is no promotion day: both ways the cross-promotion drops its reminders.
    vnFeaturedAppManager::sharedInstance()->setConnectionCheck([] { return false; });
    LocalNotificationCenter& reminders = LocalNotificationCenter::shared();

    LogCapture quiet;
    reminders.schedule(farReminder());
    delegate->applicationDidEnterBackground(app());
    EXPECT_EQ(displayLinked->displayLink(), nullptr);
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("bricksBG.png"), nullptr);
    EXPECT_TRUE(reminders.scheduled().empty());

    reminders.schedule(farReminder());
    delegate->applicationWillEnterForeground(app());
    EXPECT_NE(displayLinked->displayLink(), nullptr);
    EXPECT_TRUE(reminders.scheduled().empty());
}

TEST_F(Launch, AMemoryWarningPurgesTheEnginesCaches) {
    launch();
    ASSERT_NE(CCTextureCache::sharedTextureCache()->addImage("bricksBG.png"), nullptr);
    pool.drain();  // only the cache holds it now
    delegate->applicationDidReceiveMemoryWarning(app());
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("bricksBG.png"), nullptr);
}

// A notification handed over while the game runs on screen, focused or not,
// was opened by nobody: it never pops the promotion up.
TEST_F(Launch, ALocalNotificationWhileTheGameRunsGoesToTheCrossPromotionAsReceived) {
    launch();
    // Offline, so that a notification taken as opened would ask for a connection.
    vnFeaturedAppManager::sharedInstance()->setConnectionCheck([] { return false; });
    struct Case {
        UIApplicationState state;
        bool dropsTheReminders;  // received while playing
        bool asksToConnect;      // opened the game: the promotion, which needs the internet
    } cases[] = {
        {UIApplicationStateActive, true, false},
        {UIApplicationStateInactive, true, false},
    };
    auto* notification = new UILocalNotification();
    notification->alertBody = "Bake!";
    UIApplicationState saved = app()->applicationState();
    LocalNotificationCenter& reminders = LocalNotificationCenter::shared();
    LogCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        reminders.cancelAll();
        reminders.schedule(farReminder());
        app()->setApplicationState(c.state);
        delegate->applicationDidReceiveLocalNotification(app(), notification);
        EXPECT_EQ(reminders.scheduled().empty(), c.dropsTheReminders);
        const auto& alerts = UIAlertView::visibleAlerts();
        const bool asked = std::any_of(alerts.begin(), alerts.end(), [](UIAlertView* a) {
            return a->title() == "No Internet Connection Detected";
        });
        EXPECT_EQ(asked, c.asksToConnect);
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
    }
    reminders.cancelAll();
    app()->setApplicationState(saved);
    notification->release();
}

TEST_F(Launch, TheFacebookSessionStartsWithTheBundlesAppIdAndOnlyItsSchemeReachesIt) {
    FakeFacebookClient* client = FakeFacebookClient::client();
    vnFacebookManager::sharedInstance()->setClient(client);
    launch();
    const std::string appId = vnFacebookManager::sharedInstance()->fbAppId();
    ASSERT_FALSE(appId.empty()) << "the bundle names no Facebook application";
    EXPECT_EQ(client->calls, (std::vector<std::string>{"createSession " + appId + " vorezuzuzedari",
                                                       "openSessionWithoutLoginUI"}));
    const std::string url = "fb" + appId + "vorezuzuzedari://authorize#code=x";
    for (bool handled : {false, true}) {
        SCOPED_TRACE(handled);
        client->openURLAnswer = handled;
        client->openedURLs.clear();
        EXPECT_EQ(delegate->applicationHandleOpenURL(app(), url), handled);
        EXPECT_EQ(delegate->applicationOpenURL(app(), url, "com.apple.mobilesafari", nullptr), handled);
        EXPECT_EQ(client->openedURLs, std::vector<std::string>(2, url));
    }
    client->openedURLs.clear();
    EXPECT_FALSE(delegate->applicationHandleOpenURL(app(), "https://example.com/?fb" + appId + "vorezuzuzedari"));
    EXPECT_FALSE(delegate->applicationOpenURL(app(), "fb" + appId + "://authorize", "", nullptr));
    EXPECT_TRUE(client->openedURLs.empty()) << "another scheme reached the session";
}

TEST_F(Launch, ASignificantTimeChangeZeroesTheNextFrameTime) {
    launch();
    frame();
    EXPECT_FALSE(director->nextDeltaTimeZero());
    delegate->applicationSignificantTimeChange(app());
    EXPECT_TRUE(director->nextDeltaTimeZero());
}

TEST_F(Launch, TerminationPlansTheRemindersAndFinishesAPendingSaveBeforeTheDirectorEnds) {
    launch();
    frame();
    UserData* user = root()->userData();
    user->finishPendingSaves();  // the launch's own save
    std::atomic<int> written{0};
    user->setArchiveWriter([&written](const std::string& path, const PlistValue::Bytes& bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still writing when the window closes
        written++;
        return ns::writeFileAtomically(path, bytes);
    });
    user->saveGameState();
    user->saveGameState();  // one more queued behind it

    // Offline there is no promotion day: planning at the end drops the reminders.
    vnFeaturedAppManager::sharedInstance()->setConnectionCheck([] { return false; });
    LocalNotificationCenter& reminders = LocalNotificationCenter::shared();
    reminders.schedule(farReminder());
    LogCapture quiet;
    delegate->applicationWillTerminate(app());
    EXPECT_EQ(written.load(), 2);
    EXPECT_TRUE(reminders.scheduled().empty()) << "the promotion's reminders are planned at the end too";
    EXPECT_FALSE(user->isSaving());
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->openGLView(), nullptr);
    EXPECT_EQ(delegate->window(), nullptr);
    EXPECT_EQ(delegate->viewController(), nullptr);

    delegate->release();
    delegate = nullptr;
}

// The process ends without its exit handlers once the run is over: what the
// quit writes is on disk all the same. The child is a fresh run of this
// binary working in this test's home.
TEST_F(Launch, WhatTheQuitWritesOutlivesTheProcessEnd) {
    const DeathTestHome home;
    ASSERT_FALSE(home.path().empty());
    const std::string logPath = home.path() + "/quit.log";
    EXPECT_EXIT(
        {
            ns::setAppHomePath(home.path());
            NSUserDefaults::resetStandardUserDefaults();
            ns::setLogFile(logPath);
            launch();
            frame();
            UserData* user = root()->userData();
            user->finishPendingSaves();  // the launch's own save
            fs::remove(UserData::savePath());
            user->setArchiveWriter([](const std::string& path, const PlistValue::Bytes& bytes) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still writing at the quit
                return ns::writeFileAtomically(path, bytes);
            });
            user->saveGameState();
            defaults().setString("kept", "zcLastWords");  // left to the quit to write
            vnFeaturedAppManager::sharedInstance()->setConnectionCheck([] { return false; });
            delegate->applicationWillTerminate(app());
            NSLog("the last line");
            // Under the sanitizers it answers instead; their leak check of a half-reset child is not this test's.
            _exit(AppExit::end(0));
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_TRUE(fs::exists(UserData::savePath())) << "the save made right before the quit";
    PlistValue stored = PlistValue::readFile(NSUserDefaults::filePath());
    EXPECT_TRUE(stored.isDict() && !stored["zcLastWords"].isNull()) << "the user defaults";
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("the last line"), std::string::npos) << "the log file: " << text.str();
}

TEST_F(Launch, ReleasingTheDelegateEndsTheDirector) {
    launch();
    frame();
    delegate->release();
    delegate = nullptr;
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->openGLView(), nullptr);
}

// The heap main sets up first: pictures of a few megabytes come from a heap
// that is kept, not from fresh mappings unmapped again at every free; huge
// pages are asked for during the launch only. Each case runs in a fresh run of
// the test binary, as main sets the heap up before any thread has allocated:
// in a process where earlier tests' threads made arenas of their own, a new
// thread takes one of those whatever the settings, and the settings would
// reach every test after it.
namespace {
// The address sanitizer's allocator takes none of them.
bool allocatorTakesSettings() { return !ZC_ADDRESS_SANITIZER; }

constexpr int kSkippedInChild = 77;

// In the fresh run: the checks, then what failed told on standard error.
template <class Checks>
[[noreturn]] void runChecksAndExit(Checks& checks) {
    bool skipped = false;
    checks(skipped);
    const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    std::_Exit(result.Failed() ? 1 : skipped ? kSkippedInChild : 0);
}

// Runs `checks` in a fresh run of the binary; what fails there fails the test
// here, with its text. Checks that cannot run there set their `skipped`, and
// the test is skipped for `whySkipped` (only the exit status comes back).
template <class Checks>
void inFreshProcess(Checks checks, const char* whySkipped = "") {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int status = -1;
    auto passedOrSkipped = [&status](int s) {
        status = s;
        return WIFEXITED(s) && (WEXITSTATUS(s) == 0 || WEXITSTATUS(s) == kSkippedInChild);
    };
    EXPECT_EXIT(runChecksAndExit(checks), passedOrSkipped, "");
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkippedInChild) GTEST_SKIP() << whySkipped;
}

// The kernel's flags for the mapping holding the address ("hg": huge pages
// asked for, "nh": refused), from /proc/self/smaps.
std::string mappingFlags(uintptr_t address) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
            inside = address >= from && address < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + " ";
        }
    }
    return "";
}
}  // namespace

TEST(LaunchHeap, ReserveOutOfRangeIsRefused) {
    EXPECT_FALSE(AppHeap::prepare(0));
    EXPECT_FALSE(AppHeap::prepare(2 * AppHeap::kLargestHeapBlock + 1));
}

TEST(LaunchHeap, PicturesComeFromTheKeptHeapAndAreReused) {
    if (!allocatorTakesSettings()) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
    inFreshProcess([](bool&) {
        constexpr size_t kPicture = size_t(4) << 20;  // 1024 x 1024 RGBA
        ASSERT_TRUE(AppHeap::prepare(AppHeap::kLaunchReserve));
        const struct mallinfo2 before = mallinfo2();
        EXPECT_GE(before.arena, AppHeap::kLaunchReserve);

        void* picture = std::malloc(kPicture);
        ASSERT_NE(picture, nullptr);
        std::memset(picture, 0x5a, kPicture);
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd) << "the picture got a mapping of its own";
        std::free(picture);
        // Within less than a picture: small blocks may come and go meanwhile,
        // never a whole picture's worth.
        const auto keptHeap = [&] { return std::abs(double(mallinfo2().arena) - double(before.arena)) < kPicture; };
        EXPECT_TRUE(keptHeap()) << "the heap was given back";

        // The next picture takes the same memory: the heap does not grow.
        void* next = std::malloc(kPicture);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(keptHeap()) << "the heap grew";
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd);
        std::free(next);

        // A loader thread's picture too: no arena of its own.
        std::thread([] { std::free(std::malloc(kPicture)); }).join();
        EXPECT_TRUE(keptHeap()) << "the thread made a heap of its own";
        EXPECT_EQ(mallinfo2().hblkhd, before.hblkhd);
        AppHeap::endLaunch();
    });
}

// Huge pages for the launch; once it ends, play faults small pages again
// (a huge-page fault may stall the faulting thread while the kernel compacts).
TEST(LaunchHeap, HugePagesAreAskedForUntilTheLaunchEnds) {
    if (!allocatorTakesSettings()) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
    inFreshProcess([](bool& skipped) {
        ASSERT_TRUE(AppHeap::prepare(AppHeap::kLaunchReserve));
        if (!AppHeap::launchAdviceHeld()) {
            skipped = true;
            return;
        }
        // Inside the advised range: past the heap's first 2 MiB boundary.
        const auto inHeap = reinterpret_cast<uintptr_t>(sbrk(0)) - 1;
        EXPECT_NE(mappingFlags(inHeap).find(" hg "), std::string::npos) << mappingFlags(inHeap);

        AppHeap::endLaunch();
        EXPECT_FALSE(AppHeap::launchAdviceHeld());
        const std::string after = mappingFlags(inHeap);
        EXPECT_EQ(after.find(" hg "), std::string::npos) << after;
        EXPECT_NE(after.find(" nh "), std::string::npos) << after;
        // The heap and what it holds stay usable.
        void* block = std::malloc(size_t(1) << 20);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, size_t(1) << 20);
        std::free(block);
        AppHeap::endLaunch();  // a second end changes nothing
    }, "no transparent huge pages on this system");
}
