#pragma once
// Last step of the making chain: toppings placed on the cookie. A tap counts
// only inside the cookie's outline (CookieHitShapes); dragging after the tap
// turns the topping just placed to face the finger, and the next topping
// starts at that angle. Undo removes the newest topping; next stores every
// topping as {"id", "position" "{x, y}", "rotation" "%f"} in the Toppings
// component, which a later visit shows again.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "model/Food.h"
#include "scenes/MakingScene.h"
#include "touch/TouchHandlerDelegate.h"

class CookieHitShapes;

class ChooseToppingScene : public MakingScene,
                           public CCSpriteTouchableLocationDelegate,
                           public TouchHandlerMovedDelegate,
                           public TouchHandlerEndedDelegate {
public:
    static constexpr const char* kSceneKey = "ChooseToppings";
    static ChooseToppingScene* node() { return makeScene<ChooseToppingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    const MakingFrame& makingFrame() const override;

    // The catalogue key of the topping to place for an entry: an entry with
    // variants ("hasSubToppings") names variant k = 1 + random mod (s - 1) of
    // its s = "subToppings" as "id_k"; with fewer than two variants, or none,
    // the entry's own id.
    static std::string placedToppingKey(const PlistValue& entry, uint32_t random);

    void loadSystem() override;
    void cleanScene() override;
    // Registers the scene with the touch handler once it is fully on screen.
    void onEnterTransitionDidFinish() override;
    void addSceneProps() override;

    // The frosted cookie (the last frosting picture) or the plain tinted shape,
    // then the stored toppings.
    void addCookieToWorld(int itemId = 0) override;
    // Shows one stored topping record and takes it into the lists.
    void renderAddedToppings(const FoodRecord& record);
    // Places the chosen topping at a GL point.
    void addToppings(CGPoint location);
    void saveToppings();
    void undo(NSObject* sender) override { undoToppings(sender); }
    void undoToppings(NSObject* sender);
    void moveToNextScene(NSObject* sender) override;

    // --- touches
    // A tap inside the cookie's picture (GL point): placed when inside the outline.
    void _didTouchSprite(CCSpriteTouchable* sprite, CGPoint glLocation) override;
    void _touchMoved(CGPoint location) override;
    void _touchEnded(CGPoint location) override;
    void _didSelectItemInTable(int itemId) override;

    // --- what a visit holds
    size_t toppingCount() const { return toppingsArray_.size(); }
    const std::vector<std::string>& toppingIds() const { return toppingsId_; }
    const std::vector<std::string>& toppingPositions() const { return toppingsPosition_; }
    const std::vector<std::string>& toppingRotations() const { return toppingsRotation_; }
    // The sprite of topping i (oldest first), or null.
    CCSpriteTouchable* toppingSprite(size_t i) const { return i < toppingsArray_.size() ? toppingsArray_[i] : nullptr; }
    float angle() const { return angle_; }
    bool didTapCookie() const { return didTapCookie_; }
    CookieHitShapes* hitShapes() const { return hitShapes_; }

protected:
    ~ChooseToppingScene() override;

    void saveBeforeNext() override;
    void resetOnBack() override;

private:
    void buildHitShapes();
    void freeHitShapes();
    void resignTouches();
    void removeToppingSprites();
    CCSpriteTouchable* toppingSpriteFor(const PlistValue& entry, CGPoint position, float rotation);
    // The frosted cookie or the plain one, placed (autoreleased), or null.
    CCSpriteTouchable* makeCookie();
    // Puts the cookie (or none) on the plate as the one toppings go on.
    void showCookie(CCSpriteTouchable* cookie);
    // While the painted picture shown is still being encoded: once it is
    // known not to be kept, the cookie shown becomes the one that is.
    void checkPaintedCookie(float dt);

    bool didTapCookie_ = false;
    float angle_ = 0;
    PlistValue toppingsData_;
    CookieHitShapes* hitShapes_ = nullptr;             // retained
    std::vector<CCSpriteTouchable*> toppingsArray_;    // retained
    std::vector<std::string> toppingsId_;
    std::vector<std::string> toppingsPosition_;
    std::vector<std::string> toppingsRotation_;
};
