// The video-ad manager: when an ad plays by the "rhythm" rule, what it counts,
// and that every request ends with exactly one "removeMeNow" with the music
// resumed and the game no longer busy, also when the ad server never answers
// or the section is not the one that plays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScopedAppHome.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "services/AnalyticsClient.h"
#include "services/NoVideoAdClient.h"
#include "services/VarnelConfigs.h"
#include "services/VideoAdvertisementManager.h"
#include "ui/BusyAgent.h"
#include "ui/UIView.h"

namespace {

// Keeps event names in the order they are logged; sessions are ignored.
class AdRecordingAnalytics : public AnalyticsClient {
public:
    void startSession(const std::string&) override {}
    void logEvent(const std::string& name) override { events.push_back(name); }
    std::vector<std::string> events;
};

// Plays nothing by itself; the test sends the client's reports.
class FakeAdClient : public VideoAdClient {
public:
    // The client makes its own player view and releases it in the destructor. The destructor is
    // protected, so the client ends through release.
    FakeAdClient() : view_(new UIView(CGRectZero)) {}
    UIView* playerView() override { return view_; }
    void startPlaying() override { ++starts; }
    int starts = 0;

protected:
    ~FakeAdClient() override { view_->release(); }

private:
    UIView* view_;
};

class VideoAdTest : public ::testing::Test {
protected:
    // The busy agent is purged first so busy() starts from zero. The built-in text supplies the
    // rhythm and g6 sections each test relies on.
    void SetUp() override {
        BusyAgent::purgeDefaultAgent();
        AnalyticsClient::setShared(&analytics);
        VarnelConfigs::sharedInstance()->configParser(kVarnelConfigsBuiltInText);
        observer = NSNotificationCenter::defaultCenter()->addObserverForName(
            VideoAdvertisementManager::kRemoveMeNowNotification, nullptr, [this](NSNotification*) { ++removeMeNow; });
        // The observer is retained so it outlives the center's handling until TearDown removes and
        // releases it.
        observer->retain();

        manager = new VideoAdvertisementManager();
        // view() is called once here to load the manager's view before any request shows or hides
        // it.
        ASSERT_TRUE(manager->init());
        manager->view();
        manager->setConnectionCheck([this] { return online; });
        manager->setMusicControl([this](bool pause) { music.push_back(pause ? "pause" : "resume"); });
        // The factory checks the ad id and test mode it is given. clients keeps plain pointers to
        // autoreleased objects, so a test that reads a client after the manager lets it go retains
        // it first.
        manager->setClientFactory([this](const std::string& appId, bool testMode) -> VideoAdClient* {
            EXPECT_EQ(appId, "zedevadozodu2_veviva");
            EXPECT_FALSE(testMode);
            auto* client = new FakeAdClient();
            client->autorelease();
            clients.push_back(client);
            return client;
        });
    }
    void TearDown() override {
        // The manager is released before the observer is removed, so a removeMeNow sent while it
        // ends would still be counted.
        manager->release();
        NSNotificationCenter::defaultCenter()->removeObserver(observer);
        observer->release();
        NSRunLoop::mainRunLoop()->cancelAll();
        AnalyticsClient::setShared(nullptr);
        BusyAgent::purgeDefaultAgent();
        VarnelConfigs::purgeSharedInstance();
    }

    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    static int64_t counter(const std::string& key) { return defaults().integerForKey(key); }
    bool busy() const { return BusyAgent::defaultAgent()->busyCount() > 0; }
    // Moving the fake clock alone fires nothing; the single run-loop pass lets timers that are now
    // due run.
    void advance(double seconds) {
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // The request has ended as a request must end.
    void expectEnded(int requests) {
        EXPECT_EQ(removeMeNow, requests);
        EXPECT_FALSE(manager->isPending());
        EXPECT_FALSE(busy());
        EXPECT_TRUE(manager->view()->isHidden());
        EXPECT_EQ(manager->loadingSpinner(), nullptr);
        EXPECT_EQ(manager->client(), nullptr);
    }

    LogCapture log;
    ScopedAppHome home;
    ns::ScopedFakeClock clock;
    AdRecordingAnalytics analytics;
    NSObject* observer = nullptr;
    VideoAdvertisementManager* manager = nullptr;
    std::vector<FakeAdClient*> clients;
    std::vector<std::string> music;
    bool online = true;
    int removeMeNow = 0;
};

// The built-in rhythm section is initial 1, interval 1, max 0, so the first request plays and each
// counter becomes 1.
TEST_F(VideoAdTest, FreshInstallPlaysOneAdAtTheFirstRequestAndNoneAfter) {
    manager->playVideoAdforSection("rhythm");
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0]->starts, 1);
    EXPECT_TRUE(manager->isPending());
    EXPECT_FALSE(manager->view()->isHidden());
    EXPECT_TRUE(busy());
    EXPECT_EQ(music, std::vector<std::string>{"pause"});
    EXPECT_EQ(removeMeNow, 0) << "the scene waits while the ad plays";
    EXPECT_EQ(counter("rhythmPlayedCounter_rhythm"), 1);
    EXPECT_EQ(counter("MaxPopUpOnRhythm"), 1);
    EXPECT_EQ(counter("numOfTimesShownRhythm"), 1);

    // The spinner comes 3 s into the request.
    advance(2.9);
    EXPECT_EQ(manager->loadingSpinner(), nullptr);
    advance(0.2);
    ASSERT_NE(manager->loadingSpinner(), nullptr);

    FakeAdClient* client = clients[0];
    // Preloading is what puts the player view on screen; the shutdown that follows ends the
    // request.
    client->delegate()->adPreloaded();
    EXPECT_TRUE(manager->isPlayerShown());
    EXPECT_NE(client->playerView()->superview(), nullptr);
    client->delegate()->adVideoStarted(0);
    client->delegate()->adVideoFinished(0);
    client->delegate()->adPlayerShutdown();
    expectEnded(1);
    EXPECT_EQ(music, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_EQ(client->playerView()->superview(), nullptr);
    EXPECT_EQ(analytics.events, (std::vector<std::string>{"ShowAds", "ShowRhythm", "PlayMovie", "preloadComplete",
                                                          "videoAdStarted", "videoAdFinished", "playerShutdown"}));

    // The maximum of 0 has been passed: the next request ends at once.
    manager->playVideoAdforSection("rhythm");
    EXPECT_EQ(clients.size(), 1u);
    expectEnded(2);
    // The shown counter goes up on every request, including one that ends without an ad.
    EXPECT_EQ(counter("numOfTimesShownRhythm"), 2);
    EXPECT_TRUE(log.contains("No adds"));
}

// wantChances is numOfTimesShownRhythm after one request. playedKey names a played counter
// expected to read 1.
struct NoAdCase {
    const char* name;
    const char* section;
    bool online;
    const char* config;  // nullptr: the built-in configuration
    int64_t wantChances;
    const char* playedKey;  // nullptr: none counted
};
void PrintTo(const NoAdCase& c, std::ostream* os) { *os << c.name; }

class VideoAdWithoutPlay : public VideoAdTest, public ::testing::WithParamInterface<NoAdCase> {};

TEST_P(VideoAdWithoutPlay, EndsTheRequestAtOnce) {
    const NoAdCase& c = GetParam();
    online = c.online;
    if (c.config) VarnelConfigs::sharedInstance()->configParser(c.config);
    manager->playVideoAdforSection(c.section);
    // No client is made and the music is never paused, yet the request must still end in the usual
    // way.
    EXPECT_TRUE(clients.empty());
    EXPECT_EQ(music, std::vector<std::string>{});
    expectEnded(1);
    EXPECT_EQ(counter("numOfTimesShownRhythm"), c.wantChances);
    if (c.playedKey) { EXPECT_EQ(counter(c.playedKey), 1); }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoAdWithoutPlay,
    ::testing::Values(
        NoAdCase{"Offline", "rhythm", false, nullptr, 1, nullptr},
        NoAdCase{"UnknownSection", "nosuch", true, nullptr, 1, nullptr},
        NoAdCase{"DisabledSection", "rhythm", true, "name=rhythm;;;enable=false;;;initial=1;;;interval=1;;;max=0;;;\n",
                 1, nullptr},
        // Another section that passes the rule counts its play but has nothing to play.
        NoAdCase{"OtherSectionPassingTheRule", "g6", true, nullptr, 1, "g6PlayedCounter_g6"}),
    [](const ::testing::TestParamInfo<NoAdCase>& info) { return std::string(info.param.name); });

struct EndingCase {
    const char* name;
    std::function<void(VideoAdClientDelegate*)> reports;
    bool wantShutdownEvent;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class VideoAdEnding : public VideoAdTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(VideoAdEnding, EndsOnceWithMusicBackAndNothingBusy) {
    const EndingCase& c = GetParam();
    manager->playVideoAdforSection("rhythm");
    ASSERT_EQ(clients.size(), 1u);
    FakeAdClient* client = clients[0];
    // The retain keeps the client alive after the manager lets it go, so its delegate can still be
    // read below.
    client->retain();
    c.reports(client->delegate());
    // The request ends by the player's shutdown or, when the server gave no answer, by the time-out.
    advance(VideoAdvertisementManager::kNoResponseTimeout + 1);
    expectEnded(1);
    EXPECT_EQ(music, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_EQ(client->delegate(), nullptr) << "the manager let the client go";
    // In these cases the playerShutdown event is logged only where adPreloaded came first.
    EXPECT_EQ(std::count(analytics.events.begin(), analytics.events.end(), "playerShutdown"),
              c.wantShutdownEvent ? 1 : 0);
    client->release();
}

INSTANTIATE_TEST_SUITE_P(
    Reports, VideoAdEnding,
    ::testing::Values(
        EndingCase{"NoAdAvailable",
                   [](VideoAdClientDelegate* d) {
                       d->adNotAvailable();
                       d->adPlayerShutdown();
                   },
                   false},
        EndingCase{"CannotPlayMovie",
                   [](VideoAdClientDelegate* d) {
                       d->adPreloaded();
                       d->adClientReported("cannotPlayMovie");
                       d->adPlayerShutdown();
                   },
                   true},
        EndingCase{"NoServerResponseAndNoShutdown", [](VideoAdClientDelegate* d) { d->adServerDidNotRespond(); },
                   false},
        EndingCase{"NoServerResponseThenShutdown",
                   [](VideoAdClientDelegate* d) {
                       d->adServerDidNotRespond();
                       d->adPlayerShutdown();
                   },
                   false},
        EndingCase{"LandingPage",
                   [](VideoAdClientDelegate* d) {
                       d->adPreloaded();
                       d->adWillPresentLandingPage(0);
                       d->adDidDismissLandingPage(0);
                       d->adPlayerShutdown();
                   },
                   true}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// NoVideoAdClient reports no ad on a later run-loop pass rather than inside playVideoAdforSection,
// so removeMeNow is still 0 right after the call.
TEST_F(VideoAdTest, TheLinuxClientOffersNoAdAndTheRequestStillEnds) {
    manager->setClientFactory([](const std::string&, bool) -> VideoAdClient* { return NoVideoAdClient::create(); });
    manager->playVideoAdforSection("rhythm");
    EXPECT_EQ(removeMeNow, 0);
    NSRunLoop::mainRunLoop()->runOnce();
    expectEnded(1);
    EXPECT_EQ(music, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_TRUE(log.contains("noAdAvailable"));
    // Nothing is left to fire later.
    advance(VideoAdvertisementManager::kSpinnerDelay + VideoAdvertisementManager::kNoResponseTimeout);
    expectEnded(1);
}

// With didReset set, the stored played count of 4 starts over: this play leaves it at 1 and clears
// didReset.
TEST_F(VideoAdTest, ARemoteConfigurationChangeStartsThePlayedCounterOver) {
    defaults().setInteger(4, "rhythmPlayedCounter_rhythm");
    defaults().setBool(true, "didReset");
    manager->playVideoAdforSection("rhythm");
    EXPECT_FALSE(defaults().boolForKey("didReset"));
    EXPECT_EQ(counter("rhythmPlayedCounter_rhythm"), 1);
    clients[0]->delegate()->adPlayerShutdown();
    expectEnded(1);
}

}  // namespace
