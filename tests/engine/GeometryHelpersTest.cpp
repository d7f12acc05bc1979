/*
 * Unit tests for the engine's free geometry helpers: power-of-two rounding, clamping, point
 * length, normalising, interpolation and rotation, line and segment intersection, building a strip
 * of vertices along a polyline, and turning an affine transform into a 4 × 4 GL matrix. Most tests
 * run tables of worked cases, naming each with SCOPED_TRACE and comparing floats within kEps. No
 * GL context is needed; only plain value types and output arrays are used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "Support/CGPointExtension.h"
#include "Support/TransformUtils.h"
#include "Support/ccUtils.h"
#include "Support/ccVertex.h"

namespace {
constexpr float kEps = 1e-4f;

void expectNear(CGPoint actual, CGPoint expected, float eps = kEps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

// Turns a built vertex into a CGPoint so expectNear can compare it.
CGPoint at(const ccVertex2F& v) { return {v.x, v.y}; }
}  // namespace

TEST(GeometryHelpers, RoundUpToPowerOfTwo) {
    // Powers of two map to themselves and 0 stays 0. 0x80000001 is above the largest 32-bit power
    // of two, so the result wraps to 0.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {0, 0}, {0x80000000u, 0x80000000u}, {0x80000001u, 0},
    };
    for (auto [x, expected] : cases) EXPECT_EQ(ccRoundUpToPowerOfTwo(x), expected) << x;
}

TEST(GeometryHelpers, ClampTakesBoundsInEitherOrder) {
    struct Case {
        float value, bound1, bound2, expected;
    };
    // The bounds may come in either order: -1 in (10, 0) clamps to 0, and 11 in (0, 10) clamps to
    // 10.
    const Case cases[] = {{5, 10, 0, 5}, {-1, 10, 0, 0}, {11, 0, 10, 10}, {11, 10, 0, 10}, {-1, 0, 10, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ccClampFloat(c.value, c.bound1, c.bound2), c.expected) << c.value << " in " << c.bound1 << ", " << c.bound2;

    // Points are clamped component by component between corners given in any order: x 15 becomes
    // 10 and y -5 becomes 0.
    expectNear(ccClampPoint({15, -5}, {10, 0}, {0, 10}), {10, 0});
    expectNear(ccClampPoint({3, 4}, {0, 10}, {10, 0}), {3, 4});
}

TEST(GeometryHelpers, LengthNormalisationAndInterpolation) {
    EXPECT_FLOAT_EQ(ccPointLength(3, 4), 5);
    EXPECT_FLOAT_EQ(ccpDistance({1, 1}, {4, 5}), 5);
    expectNear(ccPointNormalized(3, 4), {0.6f, 0.8f});
    // A zero vector gives NaN in both components (0/0), not zero, so callers must check the length
    // before normalising.
    CGPoint zero = ccPointNormalized(0, 0);
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y));

    // The result is a + (b - a) * t: t = 0.25 takes (0, 0) to (10, 20) a quarter of the way,
    // giving (2.5, 5).
    expectNear(ccPointLerpBetween({0, 0}, {10, 20}, 0.25f), {2.5f, 5});
    expectNear(ccPointLerpBetween({1, 2}, {10, 20}, 0), {1, 2});
    expectNear(ccPointLerpBetween({1, 2}, {10, 20}, 1), {10, 20});
}

TEST(GeometryHelpers, RotationIsCounterClockwiseAboutThePivot) {
    const float pi = std::numbers::pi_v<float>;
    // Positive angles turn counter-clockwise, and negative angles clockwise: (3, 1) about (1, 1)
    // by -π/2 goes to (1, -1). A point on its own pivot stays where it is.
    expectNear(ccPointRotatedAround({1, 0}, {0, 0}, pi / 2), {0, 1});
    expectNear(ccPointRotatedAround({2, 1}, {1, 1}, pi), {0, 1});
    expectNear(ccPointRotatedAround({3, 1}, {1, 1}, -pi / 2), {1, -1});
    expectNear(ccpRotateByAngle({5, 5}, {5, 5}, 1.0f), {5, 5});
}

TEST(GeometryHelpers, LinesIntersection) {
    struct Case {
        const char* name;
        CGPoint A, B, C, D;
        bool crosses;
        float S, T;  // expected when crossing
    };
    // In the second case AB is y = x and C + T(D - C) is (3 + T, -T); they meet where -T = 3 + T,
    // so T = -1.5 at (1.5, 1.5), which is S = 1.5. Coincident lines answer true with S = T = 0.
    const Case cases[] = {
        {"perpendicular at the middles", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f, 0.5f},
        {"crossing outside both segments", {0, 0}, {1, 1}, {3, 0}, {4, -1}, true, 1.5f, -1.5f},
        {"parallel and apart", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, 0, 0},
        {"coincident, undivided", {0, 0}, {2, 0}, {4, 0}, {6, 0}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // S and T start at -99, so a value the function never wrote cannot pass the check.
        float S = -99, T = -99;
        EXPECT_EQ(ccLinesIntersection(c.A, c.B, c.C, c.D, &S, &T), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(S, c.S, kEps);
            EXPECT_NEAR(T, c.T, kEps);
        }
    }

    // The parameters name the same point on both lines.
    CGPoint A{1, 2}, B{4, 7}, C{-3, 5}, D{6, 1};
    float S = 0, T = 0;
    ASSERT_TRUE(ccLinesIntersection(A, B, C, D, &S, &T));
    // Both parameters must give the same point: A + S(B - A) equals C + T(D - C).
    expectNear(ccpAdd(A, ccpMult(ccpSub(B, A), S)), ccpAdd(C, ccpMult(ccpSub(D, C), T)));

    // A degenerate line answers NO and leaves the outputs alone.
    for (auto [p, q, r, s] : {std::array<CGPoint, 4>{{{1, 1}, {1, 1}, {0, 0}, {1, 0}}},
                              std::array<CGPoint, 4>{{{0, 0}, {1, 0}, {2, 2}, {2, 2}}}}) {
        float S2 = -7, T2 = -7;
        EXPECT_FALSE(ccLinesIntersection(p, q, r, s, &S2, &T2));
        EXPECT_EQ(S2, -7);
        EXPECT_EQ(T2, -7);
    }
}

TEST(GeometryHelpers, SegmentLineIntersection) {
    struct Case {
        const char* name;
        CGPoint A, B, C, D;
        bool crosses;
        float s;
    };
    const Case cases[] = {
        {"inside the segment", {0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f},
        {"beyond B", {0, 0}, {2, 0}, {3, -1}, {3, 1}, true, 1.5f},
        {"before A", {0, 0}, {2, 0}, {-1, 5}, {-1, 6}, true, -0.5f},
        {"slanted segment", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f},
        {"line given backwards", {1, 1}, {3, 1}, {2, 4}, {2, -4}, true, 0.5f},
        {"parallel", {0, 0}, {2, 0}, {0, 1}, {5, 1}, false, 0},
        {"degenerate segment", {1, 1}, {1, 1}, {0, 0}, {0, 1}, false, 0},
        {"degenerate line", {0, 0}, {2, 0}, {1, 1}, {1, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -99 so a value left unwritten cannot match.
        float s = -99;
        EXPECT_EQ(ccSegmentLineIntersection(c.A, c.B, c.C, c.D, &s), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(s, c.s, kEps);
        }
    }
}

TEST(GeometryHelpers, LineStripOfAStraightLineIsUntwisted) {
    const CGPoint points[] = {{0, 0}, {10, 0}, {20, 0}};
    ccVertex2F v[6];
    ccTex2F t[6];
    // The 4 gives a stroke 4 wide, 2 on each side; offset 0 and count 3 build all three points,
    // two vertices per point.
    ccBuildLineStripPolygon(points, 4, v, t, 0, 3);

    const CGPoint expected[] = {{0, -2}, {0, 2}, {10, -2}, {10, 2}, {20, -2}, {20, 2}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectNear(at(v[i]), expected[i]);
        // u alternates 0 and 1 across the stroke, while v runs 0, 0.5, 1 along the three points.
        EXPECT_FLOAT_EQ(t[i].u, i % 2 == 0 ? 0.f : 1.f);
        EXPECT_FLOAT_EQ(t[i].v, (i / 2) * 0.5f);
    }
}

TEST(GeometryHelpers, LineStripCorners) {
    const float r = std::sqrt(2.0f);
    // A right angle puts the pair on the bisector; the outer vertices stay on one side.
    const CGPoint turn[] = {{0, 0}, {10, 0}, {10, 10}};
    ccVertex2F v[6];
    ccTex2F t[6];
    ccBuildLineStripPolygon(turn, 4, v, t, 0, 3);
    // The corner pair sits on the bisector at (10 ± √2, ∓√2), each exactly 2 from the corner (√(2
    // + 2) = 2). At the last point the stroke runs straight up, giving (12, 10) and (8, 10).
    const CGPoint expected[] = {{0, -2}, {0, 2}, {10 + r, -r}, {10 - r, r}, {12, 10}, {8, 10}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expectNear(at(v[i]), expected[i]);
    }

    // A sharp turn-back spreads the pair across the bisector, one stroke wide.
    const CGPoint spike[] = {{0, 0}, {10, 0}, {0, 2}};
    ccBuildLineStripPolygon(spike, 4, v, t, 0, 3);
    // The bisector is the normalised midpoint of the two unit directions leading away from the
    // corner.
    CGPoint bisector = ccpNormalize(ccpMidpoint(ccpNormalize(ccpSub(spike[2], spike[1])), ccpNormalize(ccpSub(spike[0], spike[1]))));
    CGPoint across = ccpSub(at(v[2]), at(v[3]));
    // The pair is 4 apart, lies across the bisector and is centred on the corner.
    EXPECT_NEAR(ccpLength(across), 4, kEps);
    EXPECT_NEAR(ccpDot(across, bisector), 0, kEps);
    expectNear(ccpMidpoint(at(v[2]), at(v[3])), spike[1]);
}

TEST(GeometryHelpers, LineStripOffsetKeepsEarlierEntries) {
    const CGPoint points[] = {{0, 0}, {10, 0}, {20, 5}, {30, 5}};
    ccVertex2F full[8], part[8];
    ccTex2F fullTex[8], partTex[8];
    // The width here is 3; this full build of all four points is the reference.
    ccBuildLineStripPolygon(points, 3, full, fullTex, 0, 4);

    // Continue a strip whose first two points were built earlier.
    std::copy(full, full + 4, part);
    // Sentinel values: entries before the offset must keep them.
    partTex[0] = partTex[1] = partTex[2] = partTex[3] = {9, 9};
    // Offset 2 and count 2 build points 2 and 3 only, yet the whole points array is passed, and
    // the vertices match the full build.
    ccBuildLineStripPolygon(points, 3, part, partTex, 2, 2);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        expectNear(at(part[i]), at(full[i]));
        if (i < 4) {
            EXPECT_EQ(partTex[i].u, 9);
        } else {
            EXPECT_FLOAT_EQ(partTex[i].v, fullTex[i].v);
        }
    }

    // Fewer than two points in all: nothing is written.
    ccVertex2F one[2] = {{7, 7}, {7, 7}};
    ccTex2F oneTex[2] = {{7, 7}, {7, 7}};
    // With offset 0 and count 1 there is only one point, so nothing is written and the 7s remain.
    ccBuildLineStripPolygon(points, 3, one, oneTex, 0, 1);
    EXPECT_EQ(one[0].x, 7);
    EXPECT_EQ(oneTex[1].v, 7);
}

TEST(GeometryHelpers, AffineToGLMatrix) {
    GLfloat m[16];
    ccAffineToGLMatrix(CGAffineTransformIdentity, m);
    // The identity gives ones on the diagonal, at indices 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.f : 0.f) << i;

    CGAffineTransform t = CGAffineTransformMake(1, 2, 3, 4, 5, 6);
    ccAffineToGLMatrix(t, m);
    // a and b fill column 0, c and d column 1, z is left as the identity in column 2, and tx and
    // ty go to m[12] and m[13].
    const GLfloat expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;

    // Column-major: the matrix moves a point as the transform does.
    CGAffineTransform r = CGAffineTransformTranslate(CGAffineTransformRotate(CGAffineTransformIdentity, 0.7f), 3, -2);
    ccAffineToGLMatrix(r, m);
    CGPoint p{4, 9};
    // A column-major product: x' = m0·x + m4·y + m12 and y' = m1·x + m5·y + m13.
    CGPoint viaMatrix{m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]};
    expectNear(viaMatrix, CGPointApplyAffineTransform(p, r));
}
