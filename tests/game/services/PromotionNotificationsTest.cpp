// The promotion's local notifications with a fixed time zone: the fire-hour
// rule, the planned series (on entering the background and on quitting),
// nothing new while some are pending, and how a notification that falls due
// reaches the game while it runs, on its return from the background or at the
// next launch.
#include <gtest/gtest.h>

#include <ctime>

#include "PromoTestSupport.h"
#include "services/WallClock.h"
#include "shell/GameConstants.h"
#include "services/vnLocalNotification.h"

namespace {

constexpr int32_t kZone = 2 * 3600;  // a time zone two hours east of UTC

// 2026-12-14 at the local hour and minute in that zone, as WallClock seconds.
double localTime(int hour, int minute = 0, int day = 14) {
    // timegm reads the fields as UTC; subtracting kZone turns the local wall time into the real
    // instant. For example, localTime(8) is 08:00 UTC minus 7200 s, which is 06:00 UTC. tm_mon
    // counts from zero, so 11 is December.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return double(timegm(&tm)) - kZone;
}

// Pending notifications are cancelled before the base TearDown, so none survives into the next
// test's center.
class PromotionNotificationsTest : public PromoTest {
protected:
    void TearDown() override {
        LocalNotificationCenter::shared().cancelAll();
        PromoTest::TearDown();
    }
    // The dates come in the order scheduled() lists them, which the expected vectors below rely
    // on.
    static std::vector<double> fireDates() {
        std::vector<double> dates;
        for (const auto& n : LocalNotificationCenter::shared().scheduled()) dates.push_back(n.fireDate);
        return dates;
    }
    // A manager that took a reply with these notification numbers.
    vnFeaturedAppManager* managerWith(const char* popupmax, const char* intervalHours) {
        // Pop-ups are switched off so only the notification path acts. The reply is the default
        // fields with popupmax and notificationintervalhour replaced, and the app status is set to
        // free.
        vnFeaturedAppManager* m = freeManager();
        m->setIsPopupEnabled(false);
        m->setValueOfTheParameter(vnFeaturedAppManager::parseReply(FakePromo::featuredReply(FakePromo::with(
            FakePromo::with(FakePromo::featuredFields(), "popupmax", popupmax), "notificationintervalhour",
            intervalHours))));
        m->setAppStatus(kAppStatusFree);
        return m;
    }
};

// Local 08:00 up to 21:59 moves ten hours later, while 07:59, 22:00 and 02:00 stay. Hours 24 and
// 31 are carried into the next day by timegm, so 14:00 maps to midnight and 21:59 to 07:59 on the
// 15th.
TEST_F(PromotionNotificationsTest, TheFireHourRuleMovesDaytimeTenHoursLater) {
    ScopedFixedWallClock wall(localTime(0), kZone);
    const std::pair<int, int> cases[][2] = {
        {{7, 59}, {7, 59}}, {{8, 0}, {18, 0}}, {{14, 0}, {24, 0}}, {{21, 59}, {31, 59}}, {{22, 0}, {22, 0}},
        {{2, 0}, {2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].first);
        EXPECT_EQ(vnLocalNotification::fireDateFor(localTime(c[0].first, c[0].second)),
                  localTime(c[1].first, c[1].second));
    }
}

// Without any reply the manager counts one notification. Each event plans it eight hours on, and
// the fire-hour rule then applies.
TEST_F(PromotionNotificationsTest, EnteringTheBackgroundOrQuittingPlansTheDefaultNotification) {
    struct Case {
        int hour;
        int fireHour;
        bool quits;
    };
    // 02:00 + 8 h = 10:00, moved to 20:00; 14:00 + 8 h = 22:00 stays.
    for (Case c : {Case{2, 20, false}, Case{14, 22, false}, Case{2, 20, true}}) {
        SCOPED_TRACE(std::to_string(c.hour) + (c.quits ? " quits" : " background"));
        ScopedFixedWallClock wall(localTime(c.hour), kZone);
        // The cases share one notification center, so each case starts it empty.
        LocalNotificationCenter::shared().cancelAll();
        vnFeaturedAppManager* m = freeManager();
        ASSERT_EQ(m->numberOfNotifications(), 1);
        c.quits ? m->onNotificationWillTerminate() : m->onNotificationDidEnterBackground();
        EXPECT_EQ(fireDates(), std::vector<double>{localTime(c.fireHour)});
        const auto scheduled = LocalNotificationCenter::shared().scheduled();
        ASSERT_EQ(scheduled.size(), 1u);
        EXPECT_EQ(scheduled[0].alertBody, vnLocalNotification::kBuiltInText) << "no stored text yet";
        EXPECT_EQ(scheduled[0].soundName, "bell.mp3");
        EXPECT_EQ(scheduled[0].launchImage, "Default.png");
        // Purging makes the next case's freeManager build a new manager instead of reusing this
        // one's state.
        vnFeaturedAppManager::purgeSharedInstance();
    }
}

// popupmax is the number of notifications and the hours are the spacing between them. At 0.5 h the
// series runs 06:00, 06:30 and 07:00, all before 08:00 and so unchanged. A popupmax of 0 plans
// nothing.
TEST_F(PromotionNotificationsTest, TheSeriesFollowsTheReply) {
    struct Case {
        const char* popupmax;
        const char* hours;
        std::vector<double> offsets;  // seconds after now
    };
    // At 22:00 the offsets of whole days land at 06:00, which the rule leaves alone.
    const Case cases[] = {
        {"3", "24", {8 * 3600.0, 32 * 3600.0, 56 * 3600.0}},
        {"3", "0.5", {28800, 28800 + 1800, 28800 + 3600}},
        {"0", "24", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.popupmax) + " every " + c.hours + " h");
        ScopedFixedWallClock wall(localTime(22), kZone);
        LocalNotificationCenter::shared().cancelAll();
        vnFeaturedAppManager* m = managerWith(c.popupmax, c.hours);
        m->scheduleLocalNotification();
        std::vector<double> expected;
        // The expected dates pass through the same rule, so the test checks spacing and count
        // rather than restating the rule.
        for (double o : c.offsets) expected.push_back(vnLocalNotification::fireDateFor(localTime(22) + o));
        EXPECT_EQ(fireDates(), expected);
        for (const auto& n : LocalNotificationCenter::shared().scheduled())
            EXPECT_EQ(n.alertBody, "Zuli Pets is free today!");
        vnFeaturedAppManager::purgeSharedInstance();
    }
}

// Three are planned at 22:00; an hour later, a second trip to the background and a return to the
// foreground leave those same three dates untouched.
TEST_F(PromotionNotificationsTest, NothingNewWhileSomeArePending) {
    ScopedFixedWallClock wall(localTime(22), kZone);
    vnFeaturedAppManager* m = managerWith("3", "24");
    m->onNotificationDidEnterBackground();
    const std::vector<double> planned = fireDates();
    ASSERT_EQ(planned.size(), 3u);
    wall.advance(3600);
    m->onNotificationDidEnterBackground();
    m->oNnotificationWillEnterForeground();
    EXPECT_EQ(fireDates(), planned);
}

// Each case plans two notifications, then changes one condition and sends one event. In every case
// that event must leave nothing scheduled.
TEST_F(PromotionNotificationsTest, NoPromotionNoNotifications) {
    struct Case {
        const char* name;
        std::function<void(vnFeaturedAppManager*)> change;
        std::function<void(vnFeaturedAppManager*)> event;
    };
    const Case cases[] = {
        {"background, section gone", [](auto*) { VarnelConfigs::purgeSharedInstance(); },
         [](auto* m) { m->onNotificationDidEnterBackground(); }},
        {"foreground, offline", [this](auto*) { online = false; },
         [](auto* m) { m->oNnotificationWillEnterForeground(); }},
        {"received while active", [](auto*) {}, [](auto* m) { m->handleReceivedNotification(nullptr); }},
        {"background after a click", [](auto* m) { m->setAppStatus(kAppStatusFull); },
         [](auto* m) { m->onNotificationDidEnterBackground(); }},
        {"quitting, offline", [this](auto*) { online = false; }, [](auto* m) { m->onNotificationWillTerminate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFixedWallClock wall(localTime(22), kZone);
        // An earlier case may have gone offline or purged the configuration, so both are restored
        // before planning.
        online = true;
        VarnelConfigs::sharedInstance()->configParser(kPromoSectionOn);
        vnFeaturedAppManager* m = managerWith("2", "24");
        m->scheduleLocalNotification();
        ASSERT_EQ(fireDates().size(), 2u);
        c.change(m);
        c.event(m);
        EXPECT_TRUE(fireDates().empty());
        vnFeaturedAppManager::purgeSharedInstance();
    }
}

// Two at a 24-hour spacing from 22:00 fall at 06:00 on the 15th and on the 16th.
TEST_F(PromotionNotificationsTest, ADueNotificationReachesTheRunningGame) {
    ScopedFixedWallClock wall(localTime(22), kZone);
    std::vector<std::string> received;
    LocalNotificationCenter::shared().setReceiver(
        [&](UILocalNotification* n) { received.push_back(n->alertBody); });
    vnFeaturedAppManager* m = managerWith("2", "24");
    m->scheduleLocalNotification();

    // One second early, deliverDue hands nothing to the receiver.
    wall.set(localTime(6, 0, 15) - 1);
    LocalNotificationCenter::shared().deliverDue();
    EXPECT_TRUE(received.empty());
    wall.set(localTime(6, 0, 15));
    // The running game checks from its run loop.
    ASSERT_TRUE(LocalNotificationCenter::shared().isDelivering());
    // Advancing the fake clock and running the loop once lets the running game's check pick up the
    // due notification. The test does not call deliverDue itself here.
    clock.advance(1.5);
    NSRunLoop::mainRunLoop()->runOnce();
    EXPECT_EQ(received, std::vector<std::string>{"Zuli Pets is free today!"});
    EXPECT_EQ(fireDates().size(), 1u) << "the second one is still to come";
}

// The notifications fall at 06:00 on the 15th and the 16th, so both are due by noon on the 17th.
TEST_F(PromotionNotificationsTest, OneDueWhileClosedOpensTheNextLaunch) {
    ScopedFixedWallClock wall(localTime(22), kZone);
    managerWith("2", "24")->scheduleLocalNotification();
    vnFeaturedAppManager::purgeSharedInstance();  // the game quits

    wall.set(localTime(12, 0, 17));  // both fell due while it was closed
    VarnelConfigs::sharedInstance()->configParser(kPromoSectionOn);
    vnFeaturedAppManager* m = vnFeaturedAppManager::sharedInstance();
    // Only the connection check is set here. The test expects the new manager to take the due
    // notifications and start the featured-app request without being asked.
    m->setConnectionCheck([] { return true; });
    EXPECT_TRUE(fireDates().empty()) << "taken at launch";
    // The request is asynchronous, so the test pumps until the server has seen it.
    EXPECT_TRUE(pumpUntil([this] { return !server.requestsTo(kFeaturedPath).empty(); }))
        << "opening it asks for the featured app";
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestsTo(kFeaturedPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(kFeaturedPath)[0].queryValue("appName"), kGameBundleIdentifier)
        << "the bundle identifier, as every other client sends it";
}

// While the app state is background, deliverDue reaches no receiver and removes nothing. The
// manager takes the due one only on the foreground event.
TEST_F(PromotionNotificationsTest, OneDueWhileAwayWaitsAndOpensThePromotionOnTheReturn) {
    ScopedFixedWallClock wall(localTime(22), kZone);
    std::vector<std::string> received;
    LocalNotificationCenter::shared().setReceiver([&](UILocalNotification* n) { received.push_back(n->alertBody); });
    vnFeaturedAppManager* m = managerWith("2", "24");
    m->scheduleLocalNotification();
    UIApplication* app = UIApplication::sharedApplication();
    const UIApplicationState before = app->applicationState();
    app->setApplicationState(UIApplicationStateBackground);
    wall.set(localTime(6, 0, 15));
    LocalNotificationCenter::shared().deliverDue();
    EXPECT_TRUE(received.empty()) << "nobody sees it while the game is away";
    EXPECT_EQ(fireDates().size(), 2u);

    // The state is inactive during the foreground call and is restored before pumping, so the
    // request runs in the normal app state.
    app->setApplicationState(UIApplicationStateInactive);
    m->oNnotificationWillEnterForeground();
    app->setApplicationState(before);
    ASSERT_TRUE(pumpUntil([this] { return !server.requestsTo(kFeaturedPath).empty(); }))
        << "coming back opens it";
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestsTo(kFeaturedPath).size(), 1u);
    EXPECT_EQ(fireDates().size(), 1u) << "the second one is still to come";
    EXPECT_TRUE(received.empty());
}

}  // namespace
