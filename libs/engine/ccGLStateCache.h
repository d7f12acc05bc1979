#pragma once
// The one place through which drawing code touches GL state. Only the three
// vertex-attribute arrays are remembered; everything else goes to GL on every call.
// Main thread, with the engine's context current.
#include <GLES2/gl2.h>

class GLProgram;

// Server-side capabilities for ccGLStateEnableServerFlags.
enum : unsigned {
    CC_GL_BLEND = 1u << 3,
};

// Vertex-attribute flags for ccGLStateEnableVertexAttribs (bit i = attribute index i).
enum : unsigned {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1u << 0,
    kCCVertexAttribFlag_Color = 1u << 1,
    kCCVertexAttribFlag_TexCoords = 1u << 2,
    kCCVertexAttribFlag_PosColorTex = kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

void ccGLStateUseProgram(GLuint program);
void ccGLStateDeleteProgram(GLuint program);
void ccGLStateSetBlendFunc(GLenum sfactor, GLenum dfactor);
void ccGLStateBindTexture2D(GLuint textureId);
void ccGLStateDeleteTexture(GLuint textureId);
// CC_GL_BLEND set: blending on; otherwise off.
void ccGLStateEnableServerFlags(unsigned flags);
// Enables the arrays whose flag is set and disables the others, calling GL only
// for arrays whose remembered state differs.
void ccGLStateEnableVertexAttribs(unsigned flags);
// Uploads projection x model-view (the tops of the matrix stacks) to the program's MVP uniform.
void ccGLStateSetMVPUniform(const GLProgram* program);
// Called after every projection change; nothing is cached that depends on it.
void ccGLStateProjectionChanged();
// Frees the matrix stacks.
void ccGLStateReset();

// The remembered vertex-attribute flags.
unsigned ccGLStateEnabledVertexAttribs();
// Disables the three arrays in the current context and remembers them as disabled,
// so the memory matches a context that has just been made (or the current one).
void ccGLStateResetVertexAttribs();
