#pragma once
// Scene transitions: a scene that stands in for the running scene for a fixed
// time, animating the outgoing scene (the director's running scene when the
// transition is made) and the incoming one with ordinary actions, and then
// handing over to the incoming scene through the director.
//
// Life of a transition: made (touch dispatch off) -> run by the director
// (onEnter enters the incoming scene; the subclass starts its actions) ->
// finish (both scenes reset to position (0, 0), scale 1, rotation 0, restored
// camera; the outgoing one hidden) -> setNewScene at the next scheduler tick
// (replaceScene with the incoming scene, touch dispatch on, outgoing visible
// again) -> onExit/cleanup at the director's next switch -> released.
//
// A transition made but never handed over (never run, or replaced before it
// finished) turns touch dispatch back on when it is destroyed, unless another
// such transition is still alive.

#include "CCScene.h"
#include "actions/CCAction.h"
#include "ccTypes.h"

class CCActionInterval;
class CCFiniteTimeAction;
class CCRenderTexture;

// Transitions that wrap their effect action in an ease.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

// Values of CCTransitionSceneOriented's orientation.
enum : int {
    kCCTransitionOrientationLeftOver = 0,
    kCCTransitionOrientationRightOver = 1,
    kCCTransitionOrientationUpOver = 0,
    kCCTransitionOrientationDownOver = 1,
};

// Tags of the children the fading transitions add.
inline constexpr int kCCTransitionFadeTag = int(0xFADEFADE);
inline constexpr int kCCTransitionRadialTag = 0xC001;

// The class factory every transition without an initialiser of its own uses.
#define CC_TRANSITION_FACTORY(Class)                                                        \
public:                                                                                     \
    static Class* transitionWithDuration(float duration, CCScene* scene) {                  \
        return cc_make<Class>([&](Class* t) { return t->initWithDuration(duration, scene); }); \
    }

class CCTransitionScene : public CCScene {
    CC_TRANSITION_FACTORY(CCTransitionScene)

public:
    // A nil scene, or the running scene as the incoming one, is a precondition failure.
    virtual bool initWithDuration(float duration, CCScene* scene);

    bool isTransitionScene() const override { return true; }

    // Sets inSceneOnTop_; the base puts the incoming scene on top.
    virtual void sceneOrder();
    // The scene below, then the one on top.
    void draw() override;
    // Resets both scenes and schedules the hand-over.
    virtual void finish();
    // The hand-over (scheduled; the elapsed time is ignored).
    virtual void setNewScene(float dt);
    virtual void hideOutShowIn();
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

    CCScene* inScene() const { return inScene_; }
    CCScene* outScene() const { return outScene_; }
    float duration() const { return duration_; }
    bool isInSceneOnTop() const { return inSceneOnTop_; }
    bool isSendCleanupToScene() const { return sendCleanupToScene_; }

protected:
    ~CCTransitionScene() override;

    // The finishing call at the end of a subclass's action sequence.
    CCFiniteTimeAction* finishAction();

    CCScene* inScene_ = nullptr;   // retained
    CCScene* outScene_ = nullptr;  // retained
    float duration_ = 0.0f;
    bool inSceneOnTop_ = false;
    bool sendCleanupToScene_ = false;

private:
    // Whether this transition still keeps touch dispatch off.
    bool holdsTouches_ = false;
};

class CCTransitionSceneOriented : public CCTransitionScene {
    CC_TRANSITION_FACTORY(CCTransitionSceneOriented)

public:
    static CCTransitionSceneOriented* transitionWithDuration(float duration, CCScene* scene, int orientation);
    bool initWithDuration(float duration, CCScene* scene, int orientation);
    using CCTransitionScene::initWithDuration;

    int orientation() const { return orientation_; }

protected:
    // The flip set-up shared by the six flip transitions: each scene turns for
    // half the duration with an orbit camera, the outgoing one away, then the
    // incoming one in.
    void flip(bool orientationTestHolds, float angleXIn, float angleXOut, bool zoom);

    int orientation_ = kCCTransitionOrientationLeftOver;
};

// Same-class factory for the oriented transitions.
#define CC_TRANSITION_ORIENTED_FACTORY(Class)                                                          \
    CC_TRANSITION_FACTORY(Class)                                                                       \
    static Class* transitionWithDuration(float duration, CCScene* scene, int orientation) {            \
        return cc_make<Class>([&](Class* t) { return t->initWithDuration(duration, scene, orientation); }); \
    }

// Both scenes spin; the outgoing one shrinks away, then the incoming one grows.
class CCTransitionRotoZoom : public CCTransitionScene {
    CC_TRANSITION_FACTORY(CCTransitionRotoZoom)
    void onEnter() override;
};

// The outgoing scene shrinks and jumps away; the incoming one jumps in and grows.
class CCTransitionJumpZoom : public CCTransitionScene {
    CC_TRANSITION_FACTORY(CCTransitionJumpZoom)
    void onEnter() override;
};

// The incoming scene moves in from the left over the still outgoing one.
class CCTransitionMoveInL : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionMoveInL)
    void onEnter() override;
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
    // Places the incoming scene where it starts.
    virtual void initScenes();
};

class CCTransitionMoveInR : public CCTransitionMoveInL {
    CC_TRANSITION_FACTORY(CCTransitionMoveInR)
    void initScenes() override;
};

class CCTransitionMoveInT : public CCTransitionMoveInL {
    CC_TRANSITION_FACTORY(CCTransitionMoveInT)
    void initScenes() override;
};

class CCTransitionMoveInB : public CCTransitionMoveInL {
    CC_TRANSITION_FACTORY(CCTransitionMoveInB)
    void initScenes() override;
};

// Both scenes slide together by the window size less half a point; the
// incoming one comes in from the left.
class CCTransitionSlideInL : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionSlideInL)
    void onEnter() override;
    void sceneOrder() override;
    virtual void initScenes();
    // A new move each call.
    virtual CCActionInterval* action();
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

class CCTransitionSlideInR : public CCTransitionSlideInL {
    CC_TRANSITION_FACTORY(CCTransitionSlideInR)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInT : public CCTransitionSlideInL {
    CC_TRANSITION_FACTORY(CCTransitionSlideInT)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

class CCTransitionSlideInB : public CCTransitionSlideInL {
    CC_TRANSITION_FACTORY(CCTransitionSlideInB)
    void sceneOrder() override;
    void initScenes() override;
    CCActionInterval* action() override;
};

// The outgoing scene shrinks towards its left third while the incoming one
// grows from its right third.
class CCTransitionShrinkGrow : public CCTransitionScene, public CCTransitionEaseScene {
    CC_TRANSITION_FACTORY(CCTransitionShrinkGrow)
    void onEnter() override;
    CCActionInterval* easeActionWithAction(CCActionInterval* action) override;
};

// Flips about the vertical axis (orientation right-over or left-over).
class CCTransitionFlipX : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionFlipX)
    void onEnter() override;
};

// Flips about the horizontal axis (orientation up-over or down-over).
class CCTransitionFlipY : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionFlipY)
    void onEnter() override;
};

// Flips about a diagonal.
class CCTransitionFlipAngular : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionFlipAngular)
    void onEnter() override;
};

// The flips with the outgoing scene shrinking to half and the incoming one growing back.
class CCTransitionZoomFlipX : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionZoomFlipX)
    void onEnter() override;
};

class CCTransitionZoomFlipY : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionZoomFlipY)
    void onEnter() override;
};

class CCTransitionZoomFlipAngular : public CCTransitionSceneOriented {
    CC_TRANSITION_ORIENTED_FACTORY(CCTransitionZoomFlipAngular)
    void onEnter() override;
};

// Fades the outgoing scene into a colour, then the colour into the incoming scene.
class CCTransitionFade : public CCTransitionScene {
public:
    // Black.
    static CCTransitionFade* transitionWithDuration(float duration, CCScene* scene);
    static CCTransitionFade* transitionWithDuration(float duration, CCScene* scene, ccColor3B color);
    bool initWithDuration(float duration, CCScene* scene, ccColor3B color);
    // Black.
    bool initWithDuration(float duration, CCScene* scene) override;

    void onEnter() override;
    void onExit() override;

    // The colour faded through; its alpha stays 0.
    ccColor4B color() const { return color_; }

protected:
    ccColor4B color_{0, 0, 0, 0};
};

// Photographs both scenes and fades the outgoing picture out over the
// incoming one; the live incoming scene is not drawn until the hand-over. The
// frame that enters the incoming scene builds it; the pictures are taken in the
// next two frames, one a frame (the outgoing scene shown as it is meanwhile),
// then the fade runs its whole duration.
class CCTransitionCrossFade : public CCTransitionScene {
    CC_TRANSITION_FACTORY(CCTransitionCrossFade)
    // Only the pictures are shown.
    void draw() override;
    void onEnter() override;
    void onExit() override;
    // Lets go of the two window-sized pictures kept between cross-fades (the
    // director's end, while its GL context is still there).
    static void purgeSharedPictures();
    // Makes one of those pictures if one is missing (or is not the window's
    // size), so that a scene can have them made in quiet frames rather than
    // in the frames of a change. Answers whether one is still missing.
    static bool prepareSharedPicture();

protected:
    ~CCTransitionCrossFade() override;

    // Takes the next picture, one a frame.
    void update(float dt) override;

private:

    // When the pictures could not be taken the live scenes are drawn instead.
    bool picturesTaken_ = false;
    bool takingPictures_ = false;
    CCRenderTexture* inPicture_ = nullptr;   // retained, from the shelf
    CCRenderTexture* outPicture_ = nullptr;  // retained, from the shelf
};

// Wipes the outgoing scene's picture away counter-clockwise around the centre,
// uncovering the live incoming scene.
class CCTransitionRadialCCW : public CCTransitionScene {
    CC_TRANSITION_FACTORY(CCTransitionRadialCCW)
    void sceneOrder() override;
    void onEnter() override;
    void onExit() override;

protected:
    virtual bool clockWise() const { return false; }
};

class CCTransitionRadialCW : public CCTransitionRadialCCW {
    CC_TRANSITION_FACTORY(CCTransitionRadialCW)

protected:
    bool clockWise() const override { return true; }
};
