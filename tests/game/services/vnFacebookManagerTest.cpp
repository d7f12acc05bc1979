// The Facebook manager on a fake client: what a launch does with a cached
// token and the archive, how a log-in's outcome reaches the delegate and the
// archive, the photo upload and the feed dialog, the requests that need a
// session, and which URLs reach the session.
#include "FacebookTestSupport.h"
#include "LogCapture.h"

namespace {

using Calls = std::vector<std::string>;

// Fixture from FacebookTestBase. Every test here relies on what it supplies: managerOnFake, the
// fake client in fake, the delegate log in recorder, and the archive helpers writeArchive,
// archiveExists and settleArchive.
class vnFacebookManagerTest : public FacebookTestBase {};

TEST_F(vnFacebookManagerTest, LaunchOpensFromACachedTokenAndFetchesTheUserOnlyWithoutAnArchive) {
    struct Case {
        const char* name;
        bool tokenCached;
        bool archive;
        Calls graph;
        bool loggedIn;
    };
    // A user fetch ("GET me") happens only when a token is cached and no archive exists. The
    // archived record "7" becomes the user only when both are present, and a session counts as
    // logged in exactly when a token is cached.
    const Case cases[] = {
        {"token and archive", true, true, {}, true},
        {"token, no archive", true, false, {"GET me"}, true},
        {"no token", false, true, {}, false},
        {"nothing", false, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the shared manager and the archive, so no state from an earlier case
        // can reach this one.
        vnFacebookManager::purgeSharedInstance();
        vnFacebookUser::removeArchive();
        settleArchive();
        if (c.archive) writeArchive(record("7", "Ada", "Crumb"));
        vnFacebookManager* m = managerOnFake();
        // This is set after the manager is made but before the launch, because the launch is what
        // reads it.
        fake->tokenCached = c.tokenCached;
        m->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
        // All four cases expect the same two calls: a session is always created from the app id
        // and the suffix, and opened without the log-in UI, whatever the token or archive.
        EXPECT_EQ(fake->calls, (Calls{"createSession " + m->fbAppId() + " vorezuzuzedari", "openSessionWithoutLoginUI"}));
        EXPECT_EQ(fake->graphPaths(), c.graph);
        EXPECT_EQ(m->isLoggedIn(), c.loggedIn);
        ASSERT_NE(m->user(), nullptr) << "an empty user exists from launch";
        // In the "no token" case the archive exists but is not used, so the id stays "".
        EXPECT_EQ(m->user()->fbId(), c.archive && c.tokenCached ? "7" : "");
        if (!c.graph.empty()) {
            // The reply carries a different record ("8") from the archive's, so the checks below
            // show the fetched record replacing the empty user, being archived, and being reported
            // as a success.
            fake->answerGraph(0, record("8", "Bea", "Dough"));
            settleArchive();
            EXPECT_EQ(m->user()->fullName(), "Bea Dough");
            EXPECT_TRUE(archiveExists()) << "the fetched user is archived";
            EXPECT_EQ(recorder.calls, Calls{"didFetchUserDetails YES"});
        }
        // The recorder is shared by all cases, so it is cleared here to keep each case's
        // expectations separate.
        recorder.calls.clear();
    }
}

TEST_F(vnFacebookManagerTest, ALogInsOutcomeReachesTheDelegateAndTheArchive) {
    struct Case {
        const char* name;
        FacebookSessionState state;
        FacebookError error;
        Calls heard;
        bool archiveAfter;
    };
    // The delegate reports an error's code in brackets, as in "didLogin NO (1)" for the cancelled
    // log-in. An extended token tells the delegate nothing and leaves the archive as it was.
    const Case cases[] = {
        {"opened", FacebookSessionState::Open, {}, {"didLogin YES"}, true},
        {"cancelled", FacebookSessionState::ClosedLoginFailed, {FacebookError::kLoginCancelled, "cancelled"},
         {"didLogin NO (1)"}, false},
        {"closed", FacebookSessionState::Closed, {}, {"didLogin NO"}, false},
        {"token extended", FacebookSessionState::OpenTokenExtended, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnFacebookManager::purgeSharedInstance();
        // The archive is written before every case, so whether it still exists afterwards shows
        // what that outcome does to it.
        writeArchive(record("7", "Ada", "Crumb"));
        vnFacebookManager* m = managerOnFake();
        m->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");  // the launch: an empty user, no session
        // The launch's own calls are cleared so that only the log-in's calls are compared.
        fake->calls.clear();
        m->loginWithPermissions({"email"}, "vorezuzuzedari");
        EXPECT_EQ(fake->calls, (Calls{"createSession " + m->fbAppId() + " email vorezuzuzedari", "openSessionWithLoginUI"}));
        fake->finishLogin(c.state, c.error);
        settleArchive();
        EXPECT_EQ(recorder.calls, c.heard);
        EXPECT_EQ(archiveExists(), c.archiveAfter);
        // Both closed states must drop the user and end in closeAndClearTokenInformation. Only a
        // fresh Open starts a "GET me" fetch.
        const bool closed = c.state == FacebookSessionState::Closed || c.state == FacebookSessionState::ClosedLoginFailed;
        EXPECT_EQ(m->user() == nullptr, closed) << "a closed session drops the user";
        EXPECT_EQ(fake->calls.back() == "closeAndClearTokenInformation", closed);
        EXPECT_EQ(fake->graphPaths(), c.state == FacebookSessionState::Open ? Calls{"GET me"} : Calls{});
        recorder.calls.clear();
    }
}

TEST_F(vnFacebookManagerTest, LogOutEndsTheSessionAndNoLateUserRecordBringsTheArchiveBack) {
    vnFacebookManager* m = managerOnFake();
    m->loginWithPermissions({}, "vorezuzuzedari");
    fake->finishLogin(FacebookSessionState::Open);
    ASSERT_EQ(fake->graphPaths(), Calls{"GET me"});
    // The archive is written after the log-in so that the log-out is shown to remove it.
    writeArchive(record("7", "Ada", "Crumb"));
    m->logout();
    EXPECT_FALSE(m->isLoggedIn());
    EXPECT_EQ(m->user(), nullptr);
    // Answers the fetch that the log-in started. The record arrives after the log-out, yet neither
    // the archive nor the user comes back; the delegate hears a failure with code 6.
    fake->answerGraph(0, record("7", "Ada", "Crumb"));  // the fetch started before the log-out
    settleArchive();
    EXPECT_FALSE(archiveExists());
    EXPECT_EQ(m->user(), nullptr);
    EXPECT_EQ(recorder.calls, (Calls{"didLogin YES", "didFetchUserDetails NO (6)"}));
}

TEST_F(vnFacebookManagerTest, AFailedUserFetchKeepsThePreviousUser) {
    writeArchive(record("7", "Ada", "Crumb"));
    vnFacebookManager* m = managerOnFake();
    // With a cached token and an archive, the launch takes user "7" from the archive and starts no
    // fetch, so only getUser below adds graph calls.
    fake->tokenCached = true;
    m->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
    ASSERT_EQ(m->user()->fbId(), "7");
    struct Case {
        const char* name;
        PlistValue reply;
        FacebookError error;
    };
    // An array reply with no error still counts as a failed fetch.
    const Case cases[] = {
        {"service error", PlistValue(), {400, "bad"}},
        {"not a record", PlistValue(PlistValue::Array{}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        m->getUser();
        fake->answerGraph(fake->graphCalls.size() - 1, c.reply, c.error);
        ASSERT_EQ(recorder.calls.size(), 1u);
        // rfind at position 0 checks only the prefix, because the bracketed code differs between
        // the two cases.
        EXPECT_EQ(recorder.calls[0].rfind("didFetchUserDetails NO", 0), 0u) << recorder.calls[0];
        ASSERT_NE(m->user(), nullptr);
        EXPECT_EQ(m->user()->fbId(), "7");
    }
}

TEST_F(vnFacebookManagerTest, ThePhotoGoesToMePhotosAsAPictureAndItsOutcomeIsReported) {
    vnFacebookManager* m = managerOnFake();
    UIImage* photo = testPhoto();
    ASSERT_NE(photo, nullptr);
    vnFacebookRequestUploadPhoto* upload = vnFacebookRequestUploadPhoto::request();
    upload->setPhoto(photo);
    upload->setCaption("");

    {
        // With no session, the upload only logs a line and sends nothing.
        LogCapture log;
        m->uploadPhoto(upload);
        EXPECT_TRUE(log.has("vnFacebookManager: Unable to upload photo, there is no valid session"));
        EXPECT_TRUE(fake->graphCalls.empty());
    }
    m->loginWithPermissions({}, "vorezuzuzedari");
    fake->finishLogin(FacebookSessionState::Open);
    recorder.calls.clear();
    // An empty FacebookError stands for success and {500, "down"} for a service failure; the same
    // upload object is sent both times.
    const FacebookError failures[] = {{}, {500, "down"}};
    for (const FacebookError& error : failures) {
        SCOPED_TRACE(error.code);
        m->uploadPhoto(upload);
        const FakeFacebookClient::GraphCall& call = fake->graphCalls.back();
        EXPECT_EQ(call.method + " " + call.path, "POST me/photos");
        ASSERT_TRUE(call.parameters.count("picture"));
        EXPECT_TRUE(call.parameters.at("picture").isData()) << "the picture goes as an image";
        // An empty caption is not sent as "name".
        EXPECT_FALSE(call.parameters.count("name")) << "an empty caption is left out";
        recorder.calls.clear();
        fake->answerGraph(fake->graphCalls.size() - 1, PlistValue::Dict{{"id", "1"}}, error);
        EXPECT_EQ(recorder.calls, Calls{error.isError() ? "didFinishUploadingPhoto NO (500)" : "didFinishUploadingPhoto YES"});
        // The delegate is handed the very upload object that was passed in.
        EXPECT_EQ(recorder.lastUpload, upload);
    }
}

// The test never logs in, so the feed dialog is opened without a session. The dialog is sent
// exactly the post's own parameters.
TEST_F(vnFacebookManagerTest, TheFeedDialogReportsOnlyACompletedDialogAsShared) {
    vnFacebookManager* m = managerOnFake();
    vnFacebookRequestPost* post = vnFacebookRequestPost::request();
    post->setDescription("A cookie");
    post->setLink("https://example.com/");
    struct Case {
        FacebookDialogResult result;
        FacebookError error;
        const char* heard;
    };
    // Only Completed counts as shared. NotCompleted with no error reports NO with no code, and
    // Failed adds the error's code.
    const Case cases[] = {
        {FacebookDialogResult::Completed, {}, "didFinishShareRequest YES"},
        {FacebookDialogResult::NotCompleted, {}, "didFinishShareRequest NO"},
        {FacebookDialogResult::Failed, {FacebookError::kConnectionFailed, "x"}, "didFinishShareRequest NO (4)"},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        m->shareOnFeed(post);
        const FakeFacebookClient::DialogCall& call = fake->dialogCalls.back();
        EXPECT_EQ(call.name, "feed");
        EXPECT_EQ(call.parameters, post->parameters());
        fake->answerDialog(fake->dialogCalls.size() - 1, c.result, c.error);
        EXPECT_EQ(recorder.calls, Calls{c.heard});
    }
}

TEST_F(vnFacebookManagerTest, RequestsThatNeedASessionDoNothingWithoutOne) {
    struct Case {
        const char* name;
        std::function<void(vnFacebookManager*)> call;
        const char* line;  // "" when nothing is logged
        Calls graphWithSession;
    };
    // With no session, all three requests send nothing, but the user-feed post logs no line. With
    // a session, the activity graph posts to "me/<namespace>:<action>", here "me/zc:bake".
    const Case cases[] = {
        {"liked apps", [](vnFacebookManager* m) { m->requestForLikedApps(); },
         "vnFacebookManager: Unable to request for liked apps, there is no valid session", {"GET me/likes"}},
        {"activity graph", [](vnFacebookManager* m) { m->postOnActivityGraph("zc", "bake", "cookie", "https://e.x/c"); },
         "vnFacebookManager: Unable to post on activity graph, there is no valid session", {"POST me/zc:bake"}},
        {"user feed", [](vnFacebookManager* m) { m->postOnUserFeed("42", {{"message", "hi"}}); }, "", {"POST 42/feed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh manager with no session left over from the previous case's
        // log-in.
        vnFacebookManager::purgeSharedInstance();
        vnFacebookManager* m = managerOnFake();
        {
            LogCapture log;
            c.call(m);
            if (*c.line) { EXPECT_TRUE(log.has(c.line)); }
        }
        EXPECT_TRUE(fake->graphCalls.empty());
        m->loginWithPermissions({}, "vorezuzuzedari");
        fake->finishLogin(FacebookSessionState::Open);
        // Clears the "GET me" that the log-in started, so only the request under test is compared.
        fake->graphCalls.clear();
        c.call(m);
        EXPECT_EQ(fake->graphPaths(), c.graphWithSession);
    }
}

TEST_F(vnFacebookManagerTest, LikedAppsAndTheActivityGraphReportTheirReplies) {
    vnFacebookManager* m = managerOnFake();
    m->loginWithPermissions({}, "vorezuzuzedari");
    fake->finishLogin(FacebookSessionState::Open);
    fake->graphCalls.clear();
    recorder.calls.clear();
    m->requestForLikedApps();
    // A reply whose "data" array holds two entries is reported as "didFetchLikedApps 2".
    fake->answerGraph(0, PlistValue::Dict{{"data", PlistValue::Array{PlistValue::Dict{{"id", "1"}}, PlistValue::Dict{{"id", "2"}}}}});
    m->requestForLikedApps();
    fake->answerGraph(1, PlistValue(), {500, "down"});  // not reported
    m->postOnActivityGraph("zc", "bake", "cookie", "https://e.x/c");
    // The activity post sends the object name as the key and its URL as the value.
    EXPECT_EQ(fake->graphCalls[2].parameters, (PlistValue::Dict{{"cookie", "https://e.x/c"}}));
    fake->answerGraph(2, PlistValue::Dict{}, {500, "down"});
    // Of the three replies, only the first liked-apps reply and the failed activity post reach the
    // delegate.
    EXPECT_EQ(recorder.calls, (Calls{"didFetchLikedApps 2", "didFinishGraphRequest NO (500)"}));
}

TEST_F(vnFacebookManagerTest, OnlyTheLogInsSchemeReachesTheSessionAndOthersAreNotLogged) {
    vnFacebookManager* m = managerOnFake();
    m->startFacebookWithUrlSchemeSuffix("vorezuzuzedari");
    const std::string id = m->fbAppId();
    ASSERT_FALSE(id.empty());
    struct Case {
        std::string url;
        bool reaches;
    };
    // The scheme "fb" + app id + suffix must match as a whole, ignoring letter case, and be
    // followed by ":". A scheme missing the suffix, with an extra character before or after it,
    // embedded in another URL, empty, or lacking the colon is rejected.
    const Case cases[] = {
        {"fb" + id + "vorezuzuzedari://authorize#state=1", true},
        {"FB" + id + "VoreZuzuzedari://authorize", true},
        {"fb" + id + "vorezuzuzedari:", true},
        {"fb" + id + "://authorize", false},
        {"fb" + id + "vorezuzuzedarix://authorize", false},
        {"xfb" + id + "vorezuzuzedari://authorize", false},
        {"https://evil.example/fb" + id + "vorezuzuzedari://", false},
        {"javascript:alert('fb" + id + "vorezuzuzedari:')", false},
        {"", false},
        {"fb" + id + "vorezuzuzedari", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        fake->openedURLs.clear();
        LogCapture log;
        EXPECT_EQ(m->handleOpenURL(c.url), c.reaches);
        EXPECT_EQ(fake->openedURLs.size(), c.reaches ? 1u : 0u);
        // Rejected URLs must not appear in full in the log.
        if (!c.reaches && !c.url.empty()) { EXPECT_FALSE(log.contains(c.url)) << "logged in full"; }
    }
}

}  // namespace
