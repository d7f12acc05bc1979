// The loading scene: where its pieces stand by device class, memory and
// language; the dance 1.5 s and the main menu 4.0 s after the end of loading
// (not after the scene appeared), once; the music and the requests of the
// loading; and a configuration request that hangs leaves the frames running.
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCSprite.h"
#include "MenuTestSupport.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "device/DeviceProfile.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainMenuScene.h"
#include "services/vnCrashLogger.h"
#include "ui/UITouch.h"

using namespace menufx;

namespace {

struct LoadingDevice {
    int deviceClass;
    bool largeMemory, chinese;
};

// The pieces of two layouts that stand or scale differently.
std::set<std::string> differences(const LoadingScene::Layout& a, const LoadingScene::Layout& b) {
    std::set<std::string> out;
    auto point = [&](const char* name, CGPoint p, CGPoint q) {
        if (p.x != q.x || p.y != q.y) out.insert(name);
    };
    auto number = [&](const char* name, float p, float q) {
        if (p != q) out.insert(name);
    };
    point("logo", a.logo, b.logo);
    point("roof", a.roof, b.roof);
    point("arrow", a.arrow, b.arrow);
    point("arrowAnchor", a.arrowAnchor, b.arrowAnchor);
    point("circle", a.circle, b.circle);
    point("startHint", a.startHint, b.startHint);
    point("zuli", a.zuli, b.zuli);
    number("logoScale", a.logoScale, b.logoScale);
    number("zuliScale", a.zuliScale, b.zuliScale);
    number("backgroundScale", a.backgroundScaleX, b.backgroundScaleX);
    number("backgroundScale", a.backgroundScaleY, b.backgroundScaleY);
    return out;
}

// What one step in device class, memory or language changes, and nothing more.
TEST(LoadingLayout, FollowsDeviceClassMemoryAndLanguage) {
    struct Rule {
        const char* name;
        LoadingDevice from, to;
        std::set<std::string> changed;
    };
    const Rule rules[] = {
        {"a low-density phone draws the logo at half size", {2, true, false}, {1, true, false}, {"logoScale"}},
        {"little memory on a low-density phone changes nothing", {1, true, false}, {1, false, false}, {}},
        {"little memory on a phone: half-size pictures", {2, true, false}, {2, false, false},
         {"arrowAnchor", "circle", "startHint", "zuliScale"}},
        {"little memory on a tablet: half-size pictures", {3, true, false}, {3, false, false},
         {"arrow", "arrowAnchor", "circle", "startHint", "zuliScale", "backgroundScale"}},
        {"Chinese on a phone with memory", {2, true, false}, {2, true, true}, {}},
        {"Chinese on a phone with little memory: the shorter hint", {2, false, false}, {2, false, true},
         {"startHint"}},
        {"Chinese on a tablet with memory", {3, true, false}, {3, true, true}, {}},
        {"Chinese on a tablet with little memory: the shorter hint", {3, false, false}, {3, false, true},
         {"startHint"}},
    };
    auto layout = [](const LoadingDevice& d) {
        return LoadingScene::Layout::forDevice(d.deviceClass, d.largeMemory, d.chinese);
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(differences(layout(r.from), layout(r.to)), r.changed);
    }
}

void expectPoint(CGPoint got, CGPoint want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
}

// Holds the loading thread inside its requests until opened; opens when the
// test lets go of it, so a failing test never leaves the thread waiting.
class Gate {
public:
    void pass() {
        std::unique_lock<std::mutex> lock(m_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false, entered_ = false;
};

struct GateHolder {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    GateHolder() {
        LoadingScene::setConfigRequests([g = gate] { g->pass(); });
    }
    ~GateHolder() { gate->open(); }
};

class LoadingSceneTest : public MenuTestBase {
protected:
    void TearDown() override {
        LoadingScene::setConfigRequests({});
        MenuTestBase::TearDown();
    }
    // The first frame enters the loading scene, which queues its loading.
    LoadingScene* enterLoading() {
        tick();
        return running<LoadingScene>();
    }
    // Counts the main menu's entries from now on.
    void countMenuEntries() {
        GameScene::setObserver([this](GameScene* s, const std::string& e) {
            if (e == "loadSystem" && std::string(s->sceneKey()) == MainMenuScene::kSceneKey) ++menuEntries;
        });
    }
    CCSprite* piece(LoadingScene* s, int tag) {
        return s->worldLayer() ? dynamic_cast<CCSprite*>(s->worldLayer()->getChildByTag(tag)) : nullptr;
    }
    // A tap at the middle of the start hint as it stands on screen, then the
    // frames past the double-tap window that holds a tap back.
    void tapStartHint(LoadingScene* s) {
        CCSprite* hint = piece(s, LoadingScene::kStartHintTag);
        ASSERT_NE(hint, nullptr);
        CGSize size = hint->contentSize();
        CGPoint world = hint->convertToWorldSpace(CGPointMake(size.width / 2, size.height / 2));
        CGSize win = CCDirector::sharedDirector()->winSize();
        auto* t = new UITouch(nullptr, CGPointMake(world.x, win.height - world.y), 0);
        CCTouchDispatcher::sharedDispatcher()->touchesBegan({t}, nullptr);
        CCTouchDispatcher::sharedDispatcher()->touchesEnded({t}, nullptr);
        t->release();
        frames(40);
    }

    int menuEntries = 0;
};

TEST_F(LoadingSceneTest, OnASmallTabletTheCircleSitsWhereTheTableSays) {
    DeviceProfile profile = DeviceProfile::tablet();
    profile.machine = "iPad1,1";  // 256 MB in the device table
    ScopedDeviceProfile scoped(profile);
    launchGame();
    LoadingScene* loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    CCSprite* circle = piece(loading, LoadingScene::kCircleTag);
    CCSprite* arrow = piece(loading, LoadingScene::kArrowTag);
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(arrow, nullptr);
    expectPoint(circle->position(), CGPointMake(409.5f, 777), "circle");
    expectPoint(arrow->anchorPoint(), CGPointMake(0.1f, 0.2f), "arrow anchor");
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
}

TEST_F(LoadingSceneTest, TheMenuComesFourSecondsAfterLoadingEndsOnceAndTheDanceAtOneAndAHalf) {
    launchGame();
    countMenuEntries();
    // The loading is slow: it ends well after the scene appeared.
    GateHolder slow;
    LoadingScene* loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    CCSprite* arrow = piece(loading, LoadingScene::kArrowTag);
    ASSERT_NE(arrow, nullptr);
    // Meanwhile the frames run and the arrow turns (the loading never holds them up).
    seconds(5.0);
    EXPECT_FALSE(loading->loadingFinished());
    EXPECT_GT(arrow->rotation(), 1000.0f) << "5 s of 3600 degrees per 14 s";
    EXPECT_EQ(running<LoadingScene>(), loading);
    slow.gate->open();
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
    const double end = loading->methodFinish();
    EXPECT_NEAR(end - loading->methodStart(), clock.now() - loading->methodStart(), 1e-9);

    auto until = [&](double t) {
        while (clock.now() < end + t) tick();
    };
    until(LoadingScene::kDanceDelay - 0.03);
    EXPECT_EQ(piece(loading, LoadingScene::kZuliTag), nullptr);
    EXPECT_TRUE(piece(loading, LoadingScene::kArrowTag)->visible());
    until(LoadingScene::kDanceDelay + 0.03);
    ASSERT_NE(piece(loading, LoadingScene::kZuliTag), nullptr) << "the dance";
    EXPECT_FALSE(piece(loading, LoadingScene::kArrowTag)->visible());
    EXPECT_FALSE(piece(loading, LoadingScene::kCircleTag)->visible());

    until(LoadingScene::kMenuDelay - 0.03);
    EXPECT_EQ(scenes()->currentScene(), LoadingScene::kSceneKey);
    until(LoadingScene::kMenuDelay + 0.03);
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey);
    seconds(10.0);
    EXPECT_EQ(menuEntries, 1) << "nextScene ran once";
    EXPECT_NE(running<MainMenuScene>(), nullptr);
    EXPECT_EQ(loading->worldLayer(), nullptr) << "cleaned on exit";
}

// "Tap to Start" looks like the menu's start button: a tap on it starts,
// without the dance and the 4 s wait, once the loading is done.
TEST_F(LoadingSceneTest, TappingTheStartHintGoesToTheMenuOnceTheLoadingIsDone) {
    launchGame();
    countMenuEntries();
    GateHolder slow;
    LoadingScene* loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    // While loading, the tap is kept until the loading ends.
    tapStartHint(loading);
    EXPECT_TRUE(loading->startTapped());
    EXPECT_EQ(scenes()->currentScene(), LoadingScene::kSceneKey) << "the loading is not done";
    slow.gate->open();
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey) << "at once, not 4 s later";
    seconds(6.0);
    EXPECT_EQ(menuEntries, 1) << "the schedule did not change scenes again";

    // After the loading, a tap (and a second one) goes on at once.
    restart();
    loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
    tapStartHint(loading);
    EXPECT_EQ(scenes()->currentScene(), MainMenuScene::kSceneKey);
}

TEST_F(LoadingSceneTest, LoadsTheSoundsStartsTheMusicAndTheRequestsOffTheMainThread) {
    launchGame();
    vnCrashLogger::sharedInstance()->setIsEnabled(false);
    server.clearRequests();
    LoadingScene* loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return loading->loadingFinished(); }));
    auto events = sound->events();
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    ASSERT_LT(at("preloadMusic cookieBGM.wav"), long(events.size()));
    EXPECT_LT(at("preloadEffect tap.wav"), long(events.size()));
    EXPECT_LT(at("preloadEffect tap.wav"), at("playMusic cookieBGM.wav loop")) << "preloaded first";
    EXPECT_TRUE(vnCrashLogger::sharedInstance()->isEnabled()) << "crash reports are sent from now on";
    EXPECT_TRUE(pumpUntil([&] { return !server.requestsTo("/varnelPlatform/getGameConfig.php").empty(); }))
        << "the game configuration was asked for";
}

TEST_F(LoadingSceneTest, LeavingBeforeTheLoadingEndsStopsIt) {
    launchGame();
    GateHolder held;
    LoadingScene* loading = enterLoading();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(held.gate->waitEntered());
    held.gate->open();
    scenes()->changeSceneWithKey("ChooseDoughScene");
    tick();  // the loading scene leaves and waits for its loading
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_FALSE(loading->loadingFinished()) << "a finish after leaving does nothing";
    seconds(6.0);
    EXPECT_EQ(scenes()->currentScene(), "ChooseDoughScene") << "no menu after leaving";
}

}  // namespace
