#pragma once
#include <GLES2/gl2.h>

#include "foundation/CGGeometry.h"

// The 2D affine transform as a column-major 4x4 GL matrix.
void ccAffineToGLMatrix(const CGAffineTransform& t, GLfloat* m);
