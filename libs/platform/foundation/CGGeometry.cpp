/*
 * Maps a rectangle through an affine transform, which may rotate or skew it, by taking the
 * axis-aligned bounding box of its four transformed corners.
 */
#include "foundation/CGGeometry.h"

#include <algorithm>

CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    // The bounding box of the four transformed corners.
    float minX = CGRectGetMinX(r), maxX = CGRectGetMaxX(r), minY = CGRectGetMinY(r), maxY = CGRectGetMaxY(r);
    CGPoint c[4] = {CGPointApplyAffineTransform({minX, minY}, t), CGPointApplyAffineTransform({maxX, minY}, t),
                    CGPointApplyAffineTransform({minX, maxY}, t), CGPointApplyAffineTransform({maxX, maxY}, t)};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    // The result always has a non-negative size. For example, a 2×1 rectangle rotated 90 degrees
    // gives a box of about 1×2.
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
