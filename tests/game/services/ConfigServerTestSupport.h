#pragma once
// A fixture for the configuration clients against the loopback platform
// server: a fresh home and user defaults, the server's address in the
// environment, and the fake clock (so that a retry timer, were there one,
// would come due only when the test moves the clock).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FakePlatformServer.h"
#include "RunLoopPump.h"
#include "ScopedAppHome.h"
#include "ScopedEnv.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"
#include "services/GameConfigParser.h"
#include "services/VarnelConfigs.h"
#include "services/vnUDID.h"

// A configuration reply that turns the e-mail pop-up on.
inline constexpr const char* kEmailPopupReply =
    "status=ok;;;\nname=emailpopup;;;enable=true;;;initial=2;;;interval=3;;;max=1;;;\n";

class ConfigServerTest : public ::testing::Test {
protected:
    void SetUp() override {
    }
    void TearDown() override {
        VarnelConfigs::purgeSharedInstance();
        GameConfigParser::purgeSharedInstance();
        vnUDID::purgeSharedInstance();
        server.stop();
        pumpUntilIdle();
    }

    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

    // Moves the clock well past any 10 s retry, runs the loop's passes and
    // waits for whatever they started, then answers how many requests reached
    // the server in all.
    size_t requestsAfterALongWait() {
        clock.advance(60.0);
        for (int i = 0; i < 3; ++i) NSRunLoop::mainRunLoop()->runOnce();
        EXPECT_TRUE(pumpUntil([] { return !clientsLoading(); }));
        return server.requestCount();
    }
    // Waits for the clients' requests to call back.
    static bool settle() { return pumpUntil([] { return !clientsLoading(); }); }
    static bool clientsLoading() {
        return VarnelConfigs::sharedInstance()->loading() || GameConfigParser::sharedInstance()->loading();
    }

    ScopedAppHome home;
    FakePlatformServer server;
    ScopedEnv serverURL{ServerSettings::kEnvironmentVariable, server.baseURL()};
    ns::ScopedFakeClock clock;

private:
};
