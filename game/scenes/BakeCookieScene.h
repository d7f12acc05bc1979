#pragma once
// Fifth step of the making chain: baking. An oven with a kitchen-timer dial
// stands in front of the raw cookie. A finger put down on the dial (or the
// cookie) and dragged around snaps the dial to one of seven 45-degree steps;
// on release the step's tint is written into the cookie, the dial zooms away
// and unwinds for as many seconds as the step, and an alert leads on to the
// frosting scene.
#include "foundation/PlistValue.h"
#include "scenes/MakingScene.h"
#include "touch/TouchHandlerDelegate.h"

class CCLabelTTF;

class BakeCookieScene : public MakingScene,
                        public CCSpriteTouchableTouchDelegate,
                        public TouchHandlerMovedDelegate,
                        public TouchHandlerEndedDelegate {
public:
    static constexpr const char* kSceneKey = "BakeCookieScene";
    static BakeCookieScene* node() { return makeScene<BakeCookieScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // --- the dial's steps
    // The step (1 to 7) a finger angle snaps to; see fingerAngle.
    static int32_t ovenStepForAngle(float angle);
    // The darkening divisor of a step: 1.2 in single precision, plus 0.1 per
    // step after the first, each sum taken in double and narrowed again.
    static float bakeDivisor(int32_t step);
    // The tint offset of one colour channel baked at a step (zero or negative).
    static int32_t bakeTint(float channel, int32_t step);

    // --- a visit
    void loadSystem() override;
    // The oven, the timer face and the dial.
    void addOven();
    void addPeripherals() override;
    void addSceneProps() override;
    void addButtons() override;
    // The raw cookie in the shape's picture and the dough's colour, under the oven.
    void addCookieToWorld(int shapeId) override;
    void loadTouchHandler();

    // Snaps the dial to the step of the angle and keeps the step.
    void setOvenTimer(float angle);
    // Writes the tint of the chosen step into the cookie.
    void bakeCookie();
    // The dial has unwound: the end alert.
    void cookieBaked();

    // --- touches
    // The dial or the cookie was touched: the touch may turn the dial.
    void _didTouchSprite(CCSpriteTouchable* sprite) override;
    void _touchMoved(CGPoint location) override;
    // Bakes when the armed touch has moved.
    void _touchEnded(CGPoint location) override;
    // Any answer leads on to the frosting scene.
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    // --- what a visit holds
    int32_t ovenTimer() const { return ovenTimer_; }
    bool didTapDial() const { return didTapDial_; }
    bool didTouchMoved() const { return didTouchMoved_; }
    CCSpriteTouchable* dial() const { return dial_; }
    CCSpriteTouchable* dialTimer() const { return dialTimer_; }

protected:
    ~BakeCookieScene() override;
    void removeSceneNodes() override;
    // Back leaves the touch fan-out.
    void resetOnBack() override;

private:
    void clearVisit();

    PlistValue doughColorData_;
    PlistValue shapeData_;
    CCSpriteTouchable* dial_ = nullptr;       // retained
    CCSpriteTouchable* dialTimer_ = nullptr;  // retained
    CCSpriteTouchable* oven_ = nullptr;       // retained
    CCLabelTTF* hint_ = nullptr;              // the world layer's, while the furniture is built
    bool didTapDial_ = false;
    bool didTouchMoved_ = false;
    int32_t ovenTimer_ = 0;
};
