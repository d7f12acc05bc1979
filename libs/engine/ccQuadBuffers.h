#pragma once
// Quads of ccV3F_C4B_T2F corners in GL buffers, as the texture atlas and the
// quad particle system keep them: the OES vertex-array entry points, the index
// pattern, the attribute pointers and the set-up of the two buffers.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstdint>

#include "ccTypes.h"

inline constexpr size_t kCCQuadSize = sizeof(ccV3F_C4B_T2F_Quad);
inline constexpr size_t kCCIndicesPerQuad = 6;

// Looked up once per process; any of them may be null.
struct ccVertexArrayFunctions {
    PFNGLGENVERTEXARRAYSOESPROC gen = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bind = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC del = nullptr;
};
const ccVertexArrayFunctions& ccVertexArrays();
// All three entry points are there and the context names the extension.
bool ccVertexArraysOffered();

// Two triangles a quad (0 1 2 and 3 2 1 of its corners). Quad i counts its
// vertices from (i % quadsPerDraw) * 4, so every run of quadsPerDraw quads
// is drawn from its own base vertex within 16 bits.
void ccFillQuadIndices(uint16_t* indices, uint32_t quads, uint32_t quadsPerDraw);

// Points position (positionSize floats), colour and texture coordinates at the
// corners in the bound array buffer, starting with quad firstQuad.
void ccPointQuadAttributes(GLint positionSize, uint32_t firstQuad);

// Makes and fills the vertex buffer (buffers[0], dynamic) and the index buffer
// (buffers[1]) of `count` quads. Where vertex-array objects are offered, *vao
// is made to hold the attribute pointers and the index buffer; else it stays 0
// and the drawer points the attributes itself. Leaves nothing bound.
void ccSetupQuadBuffers(GLuint* vao, GLuint buffers[2], const ccV3F_C4B_T2F_Quad* quads, const uint16_t* indices,
                        uint32_t count, GLint positionSize);

// Deletes what ccSetupQuadBuffers made and zeroes the names.
void ccDeleteQuadBuffers(GLuint* vao, GLuint buffers[2]);
