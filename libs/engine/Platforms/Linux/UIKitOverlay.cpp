/*
 * Draws the UIKit view layer on top of each finished GL frame. drawOver lets the overlay renderer
 * update its CPU pixel buffer and uploads that buffer into one texture kept in process-wide state,
 * re-uploading only when the content version or the size changed. It then draws the texture as a
 * full-surface quad with premultiplied blending and puts back the GL state it touched. The texture
 * belongs to the context recorded with it; a change of context, or reset(), drops it so it is made
 * anew on the next draw.
 */
#include "Platforms/Linux/UIKitOverlay.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <vector>

#include "CCConfiguration.h"
#include "CCGLProgram.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "ui/UIOverlayRenderer.h"

namespace {
struct OverlayState {
    UIOverlayRenderer renderer;
    EAGLContext* context = nullptr;  // retained: the texture's context cannot go while it is named here
    GLuint texture = 0;
    // Size the texture was last allocated at; a different size re-allocates rather than updating
    // in place.
    int texW = 0, texH = 0;
    uint64_t uploaded = 0;  // renderer content version in the texture
    // Whether the last drawOver put the overlay on screen; cleared at the start of each call.
    bool drewLast = false;
    // Reused buffer for the RGBA copy when the renderer's pixels cannot be uploaded directly.
    std::vector<uint8_t> scratch;
};

// Never destroyed: releasing a context at exit could outlive the display.
OverlayState& state() {
    static auto* s = new OverlayState();
    return *s;
}

// Snapshot of each piece of GL state the overlay draw changes, taken before drawing and restored
// after.
struct SavedGL {
    GLint program = 0, texture = 0, activeTexture = 0, arrayBuffer = 0, framebuffer = 0, vao = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint blendSrcRGB = 0, blendDstRGB = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLboolean blend = GL_FALSE, depth = GL_FALSE, scissor = GL_FALSE, cull = GL_FALSE;
    // Bitmask of the vertex attributes the engine's state cache has enabled.
    unsigned attribs = 0;
    GLfloat mvp[16] = {};
};

PFNGLBINDVERTEXARRAYOESPROC bindVertexArray() {
    // Resolved once. It is null when the vertex-array extension is absent, and then no VAO state
    // is saved or changed.
    static auto f = CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_OES_vertex_array_object")
                        ? reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"))
                        : nullptr;
    return f;
}
}  // namespace

bool UIKitOverlay::lastFrameHadOverlay() { return state().drewLast; }

void UIKitOverlay::reset() {
    OverlayState& s = state();
    // The texture is deleted only while its own context is current; otherwise the name is just
    // forgotten.
    if (s.context && EAGLContext::currentContext() == s.context && s.texture) glDeleteTextures(1, &s.texture);
    s.texture = 0;
    s.uploaded = 0;
    CC_SAFE_RELEASE_NULL(s.context);
    s.renderer.invalidate();
}

void UIKitOverlay::drawOver(EAGLView* view) {
    OverlayState& s = state();
    // Cleared first so that every early return below reports no overlay for this frame.
    s.drewLast = false;
    // View animations are stepped once per presented frame, even when nothing ends up drawn.
    UIView::stepAnimations();
    if (!view || !view->renderer()) return;
    CGSize px = view->surfaceSize();
    int w = int(px.width), h = int(px.height);
    // The renderer works at the surface's pixel size, so its buffer matches the texture and the
    // viewport set below.
    s.renderer.update(view, w, h, view);
    // With no content, GL state is not touched at all.
    if (!s.renderer.hasContent() || !s.renderer.data()) return;

    GLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    if (!program || !program->program_) return;

    EAGLContext* context = view->context();
    if (context != s.context) {
        // A texture name of another context means nothing here.
        if (s.context && EAGLContext::currentContext() == s.context && s.texture) glDeleteTextures(1, &s.texture);
        // The new context is retained so it stays valid for as long as the texture name refers to
        // it.
        ns_assign(s.context, context);
        s.texture = 0;
    }

    SavedGL saved;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &saved.activeTexture);
    // Unit 0 is made active before reading the 2D binding because that unit's binding is the one
    // replaced below; the earlier active unit is restored last.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved.texture);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &saved.arrayBuffer);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer);
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &saved.blendSrcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &saved.blendDstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &saved.blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &saved.blendDstAlpha);
    saved.blend = glIsEnabled(GL_BLEND);
    saved.depth = glIsEnabled(GL_DEPTH_TEST);
    saved.scissor = glIsEnabled(GL_SCISSOR_TEST);
    saved.cull = glIsEnabled(GL_CULL_FACE);
    saved.attribs = ccGLStateEnabledVertexAttribs();
    GLint mvpLocation = program->uniforms_[kCCUniformMVPMatrix];
    // The shared program's MVP uniform is overwritten below, so its current value is read back to
    // restore the engine's projection afterwards.
    if (mvpLocation >= 0) glGetUniformfv(program->program_, mvpLocation, saved.mvp);
    auto bindVAO = bindVertexArray();
    if (bindVAO) {
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &saved.vao);
        // VAO 0 is bound so the client-side attribute pointers below apply to the default vertex
        // array and not to one the engine left bound.
        bindVAO(0);
    }

    if (!s.texture) {
        glGenTextures(1, &s.texture);
        ccGLStateBindTexture2D(s.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Zeroed size and version force the first upload to allocate with glTexImage2D.
        s.texW = s.texH = 0;
        s.uploaded = 0;
    } else {
        ccGLStateBindTexture2D(s.texture);
    }
    // With the same content but a surface grown from 800×600 to 1024×768, the texture is
    // re-allocated with glTexImage2D; with new content at the same size, only glTexSubImage2D
    // runs.
    if (s.uploaded != s.renderer.contentVersion() || s.texW != w || s.texH != h) {
        // Rows are whole (stride = width × 4), so the buffer goes up as it is or swizzled.
        GLint unpack = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        // Alignment 4 suits 4-byte pixels; the previous value is put back after the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const void* pixels;
        GLenum format;
        // The direct path needs both BGRA upload support and rows with no padding; a stride of
        // width × 4 + 16, for example, goes through the repacking copy instead.
        if (CCConfiguration::sharedConfiguration()->supportsBGRA8888() &&
            s.renderer.stride() == s.renderer.width() * 4) {
            pixels = s.renderer.data();  // little-endian ARGB32 is B, G, R, A in memory
            format = GL_BGRA_EXT;
        } else {
            s.renderer.copyPremultipliedRGBA(&s.scratch);
            pixels = s.scratch.data();
            format = GL_RGBA;
        }
        if (s.texW != w || s.texH != h) {
            // The internal format equals the upload format, as ES 2 requires for unsized formats.
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
            s.texW = w;
            s.texH = h;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
        s.uploaded = s.renderer.contentVersion();
    }

    // Draws into the view's own framebuffer whatever was bound before; the previous binding is put
    // back afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    ccGLStateEnableServerFlags(CC_GL_BLEND);
    // One and one-minus-source-alpha blends premultiplied colour over the frame.
    ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Array buffer 0 makes the attribute pointers below read from client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccGLStateUseProgram(program->program_);
    // The quad is given in clip space: no projection is needed.
    static const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (mvpLocation >= 0) glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, identity);
    // The buffer's first row is the top of the frame.
    static const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // Texture v 0 goes to the top vertices (y = 1) and v 1 to the bottom ones, so the top-down
    // rows appear upright.
    static const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
    ccGLStateEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    // Four vertices in a triangle strip cover the whole clip square, so the overlay fills the
    // viewport.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    s.drewLast = true;

    // Put back what was there.
    ccGLStateEnableVertexAttribs(saved.attribs);
    // Restored because the program comes from the shared shader cache and is also used for the
    // engine's own drawing.
    if (mvpLocation >= 0) glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, saved.mvp);
    glUseProgram(GLuint(saved.program));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(saved.arrayBuffer));
    if (bindVAO) bindVAO(GLuint(saved.vao));
    glBlendFuncSeparate(GLenum(saved.blendSrcRGB), GLenum(saved.blendDstRGB), GLenum(saved.blendSrcAlpha),
                        GLenum(saved.blendDstAlpha));
    if (saved.blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    // These three were disabled for the draw, so only one that was enabled before needs turning
    // back on.
    if (saved.depth) glEnable(GL_DEPTH_TEST);
    if (saved.scissor) glEnable(GL_SCISSOR_TEST);
    if (saved.cull) glEnable(GL_CULL_FACE);
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.framebuffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(saved.texture));
    // The active unit is restored last, since the texture binding above was restored on unit 0.
    glActiveTexture(GLenum(saved.activeTexture));
}
