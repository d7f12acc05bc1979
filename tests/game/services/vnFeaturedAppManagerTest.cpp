// The cross-promotion manager against the loopback server: when a featured
// request goes out, which replies are taken, what a showing and a click do,
// the store's price lookup and the state file.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "PromoTestSupport.h"
#include "services/vnFeaturedAppUIView.h"
#include "ui/UIAlertView.h"

namespace {

// popOnBoard is the stored mark that a featured request is out. It stays set if the process dies
// before a reply. sent is the expected outcome.
struct RequestGateCase {
    bool fromNotification;
    bool promoDay;
    bool popOnBoard;
    bool sent;
};

class FeaturedRequestGateTest : public PromoTest, public ::testing::WithParamInterface<RequestGateCase> {};

// A request left open by a killed process is cleared by the next request
// from a notification or outside a promotion day; the title screen's request
// on a promotion day goes ahead.
TEST_P(FeaturedRequestGateTest, SendsUnlessALeftOverRequestIsCleared) {
    const RequestGateCase c = GetParam();
    vnFeaturedAppManager* m = freeManager(c.promoDay);
    // Saving the flag before the request stands in for a mark left by an earlier process.
    m->featuredSaveFile()->popOnBoard = c.popOnBoard;
    m->featuredSaveFile()->save();
    // This checks that the helper really produced the wanted promotion-day state, so a failure
    // points at the gate and not at the setup.
    ASSERT_EQ(m->isPromoDay(), c.promoDay);

    m->sendFeaturedRequestWithAppName("Zuli Cookies 2", c.fromNotification);
    if (c.sent) {
        // The file is marked as soon as the request leaves, before the reply arrives.
        EXPECT_TRUE(vnFeatSavedFile::load()->popOnBoard) << "marked while the request is out";
        ASSERT_TRUE(server.waitForRequests(1));
        ASSERT_TRUE(settle());
        const auto requests = server.requestsTo(kFeaturedPath);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].queryValue("appName"), "Zuli Cookies 2");
        EXPECT_EQ(requests[0].queryValue("uid"), "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
        EXPECT_EQ(requests[0].header("User-Agent"), vnFeaturedAppManager::kUserAgent);
    } else {
        // A cleared left-over request reports one cancel to the delegate, resets the stored mark
        // and sends nothing.
        EXPECT_EQ(delegate.cancels, 1);
        EXPECT_FALSE(vnFeatSavedFile::load()->popOnBoard);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(server.requestsTo(kFeaturedPath).empty());
    }
}

// With no mark stored, every row sends. With the mark set, only a title-screen request on a
// promotion day still goes out. The other three marked rows, from a notification or on an ordinary
// day, are cleared instead.
INSTANTIATE_TEST_SUITE_P(StepOne, FeaturedRequestGateTest,
                         ::testing::Values(RequestGateCase{false, true, false, true},
                                           RequestGateCase{false, true, true, true},
                                           RequestGateCase{false, false, false, true},
                                           RequestGateCase{false, false, true, false},
                                           RequestGateCase{true, true, false, true},
                                           RequestGateCase{true, true, true, false},
                                           RequestGateCase{true, false, false, true},
                                           RequestGateCase{true, false, true, false}));

TEST(FeaturedReplyParse, TakesTheReplyApart) {
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        const char* expected;  // nullptr: the key is absent
    };
    // A reply is split into pieces at ";;;", and each piece is split at its first "=". The first
    // piece (status) and whatever follows the last ";;;" are dropped. Tabs and line breaks are
    // stripped, "$app" is replaced by the product name, and a repeated key keeps its later value:
    // "title=one;;;title=two" gives "two".
    const Case cases[] = {
        {"a value with = stays whole", "status=ok;;;clickurl=http://a/b?x=1&y=2;;;\n", "clickurl", "http://a/b?x=1&y=2"},
        {"$app becomes the product name", "status=ok;;;title=Play $app and $app!;;;\n", "title",
         "Play Zuli's Cookies 2 and Zuli's Cookies 2!"},
        {"tabs and line breaks go", "status=ok;;;\tappname=Zuli\n Pets\t;;;\n", "appname", "Zuli Pets"},
        {"the later pair wins", "status=ok;;;title=one;;;title=two;;;\n", "title", "two"},
        {"the status piece is skipped", "status=ok;;;title=t;;;\n", "status", nullptr},
        {"the last piece is skipped", "status=ok;;;title=t;;;isFree=true", "isFree", nullptr},
        {"a piece without = is passed over", "status=ok;;;garbage;;;title=t;;;\n", "title", "t"},
        {"an empty value is a value", "status=ok;;;description=;;;\n", "description", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parseReply is static, so it can be tested without a manager or a server.
        FeaturedReply reply = vnFeaturedAppManager::parseReply(c.text);
        if (!c.expected) {
            EXPECT_EQ(reply.count(c.key), 0u);
        } else {
            ASSERT_EQ(reply.count(c.key), 1u);
            EXPECT_EQ(reply[c.key], c.expected);
        }
    }
}

struct ReplyCase {
    const char* name;
    FakeReply reply;
    bool shown;
};

class FeaturedReplyTest : public PromoTest, public ::testing::WithParamInterface<ReplyCase> {};

// Only the full reply brings up the board. A missing required field, a refusal, an HTTP 500 with a
// good body, an empty body or a dropped connection all end in one cancel.
TEST_P(FeaturedReplyTest, ShowsOnlyAWholeGoodReply) {
    server.setScriptReply("v2getFeaturedApp.php", GetParam().reply);
    vnFeaturedAppManager* m = freeManager();
    m->sendFeaturedRequestWithAppName("Zuli Cookies 2", false);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());

    EXPECT_EQ(m->featuredAppUIView()->isPopUpShown(), GetParam().shown);
    EXPECT_EQ(delegate.replies.size(), GetParam().shown ? 1u : 0u);
    EXPECT_EQ(delegate.cancels, GetParam().shown ? 0 : 1);
    // The mark stays set only when the board is showing.
    EXPECT_EQ(vnFeatSavedFile::load()->popOnBoard, GetParam().shown) << "cleared on every ending but a showing";
    // The shown count starts at 1 and goes to 2 with a showing.
    EXPECT_EQ(defaults().integerForKey("MaxPopUp"), GetParam().shown ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FeaturedReplyTest,
    ::testing::Values(
        ReplyCase{"full", FakeReply::text(FakePromo::featuredReply(FakePromo::featuredFields())), true},
        ReplyCase{"without isFree",
                  FakeReply::text(FakePromo::featuredReply(FakePromo::without(FakePromo::featuredFields(), "isFree"))),
                  false},
        ReplyCase{"without title",
                  FakeReply::text(FakePromo::featuredReply(FakePromo::without(FakePromo::featuredFields(), "title"))),
                  false},
        ReplyCase{"refused", FakeReply::text("Error::0000003\n"), false},
        ReplyCase{"an error page", FakeReply::text(FakePromo::featuredReply(FakePromo::featuredFields()), 500), false},
        ReplyCase{"empty", FakeReply::text(""), false},
        ReplyCase{"dropped", FakeReply::drop(), false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "without isFree" becomes
        // "without_isFree". The cast to unsigned char keeps isalnum defined for bytes above 127.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PromoTest, TakesOverTheReplyValues) {
    server.setScriptReply("v2getFeaturedApp.php",
                          FakeReply::text(FakePromo::featuredReply(FakePromo::with(
                              FakePromo::with(FakePromo::featuredFields(), "clickurl", "http://x/app?id=7&ref=$app"),
                              "notificationintervalhour", "0.5"))));
    vnFeaturedAppManager* m = freeManager();
    m->sendFeaturedRequestWithAppName("Zuli Cookies 2", false);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());

    // "$app" inside the click URL is replaced as well, and the "&" between query values is kept.
    EXPECT_EQ(m->promoAppUrl(), "http://x/app?id=7&ref=Zuli's Cookies 2");
    EXPECT_EQ(m->numberOfNotifications(), 3);
    EXPECT_FLOAT_EQ(m->notificationIntervalHour(), 0.5f);
    EXPECT_TRUE(m->isNotificationsEnabled());
    EXPECT_EQ(defaults().integerForKey("popupmax"), 3);
    EXPECT_EQ(defaults().stringForKey("notificationtext"), "Zuli Pets is free today!");
    EXPECT_TRUE(defaults().boolForKey("featuredAppNotificationEnabled"));
}

// The server's counts are text; one past the int range reads as its nearest end.
TEST_F(PromoTest, ReplyCountsOutOfRangeStopAtTheEnds) {
    // The text is read like a number prefix. " 12x" gives 12 because the leading space is skipped
    // and the trailing "x" is ignored, and "junk" gives 0. The 23-digit value is past the top of
    // int and -4294967296 (that is, -2^32) is past the bottom.
    const struct {
        const char* text;
        int want;
    } cases[] = {
        {"7", 7}, {" 12x", 12}, {"junk", 0}, {"99999999999999999999999", INT_MAX}, {"-4294967296", INT_MIN},
    };
    vnFeaturedAppManager* m = freeManager();
    // With the pop-up off, applying reply after reply in the loop does not bring up the board.
    m->setIsPopupEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same text goes into popupmax, popupinterval and popupinitial, so one row checks all
        // three readings.
        m->setValueOfTheParameter(vnFeaturedAppManager::parseReply(FakePromo::featuredReply(FakePromo::with(
            FakePromo::with(FakePromo::with(FakePromo::featuredFields(), "popupmax", c.text), "popupinterval", c.text),
            "popupinitial", c.text))));
        EXPECT_EQ(m->numberOfNotifications(), c.want);
        EXPECT_EQ(m->popUpInterval(), c.want);
        EXPECT_EQ(m->popupInitialCount(), c.want);
        EXPECT_EQ(defaults().integerForKey("popupmax"), c.want);
    }
}

// The manager starts a shown count of 0 at 1; any other stored count, however
// far out of range a damaged preferences file put it, is left as it is.
TEST_F(PromoTest, CreationStartsOnlyAZeroShownCount) {
    // Pairs of {stored, expected}. Only 0 is changed, to 1. 2^32, -2^32 and INT64_MAX lie outside
    // int yet are kept as they are.
    const int64_t cases[][2] = {
        {0, 1}, {3, 3}, {int64_t(1) << 32, int64_t(1) << 32}, {-(int64_t(1) << 32), -(int64_t(1) << 32)},
        {INT64_MAX, INT64_MAX},
    };
    for (const auto& [stored, want] : cases) {
        defaults().setInteger(stored, "MaxPopUp");
        // The start-up step runs when the singleton is created. Purging it afterwards makes the
        // next row create it afresh.
        vnFeaturedAppManager::sharedInstance();
        EXPECT_EQ(defaults().integerForKey("MaxPopUp"), want) << stored;
        vnFeaturedAppManager::purgeSharedInstance();
    }
}

// With the pop-up disabled, a due showing still raises the shown count from 1 to 2 and still
// reports one cancel. It also leaves the download ready to activate.
TEST_F(PromoTest, ADueShowingWithThePopUpDisabledStillCounts) {
    vnFeaturedAppManager* m = freeManager();
    m->setIsPopupEnabled(false);
    m->sendFeaturedRequestWithAppName("Zuli Cookies 2", false);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(m->featuredAppUIView()->isPopUpShown());
    EXPECT_EQ(defaults().integerForKey("MaxPopUp"), 2);
    EXPECT_EQ(delegate.cancels, 1);
    EXPECT_TRUE(m->canActivateDownload());
}

struct LinkCase {
    const char* clickurl;
    bool opened;
};

TEST_F(PromoTest, AClickOpensOnlyAWebLinkAndEndsThePromotionForTheRun) {
    const LinkCase cases[] = {
        {"http://127.0.0.1:9/zulipets?x=1", true},
        {"https://127.0.0.1:9/zulipets", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://127.0.0.1:9/a b", false},
    };
    vnFeaturedAppManager* m = freeManager();
    EXPECT_FALSE(m->activateDownload()) << "nothing to act on before a showing";
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.clickurl);
        opened.clear();
        // The status is set back to free on each round, because a click sets it to full.
        m->setAppStatus(kAppStatusFree);
        FeaturedReply reply = vnFeaturedAppManager::parseReply(
            FakePromo::featuredReply(FakePromo::with(FakePromo::with(FakePromo::featuredFields(), "popupmax", "100"),
                                                     "clickurl", c.clickurl)));
        // Each showing passes the rule: the interval is 1.
        m->setValueOfTheParameter(reply);
        ASSERT_TRUE(m->featuredAppUIView()->isPopUpShown());
        const int cancelsBefore = delegate.cancels;
        m->featuredAppUIView()->downloadLink();

        // Only an http or https link that parses is handed to the opener. A file or javascript
        // scheme, or a space in the path, opens nothing.
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.clickurl} : std::vector<std::string>{});
        EXPECT_EQ(m->appStatus(), kAppStatusFull);
        EXPECT_FALSE(m->featuredAppUIView()->isPopUpShown());
        EXPECT_TRUE(m->featuredAppUIView()->isShowVerificationPopupAppear());
        EXPECT_EQ(delegate.cancels, cancelsBefore + 1) << "the link ends the pop-up through cancelPopUp only";
        m->featuredAppUIView()->closeVerificationPopUp();
        // Whatever the link, a click sets the status to full, so the rest of the run is no longer
        // a promotion day.
        EXPECT_FALSE(m->isPromoDay());
    }
}

TEST_F(PromoTest, PromoDayNeedsTheSectionAConnectionAndAStatus) {
    struct Case {
        const char* name;
        const char* config;
        bool online;
        const char* status;
        bool promoDay;
        bool firstLaunchSet;
    };
    // A promotion day needs four things: a "v2featuredapp" section that is enabled with non-zero
    // counts, a connection, and a status of free or full-to-free. The three rows that fail on the
    // config also set isFirstLaunch back in the saved file.
    const Case cases[] = {
        {"section on, free build", kPromoSectionOn, true, kAppStatusFree, true, false},
        {"paid build now free", kPromoSectionOn, true, kAppStatusFullToFree, true, false},
        {"paid build", kPromoSectionOn, true, kAppStatusFull, false, false},
        {"no status yet", kPromoSectionOn, true, "", false, false},
        {"offline", kPromoSectionOn, false, kAppStatusFree, false, false},
        {"section off", "name=v2featuredapp;;;enable=false;;;initial=1;;;interval=1;;;max=3;;;\n", true,
         kAppStatusFree, false, true},
        {"all counts 0", "name=v2featuredapp;;;enable=true;;;initial=0;;;interval=0;;;max=0;;;\n", true,
         kAppStatusFree, false, true},
        {"no section", "name=g6;;;enable=true;;;initial=1;;;interval=5;;;max=0;;;\n", true, kAppStatusFree, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The config singleton is purged so each row parses only its own section text.
        VarnelConfigs::purgeSharedInstance();
        VarnelConfigs::sharedInstance()->configParser(c.config);
        vnFeaturedAppManager* m = freeManager(false);
        m->featuredSaveFile()->isFirstLaunch = false;
        m->featuredSaveFile()->save();
        // online is the fixture's connection switch that isPromoDay consults.
        online = c.online;
        m->setAppStatus(c.status);
        EXPECT_EQ(m->isPromoDay(), c.promoDay);
        EXPECT_EQ(vnFeatSavedFile::load()->isFirstLaunch, c.firstLaunchSet);
    }
}

struct PriceCase {
    const char* name;
    FakeReply reply;
    const char* status;
    bool stored;
};

class PriceLookupTest : public PromoTest, public ::testing::WithParamInterface<PriceCase> {};

// On a paid app, setting the id starts a store lookup. The "&" in the id must be encoded, so the
// whole id arrives as one "id" value.
TEST_P(PriceLookupTest, APaidBuildLearnsItsStatus) {
    server.setRoute("/store/lookup", GetParam().reply);
    vnFeaturedAppManager* m = vnFeaturedAppManager::sharedInstance();
    m->setIsPaidApp(true);
    m->setAppId("7000&id=1");
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestsTo("/store/lookup").at(0).queryValue("id"), "7000&id=1") << "the id is one value";

    // A price of 0 gives full-to-free and a positive price gives full. Any reply that cannot be
    // read leaves full in place.
    EXPECT_EQ(m->appStatus(), GetParam().status);
    m->featuredSaveFile()->save();
    vnFeatSavedFile* stored = vnFeatSavedFile::load();
    EXPECT_EQ(stored->firstPriceCheck, GetParam().stored);
    // A single space is the stored value when no status was found, and firstPriceCheck stays
    // false.
    EXPECT_EQ(stored->appPriceStatus, GetParam().stored ? GetParam().status : " ");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PriceLookupTest,
    ::testing::Values(PriceCase{"priced", FakePromo::priceLookup(0.99), kAppStatusFull, true},
                      PriceCase{"free", FakePromo::priceLookup(0), kAppStatusFullToFree, true},
                      PriceCase{"not JSON", FakeReply::text("<html>busy</html>"), kAppStatusFull, false},
                      PriceCase{"no results", FakeReply::bytes("{\"resultCount\":0}", "application/json"),
                                kAppStatusFull, false},
                      PriceCase{"empty results", FakeReply::bytes("{\"results\":[]}", "application/json"),
                                kAppStatusFull, false},
                      PriceCase{"price as text", FakeReply::bytes("{\"results\":[{\"price\":\"0\"}]}", "application/json"),
                                kAppStatusFull, false},
                      PriceCase{"an error page",
                                [] {
                                    // The body is a good free-price reply, but the 500 status
                                    // alone must make the lookup fail.
                                    FakeReply r = FakePromo::priceLookup(0);
                                    r.status = 500;
                                    return r;
                                }(),
                                kAppStatusFull, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PromoTest, TheStatusFoundByThePriceLookupSurvivesARestart) {
    server.setRoute("/store/lookup", FakePromo::priceLookup(0));
    vnFeaturedAppManager* m = vnFeaturedAppManager::sharedInstance();
    m->setIsPaidApp(true);
    m->setAppId("700000002");
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());
    m->featuredSaveFile()->save();
    // Purging and recreating the manager shows that the status is read back from the saved file,
    // not kept in memory.
    vnFeaturedAppManager::purgeSharedInstance();
    EXPECT_EQ(vnFeaturedAppManager::sharedInstance()->appStatus(), kAppStatusFullToFree);
}

TEST_F(PromoTest, AnUnreadableStateFileMakesWayForANewOne) {
    {
        // The file holds stray bytes that are not a property list, so load must fall back to a
        // fresh state.
        std::ofstream out(vnFeatSavedFile::filePath(), std::ios::binary);
        out << "\x01\x02 not a property list";
    }
    vnFeatSavedFile* file = vnFeatSavedFile::load();
    EXPECT_TRUE(file->isFirstLaunch);
    EXPECT_FALSE(file->popOnBoard);
    // A fresh state is a first launch with no mark and the single-space price status.
    EXPECT_EQ(file->appPriceStatus, " ");
    file->popOnBoard = true;
    ASSERT_TRUE(file->save());
    EXPECT_TRUE(vnFeatSavedFile::load()->popOnBoard);
}

TEST_F(PromoTest, AnOpenedNotificationAsksForTheFeaturedAppOrSaysItIsOffline) {
    vnFeaturedAppManager* m = freeManager();
    online = false;
    // Offline, opening a notification shows one alert and sends no request.
    m->handleReceiveNotificationFromOutside(nullptr);
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->title(), "No Internet Connection Detected");
    // The alert is dismissed so no alert is left visible for the online half.
    UIAlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(server.requestsTo(kFeaturedPath).empty());

    online = true;
    m->handleReceiveNotificationFromOutside(nullptr);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestsTo(kFeaturedPath).size(), 1u);
}

}  // namespace
