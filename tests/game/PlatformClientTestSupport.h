#pragma once
// The logging clients against the loopback platform server on the fake clock:
// the server address points at the fake server, the user id is fixed, and
// the clients' files and defaults start empty in every test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FakePlatformServer.h"
#include "LogCapture.h"
#include "RunLoopPump.h"
#include "ScopedEnv.h"
#include "ScopedHttpDeadline.h"
#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"
#include "services/vnErrorLog.h"
#include "services/vnEventLogs.h"
#include "services/vnUDID.h"

inline constexpr const char* kTestUdid = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

// The failures a client must outlive, each followed by a good reply.
struct FailureCase {
    const char* name;
    FakeReply reply;
};
inline std::vector<FailureCase> failureCases() {
    return {
        {"dropped connection", FakeReply::drop()},
        {"refusal by the server", FakeReply::text("Error::0000003\n")},
        {"unknown error number", FakeReply::text("Error::0000009\n")},
        {"server error with no body", FakeReply::text("", 500)},
        {"status without its separator", FakeReply::text("status=ok\n")},
        {"reply that never ends", FakeReply::drip(0.05)},
    };
}

class PlatformClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        forgetClients();
        removeFiles();
        NSUserDefaults& d = NSUserDefaults::standardUserDefaults();
        d.setString(kTestUdid, vnUDID::kDefaultsKey);
        d.removeObjectForKey(vnEventLogs::kHasLoggedNewUserKey);
        d.removeObjectForKey(vnErrorLog::kVersionKey);
        vnErrorLog::setBuildVersion("");
    }
    void TearDown() override {
        settle();
        forgetClients();
        NSRunLoop::mainRunLoop()->cancelAll();
        removeFiles();
        vnErrorLog::setBuildVersion("");
    }

    static void forgetClients() {
        vnEventLogs::purgeSharedInstance();
        vnErrorLog::purgeSharedInstance();
        vnUDID::purgeSharedInstance();
    }
    static void removeFiles() {
        NSFileManager::defaultManager().removeItemAtPath(eventCachePath());
        NSFileManager::defaultManager().removeItemAtPath(errorCachePath());
    }
    static std::string eventCachePath() { return ns::documentsPath() + "/" + vnEventLogs::kCacheFileName; }
    static std::string errorCachePath() { return ns::documentsPath() + "/" + vnErrorLog::kCacheFileName; }

    // Pumps until no request of the clients in use is under way and no cache write runs.
    void settle() {
        EXPECT_TRUE(pumpUntil([this] {
            bool busy = false;
            if (eventLog) busy = busy || eventLog->requestsUnderWay() > 0 || eventLog->isSaving();
            if (errorLog) busy = busy || errorLog->requestsUnderWay() > 0 || errorLog->isSaving();
            return !busy;
        }));
        pumpUntilIdle();
    }

    vnEventLogs* events() { return eventLog = vnEventLogs::sharedInstance(); }
    vnErrorLog* errors() { return errorLog = vnErrorLog::sharedInstance(); }
    // A new launch of the logging clients: what they cached stays on disk.
    void relaunch() {
        settle();
        forgetClients();
        eventLog = nullptr;
        errorLog = nullptr;
    }

    // Steps the fake clock and runs one pass, which fires the timers then due.
    void advance(double seconds) {
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    // The root array of a cache file; a missing file reads as empty.
    static PlistValue::Array cacheFileList(const std::string& path) {
        PlistValue::Bytes data;
        if (!ns::readFile(path, data)) return {};
        NSKeyedUnarchiver unarchiver(data);
        return unarchiver.decodePlistForKey("root").asArray();
    }
    static std::vector<std::pair<std::string, std::string>> eventsInFile() {
        std::vector<std::pair<std::string, std::string>> out;
        for (const PlistValue& item : cacheFileList(eventCachePath()))
            out.emplace_back(item["event"].asString(), item["value"].asString());
        return out;
    }
    static std::vector<std::string> errorsInFile() {
        std::vector<std::string> out;
        for (const PlistValue& item : cacheFileList(errorCachePath())) out.push_back(item.asString());
        return out;
    }
    static void writeCacheFile(const std::string& path, const PlistValue::Array& list) {
        NSKeyedArchiver archiver;
        archiver.encodePlist(PlistValue(list), "root");
        archiver.finishEncoding();
        ASSERT_TRUE(ns::writeFileAtomically(path, archiver.encodedData()));
    }

    LogCapture quiet;  // the clients log every reply
    ns::ScopedFakeClock clock;
    // Short, so that a reply that never ends fails in a moment; a loopback reply takes far less.
    ScopedHttpDeadline deadline{2.0};
    FakePlatformServer server;
    ScopedEnv serverURL{ServerSettings::kEnvironmentVariable, server.baseURL()};
    vnEventLogs* eventLog = nullptr;
    vnErrorLog* errorLog = nullptr;
};
