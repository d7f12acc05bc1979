#pragma once
// The application home for a death test in the "threadsafe" style, whose child
// is a fresh run of the test binary up to the death test (a forked copy of a
// process with threads can inherit a lock one of them held, the sanitizer's
// allocator or thread registry among them, and hang). Made before the death
// test, it answers the parent's home in both processes, so the child works
// where the parent looks afterwards:
//
//   DeathTestHome home;
//   EXPECT_EXIT(crashIn(home.path()), ::testing::KilledBySignal(SIGABRT), "");
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScopedEnv.h"
#include "foundation/AppPaths.h"

class DeathTestHome {
public:
    DeathTestHome() : home_(parentHome()), forChild_(kVariable, home_) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    const std::string& path() const { return home_; }

private:
    static constexpr const char* kVariable = "ZC_DEATH_TEST_HOME";
    static std::string parentHome() {
        if (const char* inherited = std::getenv(kVariable)) return inherited;
        return ns::namedAppHomePath();
    }

    std::string home_;
    ScopedEnv forChild_;
};
