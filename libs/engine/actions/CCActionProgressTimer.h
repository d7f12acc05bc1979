#pragma once
// Actions on the percentage (0-100) of a progress timer, or of any node that
// adopts CCPercentageProtocol.
#include "actions/CCActionInterval.h"

class CCPercentageProtocol;

class CCProgressTo : public CCActionInterval {
public:
    static CCProgressTo* actionWithDuration(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    CCProgressTo* copyWithZone() const override;
    // Starts from the current percentage, or from 0 when that is exactly 100.
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;

protected:
    float to_ = 0.0f;
    float from_ = 0.0f;
    CCPercentageProtocol* timer_ = nullptr;
};

class CCProgressFromTo : public CCActionInterval {
public:
    static CCProgressFromTo* actionWithDuration(float duration, float from, float to);
    bool initWithDuration(float duration, float from, float to);

    CCProgressFromTo* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    void stop() override;
    void update(float t) override;
    // From and to swapped.
    CCProgressFromTo* reverse() const override;

protected:
    float to_ = 0.0f;
    float from_ = 0.0f;
    CCPercentageProtocol* timer_ = nullptr;
};
