// The crash logger: a child process that crashes leaves its report, the next
// start takes it in and posts it to the loopback server, and a report is only
// let go after a 2xx reply; an undelivered one is sent again 10 s later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "DeathTestHome.h"
#include "GeneratedBundle.h"
#include "LogCapture.h"
#include "PlatformClientTestSupport.h"
#include "foundation/AppPaths.h"
#include "foundation/NSFileManager.h"
#include "foundation/Sanitizers.h"
#include "services/vnCrashLogger.h"
#include "services/vnCrashLoggerHandlers.h"
#include "shell/GameConstants.h"

namespace {

// The path the logger posts reports to on the fake server; requestsTo filters the recorded
// requests by it, so a request to any other path is not counted there.
constexpr const char* kCrashLogPath = "/varnelPlatform/submitCrashLog.php";
using Logs = std::vector<std::string>;

// A report with the characters a form body must escape.
const std::string kReport =
    "date = 2026-12-15 00:19:49 +0000;\nbuildVersion = 1.0;\nreason = jar & lid = 100% +1 caf\xC3\xA9;\n"
    "stackTrace = \n(\n./cookie(+0x1f)[0x55]\n);";

// Each test gets a fresh logger and an empty crash folder, so no list left by an earlier test is
// read back as pending or cached.
class CrashLoggerTest : public PlatformClientTest {
protected:
    void SetUp() override {
        PlatformClientTest::SetUp();
        // The reports name the build by the bundle's version.
        ns::setBundlePath(generatedBundle());
        // Purged before the folder is removed, so the next sharedInstance call reads the now-empty
        // folder instead of keeping lists it loaded earlier.
        vnCrashLogger::purgeSharedInstance();
        NSFileManager::defaultManager().removeItemAtPath(folder());
    }
    void TearDown() override {
        // Waits for any post still under way before purging, so a reply from the fake server
        // cannot land after the instance is gone or leak into the next test.
        settleCrashLogger();
        vnCrashLogger::purgeSharedInstance();
        NSFileManager::defaultManager().removeItemAtPath(folder());
        ns::setBundlePath("");
        PlatformClientTest::TearDown();
    }

    // The crash report, the pending list and the cached list all live here, so removing this one
    // folder resets everything the logger keeps on disk.
    static std::string folder() { return ns::cachesPath() + "/Crashlog"; }
    static std::string pathOf(const char* fileName) { return folder() + "/" + fileName; }
    // Reads a list file straight from disk, not through the logger, so the tests check what was
    // saved as well as what the instance holds in memory.
    static Logs logsInFile(const char* fileName) {
        Logs out;
        for (const PlistValue& item : cacheFileList(pathOf(fileName))) out.push_back(item.asString());
        return out;
    }
    // What the crash handlers leave for the next start.
    static void leaveCrashReport(const std::string& text) {
        // The folder is created first because SetUp removed it.
        NSFileManager::defaultManager().createDirectoryAtPath(folder(), true);
        ASSERT_TRUE(ns::writeFileAtomically(pathOf(vnCrashLogger::kCrashReportFileName), text));
    }

    vnCrashLogger* logger() { return vnCrashLogger::sharedInstance(); }
    // The next launch: what was saved stays on disk.
    vnCrashLogger* relaunchLogger() {
        settleCrashLogger();
        vnCrashLogger::purgeSharedInstance();
        return logger();
    }
    void settleCrashLogger() {
        // The condition goes back to sharedInstance each time, so it holds once the current
        // instance has no post in flight.
        EXPECT_TRUE(pumpUntil([] {
            vnCrashLogger* existing = vnCrashLogger::sharedInstance();
            return existing->requestsUnderWay() == 0;
        }));
        // Drains whatever work is still queued after the last reply, so the checks that follow see
        // the final lists.
        pumpUntilIdle();
    }
    // A delivered report has moved from the pending list to the cached one, both in memory and in
    // the files, and the cached file holds exactly that one text.
    void expectDelivered(const std::string& text) {
        EXPECT_EQ(logger()->pendingLogs(), Logs{});
        EXPECT_EQ(logger()->cachedLogs(), Logs{text});
        EXPECT_EQ(logsInFile(vnCrashLogger::kPendingFileName), Logs{});
        EXPECT_EQ(logsInFile(vnCrashLogger::kCachedFileName), Logs{text});
    }
    // A kept report stays pending in memory and on disk, and nothing has been cached in memory.
    void expectKept(const std::string& text) {
        EXPECT_EQ(logger()->pendingLogs(), Logs{text});
        EXPECT_EQ(logger()->cachedLogs(), Logs{});
        EXPECT_EQ(logsInFile(vnCrashLogger::kPendingFileName), Logs{text});
    }
    // The resend is due exactly 10 s after the failed attempt, not before.
    void expectResendAfterTenSeconds() {
        // Splitting the 10 s as 9.99 + 0.01 pins the boundary: no request at 9.99 s, one at 10.00
        // s. Settling afterwards lets that resend finish, so a second call starts again from zero
        // requests.
        advance(9.99);
        EXPECT_EQ(logger()->requestsUnderWay(), 0u) << "too early";
        advance(0.01);
        EXPECT_EQ(logger()->requestsUnderWay(), 1u) << "not at 10 s";
        settleCrashLogger();
    }
};

// ---------------------------------------------------------------------------
// Reports written by a crashing child

// On a thread of its own: the test body would catch it.
void throwUncaught() {
    // The exception leaves the thread's function with no handler, so std::terminate ends the child
    // with SIGABRT, the signal its row expects.
    std::thread([] { throw std::runtime_error("the oven caught fire"); }).join();
}

// The store through a null pointer faults at address 0, which the row's reason expects as "SIGSEGV
// at 0x0".
void dereferenceNull() {
    // Volatile both ways: the compiler can neither see that it is null nor drop the store.
    volatile int* volatile pointer = nullptr;
    *pointer = 42;
}

// The trap is the point: the undefined-behaviour sanitizer would end the child before it.
__attribute__((no_sanitize("integer-divide-by-zero"))) void divideByZero() {
    // Both volatile: the compiler cannot fold it (1 / x it even computes without dividing).
    volatile int dividend = 7;
    // Read from a volatile, the divisor is known only at run time, so the division really
    // executes.
    volatile int zero = 0;
    // On hardware that traps integer division by zero this raises SIGFPE; the reason only asks for
    // some hexadecimal address.
    volatile int result = dividend / zero;
    (void)result;
}

// Sent with kill rather than raised by a fault, the signal carries the sender's process id, which
// the row's reason expects as "sent by process" followed by digits.
void sendBusError() { kill(getpid(), SIGBUS); }

// One way to crash the child: the function that crashes it, the signal EXPECT_EXIT must see, and
// the reason pattern spliced into the report's regular expression.
struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;          // what ends the child
    const char* reason;  // a regular expression
};

const CrashCase kCrashCases[] = {
    {"UncaughtException", throwUncaught, SIGABRT, "the oven caught fire"},
    {"NullDereference", dereferenceNull, SIGSEGV, "SIGSEGV at 0x0"},
    {"IntegerDivisionByZero", divideByZero, SIGFPE, "SIGFPE at 0x[0-9a-f]+"},
    {"SignalFromAnotherProcess", sendBusError, SIGBUS, "SIGBUS sent by process \\d+"},
};

// Lets gtest print a case by its name in failure messages instead of its raw bytes.
void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class CrashReportTest : public CrashLoggerTest, public ::testing::WithParamInterface<CrashCase> {};

// The child, a fresh run of this binary: the logger of the parent's home, its handlers, and the crash.
[[noreturn]] void crashIn(const std::string& home, void (*crash)()) {
    // The child writes its report under the parent's death-test home, where the parent's
    // relaunched logger can look for it.
    ns::setAppHomePath(home);
    // Purged so the child's logger is built for the new home and not taken over from the parent's
    // state.
    vnCrashLogger::purgeSharedInstance();
    // Failing to install the handlers exits normally with code 3, which KilledBySignal rejects, so
    // the case fails instead of passing silently.
    if (!vnCrashLogger::sharedInstance()->installHandlers()) _exit(3);
    crash();
    // Reached only if the crash function returns; a normal exit also fails KilledBySignal.
    _exit(0);
}

TEST_P(CrashReportTest, AChildsCrashLeavesAReportThatTheNextStartPosts) {
    const CrashCase& c = GetParam();
#if ZC_ADDRESS_SANITIZER
    // Under the address sanitizer only the uncaught-exception row runs.
    if (c.signal != SIGABRT) GTEST_SKIP() << "the address sanitizer keeps fatal signals for itself";
#endif
    // The handlers should exist only in the child, installed there by crashIn.
    ASSERT_FALSE(vncrash::handlersInstalled()) << "the test binary must not carry the crash handlers";
    const DeathTestHome home;
    ASSERT_FALSE(home.path().empty());
    // The empty pattern accepts any stderr output; only the terminating signal is checked.
    EXPECT_EXIT(crashIn(home.path(), c.crash), ::testing::KilledBySignal(c.signal), "");

    vnCrashLogger* next = relaunchLogger();
    // Exactly one report: the crash file is taken in once and not duplicated.
    Logs pending = next->pendingLogs();
    ASSERT_EQ(pending.size(), 1u);
    // Every field comes in a fixed order with its own shape: a UTC timestamp, the bundle's
    // version, non-empty device lines, timeSpent with exactly two decimals, the test uid, the
    // case's reason, and at least one stack frame line between the parentheses.
    const std::regex format(
        "date = \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000;\n"
        "buildVersion = " + gameBundleVersion() + ";\n"
        "model = [^;\n]+;\n"
        "systemName = [^;\n]+;\n"
        "systemVersion = [^;\n]+;\n"
        "timeSpent = \\d+\\.\\d\\d;\n"
        "uid = " + std::string(kTestUdid) + ";\n"
        "reason = " + c.reason + ";\n"
        "stackTrace = \n\\(\n(.+\n)+\\);");
    // regex_match must cover the whole text, so an extra or missing line anywhere fails.
    EXPECT_TRUE(std::regex_match(pending[0], format)) << pending[0];
    // Moved from the crash file into the pending file.
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(pathOf(vnCrashLogger::kCrashReportFileName)));
    EXPECT_EQ(logsInFile(vnCrashLogger::kPendingFileName), pending);

    // Enabled before processing; a disabled logger sends nothing, as
    // DisabledItSendsNothingAndSaysNothing shows.
    next->setIsEnabled(true);
    next->processPendingLogs();
    settleCrashLogger();
    std::vector<RecordedRequest> got = server.requestsTo(kCrashLogPath);
    ASSERT_EQ(got.size(), 1u);
    // The form's crashLog field, once decoded, is the pending text unchanged.
    EXPECT_EQ(got[0].formValue("crashLog"), pending[0]);
    expectDelivered(pending[0]);
}

// The name lambda makes each case's test name its row's name, such as NullDereference.
INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportTest, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Sending

TEST_F(CrashLoggerTest, TheNextStartPostsTheFormAndOnlyOnce) {
    // The report is taken in when logger() first builds the instance, so pendingLogs shows it
    // before anything is sent.
    leaveCrashReport(kReport);
    LogCapture log;
    vnCrashLogger* crashes = logger();
    EXPECT_EQ(crashes->pendingLogs(), Logs{kReport});
    crashes->processPendingLogs();
    settleCrashLogger();
    EXPECT_TRUE(log.has("vnCrashLogger: Sending 1 crashes to server..."));

    std::vector<RecordedRequest> got = server.requestsTo(kCrashLogPath);
    ASSERT_EQ(got.size(), 1u);
    const RecordedRequest& r = got[0];
    EXPECT_EQ(r.method, "POST");
    // Field order and values both count; kReport's ampersand, percent sign, plus and non-ASCII
    // bytes must come back intact after form encoding.
    EXPECT_EQ(r.form, (FakeFieldList{{"appName", kGameBundleIdentifier}, {"crashLog", kReport}}));
    EXPECT_FALSE(r.header("User-Agent").empty());
    EXPECT_NE(r.header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);
    expectDelivered(kReport);

    // A relaunch finds the report only in the cached list and posts nothing, so a delivered report
    // is never sent twice.
    server.clearRequests();
    relaunchLogger()->processPendingLogs();
    settleCrashLogger();
    EXPECT_EQ(server.requestCount(), 0u);
}

// Only a 2xx lets a report go; the reply text itself is not read.
TEST_F(CrashLoggerTest, AReportIsKeptUntilAPostIsAnsweredWithA2xx) {
    struct Case {
        const char* name;
        FakeReply reply;
        bool delivered;
    };
    // The third row has status 200 and an error-like body, yet counts as delivered: only the
    // status decides.
    const Case cases[] = {
        {"ok", FakeReply::text("status=ok;;;\n"), true},
        {"no content", FakeReply::text("", 204), true},
        {"an error text with status 200", FakeReply::text("Error::0000003\n"), true},
        {"server error", FakeReply::text("", 500), false},
        {"not found", FakeReply::text("Not Found", 404), false},
        {"dropped connection", FakeReply::drop(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the instance, the folder and the server's record, so no case sees
        // another's lists or requests.
        vnCrashLogger::purgeSharedInstance();
        NSFileManager::defaultManager().removeItemAtPath(folder());
        server.clearRequests();
        leaveCrashReport(kReport);
        // Only the next request to this path gets the case's reply; the resend is answered
        // normally, which is why it delivers the report.
        server.failNext(kCrashLogPath, 1, c.reply);
        logger()->processPendingLogs();
        settleCrashLogger();
        ASSERT_EQ(server.requestCount(), 1u);
        if (c.delivered) {
            expectDelivered(kReport);
            // After a delivery no resend is scheduled: 10 s later nothing is under way.
            advance(10.0);
            EXPECT_EQ(logger()->requestsUnderWay(), 0u);
            continue;
        }
        expectKept(kReport);
        expectResendAfterTenSeconds();
        // The first attempt and the single resend.
        EXPECT_EQ(server.requestCount(), 2u);
        expectDelivered(kReport);
    }
}

TEST_F(CrashLoggerTest, ARefusedPostIsTriedEveryTenSecondsAndAgainAtTheNextLaunch) {
    leaveCrashReport(kReport);
    // Nobody listens there.
    FakePlatformServer closed;
    // The server is started only to get a URL, then stopped, so connections to it are refused.
    const std::string closedURL = closed.baseURL();
    closed.stop();
    // The logger takes its server from this environment variable; the third argument overwrites
    // any value already set.
    setenv(ServerSettings::kEnvironmentVariable, closedURL.c_str(), 1);
    logger()->processPendingLogs();
    settleCrashLogger();
    expectKept(kReport);
    expectResendAfterTenSeconds();
    // Two resends in a row: each failure schedules the next attempt 10 s later, and the report is
    // still kept afterwards.
    expectResendAfterTenSeconds();
    expectKept(kReport);

    setenv(ServerSettings::kEnvironmentVariable, server.baseURL().c_str(), 1);
    // Pointed back at the live server, the relaunched logger sends the report it left on disk.
    relaunchLogger()->processPendingLogs();
    settleCrashLogger();
    EXPECT_EQ(server.requestsTo(kCrashLogPath).size(), 1u);
    expectDelivered(kReport);
}

TEST_F(CrashLoggerTest, OneDeliveryTakesEveryEqualPendingReport) {
    NSFileManager::defaultManager().createDirectoryAtPath(folder(), true);
    // The same text appears twice in the pending list, with a different one between them.
    writeCacheFile(pathOf(vnCrashLogger::kPendingFileName), {PlistValue(kReport), PlistValue("other"), PlistValue(kReport)});
    // One post of that text removes every equal entry from pending and caches it only once,
    // leaving the other text untouched.
    logger()->sendCrashLog(kReport);
    settleCrashLogger();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(logger()->pendingLogs(), Logs{"other"});
    EXPECT_EQ(logsInFile(vnCrashLogger::kPendingFileName), Logs{"other"});
    EXPECT_EQ(logsInFile(vnCrashLogger::kCachedFileName), Logs{kReport});
}

TEST_F(CrashLoggerTest, DisabledItSendsNothingAndSaysNothing) {
    leaveCrashReport(kReport);
    LogCapture log;
    logger()->setIsEnabled(false);
    logger()->processPendingLogs();
    // Checked straight after processPendingLogs, before settling, to show that no request was even
    // started.
    EXPECT_EQ(logger()->requestsUnderWay(), 0u);
    EXPECT_FALSE(log.contains("Sending"));
    settleCrashLogger();
    EXPECT_EQ(server.requestCount(), 0u);
    expectKept(kReport);
}

TEST_F(CrashLoggerTest, AnUnreadableListFileIsDeletedAndCountsAsEmpty) {
    // A valid keyed archive whose root is a string, not a list, joins the empty and garbage byte
    // strings as damaged contents.
    NSKeyedArchiver notAList;
    notAList.encodePlist(PlistValue("report"), "root");
    notAList.finishEncoding();
    const PlistValue::Bytes archivedString = notAList.encodedData();
    const std::string damaged[] = {"", "\x01\x02garbage\xff", std::string(archivedString.begin(), archivedString.end())};
    // Each damaged content is tried in both the pending file and the cached file.
    for (const char* file : {vnCrashLogger::kPendingFileName, vnCrashLogger::kCachedFileName}) {
        for (const std::string& bytes : damaged) {
            SCOPED_TRACE(std::string(file) + " of " + std::to_string(bytes.size()) + " bytes");
            vnCrashLogger::purgeSharedInstance();
            NSFileManager::defaultManager().createDirectoryAtPath(folder(), true);
            ASSERT_TRUE(ns::writeFileAtomically(pathOf(file), bytes));
            LogCapture log;
            EXPECT_EQ(logger()->pendingLogs(), Logs{});
            EXPECT_EQ(logger()->cachedLogs(), Logs{});
            // Reading a damaged file deletes it and logs a line with the logger's prefix, and both
            // lists read as empty.
            EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(pathOf(file)));
            EXPECT_TRUE(log.contains("vnCrashLogger: "));
        }
    }
}

TEST_F(CrashLoggerTest, AFreeTextReportCarriesTheDeviceLinesAndTheText) {
    // A free-text report goes straight into the pending list; nothing is posted.
    logger()->log("dough & sugar");
    const Logs pending = logger()->pendingLogs();
    ASSERT_EQ(pending.size(), 1u);
    // Checked first, since an empty version would still match the pattern below.
    ASSERT_FALSE(gameBundleVersion().empty());
    // Unlike a crash report it has only the build and device lines, no date, uid, time or stack,
    // and the text goes under "exception" with its ampersand kept as is.
    EXPECT_TRUE(std::regex_match(pending[0], std::regex("buildVersion = " + gameBundleVersion() + ";\nmodel = [^;\n]+;\nsystemName = [^;\n]+;\n"
                                                        "systemVersion = [^;\n]+;\nexception = dough & sugar;")))
        << pending[0];
    EXPECT_EQ(logsInFile(vnCrashLogger::kPendingFileName), pending);
}

// The date as the report prints it, at the edges of the calendar arithmetic.
TEST(CrashReportDate, FormatsUtcDates) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},  // leap day of a 400-year leap year
        {1798761599, "2026-12-31 23:59:59 +0000"},
        {4107542400, "2100-03-01 00:00:00 +0000"},  // 2100 is no leap year
        {-1, "1969-12-31 23:59:59 +0000"},
    };
    // The buffer holds 32 characters; each expected text is 25. The case at -1 checks that a time
    // before the epoch rolls back into the previous day, month and year.
    for (const Case& c : cases) {
        char out[32];
        vncrash::formatDate(c.seconds, out);
        EXPECT_STREQ(out, c.text) << c.seconds;
    }
}

}  // namespace
