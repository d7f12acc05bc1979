/*
 * Sends the share scenes back to the scene that opened them and leaves a one-shot flag that the
 * eating scene reads at entry; it also places the brick-wall backdrop behind a scene.
 */
#include "scenes/ShareReturn.h"

#include <string>

#include "CCDirector.h"
#include "shell/SceneManager.h"
#include "touch/CCSpriteTouchable.h"

namespace {
constexpr int kBackdropTag = 7301;
bool gReturningToEating = false;
}  // namespace

bool returnToShareHost(SceneManager* manager) {
    if (!manager) return false;
    const std::string previous = manager->previousScene();
    // Any other previous scene leaves the scene unchanged and returns false.
    if (previous != "EatCookieScene" && previous != "CookieStorage") return false;
    // The flag is set before the change, so the eating scene finds it when it is entered.
    gReturningToEating = previous == "EatCookieScene";
    manager->changeSceneWithKey(previous);
    return true;
}

bool takeReturnToEating() {
    // Reads and clears the flag, so only the first entry after a way back sees true.
    const bool returning = gReturningToEating;
    gReturningToEating = false;
    return returning;
}

void addShareBackdrop(CCNode* scene) {
    if (!scene) return;
    // An earlier wall is removed first, so repeated calls leave exactly one.
    scene->removeChildByTag(kBackdropTag, true);
    CCSpriteTouchable* wall = CCSpriteTouchable::spriteWithAssetKey("bricksBG");
    if (!wall) return;
    const CGSize window = CCDirector::sharedDirector()->winSize();
    // The picture's own size: its content size already carries the asset's
    // scale (1.2 on tablets), which the scales below replace.
    const CGSize size = wall->textureRect().size;
    if (size.width <= 0 || size.height <= 0) return;
    wall->setAnchorPoint(CGPointMake(0, 0));
    wall->setPosition(CGPointMake(0, 0));
    // The scales stretch the wall to the window: a 160 by 240 picture in a 320 by 480 window gets
    // 2 and 2.
    wall->setScaleX(window.width / size.width);
    wall->setScaleY(window.height / size.height);
    scene->addChild(wall, -1, kBackdropTag);
}
