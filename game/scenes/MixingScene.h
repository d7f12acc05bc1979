#pragma once
// Third step of the making chain: stirring. The dough lies in the bowl with
// the pieces dropped in the ingredients scene; a finger put down on the dough
// and dragged turns the dough's top towards it, the pieces turn along and fade
// a little with every move. The 37th move finishes: a three-second spin, a
// "Mixing" caption with blinking dots, then an alert whose answer opens the
// shape scene. The ingredients are not kept in the cookie after mixing.
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "scenes/MakingScene.h"
#include "touch/TouchHandlerDelegate.h"

class CCLabelTTF;

class MixingScene : public MakingScene,
                    public CCSpriteTouchableTouchDelegate,
                    public TouchHandlerMovedDelegate,
                    public TouchHandlerEndedDelegate {
public:
    static constexpr const char* kSceneKey = "MixingScene";
    static MixingScene* node() { return makeScene<MixingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // Each armed move takes this much from the pieces' opacity; below
    // kFinishedAlpha the mixing is done (the 37th move).
    static constexpr float kAlphaPerMove = 1.5f;
    static constexpr float kFinishedAlpha = 200.0f;

    // --- a visit
    void loadSystem() override;
    void addPeripherals() override;
    void addSceneProps() override;
    void addButtons() override;
    // The dough in its colour, and the pieces the cookie holds, which the cookie then forgets.
    void addCookieToWorld(int doughId) override;
    // Joins the touch fan-out (the scene has no chooser to show).
    void showTable();
    // Draws one piece of the current ingredient at a random multiple of 45 degrees.
    void renderIngredients();

    // --- touches
    // A touch began on the dough: moves count from now until it ends.
    void _didTouchSprite(CCSpriteTouchable* sprite) override;
    void _touchMoved(CGPoint location) override;
    void _touchEnded(CGPoint location) override;

    // --- the end of mixing
    void ingredientsAction();
    void movingActionFunction();
    void moveTo1();
    void moveTo2();
    void moveTo3();
    void showAlert();
    // Any answer leads on to the shape scene.
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    // --- what a visit holds
    bool isArmed() const { return didTouchSprite_; }
    bool isFinished() const { return finished_; }
    float angle() const { return angle_; }
    float componentsAlpha() const { return componentsAlpha_; }
    const std::vector<CCSpriteTouchable*>& pieces() const { return componentsArray_; }
    const std::vector<std::string>& pieceRotations() const { return rotationArray_; }
    CCSpriteTouchable* loadingDot(int index) const;  // 1 to 3
    CCLabelTTF* hintLabel(int index) const;           // 1 or 2

protected:
    ~MixingScene() override;
    void removeSceneNodes() override;
    // Back leaves the touch fan-out first.
    void resetOnBack() override;

private:
    // The hint's two lines, one under the other, at one size that fits both
    // on the bar standing in `bar` left of the circle (world points).
    void placeHints(const CGRect& bar);
    void finishMixing();
    void resignTouches();
    void clearVisit();

    PlistValue ingredientsData_;
    std::vector<CCSpriteTouchable*> componentsArray_;  // retained
    std::vector<std::string> rotationArray_;
    bool didTouchSprite_ = false;
    bool finished_ = false;
    float angle_ = 0.0f;
    float componentsAlpha_ = 255.0f;
    CCSpriteTouchable* loadingArrow_ = nullptr;   // retained
    CCSpriteTouchable* loadingCircle_ = nullptr;  // retained
    CCSpriteTouchable* loadingDots_[3] = {};      // retained
    CCLabelTTF* titleBottom1_ = nullptr;          // retained
    CCLabelTTF* titleBottom2_ = nullptr;          // retained
    CGRect hintPlace_{};                          // where placeHints put them
    float barTop_ = 0;                            // the bar's upper edge, world points
};
