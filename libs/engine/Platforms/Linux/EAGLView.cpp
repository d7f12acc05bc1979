/*
 * Sets up and runs the engine's GL view. initWithFrame stores the surface settings, and
 * setupSurfaceWithSharegroup builds the renderer, binds its colour renderbuffer and gives it
 * storage from the layer. layoutSubviews re-sizes that storage from the current bounds and scale,
 * records the backing size, and has the view's director re-project and redraw. swapBuffers draws
 * the UIKit overlay, discards depth when it can, and presents. Touches pass straight to the touch
 * delegate, if one is set.
 */
#include "Platforms/Linux/EAGLView.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>
#include <thread>

#include "CCConfiguration.h"
#include "CCDirector.h"
#include "Platforms/Linux/UIKitOverlay.h"
#include "ccMacros.h"
#include "foundation/NSRunLoop.h"

// On init failure the new view is released and nullptr returned; on success it is autoreleased, so
// the caller retains it to keep it.
EAGLView* EAGLView::viewWithFrame(const CGRect& frame, const std::string& format, GLuint depth, bool retained,
                                  EAGLSharegroup* sharegroup, bool multisampling, unsigned samples) {
    auto* v = new EAGLView();
    if (!v->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples)) {
        v->release();
        return nullptr;
    }
    return ns_autorelease(v);
}

bool EAGLView::initWithFrame(const CGRect& frame, const std::string& format, GLuint depth, bool retained,
                             EAGLSharegroup* sharegroup, bool multisampling, unsigned samples) {
    setFrame(frame);
    pixelformat_ = format;
    depthFormat_ = depth;
    multiSampling_ = multisampling;
    requestedSamples_ = samples;
    preserveBackbuffer_ = retained;
    // Every setting is stored before this call, since the surface setup reads them.
    return setupSurfaceWithSharegroup(sharegroup);
}

GLenum EAGLView::convertPixelFormat(const std::string& format) {
    // Any name other than the RGB565 one, including an unknown name, maps to 8-bit RGBA.
    return format == kEAGLColorFormatRGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

bool EAGLView::setupSurfaceWithSharegroup(EAGLSharegroup* sharegroup) {
    layer_.opaque = true;
    layer_.retainedBacking = preserveBackbuffer_;
    layer_.colorFormat = pixelformat_;
    layer_.bounds = bounds();
    // The layer carries the view's bounds and scale, so the drawable storage below gets the
    // surface size in pixels.
    layer_.contentsScale = contentScaleFactor();

    auto* r = new ES2Renderer();
    if (!r->initWithDepthFormat(depthFormat_, convertPixelFormat(pixelformat_), sharegroup, multiSampling_,
                                requestedSamples_)) {
        r->release();
        NSAssert(false, "OpenGL ES 2.0 is required");
        return false;
    }
    // The renderer's initial reference becomes the view's and is released in the destructor; the
    // context belongs to the renderer and is not retained here.
    renderer_ = r;
    context_ = r->context();
    // The colour renderbuffer is bound first because the storage call applies to whatever is bound
    // to GL_RENDERBUFFER.
    glBindRenderbuffer(GL_RENDERBUFFER, renderer_->colorRenderBuffer());
    context_->renderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer_);
    discardFramebufferSupported_ = CCConfiguration::sharedConfiguration()->supportsDiscardFramebuffer();
    return true;
}

EAGLView::~EAGLView() { CC_SAFE_RELEASE(renderer_); }

void EAGLView::setContentScaleFactor(float scale) {
    UIView::setContentScaleFactor(scale);
    layer_.contentsScale = scale;
}

void EAGLView::layoutSubviews() {
    layer_.bounds = bounds();
    layer_.contentsScale = contentScaleFactor();
    renderer_->resizeFromLayer(&layer_);
    // size_ is the pixel size the renderer actually allocated. The point conversions and the
    // overlay use it rather than the bounds.
    size_ = renderer_->backingSize();

    // The director of this view re-computes its sizes and draws one frame at
    // once, so the resized view never shows a stale picture.
    CCDirector* director = CCDirector::existingDirector();
    // Only the director that draws into this view reacts; with no director yet, a resize only
    // updates the buffers.
    if (!director || director->openGLView() != this) return;
    director->reshapeProjection(size_);
    // On the director's own thread drawScene runs at once; from any other thread the call is
    // handed to the main thread.
    if (std::this_thread::get_id() == director->runningThread())
        director->drawScene();
    else
        ns::performSelectorOnMainThread(director, callfunc_selector(CCDirector::drawScene), true);
}

void EAGLView::swapBuffers() {
    // The UIKit views go over the finished frame.
    UIKitOverlay::drawOver(this);
    // Multisampling is off, so there is nothing to resolve; only the depth attachment is discarded.
    if (discardFramebufferSupported_ && depthFormat_) {
        // Looked up once per process, on the first swap that has depth, and kept even when null.
        static auto discard =
            reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
        if (discard) {
            // Only depth is discarded, which tells GL its contents need not be kept; the colour
            // buffer is still needed for presenting.
            const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
            discard(GL_FRAMEBUFFER, 1, attachments);
        }
    }
    context_->presentRenderbuffer(GL_RENDERBUFFER);
}

CGPoint EAGLView::convertPointFromViewToSurface(CGPoint p) const {
    CGRect b = bounds();
    // Scales by the ratio of pixel size to bounds: in a 320×480 view with a 640×960 surface, the
    // point (10, 20) becomes (20, 40).
    return {(p.x - b.origin.x) / b.size.width * size_.width, (p.y - b.origin.y) / b.size.height * size_.height};
}

CGRect EAGLView::convertRectFromViewToSurface(const CGRect& r) const {
    CGRect b = bounds();
    CGPoint o = convertPointFromViewToSurface(r.origin);
    // The origin is converted as a point and the size is only scaled, since a size has no offset.
    return {o, {r.size.width * size_.width / b.size.width, r.size.height * size_.height / b.size.height}};
}

// With no delegate set, touches are dropped.
void EAGLView::touchesBegan(const UITouchSet& t, UIEvent* e) { if (touchDelegate_) touchDelegate_->touchesBegan(t, e); }
void EAGLView::touchesMoved(const UITouchSet& t, UIEvent* e) { if (touchDelegate_) touchDelegate_->touchesMoved(t, e); }
void EAGLView::touchesEnded(const UITouchSet& t, UIEvent* e) { if (touchDelegate_) touchDelegate_->touchesEnded(t, e); }
void EAGLView::touchesCancelled(const UITouchSet& t, UIEvent* e) {
    if (touchDelegate_) touchDelegate_->touchesCancelled(t, e);
}
