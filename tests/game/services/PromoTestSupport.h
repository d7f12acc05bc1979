/*
 * Supplies the fixture each promotion test derives from. The members build the test world in
 * declaration order: autorelease pool, fake clock, app home, loopback server, then the two
 * environment overrides that read the server's addresses. SetUp adds the stored user id, the key
 * window, the recording opener and a default featured-app reply, and freeManager wires the shared
 * manager to the online flag and the recording delegate. TearDown waits out any request in flight
 * before it purges the shared objects, stops the server and drains the run loop.
 */
#pragma once
// The cross-promotion against the loopback platform server: a fresh home and
// user defaults, the server's address (and the store lookup's) pointed at it,
// a fixed user id, a connection that is always there unless a test says so,
// a key window for the pop-up and a recording link opener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FakePlatformServer.h"
#include "RunLoopPump.h"
#include "ScopedAppHome.h"
#include "ScopedEnv.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"
#include "services/LocalNotificationCenter.h"
#include "services/VarnelConfigs.h"
#include "services/vnEventLogs.h"
#include "services/vnFeatSavedFile.h"
#include "services/vnFeaturedAppManager.h"
#include "services/vnUDID.h"
#include "ui/UIApplication.h"

// One section line in the server's text format, with fields split by ";;;" and the first value
// naming the section. The trailing newline matters because the parser drops a last line that lacks
// one.
inline constexpr const char* kPromoSectionOn =
    "name=v2featuredapp;;;enable=true;;;initial=1;;;interval=1;;;max=3;;;\n";
inline constexpr const char* kFeaturedPath = "/varnelPlatform/v2getFeaturedApp.php";

// Counts each didCancelPopUp and keeps every reply the server delivers, in arrival order, so tests
// can check both after settle().
struct RecordingPromoDelegate : vnFeaturedAppDelegate {
    int cancels = 0;
    std::vector<FeaturedReply> replies;
    void didCancelPopUp() override { ++cancels; }
    void didReceiveConfigFromServer(const FeaturedReply& reply) override { replies.push_back(reply); }
};

class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with the same stored user id under vnUDID's key, written before any
        // manager or request reads it.
        NSUserDefaults::standardUserDefaults().setString("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", vnUDID::kDefaultsKey);
        auto* window = new UIWindow(CGRectMake(0, 0, 320, 480));
        UIApplication::sharedApplication()->setKeyWindow(window);
        // The fixture's own reference is dropped at once, leaving the window with the application
        // until TearDown sets the key window to null.
        window->release();
        // Each URL the game tries to open is recorded, and true is reported, so links are checked
        // without leaving the process.
        UIApplication::sharedApplication()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // The featured-app script answers with the default fields unless a test replaces this
        // reply.
        server.setScriptReply("v2getFeaturedApp.php",
                              FakeReply::text(FakePromo::featuredReply(FakePromo::featuredFields())));
    }
    void TearDown() override {
        // The wait comes first, so no reply is still on its way when the manager and the objects
        // it uses are purged below.
        pumpUntil([] { return !vnFeaturedAppManager::sharedInstance()->isRequestUnderWay(); });
        vnFeaturedAppManager::purgeSharedInstance();
        LocalNotificationCenter::shared().setReceiver({});
        vnEventLogs::purgeSharedInstance();
        VarnelConfigs::purgeSharedInstance();
        vnUDID::purgeSharedInstance();
        // The server stops only after the shared objects are gone; the pump and cancelAll then
        // clear leftover run-loop work so none of it fires in the next test.
        server.stop();
        pumpUntilIdle();
        NSRunLoop::mainRunLoop()->cancelAll();
        UIApplication::sharedApplication()->setKeyWindow(nullptr);
        UIApplication::sharedApplication()->setURLOpener({});
    }

    // The shared manager of a free build, online, with the promotion section on.
    vnFeaturedAppManager* freeManager(bool sectionOn = true) {
        // With sectionOn false nothing is parsed here, and the configuration keeps whatever it
        // already holds.
        if (sectionOn) VarnelConfigs::sharedInstance()->configParser(kPromoSectionOn);
        vnFeaturedAppManager* m = vnFeaturedAppManager::sharedInstance();
        // The lambda reads online at each check, so a test can go offline after the manager is set
        // up.
        m->setConnectionCheck([this] { return online; });
        m->setDelegate(&delegate);
        m->setIsPaidApp(false);
        m->setAppId("700000002");
        return m;
    }
    static bool settle() {
        // Returns pumpUntil's result, so callers can ASSERT that the request actually finished.
        return pumpUntil([] { return !vnFeaturedAppManager::sharedInstance()->isRequestUnderWay(); });
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock;
    ScopedAppHome home;
    FakePlatformServer server;
    // This initializer reads server, which works only because server is declared above it and
    // members are built in declaration order.
    ScopedEnv serverURL{ServerSettings::kEnvironmentVariable, server.baseURL()};
    ScopedEnv storeLookupURL{vnFeaturedAppManager::kStoreLookupEnvironment, server.url("/store")};
    RecordingPromoDelegate delegate;
    std::vector<std::string> opened;
    bool online = true;
};
