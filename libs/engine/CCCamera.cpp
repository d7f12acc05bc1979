#include "CCCamera.h"

#include <cfloat>
#include <cmath>

#include "foundation/Format.h"
#include "kazmath/kmGL.h"

namespace {
// An up vector that is not along the line of sight. An orbit that brings the
// eye onto the up axis (a flip about the horizontal axis does) would leave the
// look-at without a sideways direction; there the up the orbit was heading
// for is taken instead: from the front (+z) towards the up axis, up turns
// into -z on its positive side and +z on its negative side.
kmVec3 usableUp(const kmVec3& eye, const kmVec3& center, const kmVec3& up) {
    kmVec3 sight, upN, side;
    kmVec3Subtract(&sight, &center, &eye);
    kmVec3Normalize(&sight, &sight);
    kmVec3Normalize(&upN, &up);
    kmVec3Cross(&side, &sight, &upN);
    if (kmVec3LengthSq(&sight) == 0.0f || kmVec3LengthSq(&side) > 1e-8f) return up;

    // The eye's side of the up axis; along up when the eye is above the centre.
    const float along = -kmVec3Dot(&sight, &upN);
    kmVec3 other;
    if (std::fabs(upN.z) < 0.9f)
        kmVec3Fill(&other, 0, 0, along > 0 ? -1.0f : 1.0f);
    else
        kmVec3Fill(&other, 0, along > 0 ? -1.0f : 1.0f, 0);
    return other;
}
}  // namespace

bool CCCamera::init() {
    restore();
    return true;
}

void CCCamera::restore() {
    eyeX_ = eyeY_ = 0.0f;
    eyeZ_ = getZEye();
    centerX_ = centerY_ = centerZ_ = 0.0f;
    upX_ = 0.0f;
    upY_ = 1.0f;
    upZ_ = 0.0f;
    kmMat4Identity(&lookupMatrix_);
    dirty_ = false;
}

void CCCamera::locate() {
    if (dirty_) {
        kmVec3 eye, center, up;
        kmVec3Fill(&eye, eyeX_, eyeY_, eyeZ_);
        kmVec3Fill(&center, centerX_, centerY_, centerZ_);
        kmVec3Fill(&up, upX_, upY_, upZ_);
        up = usableUp(eye, center, up);
        kmMat4LookAt(&lookupMatrix_, &eye, &center, &up);
        dirty_ = false;
    }
    kmGLMultMatrix(&lookupMatrix_);
}

float CCCamera::getZEye() { return FLT_EPSILON; }

void CCCamera::setEyeX(float eyeX, float eyeY, float eyeZ) {
    eyeX_ = eyeX;
    eyeY_ = eyeY;
    eyeZ_ = eyeZ;
    dirty_ = true;
}

void CCCamera::setCenterX(float centerX, float centerY, float centerZ) {
    centerX_ = centerX;
    centerY_ = centerY;
    centerZ_ = centerZ;
    dirty_ = true;
}

void CCCamera::setUpX(float upX, float upY, float upZ) {
    upX_ = upX;
    upY_ = upY;
    upZ_ = upZ;
    dirty_ = true;
}

void CCCamera::eyeX(float* eyeX, float* eyeY, float* eyeZ) const {
    if (eyeX) *eyeX = eyeX_;
    if (eyeY) *eyeY = eyeY_;
    if (eyeZ) *eyeZ = eyeZ_;
}

void CCCamera::centerX(float* centerX, float* centerY, float* centerZ) const {
    if (centerX) *centerX = centerX_;
    if (centerY) *centerY = centerY_;
    if (centerZ) *centerZ = centerZ_;
}

void CCCamera::upX(float* upX, float* upY, float* upZ) const {
    if (upX) *upX = upX_;
    if (upY) *upY = upY_;
    if (upZ) *upZ = upZ_;
}

std::string CCCamera::description() const {
    return ns::format("<%s = %s | center = (%.2f,%.2f,%.2f)>", className().c_str(), ns::hexAddress(this).c_str(),
                      centerX_, centerY_, centerZ_);
}
