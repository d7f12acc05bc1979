/*
 * Builds the shape step on MakingScene. loadSystem reads the current shape id, or 1 when there is
 * no Shape component, builds the chooser at that id and draws the matching picture on a tray in
 * the dough's colour. Selecting an item redraws the picture and then stores the id in the Shape
 * component; back resets that component.
 */
#include "scenes/ChooseCookieShapeScene.h"

#include "CCLayer.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Shape.h"
#include "touch/CCSpriteTouchable.h"

namespace {

constexpr int kShapeTrayZ = 1, kShapeTrayTag = 5;
constexpr int kShapeZ = 3, kShapeTag = 7;

// w: window size; r as the frame's layout factor.
CGPoint shapeTrayPosition(const MakingDevice& d, CGSize w) {
    // On tablets, the y offset is scaled by the device's d.r(); phones use fixed offsets.
    if (d.tablet()) return d.largeMemory ? CGPointMake(w.width / 2 + 70, w.height / 2 + 90 * d.r())
                                         : CGPointMake(w.width / 2 + 430, w.height / 2 + 230 * d.r());
    if (d.deviceClass == 2 && !d.largeMemory) return CGPointMake(w.width / 2 + 130, w.height / 2 + 160);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

CGPoint shapePosition(const MakingDevice& d, CGSize w) {
    // On the middle of the tray as drawn (its box stands right of and above it).
    if (d.tablet()) return CGPointMake(w.width / 2 + 11, w.height / 2 + 147);
    // Both phones: the picture's cookie is centred on its canvas at either density.
    return CGPointMake(w.width / 2, w.height / 2 + 75);
}

}  // namespace

const MakingFrame& ChooseCookieShapeScene::makingFrame() const {
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Shape;
        f.chooserDataKey = "ChooseShape";
        f.chooserZ = 2, f.chooserTag = 1;
        f.worldZ = 1, f.worldTag = 0;
        f.nextFrameKey = "letsBakeIt";
        f.nextScene = "BakeCookieScene";
        f.backScene = "ChooseIngredientsScene";
        f.firstTitle = "choose cookie";
        f.secondTitle = "shape";
        f.components = {kDoughComponentKey, kShapeComponentKey};
        return f;
    }();
    return frame;
}

void ChooseCookieShapeScene::loadSystem() {
    note("loadSystem");
    chooseCookie();
    prepareDough(true);
    // Read once, so that the chooser and the picture start at the same id.
    const int shapeId = shape() ? shape()->shapeId() : 1;
    makeUIController();
    makeWorldLayer();
    makeChooser(shapeId);
    addChooserLayer();
    addWorldLayer();
    addUiToWorld();
    addCookieToWorld(shapeId);
}

void ChooseCookieShapeScene::addSceneProps() {
    if (CCSpriteTouchable* tray = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "tray")) {
        tray->setPosition(shapeTrayPosition(currentDevice(), windowSize_));
        worldLayer_->addChild(tray, kShapeTrayZ, kShapeTrayTag);
    }
}

void ChooseCookieShapeScene::addCookieToWorld(int shapeId) {
    if (!worldLayer_) return;
    // Both sheets are loaded on every call, so a redraw after a selection finds its frames without
    // loadSystem.
    AssetManager::addSpriteFramesFromPlistWithKey(kSheetShared);
    AssetManager::addSpriteFramesFromPlistWithKey(kSheetChooseDough);
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    setCookieSprite(nullptr);

    // Replaced on every call, so shapeData() matches the id last drawn even when no sprite could
    // be made.
    shapeData_ = config() ? config()->getShapeDataWithdId(shapeId) : PlistValue();
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(shapeData_["image"].asString());
    if (!sprite) return;
    if (Dough* d = dough()) sprite->setColor(d->color());
    const MakingDevice device = currentDevice();
    sprite->setPosition(shapePosition(device, windowSize_));
    // On tablets the sprite is drawn at scale 1.
    if (device.tablet()) sprite->setScale(1.0f);
    worldLayer_->addChild(sprite, kShapeZ, kShapeTag);
    setCookieSprite(sprite);
}

void ChooseCookieShapeScene::_didSelectItemInTable(int shapeId) {
    playSFX("itemSelectedEffect");
    // addCookieToWorld takes the id directly, so it can draw before the Shape component is
    // updated.
    addCookieToWorld(shapeId);
    if (Shape* s = shape()) s->setShapeId(shapeId);
}

void ChooseCookieShapeScene::resetOnBack() {
    if (Shape* s = shape()) s->resetComponent();
}
