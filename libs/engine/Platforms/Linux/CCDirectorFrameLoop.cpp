/*
 * Runs the director's per-frame work on this platform and keeps the projection in step with the
 * window size and content scale. drawScene ticks the scheduler, swaps in a pending scene, visits
 * the running scene and the notification node inside one pushed matrix, and presents the view.
 * setProjection, reshapeProjection and setContentScaleFactor rebuild the projection from
 * winSizeInPoints_ and winSizeInPixels_, which these methods keep related by pixels = points x
 * ccContentScaleFactor; setOpenGLView does the same when a scale other than 1 was set before the
 * view existed. The display-link subclass owns a retained CADisplayLink whose callback, mainLoop,
 * draws one frame; changing the interval replaces the link.
 */
#include "Platforms/Linux/CCDirectorFrameLoop.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "CCScene.h"
#include "CCScheduler.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "device/UIScreen.h"
#include "gl/EAGLContext.h"
#include "kazmath/kmGL.h"
#include "ui/CADisplayLink.h"

bool CCDirectorIOS::init() {
    if (!CCDirector::init()) return false;
    isContentScaleSupported_ = false;
    // The scale starts at 1, and support is only recorded once a view has been given a scale
    // through updateContentScaleFactor.
    ccContentScaleFactor = 1.0f;
    runningThread_ = std::this_thread::get_id();
    return true;
}

// --- the frame

void CCDirectorIOS::drawScene() {
    // Several views may each have a context; draw into ours.
    if (openGLView_ && EAGLContext::currentContext() != openGLView_->context())
        EAGLContext::setCurrentContext(openGLView_->context());

    calculateDeltaTime();

    if (!isPaused_) {
        // Held for the tick: a callback that ends the director purges the scheduler.
        CCScheduler* scheduler = CCScheduler::sharedScheduler();
        scheduler->retain();
        scheduler->tick(dt);
        scheduler->release();
    }

    // Without frame drawing, the scheduler still ticks, a pending scene is still swapped in and
    // the frame is still counted, but nothing is cleared, visited or presented.
    if (!drawsFrames_) {
        if (nextScene_) setNextScene();
        ++totalFrames_;
        return;
    }

    if (openGLView_) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The swap comes after the clear and before the visit, so the new scene is already drawn in
    // this frame.
    if (nextScene_) setNextScene();

    kmGLPushMatrix();

    if (CCScene* scene = runningScene_) {
        // Retained around its visit so it stays alive even if something during the visit drops the
        // director's hold on it.
        scene->retain();
        scene->visit();
        scene->release();
    }
    if (CCNode* node = notificationNode_) {
        node->retain();
        node->visit();
        node->release();
    }
    if (displayStats_) showStats();

    kmGLPopMatrix();

    ++totalFrames_;

    if (openGLView_) openGLView_->swapBuffers();

    // calculateMPF runs after the swap and only when displayStats_ equals 2; other non-zero values
    // draw the stats without it.
    if (displayStats_ == 2) calculateMPF();
}

// --- projection

void CCDirectorIOS::setProjection(int kind) {
    CGSize size = winSizeInPixels_;
    CGSize sizePoint = winSizeInPoints_;
    float s = ccContentScaleFactor;

    if (openGLView_) glViewport(0, 0, GLsizei(size.width * s), GLsizei(size.height * s));

    switch (kind) {
        case kCCDirectorProjection2D: {
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4 ortho;
            // Orthographic projection with one unit per pixel of winSizeInPixels_ and depth from
            // -1024 to 1024; the modelview is then reset to identity.
            kmMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
            kmGLMultMatrix(&ortho);
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            break;
        }
        case kCCDirectorProjection3D: {
            // At double resolution the viewport is doubled and centred; with the eye
            // distance in pixels the plane z = 0 again shows the whole window.
            if (s != 1 && openGLView_)
                glViewport(GLint(-size.width / 2), GLint(-size.height / 2), GLsizei(size.width * s),
                           GLsizei(size.height * s));
            float zeye = getZEye();
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4 perspective;
            // A zero height gives an aspect of 0 instead of a division by zero.
            float aspect = sizePoint.height > 0 ? sizePoint.width / sizePoint.height : 0;
            // 60-degree vertical field of view, with near and far planes at 0.5 and 1500.
            kmMat4PerspectiveProjection(&perspective, 60, aspect, 0.5f, 1500.0f);
            kmGLMultMatrix(&perspective);

            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            kmVec3 eye, center, up;
            // The eye sits over the window's centre in points at height getZEye and looks straight
            // down at z = 0 with y up; a 480 x 320 window puts it at (240, 160, zeye).
            kmVec3Fill(&eye, sizePoint.width / 2, sizePoint.height / 2, zeye);
            kmVec3Fill(&center, sizePoint.width / 2, sizePoint.height / 2, 0);
            kmVec3Fill(&up, 0, 1, 0);
            kmMat4 lookAt;
            kmMat4LookAt(&lookAt, &eye, &center, &up);
            kmGLMultMatrix(&lookAt);
            break;
        }
        case kCCDirectorProjectionCustom:
            // Without a delegate the custom kind changes nothing, yet projection_ below still
            // records it.
            if (projectionDelegate_) projectionDelegate_->updateProjection();
            break;
        default:
            break;
    }

    // Stored so that reshapeProjection, setContentScaleFactor and setOpenGLView rebuild the same
    // kind of projection later.
    projection_ = kind;
    ccGLStateProjectionChanged();
}

void CCDirectorIOS::reshapeProjection(CGSize) {
    // Bounds are in points; at scale 2 a 480 x 320 view gives 960 x 640 pixels, and without a view
    // both sizes become zero.
    CGSize size = openGLView_ ? openGLView_->bounds().size : CGSizeZero;
    winSizeInPoints_ = size;
    winSizeInPixels_ = CGSizeMake(size.width * ccContentScaleFactor, size.height * ccContentScaleFactor);
    setProjection(projection_);
}

// --- view and content scale

void CCDirectorIOS::setOpenGLView(EAGLView* view) {
    // Passing the current view again does nothing; a null view goes to the base and then returns
    // before sizes or touches are touched.
    if (view && view == openGLView_) return;
    CCDirector::setOpenGLView(view);
    if (!view) return;

    winSizeInPixels_ =
        CGSizeMake(winSizeInPoints_.width * ccContentScaleFactor, winSizeInPoints_.height * ccContentScaleFactor);
    if (ccContentScaleFactor != 1) {
        // A scale set before the view: the projection the base made was for a scale of 1.
        updateContentScaleFactor();
        setProjection(projection_);
    }

    CCTouchDispatcher* dispatcher = CCTouchDispatcher::sharedDispatcher();
    view->setTouchDelegate(dispatcher);
    dispatcher->setDispatchEvents(true);
}

// Dereferences openGLView_ unguarded; both callers reach it only when a view is set.
void CCDirectorIOS::updateContentScaleFactor() {
    // Every view of this platform takes a content scale factor.
    openGLView_->setContentScaleFactor(ccContentScaleFactor);
    isContentScaleSupported_ = true;
}

void CCDirectorIOS::setContentScaleFactor(float scale) {
    // Setting the current scale again returns before the projection is rebuilt.
    if (scale == ccContentScaleFactor) return;
    ccContentScaleFactor = scale;
    winSizeInPixels_ = CGSizeMake(winSizeInPoints_.width * scale, winSizeInPoints_.height * scale);
    // Without a view the scale is only stored; setOpenGLView passes it on once a view arrives.
    if (openGLView_) updateContentScaleFactor();
    setProjection(projection_);
}

bool CCDirectorIOS::enableRetinaDisplay(bool enabled) {
    // Already in the asked state: answers true without any change.
    if (enabled && ccContentScaleFactor == 2) return true;
    if (!enabled && ccContentScaleFactor == 1) return true;
    // The screen decides, not the view: a launch sets the scale before its GL
    // view exists, so the files looked up by it (the @hd pictures) can be read
    // while the GL display opens; setOpenGLView passes it on to the view.
    if (UIScreen::mainScreen().scale() == 1.0f) return false;
    setContentScaleFactor(enabled ? 2.0f : 1.0f);
    createFPSLabel();
    return true;
}

CGPoint CCDirectorIOS::convertToGL(CGPoint uiPoint) const {
    // Flips y only: in a window 320 points high, UI (10, 20) becomes GL (10, 300).
    return CGPointMake(uiPoint.x, winSizeInPoints_.height - uiPoint.y);
}

CGPoint CCDirectorIOS::convertToUI(CGPoint glPoint) const {
    // Goes through int, so y is truncated toward zero: GL y 299.6 in a 320-point window gives 20.4
    // and then 20, unlike convertToGL, which keeps fractions.
    int uiy = int(winSizeInPoints_.height - glPoint.y);
    return CGPointMake(glPoint.x, float(uiy));
}

void CCDirectorIOS::end() {
    // If a touch dispatch is running, this removal is only flagged and happens when the dispatch
    // finishes.
    CCTouchDispatcher::sharedDispatcher()->removeAllDelegates();
    CCDirector::end();
}

// --- display link

CCDirectorDisplayLink::~CCDirectorDisplayLink() {
    if (displayLink_) {
        // Invalidated and then released; stopAnimation does the same and also clears the pointer.
        displayLink_->invalidate();
        displayLink_->release();
    }
}

void CCDirectorDisplayLink::startAnimation() {
    NSAssert(displayLink_ == nullptr, "displayLink must be nil. Calling startAnimation twice?");
    // When the assertion does not stop execution, a second start keeps the first link and changes
    // nothing.
    if (displayLink_) return;
    markLastUpdate();
    displayLink_ = ns_retain(
        CADisplayLink::displayLinkWithTarget(this, callfuncO_selector(CCDirectorDisplayLink::mainLoop)));
    // The interval in seconds becomes whole refreshes at 60 per second, rounded down: 0.05 s gives
    // 3, and anything under 1/60 s gives 0.
    displayLink_->setFrameInterval(int(std::floor(animationInterval_ * 60.0)));
    displayLink_->addToRunLoop();
}

void CCDirectorDisplayLink::stopAnimation() {
    if (!displayLink_) return;
    displayLink_->invalidate();
    CC_SAFE_RELEASE_NULL(displayLink_);
}

void CCDirectorDisplayLink::setAnimationInterval(double seconds) {
    animationInterval_ = seconds;
    // A stopped director only stores the value; the next startAnimation reads it.
    if (displayLink_) {
        stopAnimation();
        startAnimation();
    }
}

// The sender is ignored; each callback draws exactly one frame.
void CCDirectorDisplayLink::mainLoop(NSObject*) { drawScene(); }
