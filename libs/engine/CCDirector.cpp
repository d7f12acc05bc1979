/*
 * Runs the single director. sharedDirector builds a CCDirectorDisplayLink, whose base constructor
 * registers it, and init sets up the scene stack and the animation interval. runWithScene,
 * pushScene, replaceScene and popScene only change the stack and nextScene_; setNextScene later
 * swaps runningScene_ and sends onExit, cleanup and onEnter unless a transition scene takes them
 * over. calculateDeltaTime measures frame time from lastUpdate_, and pause and resume lower the
 * animation interval and then restore it. end releases the running scene, the stack, the FPS
 * label, the view and the shared caches in a fixed order.
 */
#include "CCDirector.h"

#include <GLES2/gl2.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "CCActionManager.h"
#include "CCAnimationCache.h"
#include "CCLabelAtlas.h"
#include "CCLabelBMFont.h"
#include "CCRenderTexture.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCShaderCache.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "CCTransition.h"
#include "Platforms/Linux/CCDirectorFrameLoop.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"
#include "ccGLStateCache.h"
#include "foundation/Clock.h"
#include "gl/EAGLContext.h"

namespace {
CCDirector* sharedDirector_ = nullptr;
}

CCDirector* CCDirector::sharedDirector() {
    if (!sharedDirector_) {
        auto* d = new CCDirectorDisplayLink();  // the constructor registers it
        // Its result is ignored; the registered instance is returned either way.
        d->init();
    }
    return sharedDirector_;
}

CCDirector* CCDirector::existingDirector() { return sharedDirector_; }

void CCDirector::purgeSharedDirector() {
    CCDirector* d = sharedDirector_;
    if (!d) return;
    // Runs while the director is still registered, so code reached from end that calls
    // sharedDirector() gets this one instead of building a new director.
    d->end();
    // Cleared before the release, so the destructor's own check has nothing to clear.
    sharedDirector_ = nullptr;
    d->release();
}

CCDirector::CCDirector() {
    NSAssert(sharedDirector_ == nullptr, "Attempted to allocate a second instance of a singleton.");
    // Only the first instance registers; a second one is left unregistered.
    if (!sharedDirector_) sharedDirector_ = this;
}

bool CCDirector::init() {
    notificationNode_ = nullptr;
    // 60 frames a second; the old interval starts equal so resume without pause restores the same
    // rate.
    oldAnimationInterval_ = animationInterval_ = 1.0 / 60.0;
    scenesStack_ = new CCArray();
    scenesStack_->initWithCapacity(10);
    projection_ = kCCDirectorProjectionDefault;
    projectionDelegate_ = nullptr;
    displayStats_ = 0;
    totalFrames_ = frames_ = 0;
    isPaused_ = false;
    winSizeInPixels_ = winSizeInPoints_ = CGSizeZero;
    return true;
}

CCDirector::~CCDirector() {
    CC_SAFE_RELEASE(FPSLabel_);
    CC_SAFE_RELEASE(runningScene_);
    CC_SAFE_RELEASE(notificationNode_);
    CC_SAFE_RELEASE(scenesStack_);
    CC_SAFE_RELEASE(projectionDelegateObject_);
    CC_SAFE_RELEASE(openGLView_);
    if (sharedDirector_ == this) sharedDirector_ = nullptr;
}

double CCDirector::now() { return ns::Clock::current().now(); }

// --- GL defaults

void CCDirector::setGLDefaultValues() {
    NSAssert(openGLView_ != nullptr, "openGLView_ must be initialized");
    if (!openGLView_) return;
    // GL_ONE for the source factor blends premultiplied-alpha pictures.
    setAlphaBlending(true);
    setDepthTest(true);
    setProjection(projection_);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool on) {
    if (on) {
        ccGLStateEnableServerFlags(CC_GL_BLEND);
        ccGLStateSetBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void CCDirector::setDepthTest(bool on) {
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// --- time

void CCDirector::calculateDeltaTime() {
    double t = now();
    // A non-finite clock gives dt 0 and leaves lastUpdate_ untouched.
    if (!std::isfinite(t)) {
        dt = 0;
        return;
    }
    if (nextDeltaTimeZero_ || !hasLastUpdate_) {
        // A first measurement has nothing to count from.
        dt = 0;
        nextDeltaTimeZero_ = false;
    } else {
        dt = float(t - lastUpdate_);
        // The negated test also catches NaN, so a clock that steps back or a NaN difference gives
        // 0, never a negative step.
        if (!(dt > 0)) dt = 0;
    }
    lastUpdate_ = t;
    hasLastUpdate_ = true;
}

void CCDirector::calculateMPF() {
    double t = now();
    if (!std::isfinite(t)) return;
    // Time since the last update, in now()'s units; lastUpdate_ is not moved.
    millisecondsPerFrame_ = float(t - lastUpdate_);
}

void CCDirector::markLastUpdate() {
    double t = now();
    if (!std::isfinite(t)) return;
    lastUpdate_ = t;
    hasLastUpdate_ = true;
}

void CCDirector::pause() {
    // Without this guard a second pause would save 0.25 as the interval to return to.
    if (isPaused_) return;
    oldAnimationInterval_ = animationInterval_;
    // Four frames a second: scene switches still happen, nothing moves.
    setAnimationInterval(1.0 / 4.0);
    isPaused_ = true;
}

void CCDirector::resume() {
    if (!isPaused_) return;
    setAnimationInterval(oldAnimationInterval_);
    // The first dt after resume then counts from now, not across the paused time.
    markLastUpdate();
    isPaused_ = false;
    dt = 0;
}

// --- statistics

void CCDirector::showStats() {
    ++frames_;
    accumDt_ += dt;
    bool changed = false;
    if (displayStats_ == 1) {
        // The rate is updated at most about ten times a second: for example, 7 frames over 0.116 s
        // gives 60.3, shown with the free megabytes.
        if (accumDt_ > 0.1f) {
            frameRate_ = float(frames_) / accumDt_;
            frames_ = 0;
            accumDt_ = 0;
            statsText_ = ns::format("%.1f %.1f", frameRate_, getAvailableMegaBytes());
            changed = true;
        }
    } else if (displayStats_ == 2) {
        // In mode 2 the text is rewritten every frame.
        statsText_ = ns::format("%.4f", millisecondsPerFrame_);
        changed = true;
    }
    CCLabelAtlas* label = FPSLabel();
    // Without a label the counters still run but nothing is drawn.
    if (!label) return;
    if (changed) label->setString(statsText_);
    // Drawn at the window's lower left corner, over everything else.
    label->visit();
}

void CCDirector::createFPSLabel() {
    if (FPSLabel_) {
        // The picture is reloaded for the current content scale.
        CCTexture2D* texture = ns_retain(FPSLabel_->texture());
        CC_SAFE_RELEASE_NULL(FPSLabel_);
        if (texture) {
            CCTextureCache::sharedTextureCache()->removeTexture(texture);
            texture->release();
        }
    }
    // The label itself is built lazily by the next FPSLabel() call.
    FPSLabelDue_ = true;
}

CCLabelAtlas* CCDirector::FPSLabel() {
    if (!FPSLabelDue_) return FPSLabel_;
    FPSLabelDue_ = false;  // a missing picture is reported once, not every frame
    CCTexture2DPixelFormat saved = CCTexture2D::defaultAlphaPixelFormat();
    // The label's picture loads as RGBA4444; the previous default is restored afterwards so other
    // textures are not affected.
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    auto* label = new CCLabelAtlas();
    if (label->initWithString("00.0", "fps_images.png", 16, 24, '.')) {
        FPSLabel_ = label;
        FPSLabel_->setPosition(CGPointZero);
    } else {
        // On failure FPSLabel_ stays null and, with FPSLabelDue_ already false, no retry happens
        // until createFPSLabel runs again.
        label->release();
    }
    CCTexture2D::setDefaultAlphaPixelFormat(saved);
    return FPSLabel_;
}

void CCDirector::purgeCachedData() {
    CCLabelBMFont::purgeCachedData();
    CCTransitionCrossFade::purgeSharedPictures();
    CCRenderTexture::purgeKeptStorage();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

double CCDirector::getAvailableBytes() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // When sysconf fails, 2147483647 bytes is reported.
    if (pages < 0 || pageSize <= 0) return 2147483647.0;
    return double(pages) * double(pageSize);
}

double CCDirector::getAvailableKiloBytes() { return getAvailableBytes() / 1024.0; }

double CCDirector::getAvailableMegaBytes() { return getAvailableKiloBytes() / 1024.0; }

// --- projection and sizes

float CCDirector::getZEye() const { return winSizeInPixels_.height / 1.1566f; }

void CCDirector::reshapeProjection(CGSize newWindowSize) {
    // Points and pixels are set to the same size here.
    winSizeInPoints_ = winSizeInPixels_ = newWindowSize;
    setProjection(projection_);
}

void CCDirector::setProjectionDelegate(CCProjectionProtocol* delegate) {
    projectionDelegate_ = delegate;
    // Only a delegate that is also an NSObject is retained; others are kept by the raw pointer
    // alone.
    ns_assign(projectionDelegateObject_, dynamic_cast<NSObject*>(delegate));
}

// --- view

void CCDirector::setOpenGLView(EAGLView* view) {
    NSAssert(view != nullptr, "OpenGLView must be non-nil");
    if (!view || view == openGLView_) return;
    ns_assign(openGLView_, view);
    // Points and pixels are both taken from the view's bounds.
    winSizeInPoints_ = winSizeInPixels_ = view->bounds().size;
    // The view may bring a fresh context: the cached attribute flags describe the old one.
    ccGLStateResetVertexAttribs();
    setGLDefaultValues();
    createFPSLabel();
}

// --- scenes

uint32_t CCDirector::sceneStackDepth() const { return scenesStack_ ? scenesStack_->count() : 0; }

void CCDirector::setNotificationNode(CCNode* node) { ns_assign(notificationNode_, node); }

void CCDirector::runWithScene(CCScene* scene) {
    NSAssert(scene != nullptr, "Argument must be non-nil");
    if (!scene) return;
    NSAssert(runningScene_ == nullptr,
             "You can't run an scene if another Scene is running. Use replaceScene or pushScene instead");
    if (runningScene_) return;
    pushScene(scene);
    startAnimation();
}

void CCDirector::pushScene(CCScene* scene) {
    NSAssert(scene != nullptr, "Argument must be non-nil");
    if (!scene) return;
    // A covered scene may come back, so it is not cleaned up.
    sendCleanupToScene_ = false;
    scenesStack_->addObject(scene);
    nextScene_ = scene;
}

void CCDirector::replaceScene(CCScene* scene) {
    NSAssert(scene != nullptr, "Argument must be non-nil");
    if (!scene) return;
    sendCleanupToScene_ = true;
    // Held across the removal, so replacing the top scene with itself cannot drop its last
    // reference before it is added again.
    scene->retain();
    // An empty stack (nothing run yet) simply gets the scene.
    if (scenesStack_->count() > 0) scenesStack_->removeLastObject();
    scenesStack_->addObject(scene);
    scene->release();
    nextScene_ = scene;
}

void CCDirector::popScene() {
    NSAssert(runningScene_ != nullptr, "A running Scene is needed");
    if (!runningScene_) return;
    if (scenesStack_->count() > 0) scenesStack_->removeLastObject();
    if (scenesStack_->count() == 0) {
        // Popping the last scene ends the director.
        end();
    } else {
        sendCleanupToScene_ = true;
        nextScene_ = static_cast<CCScene*>(scenesStack_->lastObject());
    }
}

void CCDirector::setNextScene() {
    // Held here: the callbacks below may change the stack, which holds it.
    CCScene* next = nextScene_;
    nextScene_ = nullptr;
    if (!next) return;
    if (next == runningScene_) return;  // switching to itself would clean up a scene that stays
    // This reference becomes runningScene_'s.
    next->retain();

    CCScene* previous = runningScene_;
    bool runningIsTransition = previous && previous->isTransitionScene();
    bool newIsTransition = next->isTransitionScene();

    // A transition takes over the outgoing scene's onExit.
    if (previous && !newIsTransition) {
        // Cleanup follows onExit only for replace and pop; a push leaves the covered scene intact.
        previous->onExit();
        if (sendCleanupToScene_) previous->cleanup();
    }

    runningScene_ = next;  // keeps the reference taken above
    if (previous) previous->release();

    // A transition takes over the incoming scene's onEnter.
    if (!runningIsTransition) {
        // Held across the callbacks, so a scene change made inside them cannot free it mid-call.
        next->retain();
        next->onEnter();
        next->onEnterTransitionDidFinish();
        next->release();
    }
}

void CCDirector::end() {
    CCScene* scene = runningScene_;
    // Cleared first, so callbacks from onExit see no running scene.
    runningScene_ = nullptr;
    nextScene_ = nullptr;
    if (scene) {
        scene->onExit();
        scene->cleanup();
        scene->release();
    }
    scenesStack_->removeAllObjects();

    stopAnimation();

    CC_SAFE_RELEASE_NULL(FPSLabel_);
    FPSLabelDue_ = false;
    CC_SAFE_RELEASE_NULL(projectionDelegateObject_);
    projectionDelegate_ = nullptr;

    // The action manager goes before the scheduler it unschedules itself
    // from, so no fresh scheduler is made.
    CCLabelBMFont::purgeCachedData();
    CCTransitionCrossFade::purgeSharedPictures();
    CCRenderTexture::purgeKeptStorage();
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCActionManager::purgeSharedManager();
    CCScheduler::purgeSharedScheduler();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();

    // The view is released after the caches that were made for its context.
    CC_SAFE_RELEASE_NULL(openGLView_);

    ccGLStateReset();

    // glGetError is only asked while a context is current.
    if (EAGLContext::currentContext()) {
        if (GLenum err = glGetError(); err != GL_NO_ERROR)
            std::printf("OpenGL error 0x%04X in %s %d\n", err, "-[CCDirector end]", __LINE__);
    }
}
