/*
 * Keeps ccV3F_C4B_T2F quads in a GL vertex buffer and an index buffer. The vertex-array-object
 * entry points are looked up once through EGL and used only when ccVertexArraysOffered finds all
 * three pointers and the extension. ccSetupQuadBuffers fills both buffers and, with a VAO, records
 * the attribute pointers in it through ccPointQuadAttributes; without one the drawer calls
 * ccPointQuadAttributes itself. ccDeleteQuadBuffers undoes the set-up and zeroes the names.
 */
#include "ccQuadBuffers.h"

#include <EGL/egl.h>

#include "CCConfiguration.h"
#include "CCGLProgram.h"

namespace {
constexpr GLsizei kStride = sizeof(ccV3F_C4B_T2F);
// 3 floats (12 bytes) plus 4 colour bytes plus 2 floats (8 bytes) make 24 bytes a corner, and four
// corners make 96 bytes a quad.
static_assert(kCCQuadSize == 96 && kStride == 24, "quad layout");
}  // namespace

const ccVertexArrayFunctions& ccVertexArrays() {
    // A function-local static, so the EGL lookup runs only on the first call.
    static const ccVertexArrayFunctions f = {
        reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES")),
        reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES")),
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES")),
    };
    return f;
}

bool ccVertexArraysOffered() {
    const ccVertexArrayFunctions& f = ccVertexArrays();
    return f.gen && f.bind && f.del &&
           CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_vertex_array_object");
}

void ccFillQuadIndices(uint16_t* indices, uint32_t quads, uint32_t quadsPerDraw) {
    for (uint32_t i = 0; i < quads; ++i) {
        // Example: with quadsPerDraw 100, quad 150 gets base 50 * 4 = 200 and indices 200 201 202
        // 203 202 201. quadsPerDraw must be nonzero and small enough that its bases fit in 16
        // bits.
        uint16_t base = uint16_t((i % quadsPerDraw) * 4);
        uint16_t* idx = indices + size_t(i) * kCCIndicesPerQuad;
        idx[0] = base;
        idx[1] = base + 1;
        idx[2] = base + 2;
        idx[3] = base + 3;
        idx[4] = base + 2;
        idx[5] = base + 1;
    }
}

void ccPointQuadAttributes(GLint positionSize, uint32_t firstQuad) {
    // Offsets into the bound buffer where GL takes a pointer: added as integers,
    // since arithmetic on a null pointer is undefined.
    const size_t base = size_t(firstQuad) * kCCQuadSize;
    auto at = [base](size_t field) { return reinterpret_cast<const void*>(base + field); };
    glVertexAttribPointer(kCCVertexAttrib_Position, positionSize, GL_FLOAT, GL_FALSE, kStride,
                          at(offsetof(ccV3F_C4B_T2F, vertices)));
    // Normalised, so colour bytes 0..255 reach the shader as 0..1.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          at(offsetof(ccV3F_C4B_T2F, colors)));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, kStride,
                          at(offsetof(ccV3F_C4B_T2F, texCoords)));
}

void ccSetupQuadBuffers(GLuint* vao, GLuint buffers[2], const ccV3F_C4B_T2F_Quad* quads, const uint16_t* indices,
                        uint32_t count, GLint positionSize) {
    // The VAO is bound before any buffer, so the attribute enables, the pointers and the
    // element-buffer binding that follow are recorded in it.
    bool useVAO = ccVertexArraysOffered();
    if (useVAO) {
        ccVertexArrays().gen(1, vao);
        ccVertexArrays().bind(*vao);
    }
    glGenBuffers(2, buffers);

    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    // count * 96 bytes, e.g. 10 quads take 960 bytes; dynamic because the corners are rewritten
    // later.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * kCCQuadSize), quads, GL_DYNAMIC_DRAW);
    if (useVAO) {
        // These enables become VAO state; without a VAO the drawer enables the arrays itself
        // before drawing.
        glEnableVertexAttribArray(kCCVertexAttrib_Position);
        glEnableVertexAttribArray(kCCVertexAttrib_Color);
        glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
        ccPointQuadAttributes(positionSize, 0);
    }

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * kCCIndicesPerQuad * sizeof(uint16_t)), indices,
                 GL_STATIC_DRAW);

    // The vertex-array object goes first so that it keeps its element buffer.
    if (useVAO) ccVertexArrays().bind(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ccDeleteQuadBuffers(GLuint* vao, GLuint buffers[2]) {
    // Skipped only when both names are already zero.
    if (buffers[0] || buffers[1]) glDeleteBuffers(2, buffers);
    buffers[0] = buffers[1] = 0;
    // A nonzero *vao can come only from a set-up where ccVertexArraysOffered found del non-null.
    if (*vao) ccVertexArrays().del(1, vao);
    *vao = 0;
}
