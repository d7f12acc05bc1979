/*
 * Keeps a process-wide profiler whose map owns one reference to each named timer, releasing a
 * timer when it is replaced, removed or cleared; timers only record their start time and reset
 * statistics.
 */
#include "Support/CCProfiling.h"

#include <cmath>
#include <cstdio>

#include "foundation/Clock.h"
#include "foundation/Format.h"

CCProfiler* CCProfiler::sharedProfiler() {
    // The local static is initialised once, even with concurrent first calls, and the profiler is
    // never released.
    static CCProfiler* shared = [] {
        auto* p = new CCProfiler();
        p->init();
        return p;
    }();
    return shared;
}

bool CCProfiler::init() {
    releaseAllTimers();
    return true;
}

CCProfiler::~CCProfiler() { releaseAllTimers(); }

CCProfilingTimer* CCProfiler::createAndAddTimerWithName(const std::string& timerName) {
    auto* timer = new CCProfilingTimer();
    if (!timer->initWithName(timerName)) {
        timer->release();
        return nullptr;
    }
    // operator[] inserts a null slot for a new name, so only a replaced timer is released.
    CCProfilingTimer*& slot = activeTimers_[timerName];
    // The dictionary keeps the reference `new` gave us.
    if (slot) slot->release();
    slot = timer;
    return timer;
}

void CCProfiler::releaseTimer(const std::string& timerName) {
    auto it = activeTimers_.find(timerName);
    if (it == activeTimers_.end()) return;
    CCProfilingTimer* timer = it->second;
    activeTimers_.erase(it);
    timer->release();
}

void CCProfiler::releaseAllTimers() {
    // The map is emptied before any timer is released, so nothing reachable through activeTimers()
    // points at a released timer; clear makes the moved-from map's state certain.
    auto timers = std::move(activeTimers_);
    activeTimers_.clear();
    for (auto& [name, timer] : timers) timer->release();
}

void CCProfiler::displayTimers() const {
    for (const auto& [name, timer] : activeTimers_) std::printf("%s\n", timer->description().c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------

bool CCProfilingTimer::initWithName(const std::string& timerName) {
    name = timerName;
    reset();
    return true;
}

void CCProfilingTimer::reset() {
    double now = ns::Clock::current().now();
    double seconds = std::floor(now);
    startTime.tv_sec = static_cast<time_t>(seconds);
    // Example: a clock reading of 12.25 seconds gives tv_sec 12 and tv_usec 250000.
    startTime.tv_usec = static_cast<suseconds_t>((now - seconds) * 1e6);
    averageTime = 0;
    minTime = 10000.0;
    maxTime = 0;
    totalTime = 0;
    numberOfCalls = 0;
}

std::string CCProfilingTimer::description() const {
    return ns::format("%s ::\tavg: %fms,\tmin: %fms,\tmax: %fms,\ttotal: %.2fs,\tnr calls: %u", name.c_str(),
                      averageTime, minTime, maxTime, totalTime / 1000.0, numberOfCalls);
}
