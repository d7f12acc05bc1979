/*
 * Implements column-major 4x4 matrix arithmetic and the usual transform, projection and view
 * matrices. Multiply and Transpose compute into a local array and copy it with kmMat4Fill, which
 * is why out may alias an input. Builders start from the identity and overwrite only the entries
 * they need. Degenerate input gives nullptr: Inverse then leaves out untouched, while the
 * projections and LookAt leave it as the identity. Equality tests go through kmAlmostEqual, entry
 * by entry.
 */
#include "kazmath/kmMat4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr kmScalar kEpsilon = 1e-5f;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

kmBool kmAlmostEqual(kmScalar a, kmScalar b) {
    // With a = 1000 and b = 1000.005 the scale is 1000 and the allowed gap 0.01, so they are
    // equal; near zero the scale stays 1, an absolute gap of 1e-5.
    kmScalar scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= kEpsilon * scale;
}

kmMat4* kmMat4Fill(kmMat4* out, const kmScalar* values) {
    // memmove, so values may point into out->mat itself.
    std::memmove(out->mat, values, sizeof(out->mat));
    return out;
}

kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* m) {
    // The same pointer is skipped, since memcpy on overlapping memory is undefined.
    if (out != m) std::memcpy(out->mat, m->mat, sizeof(out->mat));
    return out;
}

kmMat4* kmMat4Identity(kmMat4* out) {
    std::memset(out->mat, 0, sizeof(out->mat));
    // Entries 0, 5, 10 and 15 are the diagonal, where column equals row.
    out->mat[0] = out->mat[5] = out->mat[10] = out->mat[15] = 1.0f;
    return out;
}

kmBool kmMat4IsIdentity(const kmMat4* m) {
    kmMat4 id;
    kmMat4Identity(&id);
    return kmMat4AreEqual(m, &id);
}

kmBool kmMat4AreEqual(const kmMat4* a, const kmMat4* b) {
    if (a == b) return 1;
    for (int i = 0; i < 16; ++i)
        if (!kmAlmostEqual(a->mat[i], b->mat[i])) return 0;
    return 1;
}

kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* a, const kmMat4* b) {
    kmScalar r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            kmScalar s = 0.0f;
            // Entry (row, col) is the sum over k of a(row, k) times b(k, col).
            for (int k = 0; k < 4; ++k) s += a->mat[k * 4 + row] * b->mat[col * 4 + k];
            r[col * 4 + row] = s;
        }
    }
    return kmMat4Fill(out, r);
}

kmMat4* kmMat4Transpose(kmMat4* out, const kmMat4* m) {
    kmScalar r[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) r[row * 4 + col] = m->mat[col * 4 + row];
    return kmMat4Fill(out, r);
}

kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m) {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Builds the augmented row-major system [M | I] in double.
            a[row][col] = m->mat[col * 4 + row];
            a[row][col + 4] = row == col ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 4; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        // Returns before anything is written to out, so a singular m leaves it untouched.
        if (std::fabs(a[pivot][col]) < 1e-12) return nullptr;
        if (pivot != col)
            for (int k = 0; k < 8; ++k) std::swap(a[pivot][k], a[col][k]);
        double inv = 1.0 / a[col][col];
        for (int k = 0; k < 8; ++k) a[col][k] *= inv;
        for (int row = 0; row < 4; ++row) {
            if (row == col || a[row][col] == 0.0) continue;
            double f = a[row][col];
            for (int k = 0; k < 8; ++k) a[row][k] -= f * a[col][k];
        }
    }
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) out->mat[col * 4 + row] = static_cast<kmScalar>(a[row][col + 4]);
    return out;
}

kmMat4* kmMat4Translation(kmMat4* out, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(out);
    // Entries 12 to 14 are the fourth column, added to every point with w = 1.
    out->mat[12] = x;
    out->mat[13] = y;
    out->mat[14] = z;
    return out;
}

kmMat4* kmMat4Scaling(kmMat4* out, kmScalar x, kmScalar y, kmScalar z) {
    kmMat4Identity(out);
    out->mat[0] = x;
    out->mat[5] = y;
    out->mat[10] = z;
    return out;
}

kmMat4* kmMat4RotationX(kmMat4* out, kmScalar radians) {
    kmScalar c = std::cos(radians), s = std::sin(radians);
    kmMat4Identity(out);
    out->mat[5] = c;
    // Column 1, the image of the y axis, becomes (0, c, s): at 90 degrees y maps to z.
    out->mat[6] = s;
    out->mat[9] = -s;
    out->mat[10] = c;
    return out;
}

kmMat4* kmMat4RotationY(kmMat4* out, kmScalar radians) {
    kmScalar c = std::cos(radians), s = std::sin(radians);
    kmMat4Identity(out);
    out->mat[0] = c;
    // Column 0 becomes (c, 0, -s): at 90 degrees x maps to -z.
    out->mat[2] = -s;
    out->mat[8] = s;
    out->mat[10] = c;
    return out;
}

kmMat4* kmMat4RotationZ(kmMat4* out, kmScalar radians) {
    kmScalar c = std::cos(radians), s = std::sin(radians);
    kmMat4Identity(out);
    out->mat[0] = c;
    // Column 0 becomes (c, s, 0): at 90 degrees x maps to y.
    out->mat[1] = s;
    out->mat[4] = -s;
    out->mat[5] = c;
    return out;
}

kmMat4* kmMat4RotationAxisAngle(kmMat4* out, const kmVec3* axis, kmScalar radians) {
    kmVec3 n;
    kmVec3Normalize(&n, axis);
    kmMat4Identity(out);
    // Normalizing a zero axis gives a zero vector, so the identity is returned.
    if (kmVec3LengthSq(&n) == 0.0f) return out;
    kmScalar c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    // Rodrigues' rotation formula for the unit axis n, with t = 1 - cos.
    out->mat[0] = t * n.x * n.x + c;
    out->mat[1] = t * n.x * n.y + s * n.z;
    out->mat[2] = t * n.x * n.z - s * n.y;
    out->mat[4] = t * n.x * n.y - s * n.z;
    out->mat[5] = t * n.y * n.y + c;
    out->mat[6] = t * n.y * n.z + s * n.x;
    out->mat[8] = t * n.x * n.z + s * n.y;
    out->mat[9] = t * n.y * n.z - s * n.x;
    out->mat[10] = t * n.z * n.z + c;
    return out;
}

kmMat4* kmMat4PerspectiveProjection(kmMat4* out, kmScalar fovYDegrees, kmScalar aspect, kmScalar zNear, kmScalar zFar) {
    // Half the field of view in radians: 90 degrees gives pi/4, so f below is 1.
    double half = fovYDegrees * kPi / 360.0;
    double sine = std::sin(half);
    double deltaZ = double(zFar) - double(zNear);
    // sine is zero when the field of view is a multiple of 360 degrees, including 0; isfinite
    // rejects infinite and NaN aspects.
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0f || !std::isfinite(aspect)) {
        kmMat4Identity(out);
        return nullptr;
    }
    double f = std::cos(half) / sine;
    kmMat4Identity(out);
    out->mat[0] = static_cast<kmScalar>(f / aspect);
    out->mat[5] = static_cast<kmScalar>(f);
    // With near 1 and far 3, entry 10 is -2 and entry 14 is -3: z = -1 maps to depth -1, and z =
    // -3 gives 3 / w 3 = 1.
    out->mat[10] = static_cast<kmScalar>(-(double(zFar) + zNear) / deltaZ);
    // Puts -z into w for the perspective division, which is why entry 15 becomes 0.
    out->mat[11] = -1.0f;
    out->mat[14] = static_cast<kmScalar>(-2.0 * zNear * zFar / deltaZ);
    out->mat[15] = 0.0f;
    return out;
}

kmMat4* kmMat4OrthographicProjection(kmMat4* out, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal) {
    // Set before the checks, so a zero extent leaves out as the identity.
    kmMat4Identity(out);
    kmScalar w = right - left, h = top - bottom, d = farVal - nearVal;
    if (w == 0.0f || h == 0.0f || d == 0.0f) return nullptr;
    // Maps left..right onto -1..1: left 0, right 100 gives scale 0.02 and offset -1.
    out->mat[0] = 2.0f / w;
    out->mat[5] = 2.0f / h;
    out->mat[10] = -2.0f / d;
    out->mat[12] = -(right + left) / w;
    out->mat[13] = -(top + bottom) / h;
    out->mat[14] = -(farVal + nearVal) / d;
    return out;
}

kmMat4* kmMat4LookAt(kmMat4* out, const kmVec3* eye, const kmVec3* centre, const kmVec3* up) {
    kmVec3 f, s, u, upN;
    kmVec3Subtract(&f, centre, eye);
    kmVec3Normalize(&f, &f);
    kmVec3Normalize(&upN, up);
    // s = f x up is zero when up lies along the line of sight.
    kmVec3Cross(&s, &f, &upN);
    kmVec3Normalize(&s, &s);
    kmMat4Identity(out);
    // Eye on the centre, or up along the line of sight: no view direction.
    if (kmVec3LengthSq(&f) == 0.0f || kmVec3LengthSq(&s) == 0.0f) return nullptr;
    // u is recomputed from s and f, so it is orthogonal to both even when up was not.
    kmVec3Cross(&u, &s, &f);
    // The rows of the rotation are s, u and -f, stored across the columns.
    out->mat[0] = s.x;
    out->mat[4] = s.y;
    out->mat[8] = s.z;
    out->mat[1] = u.x;
    out->mat[5] = u.y;
    out->mat[9] = u.z;
    out->mat[2] = -f.x;
    out->mat[6] = -f.y;
    out->mat[10] = -f.z;
    out->mat[12] = -kmVec3Dot(&s, eye);
    out->mat[13] = -kmVec3Dot(&u, eye);
    // Positive because the third row is -f: -(-f . eye).
    out->mat[14] = kmVec3Dot(&f, eye);
    return out;
}
