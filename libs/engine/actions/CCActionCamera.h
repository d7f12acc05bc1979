#pragma once
// Actions that move a node's camera. CCActionCamera records the camera's
// centre, eye and up at start; CCOrbitCamera moves the eye over a sphere about
// the recorded centre, its radius and two angles changing linearly with time.
// The radius is in units of the restored camera's eye distance
// (CCCamera::getZEye()), so a radius of 1 turns the node about its anchor point
// rather than moving the viewpoint away. The flip transitions use it.
#include "actions/CCActionInterval.h"

class CCActionCamera : public CCActionInterval {
public:
    // Records the target camera's centre, eye and up (the camera is made on first use).
    void startWithTarget(NSObject* target) override;
    // The action with time running backwards.
    CCActionInterval* reverse() const override;

protected:
    float centerXOrig_ = 0, centerYOrig_ = 0, centerZOrig_ = 0;
    float eyeXOrig_ = 0, eyeYOrig_ = 0, eyeZOrig_ = 0;
    float upXOrig_ = 0, upYOrig_ = 0, upZOrig_ = 0;
};

class CCOrbitCamera : public CCActionCamera {
public:
    // Angles in degrees: the zenith from +z, the azimuth from +x in the x-y plane.
    static CCOrbitCamera* actionWithDuration(float duration, float radius, float deltaRadius, float angleZ,
                                             float deltaAngleZ, float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);
    CCOrbitCamera* copyWithZone() const override;
    void startWithTarget(NSObject* target) override;
    // Sets the eye only; the centre and up stay.
    void update(float t) override;

    // The target camera's eye about its centre: radius in eye-distance units,
    // zenith and azimuth in radians.
    void sphericalRadius(float* radius, float* zenith, float* azimuth) const;

    float radius() const { return radius_; }
    float deltaRadius() const { return deltaRadius_; }
    float angleZ() const { return angleZ_; }
    float deltaAngleZ() const { return deltaAngleZ_; }
    float angleX() const { return angleX_; }
    float deltaAngleX() const { return deltaAngleX_; }

private:
    float radius_ = 0, deltaRadius_ = 0;
    float angleZ_ = 0, deltaAngleZ_ = 0;
    float angleX_ = 0, deltaAngleX_ = 0;
    float radZ_ = 0, radDeltaZ_ = 0, radX_ = 0, radDeltaX_ = 0;
};
