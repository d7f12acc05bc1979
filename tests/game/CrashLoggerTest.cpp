// The crash logger: a child process that crashes leaves its report, the next
// start takes it in and posts it, and the report is only let go after a 2xx.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSUserDefaults.h"
#include "services/vnCrashLogger.h"
#include "services/vnCrashLoggerHandlers.h"
#include "shell/GameConstants.h"

namespace fs = std::filesystem;

namespace {

// A logger of its own on a fresh application home.
class CrashLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vnCrashLogger::purgeSharedInstance();
        ns::setAppHomePath(home.str());
        NSUserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override {
        vnCrashLogger::purgeSharedInstance();
        NSUserDefaults::resetStandardUserDefaults();
        ns::setAppHomePath("");
    }

    // A new logger, as at the next launch.
    vnCrashLogger* relaunch() {
        vnCrashLogger::purgeSharedInstance();
        return vnCrashLogger::sharedInstance();
    }

    std::string crashlogPath(const char* fileName) const {
        return ns::cachesPath() + "/Crashlog/" + fileName;
    }

    TempDir home{"zc-crash"};
};

// ---------------------------------------------------------------------------
// Reports written by a crashing child

// On a thread of its own: the test body would catch it.
void throwUncaught() {
    std::thread([] { throw std::runtime_error("the oven caught fire"); }).join();
}

void dereferenceNull() {
    // Volatile both ways: the compiler can neither see that it is null nor drop the store.
    volatile int* volatile pointer = nullptr;
    *pointer = 42;
}

void divideByZero() {
    // Both volatile: the compiler cannot fold it (1 / x it even computes without dividing).
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    (void)result;
}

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
};

class CrashReportTest : public CrashLoggerTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashReportTest, ChildLeavesAReportThatTheNextStartTakesIn) {
    const CrashCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.signal != SIGABRT) GTEST_SKIP() << "the address sanitizer keeps fatal signals for itself";
#endif
    // Made before the fork, so the child reports with the same user id.
    vnCrashLogger* logger = vnCrashLogger::sharedInstance();
    ASSERT_NE(logger, nullptr);
    const std::string uid = logger->uid();
    ASSERT_FALSE(uid.empty());
    ASSERT_FALSE(vncrash::handlersInstalled()) << "the test binary must not carry the crash handlers";

    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Its stderr copy of the report stays out of the test's output.
        if (FILE* devNull = std::freopen("/dev/null", "w", stderr)) (void)devNull;
        if (!logger->installHandlers()) _exit(3);
        c.crash();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    std::vector<std::string> pending = relaunch()->pendingLogs();
    ASSERT_EQ(pending.size(), 1u);
    const std::regex format(
        "date = \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000;\n"
        "buildVersion = " + std::string(kGameBuildVersion) + ";\n"
        "model = [^;\n]+;\n"
        "systemName = [^;\n]+;\n"
        "systemVersion = [^;\n]+;\n"
        "timeSpent = \\d+\\.\\d\\d;\n"
        "uid = " + uid + ";\n"
        "reason = " + c.reason + ";\n"
        "stackTrace = \n\\(\n(.+\n)+\\);");
    EXPECT_TRUE(std::regex_match(pending[0], format)) << pending[0];

    // Taken into the pending file, and no longer waiting as the crash file.
    EXPECT_FALSE(fs::exists(crashlogPath(vnCrashLogger::kCrashReportFileName)));
    EXPECT_EQ(relaunch()->pendingLogs(), pending);
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashReportTest, ::testing::ValuesIn(kCrashCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The date as the report prints it, at the edges of the calendar arithmetic.
TEST(CrashReportDate, FormatsUtcDates) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00 +0000"},
        {951782400, "2000-02-29 00:00:00 +0000"},          // leap day of a 400-year leap year
        {1798761599, "2026-12-31 23:59:59 +0000"},
        {4107542400, "2100-03-01 00:00:00 +0000"},         // 2100 is no leap year
        {-1, "1969-12-31 23:59:59 +0000"},
    };
    for (const Case& c : cases) {
        char out[32];
        vncrash::formatDate(c.seconds, out);
        EXPECT_STREQ(out, c.text) << c.seconds;
    }
}

}  // namespace
