/*
 * Free functions on kmVec3, each writing through out and returning it so calls can be chained.
 * Every result is computed into locals or call arguments before kmVec3Fill writes, so out may be
 * the same vector as an input. Equality is per component through kmAlmostEqual from kmMat4.
 */
#include "kazmath/kmVec3.h"

#include <cmath>

#include "kazmath/kmMat4.h"

kmVec3* kmVec3Fill(kmVec3* out, kmScalar x, kmScalar y, kmScalar z) {
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

kmScalar kmVec3LengthSq(const kmVec3* v) { return v->x * v->x + v->y * v->y + v->z * v->z; }

kmScalar kmVec3Length(const kmVec3* v) { return std::sqrt(kmVec3LengthSq(v)); }

kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* v) {
    kmScalar len = kmVec3Length(v);
    // A zero length gives the zero vector, which RotationAxisAngle and LookAt test for.
    if (len == 0.0f) return kmVec3Fill(out, 0.0f, 0.0f, 0.0f);
    return kmVec3Fill(out, v->x / len, v->y / len, v->z / len);
}

kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    // Temporaries: out may alias a or b.
    kmScalar x = a->y * b->z - a->z * b->y;
    kmScalar y = a->z * b->x - a->x * b->z;
    kmScalar z = a->x * b->y - a->y * b->x;
    return kmVec3Fill(out, x, y, z);
}

kmScalar kmVec3Dot(const kmVec3* a, const kmVec3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

kmVec3* kmVec3Add(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    return kmVec3Fill(out, a->x + b->x, a->y + b->y, a->z + b->z);
}

kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b) {
    return kmVec3Fill(out, a->x - b->x, a->y - b->y, a->z - b->z);
}

kmVec3* kmVec3Scale(kmVec3* out, const kmVec3* v, kmScalar s) { return kmVec3Fill(out, v->x * s, v->y * s, v->z * s); }

kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m) {
    const float* a = m->mat;
    // Adds the translation column: a translation of (5, 0, 0) moves (1, 2, 3) to (6, 2, 3); the
    // fourth row is ignored.
    kmScalar x = v->x * a[0] + v->y * a[4] + v->z * a[8] + a[12];
    kmScalar y = v->x * a[1] + v->y * a[5] + v->z * a[9] + a[13];
    kmScalar z = v->x * a[2] + v->y * a[6] + v->z * a[10] + a[14];
    return kmVec3Fill(out, x, y, z);
}

kmBool kmVec3AreEqual(const kmVec3* a, const kmVec3* b) {
    // Each component gets its own relative tolerance.
    return kmAlmostEqual(a->x, b->x) && kmAlmostEqual(a->y, b->y) && kmAlmostEqual(a->z, b->z);
}
