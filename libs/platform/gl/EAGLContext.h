#pragma once
// An OpenGL ES 2 rendering context. Contexts created with the same sharegroup
// share textures and buffers (the texture cache loads on a second one).
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "foundation/NSObject.h"

class CAEAGLLayer;

enum EAGLRenderingAPI { kEAGLRenderingAPIOpenGLES1 = 1, kEAGLRenderingAPIOpenGLES2 = 2 };

// The group of contexts that share objects: the first context of the group.
class EAGLSharegroup {
public:
    EGLContext root = EGL_NO_CONTEXT;
};

class EAGLContext : public NSObject {
public:
    // Opens the headless display when no display is open yet. Answers null when
    // the API is not 2 or EGL cannot make a context.
    static EAGLContext* create(EAGLRenderingAPI api, EAGLSharegroup* sharegroup = nullptr);
    bool initWithAPI(EAGLRenderingAPI api, EAGLSharegroup* sharegroup = nullptr);

    // Per thread, as the platform's contexts are.
    static bool setCurrentContext(EAGLContext* context);
    static EAGLContext* currentContext();

    EAGLRenderingAPI API() const { return api_; }
    EAGLSharegroup* sharegroup() { return &sharegroup_; }
    EGLContext eglContext() const { return context_; }

    // Gives the bound renderbuffer storage of the layer's pixel size and colour
    // format, and remembers the layer as the drawable presentRenderbuffer shows.
    bool renderbufferStorageFromDrawable(GLenum target, CAEAGLLayer* drawable);
    // Shows the drawable's colour buffer on the window; headless it waits until the frame is drawn.
    bool presentRenderbuffer(GLenum target);

protected:
    ~EAGLContext() override;

private:
    EAGLRenderingAPI api_ = kEAGLRenderingAPIOpenGLES2;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;  // own pbuffer where surfaceless contexts are not offered
    EAGLSharegroup sharegroup_;
    CAEAGLLayer* drawable_ = nullptr;
};
