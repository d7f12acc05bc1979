/*
 * Plain value records for colours, vertices, texture coordinates, grid sizes and blend functions
 * that drawing nodes hand to GL. The interleaved vertex records are uploaded as raw memory, so
 * their field order and sizes set the stride and offsets the attribute pointers use. Equality
 * compares member by member, and the underscored aliases name the same types.
 */
#pragma once
// Value records shared by every drawing node.
#include <GLES2/gl2.h>
#include <cstdint>

#include "foundation/CGGeometry.h"

struct ccColor3B {
    GLubyte r = 0, g = 0, b = 0;
    bool operator==(const ccColor3B&) const = default;
};
struct ccColor4B {
    GLubyte r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ccColor4B&) const = default;
};
struct ccColor4F {
    GLfloat r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ccColor4F&) const = default;
};
using _ccColor3B = ccColor3B;
using _ccColor4B = ccColor4B;
using _ccColor4F = ccColor4F;

inline ccColor3B ccc3(GLubyte r, GLubyte g, GLubyte b) { return {r, g, b}; }
inline ccColor4B ccc4(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { return {r, g, b, a}; }
// Each channel is divided by 255, so 255 becomes 1.0 and 127 about 0.498; alpha is always 1.
inline ccColor4F ccc4FFromccc3B(ccColor3B c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f}; }
inline ccColor4F ccc4FFromccc4B(ccColor4B c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

inline constexpr ccColor3B ccWHITE{255, 255, 255};
inline constexpr ccColor3B ccYELLOW{255, 255, 0};
inline constexpr ccColor3B ccBLUE{0, 0, 255};
inline constexpr ccColor3B ccGREEN{0, 255, 0};
inline constexpr ccColor3B ccRED{255, 0, 0};
inline constexpr ccColor3B ccMAGENTA{255, 0, 255};
inline constexpr ccColor3B ccBLACK{0, 0, 0};
inline constexpr ccColor3B ccORANGE{255, 127, 0};
inline constexpr ccColor3B ccGRAY{166, 166, 166};

struct ccVertex2F { GLfloat x = 0, y = 0; };
struct ccVertex3F { GLfloat x = 0, y = 0, z = 0; };
struct ccTex2F { GLfloat u = 0, v = 0; };
using _ccVertex2F = ccVertex2F;
using _ccVertex3F = ccVertex3F;
using _ccTex2F = ccTex2F;

// 24 bytes with the position first, the colour at offset 12 and the texture coordinates at 16;
// reordering the fields moves every attribute offset.
struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
struct ccV3F_C4B_T2F_Quad {
    // The index pattern 0 1 2 / 3 2 1 depends on this corner order: it draws tl bl tr, then br tr
    // bl.
    ccV3F_C4B_T2F tl, bl, tr, br;
};
// The two-float position makes this record 20 bytes, so it does not share the 24-byte stride of
// ccV3F_C4B_T2F.
struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
using _ccV3F_C4B_T2F = ccV3F_C4B_T2F;
using _ccV3F_C4B_T2F_Quad = ccV3F_C4B_T2F_Quad;

struct ccGridSize {
    int32_t x = 0, y = 0;
    bool operator==(const ccGridSize&) const = default;
};
using _ccGridSize = ccGridSize;
inline ccGridSize ccg(int32_t x, int32_t y) { return {x, y}; }

struct ccBlendFunc {
    // The usual blend for premultiplied-alpha colours, the same pair as CC_BLEND_SRC and
    // CC_BLEND_DST.
    GLenum src = GL_ONE, dst = GL_ONE_MINUS_SRC_ALPHA;
    bool operator==(const ccBlendFunc&) const = default;
};
using _ccBlendFunc = ccBlendFunc;
#define CC_BLEND_SRC GL_ONE
#define CC_BLEND_DST GL_ONE_MINUS_SRC_ALPHA

using ccTime = float;
