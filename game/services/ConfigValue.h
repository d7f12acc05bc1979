/*
 * Holds three 32-bit counts that start at zero and change only through their setters; init always
 * succeeds, and nothing here checks the values or ties them to each other.
 */
#pragma once
// One section of the remote configuration: the counts of its pop-up rule.
#include <cstdint>

#include "foundation/NSObject.h"

class ConfigValue : public NSObject {
public:
    ConfigValue() = default;
    bool init() { return true; }

    int32_t initialNumber() const { return initialNumber_; }
    void setInitialNumber(int32_t n) { initialNumber_ = n; }
    int32_t intervalTime() const { return intervalTime_; }
    void setIntervalTime(int32_t n) { intervalTime_ = n; }
    int32_t maxValue() const { return maxValue_; }
    void setMaxValue(int32_t n) { maxValue_ = n; }

protected:
    ~ConfigValue() override = default;

private:
    // Plain storage, with no range check on any setter, so a negative count is kept as given.
    int32_t initialNumber_ = 0;
    int32_t intervalTime_ = 0;
    int32_t maxValue_ = 0;
};
