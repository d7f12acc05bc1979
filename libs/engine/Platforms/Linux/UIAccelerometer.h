#pragma once
// The device's accelerometer. This platform has no sensor, so nothing arrives
// unless someone feeds a reading through deliver(); layers attach and detach
// themselves as its delegate all the same.
#include "foundation/NSObject.h"

class UIAccelerometer;

// One reading, in units of gravity.
class UIAcceleration : public NSObject {
public:
    UIAcceleration(double x, double y, double z, double timestamp) : x_(x), y_(y), z_(z), timestamp_(timestamp) {}
    double x() const { return x_; }
    double y() const { return y_; }
    double z() const { return z_; }
    double timestamp() const { return timestamp_; }

private:
    double x_, y_, z_, timestamp_;
};

class UIAccelerometerDelegate {
public:
    virtual ~UIAccelerometerDelegate() = default;
    // Optional.
    virtual void accelerometer(UIAccelerometer* accelerometer, UIAcceleration* acceleration) {}
};

class UIAccelerometer {
public:
    static UIAccelerometer* sharedAccelerometer();

    // Not owned.
    UIAccelerometerDelegate* delegate() const { return delegate_; }
    void setDelegate(UIAccelerometerDelegate* delegate) { delegate_ = delegate; }
    double updateInterval() const { return updateInterval_; }
    void setUpdateInterval(double seconds) { updateInterval_ = seconds; }

    // Hands a reading to the delegate, if any.
    void deliver(UIAcceleration* acceleration);

private:
    UIAccelerometerDelegate* delegate_ = nullptr;
    double updateInterval_ = 0.0;
};
