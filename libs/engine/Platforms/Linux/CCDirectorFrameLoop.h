#pragma once
// The director's frame loop on this platform: the frame itself, the
// projections, the content scale, hooking up the GL view and converting points
// between UIKit (origin top left) and GL (origin bottom left); and its
// display-link form, which draws a frame every floor(animationInterval x 60)
// screen refreshes. The class names are the engine's API names, kept as they
// are although the platform is Linux.
#include "CCDirector.h"

class CADisplayLink;

class CCDirectorIOS : public CCDirector {
public:
    bool init() override;

    void drawScene() override;
    void setProjection(int kind) override;
    // Sizes come from the view's bounds; the argument is not used.
    void reshapeProjection(CGSize newWindowSize) override;
    // Also makes the shared touch dispatcher the view's touch delegate and turns its dispatch on.
    void setOpenGLView(EAGLView* view) override;
    // Removes every touch delegate first.
    void end() override;

    CGPoint convertToGL(CGPoint uiPoint) const override;
    CGPoint convertToUI(CGPoint glPoint) const override;

    float contentScaleFactor() const override { return ccContentScaleFactor; }
    void setContentScaleFactor(float scale) override;
    // Answers false when the screen has no double resolution.
    bool enableRetinaDisplay(bool enabled) override;
    bool isContentScaleSupported() const { return isContentScaleSupported_; }

protected:
    ~CCDirectorIOS() override = default;
    void updateContentScaleFactor();

    bool isContentScaleSupported_ = false;
};

class CCDirectorDisplayLink : public CCDirectorIOS {
public:
    void startAnimation() override;
    void stopAnimation() override;
    // Restarts a running display link so the new frame interval applies.
    void setAnimationInterval(double seconds) override;
    // Called by the display link.
    void mainLoop(NSObject* sender);
    CADisplayLink* displayLink() const { return displayLink_; }

protected:
    ~CCDirectorDisplayLink() override;

private:
    CADisplayLink* displayLink_ = nullptr;  // owned
};
