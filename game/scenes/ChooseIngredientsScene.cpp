/*
 * Builds the ingredients step: a tinted dough sprite sits in a bowl in the world layer, and each
 * tap on the dough drops one piece of the current ingredient. Pieces and their ids sit in two
 * parallel vectors, so undo pops both ends together. When the scene opens, ingredients the cookie
 * already holds are drawn again and the component is emptied. At next, saveIngredients appends
 * every id back into it, and going back empties it.
 */
#include "scenes/ChooseIngredientsScene.h"

#include "CCLayer.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Ingredients.h"
#include "shell/GameRandom.h"
#include "touch/CCSpriteTouchable.h"

namespace {

// Bowl at Z 0 lies under the dough at Z 1, and pieces at Z 3 lie over both; tag 4 lets
// removeSceneNodes find the bowl.
constexpr int kBowlDoughZ = 1, kBowlZ = 0, kBowlTag = 4;
constexpr int kPieceZ = 3;

// Dough and bowl by device class and memory (w: window size).
CGPoint bowlDoughPosition(const MakingDevice& d, CGSize w) {
    // Phones that are neither tablets nor class 2 without large memory use the window centre
    // raised by 65, e.g. a 480x320 window gives (240, 225).
    if (d.tablet()) return d.largeMemory ? CGPointMake(w.width / 2 + 50, w.height / 2 + 90 * d.r())
                                         : CGPointMake(w.width / 2 + 290, w.height / 2 + 210 * d.r());
    if (d.deviceClass == 2 && !d.largeMemory) return CGPointMake(w.width / 2 + 90, w.height / 2 + 150);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

// Matches bowlDoughPosition except for small offsets in the tablet and class-2 cases, so the dough
// sits inside the bowl.
CGPoint bowlPosition(const MakingDevice& d, CGSize w) {
    if (d.tablet()) return d.largeMemory ? CGPointMake(w.width / 2 + 40, w.height / 2 + 90 * d.r())
                                         : CGPointMake(w.width / 2 + 320, w.height / 2 + 225 * d.r());
    if (d.deviceClass == 2 && !d.largeMemory) return CGPointMake(w.width / 2 + 95, w.height / 2 + 160);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

}  // namespace

const MakingFrame& ChooseIngredientsScene::makingFrame() const {
    // Built once on the first call and shared by every instance of the scene.
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Ingredients;
        f.chooserDataKey = "ChooseIngredientsScene";
        f.chooserZ = 1, f.chooserTag = 2;
        f.worldZ = 2, f.worldTag = 1;
        f.nextFrameKey = "letsMixIt";
        f.nextScene = "MixingScene";
        f.backScene = "ChooseDoughScene";
        f.firstTitle = "choose";
        f.secondTitle = "ingredients";
        f.hasUndo = true;
        f.colourDoughAtLoad = false;
        f.components = {kDoughComponentKey, kIngredientComponentKey};
        return f;
    }();
    return frame;
}

// Drops the retains the piece vector holds.
ChooseIngredientsScene::~ChooseIngredientsScene() { clearPieces(); }

// Releases each retained piece and empties both vectors together so their indices stay matched.
void ChooseIngredientsScene::clearPieces() {
    for (CCSpriteTouchable* piece : ingredientsArray_) piece->release();
    ingredientsArray_.clear();
    ingredientsId_.clear();
}

// Constant 1, the same id addCookieToWorld makes current at its end.
int ChooseIngredientsScene::currentItem() const { return 1; }

void ChooseIngredientsScene::addCookieToWorld(int) {
    clearPieces();
    AssetManager::addSpriteSheetWithKey(kSheetShared);
    Dough* d = dough();
    // The colour is recomputed from the dough's own id before the sprite is tinted with it.
    if (d) d->setDoughColor(d->doughId());
    const MakingDevice device = currentDevice();

    if (CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "mixDough")) {
        sprite->setAnchorPoint(CGPointMake(0.5f, 0.5f));
        if (d) sprite->setColor(d->color());
        // Taps on the dough reach _didTouchSprite through this delegate.
        sprite->setDelegate(this);
        sprite->setPosition(bowlDoughPosition(device, windowSize_));
        worldLayer_->addChild(sprite, kBowlDoughZ, kMakingCookieSpriteTag);
        setCookieSprite(sprite);
    }
    if (CCSpriteTouchable* bowl = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "bowl")) {
        bowl->setAnchorPoint(CGPointMake(0.5f, 0.5f));
        bowl->setPosition(bowlPosition(device, windowSize_));
        worldLayer_->addChild(bowl, kBowlZ, kBowlTag);
    }

    // A cookie that already holds ingredients shows them; the cookie gets
    // them back on next.
    if (Ingredients* held = ingredients()) {
        std::vector<std::string> ids = held->ingredientsArray();
        if (!ids.empty()) {
            for (const std::string& id : ids) {
                // Each held id string is parsed to an int and made current, then drawn; with no
                // config the data is empty.
                ingredientsData_ = config() ? config()->getIngredientsDataWithId(int(PlistValue(id).asInt()))
                                            : PlistValue();
                renderIngredients();
            }
            // saveIngredients appends, so clearing here keeps restored ids from being stored
            // twice.
            held->resetComponent();
        }
    }
    // After restoring, the current ingredient is always id 1, whatever was drawn last.
    ingredientsData_ = config() ? config()->getIngredientsDataWithId(1) : PlistValue();
}

void ChooseIngredientsScene::_didSelectItemInTable(int ingredientId) {
    playSFX("itemSelectedEffect");
    // Only changes what the next tap drops; nothing is placed here.
    ingredientsData_ = config() ? config()->getIngredientsDataWithId(ingredientId) : PlistValue();
}

void ChooseIngredientsScene::_didTouchSprite(CCSpriteTouchable*) {
    playSFX("addIngredientEffect");
    renderIngredients();
}

void ChooseIngredientsScene::renderIngredients() {
    // Without a world layer no piece is made and no random number is drawn.
    if (!worldLayer_) return;
    // The number is drawn even when the sprite below cannot be made.
    uint32_t n = GameRandom::shared().next();
    CCSpriteTouchable* piece = CCSpriteTouchable::spriteWithAssetKey(ingredientsData_["image"].asString());
    if (!piece) return;
    const MakingDevice device = currentDevice();
    // Turned about the dough's middle: it lands on the dough, never on the
    // bowl's rim or the spoon.
    piece->setPosition(bowlDoughPosition(device, windowSize_));
    // n & 7 gives 0 to 7 steps of 45 degrees, e.g. n = 13 gives 5, so 225 degrees.
    piece->setRotation(float(n & 7) * 45.0f);
    if (device.tablet()) {
        // Our pictures spread their pieces over the whole picture: centred
        // (also on the phones), at scale 1.0, they all lie on the dough.
        piece->setScale(1.0f);
    }
    worldLayer_->addChild(piece, kPieceZ);
    // The retain is dropped by undo or clearPieces; the id is pushed in the same step so both
    // vectors keep one entry per piece.
    ingredientsArray_.push_back(ns_retain(piece));
    ingredientsId_.push_back(int(ingredientsData_["id"].asInt()));
}

void ChooseIngredientsScene::undo(NSObject*) {
    playSFX("tappingEffect");
    // With no pieces only the sound plays.
    if (ingredientsArray_.empty()) return;
    CCSpriteTouchable* newest = ingredientsArray_.back();
    if (worldLayer_) worldLayer_->removeChild(newest, true);
    newest->release();
    ingredientsArray_.pop_back();
    ingredientsId_.pop_back();
}

void ChooseIngredientsScene::saveIngredients() {
    Ingredients* held = ingredients();
    if (!held) return;
    // Ids are appended in placement order; the same ingredient placed twice adds two entries.
    for (int id : ingredientsId_) held->addIngredients(id);
}

void ChooseIngredientsScene::saveBeforeNext() { saveIngredients(); }

void ChooseIngredientsScene::resetOnBack() {
    // Going back discards every ingredient the cookie held.
    if (Ingredients* held = ingredients()) held->resetComponent();
}

void ChooseIngredientsScene::removeSceneNodes() {
    // Each piece and the bowl leave the layer first, then clearPieces drops the retains.
    for (CCSpriteTouchable* piece : ingredientsArray_) piece->removeFromParentAndCleanup(true);
    worldLayer_->removeChildByTag(kBowlTag, true);
    clearPieces();
}
