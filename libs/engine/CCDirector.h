#pragma once
// The process-wide frame driver: owns the GL view and the scene stack,
// measures the time between frames, ticks the scheduler, switches to a
// pending scene at a fixed point of the frame, draws the running scene and
// presents the frame. The shared instance is a CCDirectorDisplayLink (frames
// from the display link); CCDirectorIOS holds the frame itself, projections,
// content scale and view hook-up. Main thread only.
//
// Order of a frame (drawScene): delta time; scheduler tick unless paused;
// clear; pending scene switch; push matrix; visit running scene, then the
// notification node; statistics; pop; count; present. Scene changes asked for
// during the tick are therefore drawn in the same frame, those asked for
// while drawing wait for the next frame's switch point.
#include <cstdint>
#include <string>
#include <thread>

#include "ccMacros.h"
#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCArray;
class CCLabelAtlas;
class CCNode;
class CCScene;
class EAGLView;

// Projection kinds.
enum ccDirectorProjection {
    kCCDirectorProjection2D = 0,
    kCCDirectorProjection3D = 1,
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

// Sets the viewport and matrices for the custom projection.
class CCProjectionProtocol {
public:
    virtual ~CCProjectionProtocol() = default;
    virtual void updateProjection() = 0;
};

class CCDirector : public NSObject {
public:
    // Creates a CCDirectorDisplayLink on first use.
    static CCDirector* sharedDirector();
    // The shared instance if one has been created, without creating it.
    static CCDirector* existingDirector();
    // Ends the shared director and releases it; the next sharedDirector() makes a fresh one.
    static void purgeSharedDirector();

    // A second instance while the shared one exists is a precondition failure.
    CCDirector();
    virtual bool init();

    // --- view
    EAGLView* openGLView() const { return openGLView_; }
    virtual void setOpenGLView(EAGLView* view);

    // --- frame
    virtual void drawScene() {}
    void calculateDeltaTime();
    void calculateMPF();
    double animationInterval() const { return animationInterval_; }
    virtual void setAnimationInterval(double seconds) {}
    virtual void startAnimation() {}
    virtual void stopAnimation() {}
    // Stops the scheduler's time; frames go on at 4 per second.
    void pause();
    // Back to the saved interval; the next delta time counts from here.
    void resume();
    bool isPaused() const { return isPaused_; }
    bool nextDeltaTimeZero() const { return nextDeltaTimeZero_; }
    void setNextDeltaTimeZero(bool zero) { nextDeltaTimeZero_ = zero; }
    uint32_t totalFrames() const { return totalFrames_; }
    // Off: each frame still runs the scheduler and changes scenes but draws and
    // presents nothing. Replays turn it off for the frames nobody looks at.
    bool drawsFrames() const { return drawsFrames_; }
    void setDrawsFrames(bool on) { drawsFrames_ = on; }
    // Seconds (not milliseconds) from the start of the last frame to after its presentation.
    float millisecondsPerFrame() const { return millisecondsPerFrame_; }
    std::thread::id runningThread() const { return runningThread_; }

    // --- statistics: 0 off, 1 frame rate and free memory, 2 seconds per frame
    int displayStats() const { return displayStats_; }
    void setDisplayStats(int mode) { displayStats_ = mode; }
    void setDisplayFPS(bool on) { displayStats_ = on ? 1 : 0; }
    void showStats();
    void createFPSLabel();
    float frameRate() const { return frameRate_; }
    // The text the statistics label shows ("" until the first update).
    const std::string& statsText() const { return statsText_; }
    // The statistics label (from "fps_images.png"); null when the picture is missing.
    // Its picture is read when the label is first asked for or shown, so a run
    // without statistics never loads it.
    CCLabelAtlas* FPSLabel();

    // --- scenes (the switch happens at the next frame)
    CCScene* runningScene() const { return runningScene_; }
    void runWithScene(CCScene* scene);
    void pushScene(CCScene* scene);
    void replaceScene(CCScene* scene);
    void popScene();
    bool sendCleanupToScene() const { return sendCleanupToScene_; }
    // Number of scenes on the stack.
    uint32_t sceneStackDepth() const;
    CCNode* notificationNode() const { return notificationNode_; }
    void setNotificationNode(CCNode* node);
    // Tears the engine down: scenes, animation, caches and singletons, the view.
    virtual void end();

    // --- projection and sizes
    int projection() const { return projection_; }
    virtual void setProjection(int kind) {}
    CCProjectionProtocol* projectionDelegate() const { return projectionDelegate_; }
    // Retained when it is an object of the engine's object model.
    void setProjectionDelegate(CCProjectionProtocol* delegate);
    float getZEye() const;
    virtual void reshapeProjection(CGSize newWindowSize);
    CGSize winSize() const { return winSizeInPoints_; }
    CGSize winSizeInPixels() const { return winSizeInPixels_; }
    virtual CGPoint convertToGL(CGPoint uiPoint) const { return CGPointZero; }
    virtual CGPoint convertToUI(CGPoint glPoint) const { return CGPointZero; }

    // --- content scale (pixels per point)
    virtual float contentScaleFactor() const { return ccContentScaleFactor; }
    virtual void setContentScaleFactor(float scale) {}
    virtual bool enableRetinaDisplay(bool enabled) { return false; }

    // --- GL defaults
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);

    // Drops caches that can be rebuilt (memory warning).
    void purgeCachedData();

    static double getAvailableBytes();
    static double getAvailableKiloBytes();
    static double getAvailableMegaBytes();

    // Delta time of the current frame, in seconds.
    float dt = 0.0f;

protected:
    ~CCDirector() override;

    // The switch to nextScene_.
    void setNextScene();
    // Wall-clock seconds from the frame clock.
    static double now();
    // The next delta time counts from now.
    void markLastUpdate();

    EAGLView* openGLView_ = nullptr;  // owned
    double animationInterval_ = 1.0 / 60.0;
    double oldAnimationInterval_ = 1.0 / 60.0;
    int displayStats_ = 0;
    uint32_t frames_ = 0;
    uint32_t totalFrames_ = 0;
    float millisecondsPerFrame_ = 0.0f;
    float accumDt_ = 0.0f;
    float frameRate_ = 0.0f;
    std::string statsText_;
    CCLabelAtlas* FPSLabel_ = nullptr;  // owned
    bool FPSLabelDue_ = false;  // createFPSLabel asked for one not made yet
    bool isPaused_ = false;
    CCScene* runningScene_ = nullptr;     // owned
    CCNode* notificationNode_ = nullptr;  // owned
    CCScene* nextScene_ = nullptr;        // held by the stack
    bool sendCleanupToScene_ = false;
    CCArray* scenesStack_ = nullptr;      // owned
    double lastUpdate_ = 0.0;
    bool hasLastUpdate_ = false;  // no measurement yet: the first delta time is 0
    bool nextDeltaTimeZero_ = false;
    bool drawsFrames_ = true;
    int projection_ = kCCDirectorProjectionDefault;
    CCProjectionProtocol* projectionDelegate_ = nullptr;
    NSObject* projectionDelegateObject_ = nullptr;  // the retained side of projectionDelegate_
    CGSize winSizeInPoints_{};
    CGSize winSizeInPixels_{};
    std::thread::id runningThread_{};
};
