#pragma once
// The game launched for real on a headless GL view: a temporary application
// home, the generated bundle, a fake clock, and a full reset of the engine's
// and the game's singletons between launches so one process can launch many
// times (a new launch in the same home stands for a restart of the game).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakePlatformServer.h"
#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "PreconditionText.h"
#include "RunLoopPump.h"
#include "AppDelegate.h"
#include "CCDirector.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "TempDir.h"
#include "assets/AssetManager.h"
#include "ccGLStateCache.h"
#include "data/DeviceRecognizer.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"
#include "scenes/GameScene.h"
#include "services/vnEventLogs.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"
#include "touch/TouchHandler.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

namespace launchfx {

namespace fs = std::filesystem;


// Releases everything a launch makes; the next launch starts from nothing,
// as a new process would (the user defaults are read again from the file).
inline void resetGame() {
    GameScene::setObserver({});
    // No alert outlives its process; its delegate is about to go.
    while (!UIAlertView::visibleAlerts().empty()) {
        UIAlertView* alert = UIAlertView::visibleAlerts().back();
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
    }
    GameHandler::purgeAll();
    UIApplication::sharedApplication()->shutdown();  // the key window
    NSUserDefaults::resetStandardUserDefaults();
}

// A temporary application home and the generated bundle, for one test.
class LaunchTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        resetGame();  // whatever an earlier test left, written where it belongs
        ns::setAppHomePath(home.string());
        ns::setBundlePath(generatedBundle());
        NSUserDefaults::resetStandardUserDefaults();
        setenv(ServerSettings::kEnvironmentVariable, server.baseURL().c_str(), 1);
    }
    void TearDown() override {
        quit();
        pool.drain();
        resetGame();
        ns::setBundlePath("");
        ns::setAppHomePath("");
        unsetenv(ServerSettings::kEnvironmentVariable);
    }

    // applicationDidFinishLaunching on a fresh delegate.
    void launch() {
        ASSERT_EQ(delegate, nullptr) << "quit() first";
        server.clearRequests();
        delegate = new AppDelegate();
        ASSERT_TRUE(delegate->applicationDidFinishLaunching(app()));
        director = CCDirector::sharedDirector();
    }
    // Ends the game as closing the window does, then resets everything.
    void quit() {
        if (!delegate) return;
        delegate->applicationWillTerminate(app());
        delegate->release();
        delegate = nullptr;
        director = nullptr;
        pool.drain();
        resetGame();
    }

    // The "new_user" events this launch sent, once the event log's requests have ended.
    int newUserEventsSent() {
        vnEventLogs* log = vnEventLogs::sharedInstance();
        EXPECT_TRUE(pumpUntil([log] { return log->requestsUnderWay() == 0; }));
        int sent = 0;
        for (const RecordedRequest& r : server.requestsTo("/varnelPlatform/logEvent.php"))
            if (r.queryValue("eventName") == "new_user") ++sent;
        return sent;
    }

    static UIApplication* app() { return UIApplication::sharedApplication(); }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    static GameHandler* root() { return GameHandler::existingInstance(); }
    static SceneManager* scenes() { return root() ? root()->sceneManager() : nullptr; }

    // One frame of 1/64 s (exact in binary, so frame counts do not drift).
    void frame() {
        clock.advance(1.0 / 64);
        if (UIWindow* window = app()->keyWindow()) window->layoutIfNeeded();  // as the application loop does
        CCDirector::sharedDirector()->drawScene();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The key shown by the running game scene ("" when none runs).
    static std::string runningKey() {
        auto* scene = dynamic_cast<GameScene*>(CCDirector::sharedDirector()->runningScene());
        return scene ? scene->sceneKey() : "";
    }

    NSAutoreleasePool pool;
    FakePlatformServer server;
    ns::ScopedFakeClock clock{5000.0};
    TempDir temp{"zc-launch"};
    fs::path home = temp.path();
    AppDelegate* delegate = nullptr;
    CCDirector* director = nullptr;
};

}  // namespace launchfx
