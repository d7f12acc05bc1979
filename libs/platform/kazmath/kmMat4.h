#pragma once
// Column-major 4x4 float matrix: mat[column * 4 + row], translation in mat[12..14].
// Angles of the kmMat4Rotation* functions are in radians.
#include "kazmath/kmVec3.h"

struct kmMat4 {
    kmScalar mat[16];
};

// Equality within a tolerance relative to the larger magnitude (at least 1).
kmBool kmAlmostEqual(kmScalar a, kmScalar b);

kmMat4* kmMat4Fill(kmMat4* out, const kmScalar* values);
kmMat4* kmMat4Assign(kmMat4* out, const kmMat4* m);
kmMat4* kmMat4Identity(kmMat4* out);
kmBool kmMat4IsIdentity(const kmMat4* m);
kmBool kmMat4AreEqual(const kmMat4* a, const kmMat4* b);
// out = a x b; out may alias a or b.
kmMat4* kmMat4Multiply(kmMat4* out, const kmMat4* a, const kmMat4* b);
kmMat4* kmMat4Transpose(kmMat4* out, const kmMat4* m);
// Answers NULL and leaves out untouched when m is singular.
kmMat4* kmMat4Inverse(kmMat4* out, const kmMat4* m);

kmMat4* kmMat4Translation(kmMat4* out, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4Scaling(kmMat4* out, kmScalar x, kmScalar y, kmScalar z);
kmMat4* kmMat4RotationX(kmMat4* out, kmScalar radians);
kmMat4* kmMat4RotationY(kmMat4* out, kmScalar radians);
kmMat4* kmMat4RotationZ(kmMat4* out, kmScalar radians);
// Rotation about an axis of any length; a zero axis gives the identity.
kmMat4* kmMat4RotationAxisAngle(kmMat4* out, const kmVec3* axis, kmScalar radians);

// The projections and the view matrix answer NULL and set out to the identity
// when their arguments describe no volume (zero extent, zero aspect, eye == centre).
kmMat4* kmMat4PerspectiveProjection(kmMat4* out, kmScalar fovYDegrees, kmScalar aspect, kmScalar zNear, kmScalar zFar);
kmMat4* kmMat4OrthographicProjection(kmMat4* out, kmScalar left, kmScalar right, kmScalar bottom, kmScalar top,
                                     kmScalar nearVal, kmScalar farVal);
kmMat4* kmMat4LookAt(kmMat4* out, const kmVec3* eye, const kmVec3* centre, const kmVec3* up);
