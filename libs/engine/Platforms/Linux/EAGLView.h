/*
 * Declares the GL view and the interface through which it forwards its four touch phases,
 * unchanged, to one delegate it does not own.
 */
#pragma once
// The view the engine draws into: owns the renderer (context and framebuffer),
// re-sizes the colour buffer when laid out, presents frames and passes touches
// to its touch delegate (the touch dispatcher).
#include <string>

#include "Platforms/Linux/ES2Renderer.h"
#include "gl/CAEAGLLayer.h"
#include "ui/UIView.h"

// Whatever wants the view's touches implements all four phases; the touch dispatcher is one such
// implementer.
class EAGLTouchDelegate {
public:
    virtual ~EAGLTouchDelegate() = default;
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event) = 0;
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event) = 0;
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event) = 0;
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event) = 0;
};

class EAGLView : public UIView {
public:
    // The defaults give a 16-bit colour surface with no depth buffer, no retained backing, no
    // share group and no multisampling.
    static EAGLView* viewWithFrame(const CGRect& frame, const std::string& format = kEAGLColorFormatRGB565,
                                   GLuint depth = 0, bool retained = false, EAGLSharegroup* sharegroup = nullptr,
                                   bool multisampling = false, unsigned samples = 0);
    bool initWithFrame(const CGRect& frame, const std::string& format = kEAGLColorFormatRGB565, GLuint depth = 0,
                       bool retained = false, EAGLSharegroup* sharegroup = nullptr, bool multisampling = false,
                       unsigned samples = 0);

    // Called after a frame is drawn; draws the overlay and presents the colour renderbuffer.
    void swapBuffers();
    void layoutSubviews() override;
    void setContentScaleFactor(float scale) override;

    // Maps view coordinates to surface pixels, using the backing size from the last layout.
    CGPoint convertPointFromViewToSurface(CGPoint point) const;
    CGRect convertRectFromViewToSurface(const CGRect& rect) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    EAGLTouchDelegate* touchDelegate() const { return touchDelegate_; }
    // The delegate is not retained, so it has to outlive touch delivery or be cleared first.
    void setTouchDelegate(EAGLTouchDelegate* d) { touchDelegate_ = d; }

    // Zero until the first layoutSubviews fills it from the renderer.
    CGSize surfaceSize() const { return size_; }
    const std::string& pixelFormat() const { return pixelformat_; }
    GLuint depthFormat() const { return depthFormat_; }
    EAGLContext* context() const { return context_; }
    ES2Renderer* renderer() const { return renderer_; }
    CAEAGLLayer* layer() { return &layer_; }
    bool multiSampling() const { return multiSampling_; }
    // Read only during surface setup, so changing it after init leaves the existing renderer as it
    // is.
    void setMultiSampling(bool on) { multiSampling_ = on; }

    // Colour format name to GL internal format.
    static GLenum convertPixelFormat(const std::string& format);

protected:
    ~EAGLView() override;

private:
    bool setupSurfaceWithSharegroup(EAGLSharegroup* sharegroup);

    CAEAGLLayer layer_;
    ES2Renderer* renderer_ = nullptr;
    EAGLContext* context_ = nullptr;  // the renderer's
    // The layer's colour format name, which is also mapped to a GL format for the renderer.
    std::string pixelformat_ = kEAGLColorFormatRGB565;
    // Zero means no depth buffer is made and no depth discard is done.
    GLuint depthFormat_ = 0;
    bool preserveBackbuffer_ = false;
    CGSize size_{};
    bool discardFramebufferSupported_ = false;
    EAGLTouchDelegate* touchDelegate_ = nullptr;  // not owned
    unsigned requestedSamples_ = 0;
    bool multiSampling_ = false;
};
