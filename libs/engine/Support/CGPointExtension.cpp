/*
 * Vector helpers on CGPoint: length, lerp, clamping, rotation about a pivot, and intersection
 * parameters for lines and segments.
 */
#include "Support/CGPointExtension.h"

#include <algorithm>

float ccPointLength(float x, float y) { return std::sqrt(x * x + y * y); }

CGPoint ccPointNormalized(float x, float y) {
    float inv = 1.0f / ccPointLength(x, y);
    return {x * inv, y * inv};
}

// Alpha 0 gives a and 1 gives b; values outside [0, 1] extrapolate.
CGPoint ccPointLerpBetween(CGPoint a, CGPoint b, float alpha) {
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

// Bounds may come in either order: clamping 12 to (10, 0) gives 10.
float ccClampFloat(float value, float bound1, float bound2) {
    float lower = std::min(bound1, bound2);
    float upper = std::max(bound1, bound2);
    if (value < lower) return lower;
    if (value > upper) return upper;
    return value;
}

CGPoint ccClampPoint(CGPoint p, CGPoint corner1, CGPoint corner2) {
    return {ccClampFloat(p.x, corner1.x, corner2.x), ccClampFloat(p.y, corner1.y, corner2.y)};
}

CGPoint ccPointRotatedAround(CGPoint v, CGPoint pivot, float angle) {
    CGPoint d = ccpSub(v, pivot);
    float c = std::cos(angle), s = std::sin(angle);
    return {pivot.x + d.x * c - d.y * s, pivot.y + d.x * s + d.y * c};
}

bool ccLinesIntersection(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* S, float* T) {
    // Lines whose two defining points coincide report no intersection.
    if (A == B || C == D) return false;
    CGPoint BA = ccpSub(B, A), DC = ccpSub(D, C), AC = ccpSub(A, C);
    float denom = BA.x * DC.y - BA.y * DC.x;
    float s = DC.x * AC.y - DC.y * AC.x;
    float t = BA.x * AC.y - BA.y * AC.x;
    // Parallel lines: the raw numerators are stored, and true means both lie on one line.
    if (denom == 0) {
        *S = s;
        *T = t;
        return s == 0 || t == 0;
    }
    *S = s / denom;
    *T = t / denom;
    return true;
}

// On success *s is the position along AB where the line through C and D crosses it, 0 at A and 1
// at B; CD parallel to AB answers false.
bool ccSegmentLineIntersection(CGPoint A, CGPoint B, CGPoint C, CGPoint D, float* s) {
    if (A == B || C == D) return false;
    // Turn the frame so that AB lies along the x axis from the origin.
    float length = ccpDistance(A, B);
    float cosA = (B.x - A.x) / length, sinA = (B.y - A.y) / length;
    CGPoint c = ccpSub(C, A), d = ccpSub(D, A);
    CGPoint c2{c.x * cosA + c.y * sinA, c.y * cosA - c.x * sinA};
    CGPoint d2{d.x * cosA + d.y * sinA, d.y * cosA - d.x * sinA};
    if (c2.y == d2.y) return false;
    float x0 = d2.x + d2.y * (c2.x - d2.x) / (d2.y - c2.y);
    *s = x0 / length;
    return true;
}
