/*
 * Keeps one process-wide accelerometer, built on first use, and passes each fed reading to its
 * delegate.
 */
#include "Platforms/Linux/UIAccelerometer.h"

UIAccelerometer* UIAccelerometer::sharedAccelerometer() {
    static UIAccelerometer shared;
    return &shared;
}

void UIAccelerometer::deliver(UIAcceleration* acceleration) {
    if (delegate_) delegate_->accelerometer(this, acceleration);
}
