/*
 * Sets up and drives a render-to-texture grid. The one-argument initialiser allocates a zeroed,
 * window-sized texture with power-of-two sides and hands it to the designated initialiser. That
 * initialiser stores the size, the step, a grabber bound to the texture and the position-texture
 * shader, then builds the mesh. Each frame, beforeDraw switches to an orthographic projection and
 * starts the capture. afterDraw ends the capture, restores a perspective projection, reapplies the
 * target's camera when it is dirty, binds the texture and calls blit. In this class blit, reuse
 * and calculateVertexPoints only assert, so a subclass has to provide them.
 */
#include "CCGridBase.h"

#include <cstdlib>
#include <memory>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCGLProgram.h"
#include "CCGrabber.h"
#include "CCNode.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/ccUtils.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"
#include "foundation/Assert.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "gl/CAEAGLLayer.h"
#include "kazmath/kmGL.h"

bool CCGridBase::initWithSize(ccGridSize gridSize) {
    // Checked before the window-sized texture is made for nothing.
    if (!fitsIndices(gridSize)) return false;

    CCDirector* director = CCDirector::sharedDirector();
    CGSize s = director->winSizeInPixels();
    // Each side is rounded up to a power of two, so a 480x320 pixel window gives a 512x512
    // texture.
    uint32_t pixelsWide = ccRoundUpToPowerOfTwo(uint32_t(s.width));
    uint32_t pixelsHigh = ccRoundUpToPowerOfTwo(uint32_t(s.height));

    EAGLView* view = director->openGLView();
    // With no GL view the 16-bit format is chosen, the same as when the view itself is RGB565.
    bool rgb565 = !view || view->pixelFormat() == kEAGLColorFormatRGB565;
    CCTexture2DPixelFormat format = rgb565 ? kCCTexture2DPixelFormat_RGB565 : kCCTexture2DPixelFormat_RGBA8888;
    size_t bytesPerPixel = rgb565 ? 2 : 4;

    // The size is multiplied in size_t, not 32 bits, and the zero-filled buffer is freed through
    // std::free on every return path.
    std::unique_ptr<void, decltype(&std::free)> data(std::calloc(size_t(pixelsWide) * pixelsHigh * bytesPerPixel, 1),
                                                     &std::free);
    if (!data) return false;

    auto* texture = new CCTexture2D();
    bool made = texture->initWithData(data.get(), format, pixelsWide, pixelsHigh, s);
    // The buffer is released as soon as initWithData returns, whether it succeeded or not.
    data.reset();
    if (!made) {
        texture->release();
        return false;
    }
    // The designated initialiser retains the texture, so the local reference is dropped afterwards
    // whatever the result is.
    bool ok = initWithSize(gridSize, texture, false);
    texture->release();  // held by the grid from here on
    return ok;
}

bool CCGridBase::initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flippedTexture) {
    if (!fitsIndices(gridSize)) return false;

    // Running init again resets the active flag and the reuse count.
    active_ = false;
    reuseGrid_ = 0;
    gridSize_ = gridSize;
    ns_assign(texture_, texture);
    isTextureFlipped_ = flippedTexture;

    // The step is one cell's size in points: a 480x320 content size with a 10x8 grid gives a step
    // of 48x40. A null texture gives a zero step.
    CGSize size = texture_ ? texture_->contentSize() : CGSizeZero;
    step_ = CGPointMake(size.width / float(gridSize_.x), size.height / float(gridSize_.y));

    // The grabber is retained through ns_assign before the local reference goes. If grab fails,
    // init returns false with the grabber still held, and the destructor releases it.
    auto* grabber = new CCGrabber();
    grabber->init();
    ns_assign(grabber_, grabber);
    grabber->release();
    if (!grabber_->grab(texture_)) return false;

    shaderProgram_ = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);

    // The mesh is built last, so the subclass sees the final size, step, texture and flip flag.
    calculateVertexPoints();
    return true;
}

bool CCGridBase::fitsIndices(ccGridSize gridSize) const {
    // Only negative sizes are refused here; the method is virtual, so a subclass can refuse more.
    if (gridSize.x < 0 || gridSize.y < 0) {
        CCLOG("engine: %s: refused a grid of %dx%d cells", className().c_str(), gridSize.x, gridSize.y);
        return false;
    }
    return true;
}

CCGridBase::~CCGridBase() {
    // setActive(false) runs first, so the director's projection is put back before the texture and
    // grabber are released.
    setActive(false);
    CC_SAFE_RELEASE(texture_);
    CC_SAFE_RELEASE(grabber_);
}

std::string CCGridBase::description() const {
    return ns::format("<%s = %s | Dimensions = %ix%i>", className().c_str(), ns::hexAddress(this).c_str(),
                      gridSize_.x, gridSize_.y);
}

void CCGridBase::setActive(bool active) {
    active_ = active;
    if (!active) {
        // Undo the 3D projection afterDraw left behind.
        if (CCDirector* director = CCDirector::existingDirector()) director->setProjection(director->projection());
    }
}

void CCGridBase::setIsTextureFlipped(bool flipped) {
    // An unchanged value returns early, so the mesh and its deformation are kept.
    if (isTextureFlipped_ == flipped) return;
    isTextureFlipped_ = flipped;
    calculateVertexPoints();
}

void CCGridBase::setTexture(CCTexture2D* texture) { ns_assign(texture_, texture); }

void CCGridBase::setGrabber(CCGrabber* grabber) { ns_assign(grabber_, grabber); }

void CCGridBase::set2DProjection() {
    CCDirector* director = CCDirector::sharedDirector();
    CGSize size = director->winSizeInPixels();
    float f = director->contentScaleFactor();

    // The modelview is reset to identity, so the ancestors' transforms are dropped during capture.
    // The viewport and the ortho volume (z from -1024 to 1024) both cover the window scaled by
    // contentScaleFactor.
    kmGLLoadIdentity();
    glViewport(0, 0, GLsizei(size.width * f), GLsizei(size.height * f));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, size.width * f, 0, size.height * f, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    ccGLStateProjectionChanged();
}

void CCGridBase::set3DProjection() {
    CCDirector* director = CCDirector::sharedDirector();
    CGSize size = director->winSizeInPixels();
    CGSize points = director->winSize();
    float f = director->contentScaleFactor();

    if (f == 1.0f)
        glViewport(0, 0, GLsizei(size.width), GLsizei(size.height));
    else
        glViewport(GLint(-size.width / 2), GLint(-size.height / 2), GLsizei(size.width * f), GLsizei(size.height * f));

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 perspective;
    // A zero window height gives an aspect of 0 instead of a division by zero.
    float aspect = points.height > 0 ? points.width / points.height : 0.0f;
    kmMat4PerspectiveProjection(&perspective, 60, aspect, 0.5f, 1500.0f);
    kmGLMultMatrix(&perspective);

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    kmVec3 eye, center, up;
    // The eye looks straight down -z at the window's centre, in points, from the director's eye
    // distance, with y up.
    kmVec3Fill(&eye, points.width / 2, points.height / 2, director->getZEye());
    kmVec3Fill(&center, points.width / 2, points.height / 2, 0);
    kmVec3Fill(&up, 0, 1, 0);
    kmMat4 lookAt;
    kmMat4LookAt(&lookAt, &eye, &center, &up);
    kmGLMultMatrix(&lookAt);
    ccGLStateProjectionChanged();
}

void CCGridBase::beforeDraw() {
    // The 2D projection is set before the grabber starts, so the subtree draws into the texture
    // with it.
    set2DProjection();
    if (grabber_) grabber_->beforeRender(texture_);
}

void CCGridBase::afterDraw(CCNode* target) {
    // Capture ends before the projection switches back to 3D.
    if (grabber_) grabber_->afterRender(texture_);
    set3DProjection();

    if (target) {
        CCCamera* camera = target->camera();
        // The camera is applied only when dirty, and around the anchor point: translate to it,
        // locate, translate back.
        if (camera->dirty()) {
            CGPoint offset = target->anchorPointInPoints();
            kmGLTranslatef(offset.x, offset.y, 0);
            camera->locate();
            kmGLTranslatef(-offset.x, -offset.y, 0);
        }
    }

    // A null texture binds name 0 before blit draws the mesh.
    ccGLStateBindTexture2D(texture_ ? texture_->name() : 0);
    blit();
}

void CCGridBase::blit() { NSAssert(false, "Abstract class needs implementation"); }

void CCGridBase::reuse() { NSAssert(false, "Abstract class needs implementation"); }

void CCGridBase::calculateVertexPoints() { NSAssert(false, "Abstract class needs implementation"); }
