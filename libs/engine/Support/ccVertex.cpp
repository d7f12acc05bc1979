/*
 * Builds triangle-strip vertices for a thick polyline. Each point gets an offset direction from
 * its neighbours, two vertices half a stroke to either side of it, and texture coordinates with u
 * of 0 or 1 and v growing with the point's index. A second pass compares each pair with the pair
 * before it and swaps the pair when the quad between them would be twisted.
 */
#include "Support/ccVertex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Support/CGPointExtension.h"

namespace {
constexpr float kSharpAngle = 1.2217305f;     // 70 degrees
constexpr float kStraightAngle = 2.9670596f;  // 170 degrees

CGPoint toPoint(const ccVertex2F& v) { return {v.x, v.y}; }
}  // namespace

void ccBuildLineStripPolygon(const CGPoint* points, float stroke, ccVertex2F* vertices, ccTex2F* texCoords,
                             uint32_t offset, uint32_t count) {
    uint32_t total = offset + count;
    // With fewer than two points there is no neighbour to take a direction from, so nothing is
    // written.
    if (total < 2) return;
    float half = stroke * 0.5f;
    // Spreads v evenly over all points, not only the new ones; for example, 5 points give a step
    // of 0.25, so point 2 gets v = 0.5.
    float step = 1.0f / (total - 1);

    for (uint32_t i = offset; i < total; ++i) {
        CGPoint p = points[i];
        CGPoint u;
        if (i == 0) {
            u = ccpPerp(ccpNormalize(ccpSub(p, points[1])));
        } else if (i == total - 1) {
            u = ccpPerp(ccpNormalize(ccpSub(points[i - 1], p)));
        } else {
            CGPoint a = ccpNormalize(ccpSub(points[i + 1], p));
            CGPoint b = ccpNormalize(ccpSub(points[i - 1], p));
            // Rounding can push the dot product just outside [-1, 1], where acos has no value.
            float angle = std::acos(ccClampFloat(ccpDot(a, b), -1.0f, 1.0f));
            // Near 180 degrees a and b point almost opposite ways, so their midpoint has almost no
            // length; the last branch uses the direction from neighbour to neighbour instead.
            if (angle < kSharpAngle)
                u = ccpPerp(ccpNormalize(ccpMidpoint(a, b)));
            else if (angle < kStraightAngle)
                u = ccpNormalize(ccpMidpoint(a, b));
            else
                u = ccpPerp(ccpNormalize(ccpSub(points[i + 1], points[i - 1])));
        }
        CGPoint outer = ccpAdd(p, ccpMult(u, half));
        CGPoint inner = ccpSub(p, ccpMult(u, half));
        vertices[2 * i] = {outer.x, outer.y};
        vertices[2 * i + 1] = {inner.x, inner.y};
        // v depends only on the index, so points written by an earlier call keep their coordinates
        // when the total stays the same.
        float v = i * step;
        texCoords[2 * i] = {0, v};
        texCoords[2 * i + 1] = {1, v};
    }

    // Untwist: the diagonal from the previous pair's first vertex to this pair's
    // second must cross this quad's other diagonal within its length.
    for (uint32_t i = std::max<uint32_t>(offset, 1); i < total; ++i) {
        CGPoint p1 = toPoint(vertices[2 * i - 2]);
        CGPoint p2 = toPoint(vertices[2 * i + 1]);
        CGPoint p3 = toPoint(vertices[2 * i - 1]);
        CGPoint p4 = toPoint(vertices[2 * i]);
        float s = 0;
        bool crosses = ccSegmentLineIntersection(p1, p2, p3, p4, &s);
        if (!crosses || s < 0 || s > 1) std::swap(vertices[2 * i], vertices[2 * i + 1]);
    }
}
