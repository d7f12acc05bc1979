#pragma once
// Three-component float vector of the matrix kit.
typedef float kmScalar;
typedef unsigned char kmBool;

struct kmMat4;

struct kmVec3 {
    kmScalar x, y, z;
};

kmVec3* kmVec3Fill(kmVec3* out, kmScalar x, kmScalar y, kmScalar z);
kmScalar kmVec3Length(const kmVec3* v);
kmScalar kmVec3LengthSq(const kmVec3* v);
// A zero vector stays zero (no division by zero).
kmVec3* kmVec3Normalize(kmVec3* out, const kmVec3* v);
kmVec3* kmVec3Cross(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmScalar kmVec3Dot(const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Add(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Subtract(kmVec3* out, const kmVec3* a, const kmVec3* b);
kmVec3* kmVec3Scale(kmVec3* out, const kmVec3* v, kmScalar s);
// The point (w = 1) transformed by the matrix, without perspective division.
kmVec3* kmVec3Transform(kmVec3* out, const kmVec3* v, const kmMat4* m);
kmBool kmVec3AreEqual(const kmVec3* a, const kmVec3* b);
