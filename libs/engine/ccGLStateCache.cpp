/*
 * Routes drawing code's GL state changes through free functions, most of which pass straight to
 * GL. Only the enabled state of the vertex-attribute arrays is kept, in a file-local array, so
 * asking again for the same set costs no GL calls. That array must match the context; enabling or
 * disabling arrays with GL directly would leave it stale, and ccGLStateResetVertexAttribs brings
 * both back in step. The MVP upload reads the kazmath matrix stacks, which ccGLStateReset frees.
 */
#include "ccGLStateCache.h"

#include "CCGLProgram.h"
#include "kazmath/kmGL.h"

namespace {
// Every array starts disabled, as in a new context.
bool vertexAttribEnabled[kCCVertexAttrib_MAX] = {false, false, false};
}  // namespace

void ccGLStateUseProgram(GLuint program) { glUseProgram(program); }

void ccGLStateDeleteProgram(GLuint program) { glDeleteProgram(program); }

void ccGLStateSetBlendFunc(GLenum sfactor, GLenum dfactor) { glBlendFunc(sfactor, dfactor); }

void ccGLStateBindTexture2D(GLuint textureId) { glBindTexture(GL_TEXTURE_2D, textureId); }

void ccGLStateDeleteTexture(GLuint textureId) { glDeleteTextures(1, &textureId); }

void ccGLStateEnableServerFlags(unsigned flags) {
    if (flags & CC_GL_BLEND) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
}

void ccGLStateEnableVertexAttribs(unsigned flags) {
    for (GLuint i = 0; i < kCCVertexAttrib_MAX; i++) {
        // Bit i stands for attribute index i; for example, flags 0b101 wants indices 0 and 2 and
        // not index 1.
        bool wanted = (flags & (1u << i)) != 0;
        if (wanted == vertexAttribEnabled[i]) continue;
        if (wanted) {
            glEnableVertexAttribArray(i);
        } else {
            glDisableVertexAttribArray(i);
        }
        vertexAttribEnabled[i] = wanted;
    }
}

unsigned ccGLStateEnabledVertexAttribs() {
    unsigned flags = 0;
    for (unsigned i = 0; i < kCCVertexAttrib_MAX; i++) {
        if (vertexAttribEnabled[i]) flags |= 1u << i;
    }
    return flags;
}

void ccGLStateResetVertexAttribs() {
    for (GLuint i = 0; i < kCCVertexAttrib_MAX; i++) {
        // Disables every array without checking the remembered state, because the context may not
        // match it.
        glDisableVertexAttribArray(i);
        vertexAttribEnabled[i] = false;
    }
}

void ccGLStateSetMVPUniform(const GLProgram* program) {
    if (!program) return;
    kmMat4 projection, modelView, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // Projection times model-view, so vertices take the model-view transform first.
    kmMat4Multiply(&mvp, &projection, &modelView);
    glUniformMatrix4fv(program->uniforms_[kCCUniformMVPMatrix], 1, GL_FALSE, mvp.mat);
}

void ccGLStateProjectionChanged() {}

void ccGLStateReset() { kmGLFreeAll(); }
