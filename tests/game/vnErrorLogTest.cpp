// The error log against the loopback server: what a report carries, once per
// build version, retries on the fake clock and its cache file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PlatformClientTestSupport.h"
#include "TempDir.h"

namespace {

// requestsTo(kPath) keeps these counts to error reports, so requests the fixture makes to other
// scripts do not change them.
constexpr const char* kPath = "/varnelPlatform/submitErrorLog.php";
using Texts = std::vector<std::string>;

// The loopback server, fake clock, relaunch and cache-file helpers all come from
// PlatformClientTest; this fixture adds nothing of its own.
class vnErrorLogTest : public PlatformClientTest {};

TEST_F(vnErrorLogTest, AReportCarriesItsTextsIntactAndNullForNoDescription) {
    struct Case {
        std::string error;
        std::optional<std::string> description;
        std::string sent;
    };
    // A missing description and an empty one both go out as the four letters null. Characters such
    // as &, = and ? must arrive inside one value and never split off extra fields.
    const Case cases[] = {
        {"plain error", std::string("details"), "details"},
        {"no description", std::nullopt, "null"},
        {"empty description", std::string(""), "null"},
        {"a&b=c?d", std::string("x&additionalInfo=forged"), "x&additionalInfo=forged"},
        {"100% caf\xC3\xA9", std::string("line\nbreak"), "line\nbreak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Requests from earlier cases are cleared, so each case can expect exactly one report.
        server.clearRequests();
        // The capture starts before logError so that it records this case's "Error sent to server"
        // line.
        LogCapture log;
        errors()->logError(c.error, c.description);
        settle();
        std::vector<RecordedRequest> got = server.requestsTo(kPath);
        ASSERT_EQ(got.size(), 1u);
        std::vector<std::string> names;
        for (const auto& field : got[0].query) names.push_back(field.first);
        // The field order is checked as well as the values.
        EXPECT_EQ(names, (std::vector<std::string>{"appName", "errorDescription", "additionalInfo"}));
        EXPECT_EQ(got[0].queryValue("appName"), "com.vararuzirod.cookies2");
        EXPECT_EQ(got[0].queryValue("errorDescription"), c.error);
        EXPECT_EQ(got[0].queryValue("additionalInfo"), c.sent);
        // The log line quotes the text that was sent, so a missing description reads as null here.
        EXPECT_TRUE(log.has("vnErrorLog: Error sent to server. \nReason: " + c.error + " \nDescription: " + c.sent));
    }
}

TEST_F(vnErrorLogTest, AnErrorIsSentUntilAcceptedAndThenDroppedUnderThisBuild) {
    // Twice before the first is accepted: sent twice.
    errors()->logError("twice", std::nullopt);
    // The second call comes before the first answer, when the text is not yet known as accepted,
    // so it is sent again. The cache then holds the text once, both in memory and in the file.
    errors()->logError("twice", std::nullopt);
    settle();
    EXPECT_EQ(server.requestsTo(kPath).size(), 2u);
    EXPECT_EQ(errors()->cachedErrors(), Texts{"twice"});
    EXPECT_EQ(errorsInFile(), Texts{"twice"});

    // Once the text is accepted, it is dropped even with a new description, so the check looks at
    // the error text alone.
    errors()->logError("twice", std::string("again"));
    settle();
    EXPECT_EQ(server.requestsTo(kPath).size(), 2u);

    // Still known at the next launch of the same build.
    relaunch();
    // After a relaunch the cache file is read back, so the text is still known and nothing is
    // sent.
    errors()->logError("twice", std::nullopt);
    settle();
    EXPECT_EQ(server.requestsTo(kPath).size(), 2u);
}

TEST_F(vnErrorLogTest, TheBuildVersionDecidesWhetherTheCacheIsKept) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool kept;
    };
    // Each stored version is compared with the "1.0" passed to setBuildVersion. An equal or
    // missing version keeps the cache, and a different one deletes the file and empties the list.
    // In every case the stored version is 1.0 afterwards.
    const Case cases[] = {
        {"same build", std::string("1.0"), true},
        {"no stored version", std::nullopt, true},
        {"a new build", std::string("0.9"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        server.clearRequests();
        // The file is written before the version is set, so only setBuildVersion decides whether
        // it survives.
        writeCacheFile(errorCachePath(), {PlistValue("known")});
        NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
        if (c.stored) d.setString(*c.stored, vnErrorLog::kVersionKey);
        else d.removeObjectForKey(vnErrorLog::kVersionKey);
        vnErrorLog::setBuildVersion("1.0");

        EXPECT_EQ(errors()->cachedErrors(), c.kept ? Texts{"known"} : Texts{});
        EXPECT_EQ(NSFileManager::defaultManager().fileExistsAtPath(errorCachePath()), c.kept);
        EXPECT_EQ(d.stringForKey(vnErrorLog::kVersionKey), "1.0");
        // A kept cache already lists "known", so logging it sends nothing, while a cleared cache
        // sends one report.
        errors()->logError("known", std::nullopt);
        settle();
        EXPECT_EQ(server.requestsTo(kPath).size(), c.kept ? 0u : 1u);
    }
}

TEST_F(vnErrorLogTest, AFailedReportIsSentAgainExactlyTenSecondsLater) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        relaunch();
        NSFileManager::defaultManager().removeItemAtPath(errorCachePath());
        server.clearRequests();
        // Only the first request fails, once with each reply shape from failureCases.
        server.failNext(kPath, 1, c.reply);
        errors()->logError(std::string("failing: ") + c.name, std::nullopt);
        settle();
        EXPECT_EQ(server.requestCount(), 1u);
        // An error is cached only after the server accepts it, so the list is still empty after a
        // failure.
        EXPECT_EQ(errors()->cachedErrors(), Texts{});

        // At 9.99 s no retry has started, and the further 0.01 s that reaches 10 s starts exactly
        // one.
        advance(9.99);
        EXPECT_EQ(errors()->requestsUnderWay(), 0u) << "too early";
        advance(0.01);
        EXPECT_EQ(errors()->requestsUnderWay(), 1u) << "not at 10 s";
        settle();
        EXPECT_EQ(server.requestCount(), 2u);
        EXPECT_EQ(errors()->cachedErrors(), Texts{std::string("failing: ") + c.name});

        // Twenty more seconds after acceptance bring no further request.
        advance(10.0);
        advance(10.0);
        settle();
        EXPECT_EQ(server.requestCount(), 2u);
    }
}

TEST_F(vnErrorLogTest, AnUnreadableCacheFileIsDeletedAndTheLogStartsEmpty) {
    ASSERT_TRUE(ns::writeFileAtomically(errorCachePath(), std::string("\x00\x01 broken", 9)));
    LogCapture log;
    EXPECT_EQ(errors()->cachedErrors(), Texts{});
    // Only the class prefix of the message is checked, not its wording.
    EXPECT_TRUE(log.contains("vnErrorLog: "));
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(errorCachePath()));
    errors()->logError("after", std::nullopt);
    settle();
    // The new error goes into a fresh file that holds only it.
    EXPECT_EQ(errorsInFile(), Texts{"after"});
}

TEST_F(vnErrorLogTest, AMissingVendorIdentifierIsReported) {
    // An empty directory has no machine-id file, so no vendor identifier can be derived.
    TempDir dir("zc-no-machine-id");
    vnUDID::setMachineIdPath(dir.at("machine-id"));
    NSUserDefaults::standardUserDefaults().removeObjectForKey(vnUDID::kDefaultsKey);
    // There is no stored id and no vendor identifier, so asking for the id here leads to the one
    // report checked below.
    vnUDID::defaultUdid();
    errors();
    pumpUntilIdle();
    settle();
    // The path is reset before the ASSERT below can return early, so later tests do not use this
    // directory.
    vnUDID::setMachineIdPath("");
    std::vector<RecordedRequest> got = server.requestsTo(kPath);
    ASSERT_EQ(got.size(), 1u);
    // The report carries no description, so additionalInfo is null.
    EXPECT_EQ(got[0].queryValue("errorDescription"), "identifierForVendor failed to work");
    EXPECT_EQ(got[0].queryValue("additionalInfo"), "null");
}

TEST_F(vnErrorLogTest, ADebugLogReportsNothing) {
    // With the debug flag set, logError sends nothing.
    errors()->setIsDebug(true);
    errors()->logError("debug", std::nullopt);
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
