// The promotion's notifications as the desktop window comes and goes, on the
// whole game under the harness: one that falls due while the window only lost
// the focus never opens the promotion; one that falls due while the window is
// minimised waits for it and opens the promotion when it comes back, whatever
// order the window manager sends its events in.
#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include <string>
#include <vector>

#include "GeneratedBundle.h"
#include "foundation/AppPaths.h"
#include "harness/GameHarness.h"
#include "services/LocalNotificationCenter.h"
#include "services/WallClock.h"
#include "services/vnFeaturedAppManager.h"
#include "ui/UIApplication.h"

namespace {

SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

void scheduleDue(const std::string& body) {
    ScheduledNotification n;
    n.fireDate = WallClock::current().now() - 1;
    n.alertBody = body;
    LocalNotificationCenter::shared().schedule(n);
}

class PromotionWindow : public ::testing::Test {
protected:
    void SetUp() override { ns::setBundlePath(generatedBundle()); }
    void TearDown() override {
        game.stop();
        ns::setBundlePath("");
    }
    void send(const std::vector<Uint8>& events) {
        for (Uint8 e : events) game.sendEvent(windowEvent(e));
    }
    harness::GameHarness game;
};

TEST_F(PromotionWindow, OnlyTheReturnFromTheBackgroundOpensANotification) {
    struct Case {
        const char* name;
        std::vector<Uint8> away, back;
    };
    const Case cases[] = {
        {"focus lost, then minimised; restored, then focused", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED},
         {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}},
        {"minimised alone; focused before the restore", {SDL_WINDOWEVENT_MINIMIZED},
         {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED}},
    };
    ASSERT_TRUE(game.start("phone")) << game.lastError();
    ASSERT_TRUE(game.step(2));
    // Offline: a notification taken as opened shows the offline alert and
    // sends nothing; one only received shows nothing.
    vnFeaturedAppManager::sharedInstance()->setConnectionCheck([] { return false; });
    UIApplication* app = UIApplication::sharedApplication();
    LocalNotificationCenter& center = LocalNotificationCenter::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send({SDL_WINDOWEVENT_FOCUS_LOST});
        scheduleDue("unfocused");
        center.deliverDue();
        EXPECT_TRUE(center.scheduled().empty()) << "delivered while on screen";
        EXPECT_EQ(game.visibleAlertCount(), 0) << "still on screen: the player opened nothing";
        send({SDL_WINDOWEVENT_FOCUS_GAINED});

        send(c.away);
        EXPECT_EQ(app->applicationState(), UIApplicationStateBackground);
        scheduleDue("away");
        center.deliverDue();
        EXPECT_EQ(game.visibleAlertCount(), 0);
        EXPECT_EQ(center.scheduled().size(), 1u) << "kept for the return";

        send(c.back);
        EXPECT_EQ(app->applicationState(), UIApplicationStateActive);
        EXPECT_TRUE(center.scheduled().empty());
        EXPECT_EQ(game.visibleAlertCount(), 1) << "the offline alert";
        while (game.visibleAlertCount() > 0) game.answerAlert(0);
    }
}

}  // namespace
