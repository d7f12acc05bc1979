/*
 * Moves a node's camera over time. The base action records the camera's centre, eye and up at
 * start. The orbit action converts its degree angles to radians (deltas at init, start angles at
 * start) and each update places the eye on a sphere about the recorded centre. sphericalRadius
 * reads the eye back in the same units.
 */
#include "actions/CCActionCamera.h"

#include <cfloat>
#include <cmath>

#include "CCCamera.h"
#include "CCNode.h"

namespace {
constexpr float kRadiansPerDegree = 0.017453292f;
}  // namespace

// --- CCActionCamera -------------------------------------------------------------------

void CCActionCamera::startWithTarget(NSObject* target) {
    CCActionInterval::startWithTarget(target);
    // With no node target nothing is recorded, and the fields keep their previous values.
    if (!targetNode()) return;
    CCCamera* camera = targetNode()->camera();
    camera->centerX(&centerXOrig_, &centerYOrig_, &centerZOrig_);
    camera->eyeX(&eyeXOrig_, &eyeYOrig_, &eyeZOrig_);
    camera->upX(&upXOrig_, &upYOrig_, &upZOrig_);
}

CCActionInterval* CCActionCamera::reverse() const {
    // CCReverseTime takes a non-const action, hence the cast.
    return CCReverseTime::actionWithAction(const_cast<CCActionCamera*>(this));
}

// --- CCOrbitCamera --------------------------------------------------------------------

CCOrbitCamera* CCOrbitCamera::actionWithDuration(float duration, float radius, float deltaRadius, float angleZ,
                                                 float deltaAngleZ, float angleX, float deltaAngleX) {
    return cc_make<CCOrbitCamera>([&](CCOrbitCamera* a) {
        return a->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool CCOrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ,
                                     float deltaAngleZ, float angleX, float deltaAngleX) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    radius_ = radius;
    deltaRadius_ = deltaRadius;
    angleZ_ = angleZ;
    deltaAngleZ_ = deltaAngleZ;
    angleX_ = angleX;
    deltaAngleX_ = deltaAngleX;
    // The deltas are converted once here; the start angles are converted at each start.
    radDeltaZ_ = deltaAngleZ * kRadiansPerDegree;
    radDeltaX_ = deltaAngleX * kRadiansPerDegree;
    return true;
}

CCOrbitCamera* CCOrbitCamera::copyWithZone() const {
    return cc_makeOwned<CCOrbitCamera>([&](CCOrbitCamera* a) {
        return a->initWithDuration(duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
    });
}

void CCOrbitCamera::startWithTarget(NSObject* target) {
    CCActionCamera::startWithTarget(target);
    radZ_ = angleZ_ * kRadiansPerDegree;
    radX_ = angleX_ * kRadiansPerDegree;
}

void CCOrbitCamera::update(float t) {
    if (!targetNode()) return;
    // The radius is scaled by the eye distance; for example, radius 1 with delta 1 at t = 0.5 puts
    // the eye 1.5 eye distances from the centre.
    const float r = (radius_ + deltaRadius_ * t) * CCCamera::getZEye();
    const float za = radZ_ + radDeltaZ_ * t;
    const float xa = radX_ + radDeltaX_ * t;
    // Converts spherical to Cartesian coordinates; for example, a zenith of 90 degrees and an
    // azimuth of 0 give an offset of (r, 0, about 0) from the recorded centre.
    const float i = sinf(za) * cosf(xa) * r + centerXOrig_;
    const float j = sinf(za) * sinf(xa) * r + centerYOrig_;
    const float k = cosf(za) * r + centerZOrig_;
    targetNode()->camera()->setEyeX(i, j, k);
}

void CCOrbitCamera::sphericalRadius(float* radius, float* zenith, float* azimuth) const {
    // Without a node every coordinate stays 0, so both lengths below fall back to FLT_EPSILON.
    float ex = 0, ey = 0, ez = 0, cx = 0, cy = 0, cz = 0;
    if (targetNode()) {
        CCCamera* camera = targetNode()->camera();
        camera->eyeX(&ex, &ey, &ez);
        camera->centerX(&cx, &cy, &cz);
    }
    const float x = ex - cx, y = ey - cy, z = ez - cz;
    float r = sqrtf(x * x + y * y + z * z);
    float s = sqrtf(x * x + y * y);
    // An eye straight above or below the centre gives s = 0; the epsilon keeps y / s defined.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;
    if (zenith) *zenith = acosf(z / r);
    // asin only covers -π/2 to π/2, so points with negative x are reflected; for example, x = -1
    // and y = 0 give π.
    if (azimuth) *azimuth = x < 0 ? kPi - asinf(y / s) : asinf(y / s);
    // Divides by the eye distance, undoing the scaling in update.
    if (radius) *radius = r / CCCamera::getZEye();
}
