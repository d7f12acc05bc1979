/*
 * Builds the credits scene: a background picture, a disabled arrow picture and a "Back" word, each
 * in its own tagged layer. The word's action plays the tap sound and changes to the options scene.
 * When the arrow exists, the word is re-laid as a single-line label standing to the arrow's left,
 * and the two are joined so the arrow answers as the word does. `cleanScene` removes every child
 * and then drops unused assets.
 */
#include "scenes/CreditScene.h"

#include "CCLabelTTF.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "device/UIDevice.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/CaptionTarget.h"

namespace {
const ccColor3B kCreditMenuColor{159, 39, 38};

}  // namespace

void CreditScene::loadSystem() {
    note("loadSystem");
    AssetManager::addSpriteSheetWithKey(kSheetShared);
    const int deviceClass = AssetManager::sharedInstance()->deviceResolution();
    const bool tablet = deviceClass == kAssetDeviceTablet;
    const bool chinese = isChinese();

    if (CCSpriteTouchable* bg = CCSpriteTouchable::spriteWithAssetKey("creditsBG")) {
        bg->setAnchorPoint(CGPointMake(0, 0));
        bg->setPosition(CGPointZero);
        // The tablet stretches the background unevenly, by 1.2 across and 1.067 up.
        if (tablet) {
            bg->setScaleX(1.2f);
            bg->setScaleY(1.067f);
        }
        addChild(bg, 0, kBackgroundTag);
    }

    // Menus stand at the window's centre: item positions are offsets from it.
    CCSpriteTouchable* normal = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "back");
    CCSpriteTouchable* selected = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "back");
    // The icon menu is added under its tag even when the arrow frames are missing, so `cleanScene`
    // always finds it.
    CCMenu* iconMenu = CCMenu::menuWithItems({});
    CCMenuItemSprite* icon = nullptr;
    if (normal && selected) {
        icon = CCMenuItemSprite::itemFromNormalSprite(normal, selected);
        icon->setPosition(tablet ? CGPointMake(-140, -450) : CGPointMake(-80, -210));
        // No action: it must not claim the taps meant for "Back" under it.
        icon->setIsEnabled(false);
        iconMenu->addChild(icon);
    } else {
        NSLog("CreditScene: no frame back of %s", kSheetShared);
    }
    addChild(iconMenu, 1, kBackIconMenuTag);

    CCMenu* textMenu = CCMenu::menuWithItems({});
    CCLabelTTF* label =
        CCLabelTTF::labelWithString(NSBundle::mainBundle().localizedStringForKey("Back", "", ""),
                                    tablet ? CGSizeMake(210, 65) : CGSizeMake(100, 30), kCCTextAlignmentCenter, kFont,
                                    tablet ? 35 : 16);
    if (label) {
        CCMenuItemLabel* back = CCMenuItemLabel::itemWithLabel(label, [this](NSObject* s) { backToOptions(s); });
        // With anchor (0, 0), the position below is the label's bottom-left corner.
        back->setAnchorPoint(CGPointMake(0, 0));
        CGPoint p = CGPointMake(-135, -235);
        // Device class 2 with Chinese text raises the word by ten points. A tablet then replaces
        // the position entirely, with a higher spot for Chinese on high-memory devices.
        if (deviceClass == 2 && chinese) p = CGPointMake(-135, -225);
        if (tablet) p = AssetManager::hasHighMemory() && chinese ? CGPointMake(-250, -480) : CGPointMake(-250, -500);
        back->setPosition(p);
        // The arrow stands where the word would be: the word goes left of it.
        if (icon) {
            // The new label has no fixed box, so its content size is the word's own width.
            // Example: an arrow at x -160 and a 60-point word put the word at x -224.
            CCLabelTTF* word = CCLabelTTF::labelWithString(label->string(), kFont, label->fontSize());
            back->setLabel(word);
            const CGRect arrow = icon->boundingBox();
            back->setPosition(CGPointMake(arrow.origin.x - 4 - word->contentSize().width,
                                          arrow.origin.y + (arrow.size.height - word->contentSize().height) / 2));
        }
        textMenu->addChild(back);
    }
    // The colour is set on the text menu, not on the label.
    textMenu->setColor(kCreditMenuColor);
    addChild(textMenu, 2, kBackTextMenuTag);
    // The arrow answers as its word does.
    if (icon && textMenu->children() && textMenu->children()->count() > 0)
        CaptionTarget::join(icon, static_cast<CCMenuItem*>(textMenu->children()->objectAtIndex(0)));
}

void CreditScene::backToOptions(NSObject*) {
    // The sound and the scene change are each skipped when there is no scene manager.
    if (sceneManager() && sceneManager()->soundManager()) sceneManager()->soundManager()->playSFX("tappingEffect");
    if (sceneManager()) sceneManager()->changeSceneWithKey("OptionScene");
}

void CreditScene::cleanScene() {
    note("cleanScene");
    // The tagged nodes go first. The later call then removes any child still left.
    for (int tag : {kBackgroundTag, kBackIconMenuTag, kBackTextMenuTag}) removeChildByTag(tag, true);
    removeAllChildrenWithCleanup(true);
    // Unused assets are dropped only after the nodes that used them are gone.
    AssetManager::removedAllUnused();
}
