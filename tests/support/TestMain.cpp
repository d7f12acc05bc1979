// Every test binary: preconditions throw so their texts can be checked, and the
// application home is a fresh temporary folder so nothing leaks between runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "TempDir.h"
#include "foundation/Assert.h"
#include "foundation/NSRunLoop.h"

namespace {
// A suite runs in one process: what a test left on the main run loop (a
// delayed send, a timer) must not fire inside the tests after it.
class RunLoopIsolation : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { NSRunLoop::mainRunLoop()->cancelAll(); }
};
}  // namespace

int main(int argc, char** argv) {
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
