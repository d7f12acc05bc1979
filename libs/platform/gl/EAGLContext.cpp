/*
 * Wraps an EGL context behind an EAGL-style API that supports only GLES 2. Contexts in one
 * sharegroup share objects with the group's first context. The current context is tracked per
 * thread and retained while current. renderbufferStorageFromDrawable remembers a layer, and
 * presentRenderbuffer then hands the bound framebuffer and that layer's pixel size to GLDisplay.
 */
#include "gl/EAGLContext.h"

#include <GLES2/gl2ext.h>

#include "gl/CAEAGLLayer.h"
#include "gl/GLDisplay.h"

namespace {
// Holds a retain on the context it points to.
thread_local EAGLContext* currentCtx = nullptr;
}

EAGLContext* EAGLContext::create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup) {
    auto* c = new EAGLContext();
    if (!c->initWithAPI(api, sharegroup)) {
        // On failure the only reference is dropped instead of being autoreleased.
        c->release();
        return nullptr;
    }
    return ns_autorelease(c);
}

bool EAGLContext::initWithAPI(EAGLRenderingAPI api, EAGLSharegroup* sharegroup) {
    if (api != kEAGLRenderingAPIOpenGLES2) return false;
    GLDisplay& d = GLDisplay::shared();
    if (!d.isOpen() && !d.openHeadless()) return false;
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext share = sharegroup ? sharegroup->root : EGL_NO_CONTEXT;
    context_ = eglCreateContext(d.display(), d.config(), share, attrs);
    if (context_ == EGL_NO_CONTEXT) return false;
    // EGL_NO_SURFACE when the display supports surfaceless contexts.
    surface_ = d.createOffscreenSurface();
    api_ = api;
    // The first context of a group becomes its root, and later contexts share with that root.
    sharegroup_.root = share != EGL_NO_CONTEXT ? share : context_;
    return true;
}

EAGLContext::~EAGLContext() {
    if (currentCtx == this) setCurrentContext(nullptr);
    GLDisplay& d = GLDisplay::shared();
    // Once the display is closed there is no display handle to destroy the objects with.
    if (!d.isOpen()) return;
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(d.display(), context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(d.display(), surface_);
}

bool EAGLContext::setCurrentContext(EAGLContext* context) {
    GLDisplay& d = GLDisplay::shared();
    if (!context) {
        if (d.isOpen()) eglMakeCurrent(d.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (currentCtx) currentCtx->release();
        currentCtx = nullptr;
        return true;
    }
    EGLSurface s = context->surface_;
    if (!eglMakeCurrent(d.display(), s, s, context->context_)) return false;
    // Retaining before releasing the old context keeps it alive when the same context is made
    // current twice.
    context->retain();
    if (currentCtx) currentCtx->release();
    currentCtx = context;
    return true;
}

EAGLContext* EAGLContext::currentContext() { return currentCtx; }

bool EAGLContext::renderbufferStorageFromDrawable(GLenum target, CAEAGLLayer* drawable) {
    if (target != GL_RENDERBUFFER || !drawable) return false;
    // Every format other than RGB565 gets RGBA8.
    GLenum format = drawable->colorFormat == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
    glRenderbufferStorage(GL_RENDERBUFFER, format, drawable->pixelWidth(), drawable->pixelHeight());
    drawable_ = drawable;
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::presentRenderbuffer(GLenum target) {
    if (target != GL_RENDERBUFFER) return false;
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    // Without a drawable the size is zero, which sends present down its headless path.
    int w = drawable_ ? drawable_->pixelWidth() : 0;
    int h = drawable_ ? drawable_->pixelHeight() : 0;
    return GLDisplay::shared().present(context_, surface_, static_cast<GLuint>(fb), w, h);
}
