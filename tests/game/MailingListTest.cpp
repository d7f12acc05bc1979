// The mailing-list sign-up: when the form may be offered, the address check,
// the submission through the event log to the server (values intact, offline
// kept for later), the busy count and what the delegate hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunLoopPump.h"
#include "PlatformClientTestSupport.h"
#include "services/MailingListForm.h"
#include "services/MailingListManager.h"
#include "services/VarnelConfigs.h"
#include "ui/BusyAgent.h"
#include "ui/UIAlertView.h"

namespace {

// The event-logging endpoint on the fake server. A sign-up goes out as a request to this path with
// eventName "email" and the address as value, so a test that finds no request here knows nothing
// was sent.
constexpr const char* kMailingListPath = "/varnelPlatform/logEvent.php";
using Events = std::vector<std::pair<std::string, std::string>>;

// Records each delegate callback as a word, in the order heard, so a test can compare the whole
// sequence, including an empty one.
class FormRecordingDelegate : public MailingListManagerDelegate {
public:
    void MailingListEmailSubmitted() override { heard.push_back("submitted"); }
    void MailingListEmailCancelled() override { heard.push_back("cancelled"); }
    std::vector<std::string> heard;
};

// Each test starts with no busy state and none of the six mailing-list preference keys, so the
// launch and chance counters begin from nothing and the stopped and submitted flags are unset.
class MailingListTest : public PlatformClientTest {
protected:
    void SetUp() override {
        PlatformClientTest::SetUp();
        BusyAgent::purgeDefaultAgent();
        // With the launch key removed, the first launch counts as 1, as the creation test expects.
        for (const char* key : {kDefaultsMailingLaunches, kDefaultsMailingStopped, kDefaultsMailingForSubmitted,
                                kDefaultsFirstEmail, kDefaultsEmailChances, kDefaultsEmailShown})
            defaults().removeObjectForKey(key);
    }
    void TearDown() override {
        // Clicks away any alerts a test left open, so the next test's alertMessages starts empty.
        dismissAlerts();
        MailingListManager::purgeSharedManager();
        BusyAgent::purgeDefaultAgent();
        // Balances the new in the holder field's initializer.
        holder->release();
        PlatformClientTest::TearDown();
    }
    static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
    // Rereads the visible list on each pass because clicking a button takes that alert off the
    // list; otherwise the loop would not end.
    static void dismissAlerts() {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
    }
    static int busyCount() { return BusyAgent::defaultAgent()->busyCount(); }

    // Each call initialises the manager again for the game type, and the creation test counts one
    // launch per call. The connection check captures this and reads online only when asked, so a
    // test may change online after launching.
    MailingListManager* launch(int gameType = 1) {
        MailingListManager::initMngrForGameType(gameType, "vararuzirod2");
        MailingListManager* m = MailingListManager::sharedManager();
        m->setConnectionCheck([this] { return online; });
        m->setDelegate(&delegate);
        return m;
    }
    // The form on screen, the address typed and Submit pressed; both half-second steps run.
    MailingListForm* submit(const std::string& address) {
        MailingListForm* form = launch()->mailingListForm();
        holder->addSubview(form->view());
        form->emailTextField()->setText(address);
        // A null sender stands in for the button that was pressed.
        form->submitPressed(nullptr);
        // The busy state begins as soon as Submit is pressed, before either delay has run.
        EXPECT_EQ(busyCount(), 1);
        advance(MailingListForm::kStepDelay);
        advance(MailingListForm::kStepDelay);
        return form;
    }
    // Each visible alert becomes "title|message", so an alert without a title reads as "|message".
    std::vector<std::string> alertMessages() const {
        std::vector<std::string> out;
        for (UIAlertView* a : UIAlertView::visibleAlerts()) out.push_back(a->title() + "|" + a->message());
        return out;
    }

    // Read by the connection check installed in launch; the offline test sets it to false.
    bool online = true;
    FormRecordingDelegate delegate;
    // A 320 by 480 container for the form's view, so a test can see the form close when its
    // superview becomes null.
    UIView* holder = new UIView(CGRectMake(0, 0, 320, 480));
};

// Each case runs 20 launches and records which ones may offer the form. The stopped flag blocks
// every game type listed. The submitted flag blocks type 1, yet types 0 and 2 still offer with it
// set. Type 3 never offers.
TEST_F(MailingListTest, CreationOffersTheFormAtTheLaunchesOfItsGameType) {
    struct Case {
        int gameType;
        bool stopped;
        bool submitted;
        std::vector<int> wantLaunches;
    };
    const Case cases[] = {
        {1, false, false, {1, 3, 5, 9, 15}},  // the mask 0x822a
        {1, true, false, {}},
        {1, false, true, {}},
        {0, false, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {0, true, false, {}},
        {2, false, true, {2, 7}},
        {2, true, false, {}},
        {3, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("game type " + std::to_string(c.gameType) + (c.stopped ? " stopped" : "") +
                     (c.submitted ? " submitted" : ""));
        // Only the launch count is reset between cases; both flags are written again for each
        // case.
        defaults().removeObjectForKey(kDefaultsMailingLaunches);
        defaults().setBool(c.stopped, kDefaultsMailingStopped);
        defaults().setBool(c.submitted, kDefaultsMailingForSubmitted);
        std::vector<int> offered;
        for (int n = 1; n <= 20; ++n) {
            if (launch(c.gameType)->canShow()) offered.push_back(n);
            // The counter moves on by one at every launch, whether or not the form is offered.
            EXPECT_EQ(defaults().integerForKey(kDefaultsMailingLaunches), n);
        }
        EXPECT_EQ(offered, c.wantLaunches);
    }
}

// Accepted: exactly one @, a local part that is not empty (spaces, & and + allowed) and a domain
// with a dot. Refused: a missing or doubled @, a domain without a dot, and any empty domain label,
// whether leading, doubled or trailing.
TEST_F(MailingListTest, AddressCheck) {
    struct Case {
        const char* address;
        bool valid;
    };
    const Case cases[] = {
        {"zuli@example.com", true},      {"a@b.c", true},          {"a b&c+d@mail.example.org", true},
        {"@example.com", false},         {"zuli@", false},         {"zuli@@example.com", false},
        {"zu@li@example.com", false},    {"zuli@example", false},  {"zuli@example..com", false},
        {"zuli@.example.com", false},    {"zuli@example.com.", false}, {"zuli", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MailingListForm::isValidAddress(c.address), c.valid) << c.address;
}

// An empty address and one with no dot in the domain each bring an untitled alert. The busy count
// returns to 0, the form stays on screen with its text, the delegate hears nothing and nothing is
// marked as submitted.
TEST_F(MailingListTest, RefusedAddressesKeepTheFormOpenAndEndTheBusyState) {
    struct Case {
        const char* address;
        const char* wantMessage;
    };
    const Case cases[] = {{"", "Empty email address"}, {"zuli@example", "Invalid email address!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        MailingListForm* form = submit(c.address);
        EXPECT_EQ(busyCount(), 0);
        EXPECT_FALSE(form->valid());
        EXPECT_EQ(alertMessages(), std::vector<std::string>{std::string("|") + c.wantMessage});
        EXPECT_EQ(form->view()->superview(), holder);
        EXPECT_EQ(form->emailTextField()->text(), c.address) << "the text is kept";
        EXPECT_EQ(delegate.heard, std::vector<std::string>{});
        EXPECT_FALSE(defaults().boolForKey(kDefaultsMailingForSubmitted));
        dismissAlerts();
        // The view is taken off the holder so that the next case's superview check sees only its
        // own form.
        form->view()->removeFromSuperview();
    }
    // Pending work is allowed to finish first, so an empty request list means nothing was sent,
    // rather than that a request had not yet arrived.
    settle();
    EXPECT_TRUE(server.requestsTo(kMailingListPath).empty());
}

// An address with a space, & and + is accepted. The thanks alert shows, the form closes with its
// text cleared, the address is stored as the first email, and both the submitted and stopped flags
// are set.
TEST_F(MailingListTest, ASubmittedAddressReachesTheServerIntact) {
    const std::string address = "zu li&co+x@mail.example.org";
    MailingListForm* form = submit(address);
    EXPECT_EQ(busyCount(), 0);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"|Thank you for signing up with us!"});
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_EQ(form->emailTextField()->text(), "");
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"submitted"});
    EXPECT_EQ(defaults().stringForKey(kDefaultsFirstEmail), address);
    EXPECT_TRUE(defaults().boolForKey(kDefaultsMailingForSubmitted));
    EXPECT_TRUE(defaults().boolForKey(kDefaultsMailingStopped));

    // The first request of a process also opens libcurl on the HTTP worker.
    pumpUntil([&] { return !server.requestsTo(kMailingListPath).empty(); });
    settle();
    std::vector<RecordedRequest> got = server.requestsTo(kMailingListPath);
    // Exactly one request is allowed: the sign-up must not be sent twice.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].queryValue("eventName"), "email");
    EXPECT_EQ(got[0].queryValue("value"), address);
    EXPECT_TRUE(got[0].hashMatched);

    // Never offered again by the rule.
    MailingListManager* m = MailingListManager::sharedManager();
    // canShow is forced on, then the checker must turn it off again because of the stored stopped
    // and submitted flags.
    m->setCanShow(true);
    m->mailPopUpChecker();
    EXPECT_FALSE(m->canShow());
}

// With no connection and the server stopped, the sign-up still counts as submitted and the
// delegate is told. After settling, the event waits in the log's cache with its value unchanged.
TEST_F(MailingListTest, AnOfflineSubmissionCountsAsSubmittedAndIsSentLater) {
    online = false;
    server.stop();
    submit("zuli@example.com");
    EXPECT_EQ(busyCount(), 0);
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{
                  "Connection error|It appears that there's no internet connection, will auto resend next time."});
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"submitted"});
    EXPECT_TRUE(defaults().boolForKey(kDefaultsMailingForSubmitted));
    settle();
    EXPECT_EQ(events()->cachedEvents(), (Events{{"email", "zuli@example.com"}}));
}

// The return key validates at once, so the form is valid and busy straight away, and only one step
// delay is needed where Submit needs two.
TEST_F(MailingListTest, TheReturnKeyValidatesWithoutTheFirstDelay) {
    MailingListForm* form = launch()->mailingListForm();
    holder->addSubview(form->view());
    form->emailTextField()->setText("zuli@example.com");
    EXPECT_TRUE(form->textFieldShouldReturn(form->emailTextField()));
    EXPECT_TRUE(form->valid());
    EXPECT_EQ(busyCount(), 1);
    advance(MailingListForm::kStepDelay);
    EXPECT_EQ(busyCount(), 0);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"submitted"});
}

// Cancel clears the half-typed text and closes the form, but sets neither the stopped nor the
// submitted flag, so later launches may still offer the form.
TEST_F(MailingListTest, CancelClosesTheFormAndLeavesLaterOffersAlone) {
    MailingListForm* form = launch()->mailingListForm();
    holder->addSubview(form->view());
    form->emailTextField()->setText("half typed");
    form->cancelPressed(nullptr);
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_EQ(form->emailTextField()->text(), "");
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(defaults().boolForKey(kDefaultsMailingStopped));
    EXPECT_FALSE(defaults().boolForKey(kDefaultsMailingForSubmitted));
}

// With the emailpopup rule (initial 2, interval 3, max 1), eight calls to the checker offer the
// form at chances 2 and 5 only. Every call adds one to the stored chance count, which reaches 8.
TEST_F(MailingListTest, TheCheckerCountsAChanceAndFollowsTheEmailRule) {
    VarnelConfigs::sharedInstance()->configParser(
        "name=emailpopup;;;enable=true;;;initial=2;;;interval=3;;;max=1;;;\n");
    MailingListManager* m = launch();
    std::vector<int> offered;
    for (int chance = 1; chance <= 8; ++chance) {
        m->mailPopUpChecker();
        if (m->canShow()) offered.push_back(chance);
    }
    EXPECT_EQ(offered, (std::vector<int>{2, 5}));
    EXPECT_EQ(defaults().integerForKey(kDefaultsEmailChances), 8);
    // Purged so that later tests do not see this rule.
    VarnelConfigs::purgeSharedInstance();
}

// A preferences file may hold any number where a counter belongs (a real such
// as 1e300 reads as the largest integer): counting on must not wrap around.
TEST_F(MailingListTest, CountersAtTheLargestIntegerStayThere) {
    VarnelConfigs::sharedInstance()->configParser(
        "name=emailpopup;;;enable=true;;;initial=2;;;interval=3;;;max=1;;;\n");
    // A stored 64-bit maximum and the real 1e300 must both leave the form unoffered, both before
    // and after the checker runs. Both counters must read INT64_MAX afterwards rather than
    // wrapping around.
    for (const PlistValue& stored : {PlistValue(INT64_MAX), PlistValue(1e300)}) {
        SCOPED_TRACE(stored.asString());
        defaults().setObject(stored, kDefaultsMailingLaunches);
        defaults().setObject(stored, kDefaultsEmailChances);
        MailingListManager* m = launch();
        EXPECT_FALSE(m->canShow());
        m->mailPopUpChecker();
        EXPECT_FALSE(m->canShow());
        EXPECT_EQ(defaults().integerForKey(kDefaultsMailingLaunches), INT64_MAX);
        EXPECT_EQ(defaults().integerForKey(kDefaultsEmailChances), INT64_MAX);
    }
    // Purged so that later tests do not see this rule.
    VarnelConfigs::purgeSharedInstance();
}

}  // namespace
