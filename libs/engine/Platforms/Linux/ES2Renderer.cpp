/*
 * Creates a GL ES 2 context, makes it current, and builds one framebuffer with a colour
 * renderbuffer attached. resizeFromLayer gives that colour buffer storage from the layer, adds a
 * matching depth buffer when a depth format is set, and checks that the framebuffer is complete.
 * The destructor makes the context current to delete the GL objects, then releases it.
 */
#include "Platforms/Linux/ES2Renderer.h"

#include <cstdio>

#include "ccMacros.h"
#include "gl/CAEAGLLayer.h"

bool ES2Renderer::initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat, EAGLSharegroup* sharegroup,
                                      bool multiSampling, unsigned numberOfSamples) {
    auto* ctx = new EAGLContext();
    // The context must be current before the glGen calls below, because GL names belong to the
    // current context.
    if (!ctx->initWithAPI(kEAGLRenderingAPIOpenGLES2, sharegroup) || !EAGLContext::setCurrentContext(ctx)) {
        ctx->release();
        return false;
    }
    // The context's initial reference is kept and released in the destructor.
    context_ = ctx;

    glGenFramebuffers(1, &defaultFramebuffer_);
    NSAssert(defaultFramebuffer_, "Can't create default frame buffer");
    glGenRenderbuffers(1, &colorRenderbuffer_);
    NSAssert(colorRenderbuffer_, "Can't create default render buffer");
    // The framebuffer stays bound after init, so the depth attachment made in resizeFromLayer goes
    // to it.
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer_);

    depthFormat_ = depthFormat;
    pixelFormat_ = pixelFormat;
    // Multisampling is treated as off: no multisample buffers are made, so nothing binds them.
    (void)multiSampling;
    (void)numberOfSamples;
    return true;
}

bool ES2Renderer::resizeFromLayer(CAEAGLLayer* layer) {
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER, layer);
    // The real pixel size is read back from GL after storage is allocated, rather than taken from
    // the layer.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);

    if (depthFormat_) {
        // Generated only once; later resizes re-allocate storage on the same name.
        if (!depthBuffer_) glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth_, backingHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
        // The colour renderbuffer is bound again so that it is current for presenting.
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    }

    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLOG("Failed to make complete framebuffer object %x", status);
        return false;
    }
    // A pending GL error is printed but does not fail the resize.
    if (GLenum err = glGetError(); err != GL_NO_ERROR)
        std::printf("OpenGL error 0x%04X in %s %d\n", err, "-[ES2Renderer resizeFromLayer:]", __LINE__);
    return true;
}

std::string ES2Renderer::description() const {
    return ns::format("<%s = %s | size = %ix%i>", className().c_str(), ns::hexAddress(this).c_str(),
                      backingWidth_, backingHeight_);
}

ES2Renderer::~ES2Renderer() {
    // GL deletions act on the current context, so this renderer's context is made current first.
    if (context_ && EAGLContext::currentContext() != context_) EAGLContext::setCurrentContext(context_);
    if (defaultFramebuffer_) { glDeleteFramebuffers(1, &defaultFramebuffer_); defaultFramebuffer_ = 0; }
    if (colorRenderbuffer_) { glDeleteRenderbuffers(1, &colorRenderbuffer_); colorRenderbuffer_ = 0; }
    if (depthBuffer_) { glDeleteRenderbuffers(1, &depthBuffer_); depthBuffer_ = 0; }
    // The current context is cleared only when it is this one, and before the last reference is
    // dropped.
    if (EAGLContext::currentContext() == context_) EAGLContext::setCurrentContext(nullptr);
    CC_SAFE_RELEASE(context_);
}
