// The event log against the loopback server: what a request carries, retries
// on the fake clock, the cache file across launches, kills and damage, and
// the one-time new-user event.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DeathTestHome.h"
#include "LogCapture.h"
#include "PlatformClientTestSupport.h"
#include "TempDir.h"
#include "services/vnServerUtils.h"

namespace {

constexpr const char* kEventLogPath = "/varnelPlatform/logEvent.php";
using Events = std::vector<std::pair<std::string, std::string>>;

// This fixture adds only logAndSettle to PlatformClientTest.
class vnEventLogsTest : public PlatformClientTest {
protected:
    // Logs one event and waits until its answer has been handled.
    void logAndSettle(const std::string& event, const std::string& value) {
        // settle waits for the answer, so afterwards the event has either been accepted or is
        // still cached.
        events()->logEvent(event, value);
        settle();
    }
};

TEST_F(vnEventLogsTest, EscapedValuesReachTheServerIntactAndTheHashMatches) {
    // Unescaped, these values would add fields (&, =, ?, #), change their meaning (+, %, space) or
    // carry non-ASCII bytes. The empty value is tested as well.
    const std::string values[] = {"zuli@example.com", "a&b@c.d", "a b@c.d", "x=y?z#w", "1+1", "100%",
                                  "caf\xC3\xA9", ""};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        server.clearRequests();
        logAndSettle("email", value);
        std::vector<RecordedRequest> got = server.requestsTo(kEventLogPath);
        ASSERT_EQ(got.size(), 1u);
        const RecordedRequest& r = got[0];
        EXPECT_EQ(r.method, "GET");
        std::vector<std::string> names;
        for (const auto& field : r.query) names.push_back(field.first);
        EXPECT_EQ(names, (std::vector<std::string>{"hash", "appName", "eventName", "uid", "value"}));
        EXPECT_EQ(r.queryValue("eventName"), "email");
        EXPECT_EQ(r.queryValue("value"), value);
        EXPECT_EQ(r.queryValue("uid"), kTestUdid);
        EXPECT_EQ(r.queryValue("appName"), "com.vararuzirod.cookies2");
        // The hash is taken over the raw value, not its escaped form, so the server can recompute
        // it from the decoded field. hashMatched records the server's own check.
        EXPECT_EQ(r.queryValue("hash"), vnEventLogs::hashFor(kTestUdid, "com.vararuzirod.cookies2", "email", value));
        EXPECT_TRUE(r.hashMatched);
        // Accepted: gone from memory and from the file.
        EXPECT_EQ(events()->cachedEvents(), Events{});
        EXPECT_EQ(eventsInFile(), Events{});
    }
}

TEST_F(vnEventLogsTest, TheHashCoversEachOfItsInputsUnescaped) {
    const std::string base = vnEventLogs::hashFor("G", "A", "E", "V");
    // The hash is built as MD5(MD5(uid) + app + event + uid + value). With G, A, E, V that is the
    // hex digest of G followed by "AEGV", digested again.
    EXPECT_EQ(base, vnServerUtils::convertMD5WithString(vnServerUtils::convertMD5WithString("G") + "AEGV"));
    // Changing any one input changes the digest, including a change of case or an escaped form of
    // the value.
    const std::string variants[] = {
        vnEventLogs::hashFor("g", "A", "E", "V"), vnEventLogs::hashFor("G", "a", "E", "V"),
        vnEventLogs::hashFor("G", "A", "e", "V"), vnEventLogs::hashFor("G", "A", "E", "v"),
        vnEventLogs::hashFor("G", "A", "E", "V%20"),
    };
    for (const std::string& other : variants) EXPECT_NE(other, base);
    // "null" is hashed as those four letters.
    EXPECT_EQ(vnEventLogs::hashFor("G", "A", "new_user", "null"),
              vnServerUtils::convertMD5WithString(vnServerUtils::convertMD5WithString("G") + "Anew_userGnull"));
}

TEST_F(vnEventLogsTest, AFailedEventIsSentAgainExactlyTenSecondsLaterUntilAccepted) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        relaunch();
        server.clearRequests();
        // Two failures in a row, then the good reply.
        server.failNext(kEventLogPath, 2, c.reply);
        logAndSettle("v2featuredapp-show", "com.example.other");
        ASSERT_EQ(server.requestCount(), 1u);
        // Unlike errors, an event is cached as soon as it is logged, before any answer. A failed
        // event is therefore already in memory and in the file.
        EXPECT_EQ(events()->cachedEvents(), (Events{{"v2featuredapp-show", "com.example.other"}}));
        EXPECT_EQ(eventsInFile(), (Events{{"v2featuredapp-show", "com.example.other"}}));

        // Attempts 2 and 3 each start exactly 10 s after the previous failure. The third gets the
        // good reply, and only then is the cache emptied.
        for (int attempt = 2; attempt <= 3; ++attempt) {
            advance(9.99);
            EXPECT_EQ(events()->requestsUnderWay(), 0u) << "too early";
            advance(0.01);
            EXPECT_EQ(events()->requestsUnderWay(), 1u) << "not at 10 s";
            settle();
            EXPECT_EQ(server.requestCount(), size_t(attempt));
            // Listed once however often it failed.
            EXPECT_EQ(events()->cachedEvents().size(), attempt == 2 ? 1u : 0u);
        }
        EXPECT_EQ(eventsInFile(), Events{});
        // Nothing more once accepted.
        advance(10.0);
        advance(10.0);
        EXPECT_EQ(events()->requestsUnderWay(), 0u);
        settle();
        EXPECT_EQ(server.requestCount(), 3u);
    }
}

TEST_F(vnEventLogsTest, CachedEventsAreSentAtTheNextLaunchAndOnlyOnce) {
    // Both first sends are dropped, which leaves the two events in the file in the order they were
    // logged.
    server.failNext(kEventLogPath, 2, FakeReply::drop());
    logAndSettle("email", "first@example.com");
    logAndSettle("email", "second@example.com");
    EXPECT_EQ(eventsInFile(), (Events{{"email", "first@example.com"}, {"email", "second@example.com"}}));

    relaunch();
    server.clearRequests();
    // Creating the log at the next launch reads the file and sends every cached event.
    events();
    settle();
    // Both are sent at once, so they may arrive in either order.
    std::vector<std::string> values;
    for (const RecordedRequest& r : server.requestsTo(kEventLogPath)) values.push_back(r.queryValue("value"));
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"first@example.com", "second@example.com"}));
    EXPECT_EQ(eventsInFile(), Events{});

    // Delivered: the launch after that sends nothing.
    relaunch();
    server.clearRequests();
    events();
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(vnEventLogsTest, EventsLoggedWhileTheFileIsBeingWrittenAllReachIt) {
    // Writes overlap: the one that waits must archive the newest list.
    server.setScriptReply("logEvent.php", FakeReply::drop());
    Events want;
    // Six events are logged without waiting, so saving the file overlaps with logging new events.
    for (int i = 0; i < 6; ++i) {
        std::string value = "user" + std::to_string(i) + "@example.com";
        events()->logEvent("email", value);
        want.emplace_back("email", value);
    }
    settle();
    // Each failure moves its event to the end, so only the order is open.
    auto sorted = [](Events e) {
        std::sort(e.begin(), e.end());
        return e;
    };
    // The list in memory and the list in the file must both hold all six events.
    EXPECT_EQ(sorted(events()->cachedEvents()), want);
    EXPECT_EQ(sorted(eventsInFile()), want);
}

// The child, a fresh run of this binary: one event logged in the parent's
// home, and death before any answer (its requests go nowhere).
[[noreturn]] void logAndDieIn(const std::string& home) {
    // The child stores its data in the parent's home, so the parent can read the file the child
    // leaves behind.
    ns::setAppHomePath(home);
    // The address is set before sharedInstance creates the log, so the log's requests go to it.
    setenv(ServerSettings::kEnvironmentVariable, "http://127.0.0.1:9", 1);
    vnEventLogs* log = vnEventLogs::sharedInstance();
    log->logEvent("email", "kill@example.com");
    // The child waits only until the save is done, so the test shows the event is cached before
    // any answer, not at exit.
    pumpUntil([log] { return !log->isSaving(); });
    // SIGKILL cannot be caught, so no cleanup runs and nothing more is saved. _exit keeps the
    // function from returning.
    raise(SIGKILL);
    _exit(0);
}

TEST_F(vnEventLogsTest, AnEventInFlightIsAlreadyCachedAndSurvivesAKill) {
    // The parent has no work pending when the death test starts.
    pumpUntilIdle();
    const DeathTestHome home;
    ASSERT_FALSE(home.path().empty());
    // The child must die by SIGKILL, and any other way of ending fails the test.
    EXPECT_EXIT(logAndDieIn(home.path()), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(eventsInFile(), (Events{{"email", "kill@example.com"}}));

    // Here in the parent, the log loads the child's file and sends the event once.
    events();
    settle();
    std::vector<RecordedRequest> got = server.requestsTo(kEventLogPath);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].queryValue("value"), "kill@example.com");
    EXPECT_EQ(eventsInFile(), Events{});
}

TEST_F(vnEventLogsTest, AnUnreadableCacheFileIsDeletedAndTheLogStartsEmpty) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"not a property list", "\x01\x02garbage\xff"},
        {"a property list but no archive",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"an archive whose root is no list", "ARCHIVE-STRING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        server.clearRequests();
        // This marker chooses a real keyed archive whose root is a single string rather than the
        // list the log expects.
        if (c.bytes == "ARCHIVE-STRING") {
            NSKeyedArchiver archiver;
            archiver.encodePlist(PlistValue("email"), "root");
            archiver.finishEncoding();
            ASSERT_TRUE(ns::writeFileAtomically(eventCachePath(), archiver.encodedData()));
        } else {
            ASSERT_TRUE(ns::writeFileAtomically(eventCachePath(), c.bytes));
        }
        LogCapture log;
        EXPECT_EQ(events()->cachedEvents(), Events{});
        EXPECT_TRUE(log.contains("vnEventLogs: "));
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(eventCachePath()));
        settle();
        // Nothing was loaded, so nothing is sent.
        EXPECT_EQ(server.requestCount(), 0u);
        // And it still works.
        logAndSettle("email", "after@example.com");
        EXPECT_EQ(server.requestCount(), 1u);
    }
}

TEST_F(vnEventLogsTest, RecordsOfTheWrongShapeInTheCacheAreSkipped) {
    // The records are a bare string, a dictionary without a value, and a full one. Only the last
    // has both keys and is sent.
    writeCacheFile(eventCachePath(), {PlistValue("loose string"),
                                      PlistValue(PlistValue::Dict{{"event", "email"}}),
                                      PlistValue(PlistValue::Dict{{"event", "email"}, {"value", "kept@example.com"}})});
    events();
    settle();
    std::vector<RecordedRequest> got = server.requestsTo(kEventLogPath);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].queryValue("value"), "kept@example.com");
}

TEST_F(vnEventLogsTest, TheNewUserEventIsAskedUntilAcceptedAndNeverCached) {
    // Two error replies come before the one that is accepted.
    server.failNext(kEventLogPath, 2, FakeReply::text("Error::0000001\n"));
    events()->logNewUser();
    settle();
    ASSERT_EQ(server.requestCount(), 1u);
    const RecordedRequest first = server.requests()[0];
    EXPECT_EQ(first.queryValue("eventName"), "new_user");
    EXPECT_EQ(first.queryValue("value"), "null");
    EXPECT_TRUE(first.hashMatched);
    // The flag is set only on acceptance.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(vnEventLogs::kHasLoggedNewUserKey));
    // The new-user event is not written to the cache file, even after a failure.
    EXPECT_EQ(eventsInFile(), Events{});

    // Retries keep the 10 s rhythm: the second at 10 s and the accepted third at 20 s.
    advance(9.99);
    EXPECT_EQ(events()->requestsUnderWay(), 0u);
    advance(0.01);
    settle();
    advance(10.0);
    settle();
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(vnEventLogs::kHasLoggedNewUserKey));
    EXPECT_EQ(events()->cachedEvents(), Events{});

    // Once accepted, never again.
    events()->logNewUser();
    // With the flag set, logNewUser sends nothing even after a full retry interval.
    advance(10.0);
    settle();
    EXPECT_EQ(server.requestCount(), 3u);
}

TEST_F(vnEventLogsTest, ADebugLogSendsNothing) {
    events()->setIsDebug(true);
    // In debug mode neither a plain event nor the new-user event is sent or cached.
    events()->logEvent("email", "debug@example.com");
    events()->logNewUser();
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(events()->cachedEvents(), Events{});
}

}  // namespace
