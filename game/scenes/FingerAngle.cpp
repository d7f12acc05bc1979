/*
 * Turns the node-minus-finger offset into degrees through atan2, then adds 90 and negates.
 */
#include "scenes/FingerAngle.h"

#include <cmath>

namespace {
// The single-precision value of 57.29578, widened.
constexpr double kDegreesPerRadian = double(57.29578f);
}  // namespace

float fingerAngle(CGPoint node, CGPoint finger) {
    const float dy = node.y - finger.y;
    const float dx = node.x - finger.x;
    const float degrees = float(std::atan2(double(dy), double(dx)) * kDegreesPerRadian);
    // With the finger straight above, atan2 gives -90, so the result is -(-90+90) = 0.
    return -(degrees + 90.0f);
}
