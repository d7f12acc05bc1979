/*
 * Defines plain point, size, rectangle and transform records with defaulted equality, plus inline
 * helpers over them. Rectangles may carry negative sizes; the Min/Max/Width/Height accessors
 * normalise them, and the containment and intersection tests rely on those accessors. Transforms
 * follow the row-vector form x' = a*x + c*y + tx and y' = b*x + d*y + ty. The Translate, Scale and
 * Rotate builders apply their new step to points before the existing transform.
 */
#pragma once
// The platform's floating-point geometry records, in points.
#include <cmath>

struct CGPoint {
    float x = 0, y = 0;
    bool operator==(const CGPoint&) const = default;
};
struct CGSize {
    float width = 0, height = 0;
    bool operator==(const CGSize&) const = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};
struct CGAffineTransform {
    // The default values form the identity transform.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline CGPoint CGPointMake(float x, float y) { return {x, y}; }
inline CGSize CGSizeMake(float w, float h) { return {w, h}; }
inline CGRect CGRectMake(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};

// The rectangle of no place: its origin lies at infinity.
inline constexpr CGRect CGRectNull{{__builtin_inff(), __builtin_inff()}, {0, 0}};
// Only the origin is tested, so any rectangle with an infinite origin coordinate counts as null,
// not just one equal to CGRectNull.
inline bool CGRectIsNull(const CGRect& r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) { return a == b; }
inline bool CGSizeEqualToSize(CGSize a, CGSize b) { return a == b; }
inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b) { return a == b; }

// A negative width means the rectangle extends left of its origin. For example, origin x 10 with
// width -4 gives min 6 and max 10.
inline float CGRectGetMinX(const CGRect& r) { return r.size.width < 0 ? r.origin.x + r.size.width : r.origin.x; }
inline float CGRectGetMaxX(const CGRect& r) { return r.size.width < 0 ? r.origin.x : r.origin.x + r.size.width; }
inline float CGRectGetMinY(const CGRect& r) { return r.size.height < 0 ? r.origin.y + r.size.height : r.origin.y; }
inline float CGRectGetMaxY(const CGRect& r) { return r.size.height < 0 ? r.origin.y : r.origin.y + r.size.height; }
inline float CGRectGetMidX(const CGRect& r) { return (CGRectGetMinX(r) + CGRectGetMaxX(r)) * 0.5f; }
inline float CGRectGetMidY(const CGRect& r) { return (CGRectGetMinY(r) + CGRectGetMaxY(r)) * 0.5f; }
inline float CGRectGetWidth(const CGRect& r) { return std::fabs(r.size.width); }
inline float CGRectGetHeight(const CGRect& r) { return std::fabs(r.size.height); }

// The test is half-open: points on the max edges are outside, so a rectangle of zero size contains
// no point.
inline bool CGRectContainsPoint(const CGRect& r, CGPoint p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}
// Rectangles that only share an edge do not intersect, because the comparisons use <=.
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return !(CGRectGetMaxX(a) <= CGRectGetMinX(b) || CGRectGetMaxX(b) <= CGRectGetMinX(a) ||
             CGRectGetMaxY(a) <= CGRectGetMinY(b) || CGRectGetMaxY(b) <= CGRectGetMinY(a));
}

inline CGAffineTransform CGAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return {a, b, c, d, tx, ty};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    // This is the matrix product t1·t2, so a point goes through t1 first. Translating by (1, 0)
    // and then scaling by 2 maps (0, 0) to (2, 0).
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, float tx, float ty) {
    // Equals concatenating a translation before t: the offset (tx, ty) is mapped through t's
    // linear part and added to t's own translation.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, float sx, float sy) {
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    return {t.a * c + t.c * s, t.b * c + t.d * s, t.c * c - t.a * s, t.d * c - t.b * s, t.tx, t.ty};
}
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    // A singular transform, such as a scale by 0, has no inverse and is returned as is.
    if (det == 0) return t;
    float inv = 1.0f / det;
    return {t.d * inv, -t.b * inv, -t.c * inv, t.a * inv,
            (t.c * t.ty - t.d * t.tx) * inv, (t.b * t.tx - t.a * t.ty) * inv};
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// Sizes take only the linear part and ignore translation, so a flip or rotation can give negative
// sizes.
inline CGSize CGSizeApplyAffineTransform(CGSize s, const CGAffineTransform& t) {
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t);
