/*
 * Writes a, b, c and d into the upper-left block and tx, ty into the translation slots of a
 * column-major matrix.
 */
#include "Support/TransformUtils.h"

void ccAffineToGLMatrix(const CGAffineTransform& t, GLfloat* m) {
    m[0] = t.a;  m[1] = t.b;  m[2] = 0;  m[3] = 0;
    m[4] = t.c;  m[5] = t.d;  m[6] = 0;  m[7] = 0;
    m[8] = 0;    m[9] = 0;    m[10] = 1; m[11] = 0;
    m[12] = t.tx; m[13] = t.ty; m[14] = 0; m[15] = 1;
}
