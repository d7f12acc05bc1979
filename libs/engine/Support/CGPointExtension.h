#pragma once
// 2D point arithmetic for the drawing code. Angles are radians, all arithmetic
// is single precision; nothing here allocates or keeps state.
#include <cmath>

#include "foundation/CGGeometry.h"

// --- small conveniences

inline CGPoint ccp(float x, float y) { return {x, y}; }
inline CGPoint ccpNeg(CGPoint v) { return {-v.x, -v.y}; }
inline CGPoint ccpAdd(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
inline CGPoint ccpSub(CGPoint a, CGPoint b) { return {a.x - b.x, a.y - b.y}; }
inline CGPoint ccpMult(CGPoint v, float s) { return {v.x * s, v.y * s}; }
inline CGPoint ccpMidpoint(CGPoint a, CGPoint b) { return ccpMult(ccpAdd(a, b), 0.5f); }
inline float ccpDot(CGPoint a, CGPoint b) { return a.x * b.x + a.y * b.y; }
inline float ccpCross(CGPoint a, CGPoint b) { return a.x * b.y - a.y * b.x; }
// Rotated by +90 degrees (counter-clockwise).
inline CGPoint ccpPerp(CGPoint v) { return {-v.y, v.x}; }
// Rotated by -90 degrees (clockwise).
inline CGPoint ccpRPerp(CGPoint v) { return {v.y, -v.x}; }
inline CGPoint ccpProject(CGPoint a, CGPoint b) { return ccpMult(b, ccpDot(a, b) / ccpDot(b, b)); }
// Complex multiplication: rotates a by b's angle and scales by b's length.
inline CGPoint ccpRotate(CGPoint a, CGPoint b) { return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x}; }
inline CGPoint ccpUnrotate(CGPoint a, CGPoint b) { return {a.x * b.x + a.y * b.y, a.y * b.x - a.x * b.y}; }
inline float ccpLengthSQ(CGPoint v) { return ccpDot(v, v); }
inline CGPoint ccpForAngle(float a) { return {std::cos(a), std::sin(a)}; }
inline float ccpToAngle(CGPoint v) { return std::atan2(v.y, v.x); }
inline bool ccpFuzzyEqual(CGPoint a, CGPoint b, float variance) {
    return a.x - variance <= b.x && b.x <= a.x + variance && a.y - variance <= b.y && b.y <= a.y + variance;
}

// --- point helpers

// sqrt(x^2 + y^2).
float ccPointLength(float x, float y);
// (x, y) / its length; the zero vector gives non-numbers.
CGPoint ccPointNormalized(float x, float y);
// a * (1 - alpha) + b * alpha, per component.
CGPoint ccPointLerpBetween(CGPoint a, CGPoint b, float alpha);
// The bounds may come in either order.
float ccClampFloat(float value, float bound1, float bound2);
// Each component clamped between the corners' components.
CGPoint ccClampPoint(CGPoint p, CGPoint corner1, CGPoint corner2);
// v rotated about pivot, counter-clockwise for positive angles.
CGPoint ccPointRotatedAround(CGPoint v, CGPoint pivot, float angle);

// Line AB against line CD. On YES, *S and *T are the parameters along AB and
// CD of the crossing (A + S*(B-A) = C + T*(D-C)); for parallel lines YES means
// they coincide and S and T are left undivided. NO (outputs untouched) when
// A = B or C = D, or the lines are parallel and apart.
bool ccLinesIntersection(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* S, float* T);
// The parameter *s along AB (0 at A, 1 at B) at which line CD crosses line AB;
// NO when A = B, C = D or CD is parallel to AB.
bool ccSegmentLineIntersection(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* s);

inline float ccpLength(CGPoint v) { return ccPointLength(v.x, v.y); }
inline float ccpDistance(CGPoint a, CGPoint b) { return ccpLength(ccpSub(a, b)); }
inline CGPoint ccpNormalize(CGPoint v) { return ccPointNormalized(v.x, v.y); }
inline CGPoint ccpLerp(CGPoint a, CGPoint b, float alpha) { return ccPointLerpBetween(a, b, alpha); }
inline CGPoint ccpClamp(CGPoint p, CGPoint corner1, CGPoint corner2) { return ccClampPoint(p, corner1, corner2); }
inline CGPoint ccpRotateByAngle(CGPoint v, CGPoint pivot, float angle) { return ccPointRotatedAround(v, pivot, angle); }
