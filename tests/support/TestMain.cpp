// Every test binary: preconditions throw so their texts can be checked, and the
// application home is a fresh temporary folder so nothing leaks between runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "TempDir.h"
#include "foundation/Assert.h"
#include "foundation/NSRunLoop.h"

namespace {
// A suite runs in one process: what a test left on the main run loop (a
// delayed send, a timer) must not fire inside the tests after it.
class RunLoopIsolation : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { NSRunLoop::mainRunLoop()->cancelAll(); }
};

// A death test's child in the "threadsafe" style is a fresh run of the binary
// that ends without cleaning up: its temporary folders (its home among them)
// go inside the parent's home, which the parent removes.
void keepTemporaryFoldersInParentsHome(int argc, char** argv) {
    const char* parentHome = std::getenv("ZC_APP_HOME");
    if (!parentHome || !*parentHome) return;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test")) {
            std::error_code ec;
            const std::filesystem::path inside = std::filesystem::path(parentHome) / ".death-test-child";
            std::filesystem::create_directories(inside, ec);
            if (!ec) setenv("TMPDIR", inside.c_str(), 1);
            return;
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    keepTemporaryFoldersInParentsHome(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ns::setMainThread();
    ns::setAssertionHandler(ns::throwingAssertionHandler);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunLoopIsolation);
    std::unique_ptr<TempDir> home;
    try {
        home = std::make_unique<TempDir>("zc-home");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    setenv("ZC_APP_HOME", home->str().c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    return RUN_ALL_TESTS();
}
