#pragma once
// Owns the GL ES 2 context and the view's framebuffer: a colour renderbuffer
// the size of the layer, and a depth renderbuffer when a depth format is set.
#include <string>

#include "Platforms/Linux/ESRenderer.h"
#include "foundation/NSObject.h"
#include "gl/EAGLContext.h"

class ES2Renderer : public NSObject, public ESRenderer {
public:
    // Answers false when no context can be made current.
    bool initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat, EAGLSharegroup* sharegroup,
                             bool multiSampling, unsigned numberOfSamples);

    bool resizeFromLayer(CAEAGLLayer* layer) override;
    EAGLContext* context() const override { return context_; }
    CGSize backingSize() const override { return CGSizeMake(float(backingWidth_), float(backingHeight_)); }
    GLuint colorRenderBuffer() const override { return colorRenderbuffer_; }
    GLuint defaultFrameBuffer() const override { return defaultFramebuffer_; }
    GLuint msaaFrameBuffer() const override { return msaaFramebuffer_; }
    GLuint msaaColorBuffer() const override { return msaaColorbuffer_; }
    GLuint depthBuffer() const { return depthBuffer_; }
    std::string description() const override;

protected:
    ~ES2Renderer() override;

private:
    GLint backingWidth_ = 0, backingHeight_ = 0;
    unsigned samplesToUse_ = 0;
    bool multiSampling_ = false;
    GLuint depthFormat_ = 0, pixelFormat_ = 0;
    GLuint defaultFramebuffer_ = 0, colorRenderbuffer_ = 0, depthBuffer_ = 0;
    GLuint msaaFramebuffer_ = 0, msaaColorbuffer_ = 0;
    EAGLContext* context_ = nullptr;
};
