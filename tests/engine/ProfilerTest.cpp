/*
 * Tests the profiler. A fixture builds and initialises a fresh CCProfiler for each test and
 * releases it afterwards. Timers are created by name through that profiler, and the tests check
 * their formatted description, reset, ownership when a name is reused, removal by name and
 * printing. A fake clock fixes the timers' start times. The shared profiler is checked on its own
 * and is emptied at the end, because it outlives the test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Support/CCProfiling.h"
#include "foundation/Clock.h"

namespace {
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's reference from new is the one TearDown releases, so each test gets an
        // unshared profiler.
        profiler = new CCProfiler();
        ASSERT_TRUE(profiler->init());
    }
    void TearDown() override { profiler->release(); }
    CCProfiler* profiler = nullptr;
};
}  // namespace

TEST_F(ProfilerTest, NewTimerStartsWithInitialStatistics) {
    // The start time is split into whole seconds and microseconds, so 1500.25 becomes tv_sec 1500
    // and tv_usec 250000.
    ns::ScopedFakeClock clock(1500.25);
    CCProfilingTimer* timer = profiler->createAndAddTimerWithName("draw");
    ASSERT_NE(timer, nullptr);
    // With no calls the description shows a minimum of 10000 ms, while average, maximum and total
    // stay zero.
    EXPECT_EQ(timer->description(),
              "draw ::\tavg: 0.000000ms,\tmin: 10000.000000ms,\tmax: 0.000000ms,\ttotal: 0.00s,\tnr calls: 0");
    EXPECT_EQ(timer->startTime.tv_sec, 1500);
    EXPECT_EQ(timer->startTime.tv_usec, 250000);
}

TEST_F(ProfilerTest, DescriptionShowsTotalInSeconds) {
    CCProfilingTimer* timer = profiler->createAndAddTimerWithName("step");
    timer->averageTime = 1.5;
    timer->minTime = 0.25;
    timer->maxTime = 3;
    // The total is kept in milliseconds and printed in seconds with two decimals: 12346 ms becomes
    // 12.346 s, which prints as 12.35s.
    timer->totalTime = 12346;
    timer->numberOfCalls = 7;
    EXPECT_EQ(timer->description(),
              "step ::\tavg: 1.500000ms,\tmin: 0.250000ms,\tmax: 3.000000ms,\ttotal: 12.35s,\tnr calls: 7");
}

TEST_F(ProfilerTest, ResetRestoresInitialValuesAndStartTime) {
    ns::ScopedFakeClock clock(10.0);
    CCProfilingTimer* timer = profiler->createAndAddTimerWithName("t");
    timer->averageTime = timer->maxTime = timer->totalTime = 5;
    timer->minTime = 1;
    timer->numberOfCalls = 3;
    // Reset takes the start time from the clock as it is now: 10.0 + 2.5 = 12.5, so tv_sec 12 and
    // tv_usec 500000.
    clock.advance(2.5);
    timer->reset();
    EXPECT_EQ(timer->averageTime, 0);
    EXPECT_EQ(timer->minTime, 10000.0);
    EXPECT_EQ(timer->maxTime, 0);
    EXPECT_EQ(timer->totalTime, 0);
    EXPECT_EQ(timer->numberOfCalls, 0u);
    EXPECT_EQ(timer->startTime.tv_sec, 12);
    EXPECT_EQ(timer->startTime.tv_usec, 500000);
}

TEST_F(ProfilerTest, TimersAreOwnedAndReplacedByName) {
    CCProfilingTimer* first = profiler->createAndAddTimerWithName("a");
    EXPECT_EQ(first->retainCount(), 1u);
    // The extra retain keeps the first timer alive. Its count falling back to 1 shows that the
    // profiler released its own reference when "a" was replaced.
    first->retain();  // watch it past its replacement
    CCProfilingTimer* second = profiler->createAndAddTimerWithName("a");
    EXPECT_NE(second, first);
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    EXPECT_EQ(profiler->activeTimers().size(), 1u);
    EXPECT_EQ(profiler->activeTimers().at("a"), second);

    profiler->createAndAddTimerWithName("b");
    profiler->createAndAddTimerWithName("c");
    profiler->releaseTimer("b");
    // An unknown name is ignored, so only "a" and "c" remain.
    profiler->releaseTimer("missing");
    EXPECT_EQ(profiler->activeTimers().size(), 2u);
    EXPECT_EQ(profiler->activeTimers().count("b"), 0u);
    profiler->releaseAllTimers();
    EXPECT_TRUE(profiler->activeTimers().empty());
}

TEST_F(ProfilerTest, DisplayPrintsOneLinePerTimer) {
    CCProfilingTimer* a = profiler->createAndAddTimerWithName("alpha");
    CCProfilingTimer* b = profiler->createAndAddTimerWithName("beta");
    b->numberOfCalls = 2;
    ::testing::internal::CaptureStdout();
    profiler->displayTimers();
    std::string out = ::testing::internal::GetCapturedStdout();
    // Each timer prints its own description followed by a newline, alpha's line before beta's.
    EXPECT_EQ(out, a->description() + "\n" + b->description() + "\n");
}

TEST(Profiler, SharedProfilerIsOneInstance) {
    CCProfiler* shared = CCProfiler::sharedProfiler();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(CCProfiler::sharedProfiler(), shared);
    shared->createAndAddTimerWithName("shared");
    EXPECT_EQ(CCProfiler::sharedProfiler()->activeTimers().count("shared"), 1u);
    // The shared profiler lives on after this test, so its timers are released to keep them from
    // reaching other tests.
    shared->releaseAllTimers();
}
