// The Facebook client over HTTP against the loopback server: the device-code
// log-in (pending, slow-down, token, expiry, refusal, cancel, no server), the
// token cache, the graph requests with their token and the dialog page.
#include <sys/stat.h>

#include <fstream>

#include "FacebookTestSupport.h"
#include "FakePlatformServer.h"
#include "LogCapture.h"
#include "foundation/Clock.h"
#include "services/FacebookSettings.h"
#include "services/FacebookTokenCache.h"
#include "services/HttpFacebookClient.h"
#include "services/WallClock.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

namespace {

// Also goes into the return URL's scheme: "fb" + kAppId + the suffix passed to createSession gives
// "fb5550001vorezuzuzedari".
constexpr const char* kAppId = "5550001";
// A fixed wall-clock time for token expiry. A token with a 3600 s lifetime written at kNow is read
// as expired at kNow + 3601 in the cache table below.
constexpr double kNow = 1.8e9;

class HttpFacebookClientTest : public FacebookTestBase {
public:  // the case tables' steps reach in
    void SetUp() override {
        FacebookTestBase::SetUp();
        // Set before the client is made and removed in TearDown, so every request the client sends
        // reaches the loopback server.
        setenv(FacebookSettings::kEnvironmentVariable, server.baseURL().c_str(), 1);
        // Records each address the client opens and answers with openerAnswer, so the dialog test
        // can make opening fail.
        UIApplication::sharedApplication()->setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return openerAnswer;
        });
        client = new HttpFacebookClient();
        client->init();
        // Every test starts with a device-login route that sets the poll interval to 2, which is
        // why most cases expect a final interval of 2.
        server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::deviceLogin(2));
    }
    void TearDown() override {
        // The client is released first. Then any alerts still shown, such as a log-in alert, are
        // dismissed from the back until none remain.
        client->release();
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        UIApplication::sharedApplication()->setURLOpener({});
        unsetenv(FacebookSettings::kEnvironmentVariable);
        FacebookTestBase::TearDown();
    }

    void startLogin() {
        // The two scopes reach the server joined as "email,photos".
        client->createSession(kAppId, {"email", "photos"}, "vorezuzuzedari");
        // Each call to the completion appends one state and one error. The tests expect exactly
        // one entry when a log-in has ended.
        client->openSessionWithLoginUI([this](FacebookSessionState state, const FacebookError& error) {
            states.push_back(state);
            errors.push_back(error);
        });
    }
    // An ASSERT in a void helper only returns from the helper, so a timeout here fails the test
    // without stopping the caller.
    void settle() { ASSERT_TRUE(pumpUntil([this] { return client->requestsUnderWay() == 0; })); }
    // Steps the fake clock and runs one pass, which fires the timers then due.
    void advance(double seconds) {
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Polls until the log-in has ended (at most `rounds` polls).
    void pollToTheEnd(int rounds = 10) {
        settle();
        // The loop stops as soon as a state arrives or the rounds run out. Each round moves the
        // clock by the client's current interval, which a slow_down reply raises.
        for (int i = 0; i < rounds && states.empty(); ++i) {
            advance(client->pollInterval());
            settle();
        }
    }
    // Counts only requests to the status path, not the device-login request.
    size_t polls() const { return server.requestsTo(FakeFacebook::kLoginStatusPath).size(); }

    ns::ScopedFakeClock clock;
    ScopedFixedWallClock wallClock{kNow, 0};
    FakePlatformServer server;
    HttpFacebookClient* client = nullptr;
    std::vector<FacebookSessionState> states;
    std::vector<FacebookError> errors;
    std::vector<std::string> opened;
    bool openerAnswer = true;
    LogCapture log;
};

TEST_F(HttpFacebookClientTest, TheDeviceLogInEndsAsTheServerSays) {
    using S = FacebookSessionState;
    struct Case {
        const char* name;
        std::vector<const char*> before;  // status errors before the last reply
        FakeReply last;
        S end;
        int code;
        double lastInterval;
    };
    const Case cases[] = {
        {"pending, pending, token", {"authorization_pending", "authorization_pending"}, FakeFacebook::token("tok-1"),
         S::Open, 0, 2},
        {"slow down, token", {"slow_down"}, FakeFacebook::token("tok-1"), S::Open, 0,
         2 + HttpFacebookClient::kSlowDownStep},
        {"expired", {"authorization_pending"}, FakeFacebook::loginStatusError("expired_token"), S::ClosedLoginFailed,
         FacebookError::kLoginExpired, 2},
        {"denied", {}, FakeFacebook::loginStatusError("access_denied"), S::ClosedLoginFailed,
         FacebookError::kLoginDenied, 2},
        {"an unknown error", {}, FakeFacebook::loginStatusError("server_sad"), S::ClosedLoginFailed, 400, 2},
        {"a token reply without a token", {}, FakeFacebook::json("{}"), S::ClosedLoginFailed,
         FacebookError::kUnreadableReply, 2},
        {"a dropped poll", {}, FakeReply::drop(), S::ClosedLoginFailed, FacebookError::kConnectionFailed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        errors.clear();
        server.clearRequests();
        FacebookTokenCache::clear();
        server.setRoute(FakeFacebook::kLoginStatusPath, c.last);
        std::vector<FakeReply> queued;
        for (const char* e : c.before) queued.push_back(FakeFacebook::loginStatusError(e));
        // One failNext per distinct reply: the cases above hold at most one kind before the last.
        if (!queued.empty()) server.failNext(FakeFacebook::kLoginStatusPath, int(queued.size()), queued[0]);

        startLogin();
        settle();
        // While polling, the alert shows the user code and the verification page's address.
        ASSERT_NE(client->loginAlert(), nullptr) << "the code is shown while the client polls";
        EXPECT_NE(client->loginAlert()->message().find(FakeFacebook::kUserCode), std::string::npos);
        EXPECT_NE(client->loginAlert()->message().find("https://fb.zc.example/device"), std::string::npos);
        // Stopping 0.01 s short of the interval sends no poll, because the poll timer runs on the
        // fake clock.
        advance(client->pollInterval() - 0.01);
        EXPECT_EQ(polls(), 0u) << "polled before the interval";
        pollToTheEnd();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0], c.end);
        EXPECT_EQ(errors[0].code, c.code) << errors[0].description;
        EXPECT_EQ(polls(), c.before.size() + 1);
        EXPECT_EQ(client->pollInterval(), c.lastInterval);
        EXPECT_EQ(client->loginAlert(), nullptr);
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        EXPECT_EQ(client->isSessionOpen(), c.end == S::Open);
        // A token is cached exactly when the session opened; each failure case leaves the cache
        // empty.
        EXPECT_EQ(FacebookTokenCache::load(kAppId, kNow).has_value(), c.end == S::Open);
        // Moving 30 s past the end and settling shows that no timer was left running.
        advance(30);
        settle();
        EXPECT_EQ(polls(), c.before.size() + 1) << "polling went on after the end";
    }
}

TEST_F(HttpFacebookClientTest, ALogInFailsSoonAndQuietlyWhenItCannotGoOn) {
    struct Case {
        const char* name;
        // arrange runs before the log-in starts. act, when present, runs only once the log-in
        // alert is up.
        std::function<void(HttpFacebookClientTest&)> arrange;
        std::function<void(HttpFacebookClientTest&)> act;  // after the code is shown
        int code;
    };
    const Case cases[] = {
        {"a device reply without a code",
         [](HttpFacebookClientTest& t) { t.server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::json(R"({"interval":1})")); },
         nullptr, FacebookError::kUnreadableReply},
        {"a device reply that is not JSON",
         [](HttpFacebookClientTest& t) { t.server.setRoute(FakeFacebook::kDeviceLoginPath, FakeReply::text("<html>")); },
         nullptr, FacebookError::kUnreadableReply},
        {"a page that is not a web address",
         [](HttpFacebookClientTest& t) {
             // A verification page with a file: address is treated like an unreadable reply.
             t.server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::deviceLogin(2, 600, "file:///etc/passwd"));
         },
         nullptr, FacebookError::kUnreadableReply},
        {"a refused log-in",
         [](HttpFacebookClientTest& t) { t.server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::graphError(403, "no")); },
         nullptr, 403},
        {"cancel",
         [](HttpFacebookClientTest& t) {
             t.server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::loginStatusError("authorization_pending"));
         },
         [](HttpFacebookClientTest& t) { t.client->loginAlert()->clickButtonAtIndex(0); }, FacebookError::kLoginCancelled},
        {"the code outlives its lifetime",
         [](HttpFacebookClientTest& t) {
             // With 5 as deviceLogin's second argument instead of the 600 used above, polling that
             // stays pending ends in kLoginExpired.
             t.server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::deviceLogin(2, 5));
             t.server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::loginStatusError("authorization_pending"));
         },
         [](HttpFacebookClientTest& t) { t.pollToTheEnd(); }, FacebookError::kLoginExpired},
        // Last: the server does not come back.
        {"no server", [](HttpFacebookClientTest& t) { t.server.stop(); }, nullptr, FacebookError::kConnectionFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        errors.clear();
        c.arrange(*this);
        startLogin();
        settle();
        if (c.act) {
            ASSERT_NE(client->loginAlert(), nullptr);
            c.act(*this);
            settle();
        }
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0], FacebookSessionState::ClosedLoginFailed);
        EXPECT_EQ(errors[0].code, c.code) << errors[0].description;
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        const size_t before = server.requestCount();
        // 60 s after the failure, the request count is unchanged, so no poll or retry outlived the
        // log-in.
        advance(60);
        settle();
        EXPECT_EQ(server.requestCount(), before) << "a request after the end";
        // Restores the default device route, since several cases' arrange steps replace it.
        server.setRoute(FakeFacebook::kDeviceLoginPath, FakeFacebook::deviceLogin(2));
    }
}

TEST_F(HttpFacebookClientTest, TheLogInsRequestsCarryTheAppAndTheCodeAndTheReturnURLAsksAtOnce) {
    server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::token("tok-1"));
    // Before a log-in starts, the return URL is declined.
    EXPECT_FALSE(client->handleOpenURL("fb5550001vorezuzuzedari://done")) << "no log-in under way";
    startLogin();
    settle();
    auto device = server.requestsTo(FakeFacebook::kDeviceLoginPath);
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device[0].method, "POST");
    EXPECT_EQ(device[0].formValue("client_id"), kAppId);
    EXPECT_EQ(device[0].formValue("scope"), "email,photos");
    // The verification page goes through the URL opener, which records it.
    EXPECT_EQ(opened, std::vector<std::string>{"https://fb.zc.example/device"}) << "the page opens in the browser";

    // The return URL sends a status request with the device code at once, and that reply opens the
    // session.
    EXPECT_TRUE(client->handleOpenURL("fb5550001vorezuzuzedari://done"));
    settle();
    auto status = server.requestsTo(FakeFacebook::kLoginStatusPath);
    ASSERT_EQ(status.size(), 1u) << "asked at once, without waiting for the interval";
    EXPECT_EQ(status[0].formValue("code"), FakeFacebook::kDeviceCode);
    EXPECT_EQ(status[0].formValue("client_id"), kAppId);
    ASSERT_EQ(states, std::vector<FacebookSessionState>{FacebookSessionState::Open});
}

TEST_F(HttpFacebookClientTest, TheTokenCacheIsPrivateAndOnlyAGoodTokenOfTheAppOpensTheSession) {
    server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::token("tok-secret-1", 3600));
    startLogin();
    pollToTheEnd();
    ASSERT_TRUE(client->isSessionOpen());
    struct stat info {};
    ASSERT_EQ(::stat(FacebookTokenCache::path().c_str(), &info), 0);
    // The token file must be readable and writable by its owner alone (0600), and its folder must
    // be 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string folder = FacebookTokenCache::path().substr(0, FacebookTokenCache::path().rfind('/'));
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    struct Case {
        const char* name;
        std::string contents;  // "" keeps what the log-in wrote
        double now;
        bool opens;
        bool fileStays;
    };
    // Files that cannot be parsed or hold no string token are deleted (fileStays false). An
    // expired token or another app's token is kept on disk but does not open the session. An
    // expires_at of 0 opens the session even at kNow + 1e9.
    const Case cases[] = {
        {"the log-in's token", "", kNow, true, true},
        {"expired", "", kNow + 3601, false, true},
        {"of another app", R"({"app_id":"9","access_token":"t","expires_at":0})", kNow, false, true},
        {"not JSON", "access_token=t", kNow, false, false},
        {"no token", R"({"app_id":"5550001","expires_at":0})", kNow, false, false},
        {"a token of the wrong type", R"({"app_id":"5550001","access_token":5,"expires_at":0})", kNow, false, false},
        {"never expiring", R"({"app_id":"5550001","access_token":"t","expires_at":0})", kNow + 1e9, true, true},
    };
    // Keeps the file the log-in wrote, so cases with empty contents can restore it.
    const std::string written = [] {
        std::ifstream in(FacebookTokenCache::path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(FacebookTokenCache::path(), std::ios::trunc) << (c.contents.empty() ? written : c.contents);
        // Each case reads the cache at its own time. The fixed clock is restored when the case's
        // scope ends.
        ScopedFixedWallClock then(c.now, 0);
        LogCapture quiet;
        // A new client per case, so the check reads the cache file and not the state the first
        // client kept.
        HttpFacebookClient* next = new HttpFacebookClient();
        next->init();
        next->createSession(kAppId, {}, "vorezuzuzedari");
        EXPECT_EQ(next->openSessionWithoutLoginUI(), c.opens);
        EXPECT_EQ(std::ifstream(FacebookTokenCache::path()).good(), c.fileStays);
        next->release();
    }
    // Logging out must delete the cache file.
    client->closeAndClearTokenInformation();
    EXPECT_FALSE(std::ifstream(FacebookTokenCache::path()).good()) << "the cache outlived the log-out";
}

TEST_F(HttpFacebookClientTest, GraphRequestsCarryTheTokenOnlyInTheHeaderAndFollowNoRedirect) {
    server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::token("tok-secret-2"));
    server.setRoute("/me", FakeFacebook::me("4", "Zuli", "Baker"));
    server.setRoute("/me/photos", FakeFacebook::json(R"({"id":"p1"})"));
    server.setRoute("/me/feed", FakeReply::redirect(server.url("/elsewhere")));
    server.setRoute("/me/likes", FakeFacebook::graphError(401, "Error validating access token"));
    server.setRoute("/me/friends", FakeReply::text("<html>"));
    {
        bool done = false;
        FacebookError error;
        // Before any log-in, a graph request fails with kNoSession and never reaches the server.
        client->graphGet("me", [&](const PlistValue&, const FacebookError& e) { done = true, error = e; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(error.code, FacebookError::kNoSession);
        EXPECT_EQ(server.requestCount(), 0u);
    }
    startLogin();
    pollToTheEnd();
    ASSERT_TRUE(client->isSessionOpen());

    // The 3 × 2 PNG bytes are sent as a data parameter and must come back unchanged in the
    // multipart body.
    const std::string png = FakePromo::pngBytes(3, 2);
    struct Case {
        const char* method;
        const char* path;
        PlistValue::Dict parameters;
        int code;
        std::string firstName;  // of the reply
    };
    // The feed route answers with a redirect, and that 302 is reported as the error code. Likes
    // gives 401, and an HTML body gives kUnreadableReply.
    const Case cases[] = {
        {"GET", "me", {}, 0, "Zuli"},
        {"POST", "me/photos", {{"picture", PlistValue::data(png.data(), png.size())}, {"name", "A cookie"}}, 0, ""},
        {"POST", "me/feed", {{"message", "hi"}}, 302, ""},
        {"GET", "me/likes", {}, 401, ""},
        {"GET", "me/friends", {}, FacebookError::kUnreadableReply, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.clearRequests();
        bool done = false;
        PlistValue reply;
        FacebookError error;
        auto handler = [&](const PlistValue& r, const FacebookError& e) { done = true, reply = r, error = e; };
        if (std::string(c.method) == "GET")
            client->graphGet(c.path, handler);
        else
            client->graphPost(c.path, c.parameters, handler);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        EXPECT_EQ(error.code, c.code) << error.description;
        EXPECT_EQ(reply["first_name"].asString(), c.firstName);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << "a redirect was followed";
        EXPECT_EQ(requests[0].method, c.method);
        EXPECT_EQ(requests[0].path, std::string("/") + c.path);
        EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-secret-2");
        // The token must appear in neither the query string nor any log line (checked at the end).
        EXPECT_EQ(requests[0].rawQuery.find("tok-secret-2"), std::string::npos);
        if (c.parameters.count("picture")) {
            // The upload is multipart with two parts. The picture is the second part, and "name"
            // is read as an ordinary form value.
            ASSERT_EQ(requests[0].parts.size(), 2u);
            const RecordedRequest::Part& picture = requests[0].parts[1];
            EXPECT_EQ(picture.name, "picture");
            EXPECT_EQ(picture.contentType, "image/png");
            EXPECT_EQ(picture.content, png) << "the picture arrives as sent";
            EXPECT_EQ(requests[0].formValue("name"), "A cookie");
        }
    }
    // log was captured for the whole test, so this covers the log-in, the polls and every graph
    // request.
    EXPECT_FALSE(log.contains("tok-secret-2")) << "the token reached a log line";
}

TEST_F(HttpFacebookClientTest, TheFeedDialogIsAPageWithoutTheTokenAndNeverCountsAsCompleted) {
    server.setRoute(FakeFacebook::kLoginStatusPath, FakeFacebook::token("tok-secret-3"));
    startLogin();
    pollToTheEnd();
    for (bool openerWorks : {true, false}) {
        SCOPED_TRACE(openerWorks);
        // When the opener succeeds, the result is NotCompleted; when it fails, Failed. Neither
        // case reports a completed dialog.
        openerAnswer = openerWorks;
        opened.clear();
        std::vector<FacebookDialogResult> results;
        client->openDialog("feed",
                           {{"description", "My cookie & more"}, {"link", "https://e.x/c?a=1"}, {"picture", PlistValue::data({1, 2})}},
                           [&](FacebookDialogResult r, const FacebookError&) { results.push_back(r); });
        // The result arrives later through the run loop, never during openDialog itself.
        EXPECT_TRUE(results.empty()) << "reported from inside the call";
        ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results[0], openerWorks ? FacebookDialogResult::NotCompleted : FacebookDialogResult::Failed);
        ASSERT_EQ(opened.size(), 1u);
        // rfind(prefix, 0) == 0 checks that the address starts with the server's base, the feed
        // path and the app id.
        EXPECT_EQ(opened[0].rfind(server.baseURL() + "/dialog/feed?app_id=5550001", 0), 0u) << opened[0];
        // Spaces become %20 and "&" becomes %26, so the description cannot split the query.
        EXPECT_NE(opened[0].find("description=My%20cookie%20%26%20more"), std::string::npos) << opened[0];
        EXPECT_EQ(opened[0].find("picture="), std::string::npos) << "a picture has no place in a page address";
        EXPECT_EQ(opened[0].find("tok-secret-3"), std::string::npos);
    }
}

TEST(HttpFacebookClientJSON, RepliesBecomePlainValuesAndBadOnesNothing) {
    // JSON nulls are dropped: the array loses its null, and "b" keeps an empty dictionary.
    PlistValue v = HttpFacebookClient::plistFromJSON(R"({"a":[1,2.5,"x",true,null],"b":{"c":null}})");
    EXPECT_EQ(v, PlistValue(PlistValue::Dict{{"a", PlistValue::Array{1, 2.5, "x", true}}, {"b", PlistValue::Dict{}}}));
    // Brackets nested 5000 deep must come back null, like the truncated, non-JSON and empty texts.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const std::string& bad : {std::string("{"), std::string("<html>"), std::string(""), deep}) {
        SCOPED_TRACE(bad.substr(0, 10));
        EXPECT_TRUE(HttpFacebookClient::plistFromJSON(bad).isNull());
    }
}

}  // namespace
