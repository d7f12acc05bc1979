#pragma once
// Named timers for ad-hoc measurements, printed on demand. Nothing feeds them
// yet, so a timer holds its creation time and its initial statistics.
#include <sys/time.h>

#include <cstdint>
#include <map>
#include <string>

#include "foundation/NSObject.h"

class CCProfilingTimer;

class CCProfiler : public NSObject {
public:
    // Created on first use.
    static CCProfiler* sharedProfiler();

    bool init();

    // A new timer stored under its name, replacing any timer of that name. The
    // profiler owns it; the caller does not.
    CCProfilingTimer* createAndAddTimerWithName(const std::string& timerName);
    void releaseTimer(const std::string& timerName);
    void releaseAllTimers();
    // Prints each timer's description on its own line to standard output.
    void displayTimers() const;

    // Timer name -> timer (retained).
    const std::map<std::string, CCProfilingTimer*>& activeTimers() const { return activeTimers_; }

protected:
    ~CCProfiler() override;

private:
    std::map<std::string, CCProfilingTimer*> activeTimers_;
};

class CCProfilingTimer : public NSObject {
public:
    bool initWithName(const std::string& timerName);
    // Back to the initial statistics, with a fresh start time.
    void reset();

    // "<name> ::\tavg: ...ms,\tmin: ...ms,\tmax: ...ms,\ttotal: ...s,\tnr calls: <n>"
    std::string description() const override;

    std::string name;
    timeval startTime{};
    double averageTime = 0;  // milliseconds, like the three below
    double minTime = 10000.0;
    double maxTime = 0;
    double totalTime = 0;
    uint32_t numberOfCalls = 0;
};
