#pragma once
// GL-style matrix stacks, one per mode, each starting with an identity on top.
// Process-wide and for the main thread only.
#include "kazmath/kmMat4.h"

typedef unsigned int kmGLEnum;

inline constexpr kmGLEnum KM_GL_MODELVIEW = 0x1700;
inline constexpr kmGLEnum KM_GL_PROJECTION = 0x1701;
inline constexpr kmGLEnum KM_GL_TEXTURE = 0x1702;

void kmGLMatrixMode(kmGLEnum mode);
kmGLEnum kmGLGetMatrixMode();
void kmGLLoadIdentity();
// Pushes a copy of the current top.
void kmGLPushMatrix();
// Popping the only matrix of a stack is a precondition failure.
void kmGLPopMatrix();
// top = top x m
void kmGLMultMatrix(const kmMat4* m);
void kmGLLoadMatrix(const kmMat4* m);
void kmGLTranslatef(float x, float y, float z);
// Angle in degrees about the axis (x, y, z).
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
void kmGLGetMatrix(kmGLEnum mode, kmMat4* out);
// Number of matrices on the stack of a mode (diagnostics and tests).
unsigned int kmGLStackDepth(kmGLEnum mode);
// Drops every stack; the next use starts again from an identity on top.
void kmGLFreeAll();
