/*
 * Runs the mixing step of cookie making. It lays out the bowl, hint bar, dough and ingredient
 * pieces, then lets the player turn the dough by dragging it, fading the pieces a little on each
 * move until the mix is done. loadSystem sets up a visit in a fixed order. The touch callbacks
 * share didTouchSprite_, angle_ and componentsAlpha_; once the alpha drops below kFinishedAlpha,
 * finishMixing disables input and starts a timed spin. During the spin, actions and run-loop
 * callbacks blink the loading dots, and then an alert leads to the shape scene. Retained pointers
 * are released by clearVisit, which both removeSceneNodes and the destructor call.
 */
#include "scenes/MixingScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/CookiesConfig.h"
#include "foundation/NSRunLoop.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Ingredients.h"
#include "scenes/FingerAngle.h"
#include "shell/GameRandom.h"
#include "shell/GameText.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/TouchHandler.h"
#include "ui/CaptionLines.h"
#include "ui/UIController.h"

namespace {

// The sheet from which the loading dots, arrow and circle are taken.
constexpr const char* kSheetMenu = "menuScene";

// World layer z-orders and tags.
constexpr int kMixingDoughZ = 2, kDoughTag = 6;
constexpr int kMixingPieceZ = 3;
constexpr int kMixingBowlZ = 1, kMixingBowlTag = 2;
constexpr int kMixingBarZ = 1, kMixingBarTag = 3;
constexpr int kCircleZ = 2, kCircleTag = 4;
// Each dot uses its z-order as its tag as well, so the three dots have tags 12, 13 and 14.
constexpr int kDotZ[3] = {12, 13, 14};
constexpr int kMixingArrowMenuZ = 1, kMixingArrowMenuTag = 5;
constexpr int kMixingLabelMenuZ = 2, kMixingLabelMenuTag = 20;
constexpr int kMixingTopArcZ = 1, kMixingTopArcTag = 19;
// addPeripherals counts on from this tag: the two titles get 15 and 16, and the two hint lines get
// 17 and 18.
constexpr int kLabelZ = 5, kFirstLabelTag = 15;
// On the scene itself.
constexpr int kProgressArrowZ = 1, kProgressArrowTag = 7;
constexpr int kProgressCircleZ = 10, kProgressCircleTag = 8;

// The spin that ends mixing, and when the dots blink during it.
constexpr float kSpinSeconds = 3.0f;
// Three full turns in three seconds. While they fade, the pieces turn the same amount the other
// way.
constexpr float kSpinDegrees = 1080.0f;

// Tablets with at least this much memory (MB) get the larger bowl and dough.
constexpr int kLargeTabletMemory = 266;

bool largeTablet() { return AssetManager::memoryFigure() >= kLargeTabletMemory; }

// Returns null when the frame cannot be made, so callers add the picture only if it exists. With
// the anchor at the lower-left corner, the position is that corner.
CCSpriteTouchable* framePicture(const char* sheet, const char* frame, CGPoint position) {
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(sheet, frame);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(CGPointMake(0, 0));
    sprite->setPosition(position);
    return sprite;
}

}  // namespace

const MakingFrame& MixingScene::makingFrame() const {
    // Built once, on the first call, and shared by every MixingScene. Back returns to
    // ChooseIngredientsScene.
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Mixing;
        f.worldZ = 1, f.worldTag = 0;
        f.backScene = "ChooseIngredientsScene";
        f.components = {kDoughComponentKey, kIngredientComponentKey};
        return f;
    }();
    return frame;
}

// Releases whatever the visit still retains, as removeSceneNodes also does.
MixingScene::~MixingScene() { clearVisit(); }

// ---------------------------------------------------------------- a visit

void MixingScene::loadSystem() {
    note("loadSystem");
    windowSize_ = CCDirector::sharedDirector()->winSize();
    // The order matters. The cookie and dough are chosen before the world is built.
    // addCookieToWorld must come after the world layer exists, because it returns at once without
    // one.
    chooseCookie();
    prepareDough(true);
    didTouchSprite_ = false;
    finished_ = false;
    makeUIController();
    makeWorldLayer();
    addWorldLayer();
    addUiToWorld();
    // Falls back to dough id 1 when there is no dough, although addCookieToWorld ignores the id.
    addCookieToWorld(dough() ? dough()->doughId() : 1);
    // Touches are registered last, after the dough sprite is in place.
    showTable();
}

void MixingScene::placeHints(const CGRect& bar) {
    // As wide as the bar left of the circle leaves, between its borders.
    const bool tablet = currentDevice().tablet();
    const CGRect inside = MakingSceneLayout::barInside(bar);
    // On phones the hint area is x 6 with width 190; on tablets it is x 24 with width 406.
    // barInside supplies the cream's y and height.
    const float left = tablet ? 24 : 6, right = tablet ? 430 : 196;
    hintPlace_ = CGRectMake(left, inside.origin.y, right - left, inside.size.height);

    CCLabelTTF* hints[2] = {titleBottom1_, titleBottom2_};
    // The two lines are fitted as one block, as wide as the wider label and as high as both
    // stacked, so they share one scale.
    float widest = 0, height = 0;
    for (CCLabelTTF* label : hints) {
        if (!label) continue;
        widest = std::max(widest, label->contentSize().width);
        height += label->contentSize().height;
    }
    const MakingSceneLayout::Fit fit = MakingSceneLayout::fitInto(CGSizeMake(widest, height), hintPlace_);
    // Starts at the block's top edge and steps down by each scaled height, so each centre sits
    // half its height below the running top. Example: two labels 20 high at scale 0.5 around
    // centre y 50 start from top 60 and land at y 55 and 45.
    float top = fit.centre.y + height * fit.scale / 2;
    for (CCLabelTTF* label : hints) {
        if (!label) continue;
        const float h = label->contentSize().height * fit.scale;
        label->setScale(fit.scale);
        label->setPosition(CGPointMake(fit.centre.x, top - h / 2));
        top -= h;
    }
}

void MixingScene::showTable() {
    // Does nothing when there is no touch handler.
    if (TouchHandler* handler = touchHandler()) handler->registerTouch(this, 0, false);
}

void MixingScene::addPeripherals() {
    AssetManager::addSpriteFramesFromPlistWithKey(kSheetShared);
    const MakingDevice device = currentDevice();
    const bool tablet = device.tablet();
    const bool chinese = device.chinese;

    // The same arc positions as the topArc in MakingSceneLayout::forScene, placed directly here.
    if (CCSpriteTouchable* arc = framePicture(kSheetShared, "pinkTopArc", tablet ? CGPointMake(0, 820) : CGPointMake(0, 390)))
        worldLayer_->addChild(arc, kMixingTopArcZ, kMixingTopArcTag);

    const CGSize titleBox = tablet ? CGSizeMake(400, 150) : CGSizeMake(200, 70);
    // Berry and dark words, bare on the awning's stripes.
    struct Title {
        const char* key;
        CGPoint position;
        ccColor3B colour;
    };
    const Title titles[] = {
        {"let's     it", tablet ? CGPointMake(480, 940) : CGPointMake(205, 438),
         kAwningFirstWord},
        {"mix", tablet ? CGPointMake(chinese ? 553 : 568, 940) : CGPointMake(chinese ? 243 : 253, 438),
         kAwningDarkWord},
    };
    int tag = kFirstLabelTag;
    for (const Title& t : titles) {
        // The tag is taken before the label is made, so a failed label still uses up its tag and
        // the later tags stay fixed.
        int thisTag = tag++;
        CCLabelTTF* label =
            CCLabelTTF::labelWithString(localized(t.key), titleBox, kCCTextAlignmentLeft, kFont, float(fontSize1_));
        if (!label) continue;
        label->setColor(t.colour);
        label->setPosition(t.position);
        worldLayer_->addChild(label, kLabelZ, thisTag);
    }

    // The two hint lines, each a label of its own size (a box per line
    // wrapped each onto the other); placeHints puts them on the bar.
    const char* hintKeys[2] = {"*drag the dough", "clockwise to mix"};
    for (int i = 0; i < 2; ++i) {
        int thisTag = tag++;
        // No box is given, so each label's content size fits its own text; placeHints fits and
        // stacks the labels by those sizes.
        CCLabelTTF* label = CCLabelTTF::labelWithString(localized(hintKeys[i]), kFont, float(fontSize2_));
        if (!label) continue;
        label->setColor(darkWordColour(tablet));
        worldLayer_->addChild(label, kLabelZ, thisTag);
        // Kept in titleBottom1_ or titleBottom2_, which placeHints and finishMixing use and
        // clearVisit releases.
        ns_assign(i == 0 ? titleBottom1_ : titleBottom2_, label);
    }
}

void MixingScene::addSceneProps() {
    AssetManager::addSpriteSheetWithKey(kSheetMenu);
    const MakingDevice device = currentDevice();
    const bool tablet = device.tablet();
    const float r = device.r();

    // On tablets the bowl's x is 70 * 2.1 = 147 when largeTablet() holds and 60 * 2.1 = 126
    // otherwise. Phones use (55, 168).
    CGPoint bowlAt = tablet ? CGPointMake((largeTablet() ? 70 : 60) * r, 168 * r) : CGPointMake(55, 168);
    if (CCSpriteTouchable* bowl = framePicture(kSheetShared, "bowl", bowlAt))
        worldLayer_->addChild(bowl, kMixingBowlZ, kMixingBowlTag);
    if (CCSpriteTouchable* bar = framePicture(kSheetShared, "bgBar", CGPointMake(0, 40 * r))) {
        worldLayer_->addChild(bar, kMixingBarZ, kMixingBarTag);
        // Its content size is the drawn one (the asset's scale applied), from its corner.
        const CGRect drawn{bar->position(), bar->contentSize()};
        // Positions whichever hint labels exist at this point and skips any that are null.
        placeHints(drawn);
        // addButtons moves the Back label only when barTop_ is above 0.
        barTop_ = CGRectGetMaxY(drawn);
    }
    if (CCSpriteTouchable* circle =
            framePicture(kSheetShared, "circle", tablet ? CGPointMake(220 * r, 40 * r) : CGPointMake(200, 40)))
        worldLayer_->addChild(circle, kCircleZ, kCircleTag);

    for (int i = 0; i < 3; ++i) {
        // The dots are 30 apart: x 120, 150 and 180 at y 70 on phones, each multiplied by 2.1 on
        // tablets.
        CGPoint at = tablet ? CGPointMake((140 + 30 * i) * r, 80 * r) : CGPointMake(120 + 30 * i, 70);
        CCSpriteTouchable* dot = framePicture(kSheetMenu, "loadingDot", at);
        if (!dot) continue;
        // Hidden until finishMixing shows the first one; moveTo2 and moveTo3 show the other two.
        dot->setVisible(false);
        worldLayer_->addChild(dot, kDotZ[i], kDotZ[i]);
        ns_assign(loadingDots_[i], dot);
    }
}

void MixingScene::addButtons() {
    // The base class makes the menus; here they are only restacked and retagged on the world
    // layer.
    MakingScene::addButtons();
    if (buttonMenu_) {
        worldLayer_->reorderChild(buttonMenu_, kMixingArrowMenuZ);
        buttonMenu_->setTag(kMixingArrowMenuTag);
    }
    if (labelMenu_) {
        worldLayer_->reorderChild(labelMenu_, kMixingLabelMenuZ);
        labelMenu_->setTag(kMixingLabelMenuTag);
    }
    // "Back" beside its arrow where the tablet's bar, standing higher than on
    // the other scenes, leaves no room under it.
    CCMenuItem* back = uiController_ ? uiController_->getButton(kMakingBackButton) : nullptr;
    if (back && backArrow_ && back->parent() && backArrow_->parent() && barTop_ > 0) {
        // The menus' positions are added to the items' boxes, so the arrow and the label are
        // compared in the world layer's coordinates.
        const CGPoint labelsAt = back->parent()->position(), arrowsAt = backArrow_->parent()->position();
        CGRect arrow = backArrow_->boundingBox();
        arrow.origin = CGPointMake(arrow.origin.x + arrowsAt.x, arrow.origin.y + arrowsAt.y);
        // The picture inside the item spans its scaled content size.
        float right = CGRectGetMaxX(arrow);
        // When the arrow is a sprite item, its image's right edge can reach past the item's own
        // box, so the further of the two edges is used.
        if (auto* item = dynamic_cast<CCMenuItemSprite*>(backArrow_); item && item->normalImage())
            right = std::max(right, arrow.origin.x + CGRectGetMaxX(item->normalImage()->boundingBox()));
        const CGRect box = back->boundingBox();
        // Only a label whose bottom lies below the bar's top is moved. It then sits right of the
        // arrow, centred on it vertically, converted back into the label menu's coordinates.
        if (box.origin.y + labelsAt.y < barTop_)
            back->setPosition(CGPointMake(right - labelsAt.x, CGRectGetMidY(arrow) - box.size.height / 2 - labelsAt.y));
    }
    edgeBackWord();

    // The progress arrow and its circle, on the scene above the world layer.
    const MakingDevice device = currentDevice();
    const float r = device.r();
    struct Progress {
        CGPoint arrowAt;
        float arrowScale;
        CGPoint arrowAnchor;
        CGPoint circleAt;
        float circleScale;
        bool circleAnchoredAtCorner;
    };
    Progress p;
    // Four progress layouts: tablets with and without large memory, class 2 phones without large
    // memory, and all other devices. Only the two low-memory cases for tablets and class 2 phones
    // use scale 5; the rest use 2.5.
    if (device.tablet()) {
        p = device.largeMemory ? Progress{{278 * r, 96 * r}, 2.5f, {0.05f, 0.1f}, {245 * r, 70 * r}, 2.5f, true}
                               : Progress{{278 * r, 96 * r}, 5.0f, {0.01f, 0.01f}, {245 * r, 70 * r}, 5.0f, true};
    } else if (device.deviceClass == 2 && !device.largeMemory) {
        p = Progress{{250, 90}, 5.0f, {0.01f, 0.05f}, {565, 383}, 5.0f, false};
    } else {
        p = Progress{{245, 93}, 2.5f, {0.05f, 0.25f}, {300, 140}, 2.5f, false};
    }
    if (CCSpriteTouchable* arrow = CCSpriteTouchable::spriteWithAssetKey(kSheetMenu, "loadingArrow")) {
        arrow->setPosition(p.arrowAt);
        arrow->setScale(p.arrowScale);
        arrow->setAnchorPoint(p.arrowAnchor);
        addChild(arrow, kProgressArrowZ, kProgressArrowTag);
        ns_assign(loadingArrow_, arrow);
    }
    if (CCSpriteTouchable* circle = CCSpriteTouchable::spriteWithAssetKey(kSheetMenu, "loadingCircle")) {
        circle->setPosition(p.circleAt);
        circle->setScale(p.circleScale);
        // Only the tablet layouts anchor the circle at its corner; the phone layouts leave its
        // anchor unchanged.
        if (p.circleAnchoredAtCorner) circle->setAnchorPoint(CGPointMake(0, 0));
        addChild(circle, kProgressCircleZ, kProgressCircleTag);
        ns_assign(loadingCircle_, circle);
    }
}

// Ignores its dough id and rebuilds the dough and the pieces from dough() and ingredients().
void MixingScene::addCookieToWorld(int) {
    if (!worldLayer_) return;
    // Removes the pieces left by an earlier call and releases the references kept in
    // componentsArray_. Then it resets the mix state, so the new dough starts unturned and at full
    // opacity.
    for (CCSpriteTouchable* piece : componentsArray_) {
        piece->removeFromParentAndCleanup(true);
        piece->release();
    }
    componentsArray_.clear();
    rotationArray_.clear();
    angle_ = 0.0f;
    componentsAlpha_ = 255.0f;

    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    setCookieSprite(nullptr);
    const MakingDevice device = currentDevice();
    const CGSize w = windowSize_;
    if (CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "mixDough")) {
        if (Dough* d = dough()) sprite->setColor(d->color());
        sprite->setDelegate(this);
        sprite->setPosition(CGPointMake(w.width / 2, w.height / 2 + 30));
        // Anchors differ by device: 0.25 on class 2 low-memory phones, 0.425 with a shifted
        // position on large tablets, and 0.21 on other tablets. The remaining phones keep the
        // sprite's own anchor.
        if (device.deviceClass == 2 && !device.largeMemory) sprite->setAnchorPoint(CGPointMake(0.25f, 0.25f));
        if (device.tablet()) {
            const float r = device.r();
            if (largeTablet()) {
                sprite->setPosition(CGPointMake(w.width / 2 + 10, w.height / 2 + 40 * r));
                sprite->setAnchorPoint(CGPointMake(0.425f, 0.425f));
            } else {
                sprite->setPosition(CGPointMake(w.width / 2, w.height / 2 + 45 * r));
                sprite->setAnchorPoint(CGPointMake(0.21f, 0.21f));
            }
        }
        worldLayer_->addChild(sprite, kMixingDoughZ, kDoughTag);
        setCookieSprite(sprite);
    }

    Ingredients* placed = ingredients();
    if (placed && !placed->ingredientsArray().empty()) {
        for (const std::string& id : placed->ingredientsArray()) {
            // Each placed id is parsed with atoi, and its data is stored in ingredientsData_, the
            // member renderIngredients reads. Without a config, the value is an empty PlistValue.
            ingredientsData_ = config() ? config()->getIngredientsDataWithId(std::atoi(id.c_str())) : PlistValue();
            renderIngredients();
        }
        // Mixed in: the cookie does not keep its ingredients.
        placed->resetComponent();
    }
}

void MixingScene::renderIngredients() {
    // The random number is drawn before the sprite is checked, so a piece that fails to load still
    // advances the random sequence.
    const uint32_t n = GameRandom::shared().next();
    CCSpriteTouchable* piece = CCSpriteTouchable::spriteWithAssetKey(ingredientsData_["image"].asString());
    if (!piece || !worldLayer_) return;
    const MakingDevice device = currentDevice();
    const CGSize w = windowSize_;
    // The low three bits pick one of eight turns 45 degrees apart. For example, n = 13 gives 13 &
    // 7 = 5, which is 225 degrees.
    const float degrees = float(n & 7) * 45.0f;
    // Turned about the point the dough turns about, so that stirring carries
    // the piece round with the dough instead of beside it.
    piece->setPosition(cookieSprite_ ? cookieSprite_->position() : CGPointMake(w.width / 2, w.height / 2 + 30));
    piece->setRotation(degrees);
    if (device.tablet()) {
        // Our pictures spread their pieces over the whole picture: centred
        // (also on the phones), at scale 1.0, they all lie on the dough.
        piece->setScale(1.0f);
    }
    worldLayer_->addChild(piece, kMixingPieceZ);
    // Kept in componentsArray_, and clearVisit releases it. Its start angle goes at the same index
    // in rotationArray_, so both vectors stay in step for _touchMoved.
    componentsArray_.push_back(ns_retain(piece));
    char text[32];
    // Stored as text with %f, so 225 becomes "225.000000", and read back with strtof on every
    // move.
    std::snprintf(text, sizeof text, "%f", double(degrees));
    rotationArray_.push_back(text);
}

// ---------------------------------------------------------------- touches

void MixingScene::_didTouchSprite(CCSpriteTouchable*) { didTouchSprite_ = true; }

void MixingScene::_touchEnded(CGPoint) { didTouchSprite_ = false; }

void MixingScene::_touchMoved(CGPoint location) {
    const CGPoint finger = CCDirector::sharedDirector()->convertToGL(location);
    // The finger is converted first, but nothing changes unless the drag began on the dough,
    // mixing has not finished and the dough sprite exists.
    if (!didTouchSprite_ || finished_ || !cookieSprite_) return;

    // The dough takes the finger's angle about its position directly; the angle is not added up
    // over moves.
    angle_ = fingerAngle(cookieSprite_->position(), finger);
    cookieSprite_->setRotation(angle_);
    // Every move costs kAlphaPerMove whatever its length, so mixing ends after a number of moves,
    // not a number of turns.
    componentsAlpha_ -= kAlphaPerMove;
    const GLubyte opacity = GLubyte(int(componentsAlpha_));
    for (size_t i = 0; i < componentsArray_.size(); ++i) {
        // Each piece's rotation is its stored start angle minus angle_, and all the pieces share
        // one opacity.
        componentsArray_[i]->setRotation(std::strtof(rotationArray_[i].c_str(), nullptr) - angle_);
        componentsArray_[i]->setOpacity(opacity);
    }
    // Once the alpha is below kFinishedAlpha, finished_ causes every later move to be ignored.
    if (componentsAlpha_ < kFinishedAlpha) finishMixing();
}

// ---------------------------------------------------------------- the end of mixing

void MixingScene::finishMixing() {
    // Set first, so any move that arrives during the spin is ignored.
    finished_ = true;
    if (uiController_) uiController_->disableAll();
    // The arrow beside the label goes back too, so it stops with it.
    setMenuEnabled(buttonMenu_, false);
    playSFX("mixingEffect");

    const MakingDevice device = currentDevice();
    if (titleBottom1_) {
        titleBottom1_->setString(localized("Mixing"));
        // The Mixing text is scaled 2.0 in Chinese and 1.6 otherwise, and moved to x 150 on
        // tablets or 60 on phones, at the hint area's middle height.
        titleBottom1_->setScale(device.chinese ? 2.0f : 1.6f);
        // On the bar, as the hint was (the text box is the text's own now).
        titleBottom1_->setPosition(CGPointMake(device.tablet() ? 150 : 60, CGRectGetMidY(hintPlace_)));
    }
    if (titleBottom2_) titleBottom2_->setVisible(false);
    if (loadingDots_[0]) loadingDots_[0]->setVisible(true);

    // Touch delegation is given up before the spin starts.
    resignTouches();

    if (cookieSprite_) {
        // ingredientsAction is called as the spin starts, because a call inside a spawn is
        // instant. showAlert runs only after the three-second spin ends.
        cookieSprite_->runAction(CCSequence::actions(
            {CCSpawn::actionOne(CCRotateBy::actionWithDuration(kSpinSeconds, kSpinDegrees),
                                CCCallFunc::actionWithTarget(this, callfunc_selector(MixingScene::ingredientsAction))),
             CCCallFunc::actionWithTarget(this, callfunc_selector(MixingScene::showAlert))}));
    }
}

void MixingScene::resignTouches() {
    if (TouchHandler* handler = touchHandler()) {
        handler->resignTouch(this);
        // Removes every delegate from the handler, not only this scene.
        handler->removeAllDelegates();
    }
}

void MixingScene::ingredientsAction() {
    for (CCSpriteTouchable* piece : componentsArray_) {
        // The pieces turn the opposite way to the dough and fade out over the same three seconds.
        piece->runAction(CCSpawn::actionOne(CCRotateBy::actionWithDuration(kSpinSeconds, -kSpinDegrees),
                                            CCFadeOut::actionWithDuration(kSpinSeconds)));
    }
    if (loadingArrow_) loadingArrow_->runAction(CCRotateBy::actionWithDuration(kSpinSeconds, kSpinDegrees));
    movingActionFunction();
}

void MixingScene::movingActionFunction() {
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    // Six callbacks 0.3 seconds apart, from 1.0 s to 2.5 s. moveTo1 hides dots 2 and 3, moveTo2
    // shows dot 2, and moveTo3 shows dot 3, so the dots count up twice during the spin.
    const std::pair<SEL_CallFunc, double> steps[] = {
        {callfunc_selector(MixingScene::moveTo1), 1.0}, {callfunc_selector(MixingScene::moveTo2), 1.3},
        {callfunc_selector(MixingScene::moveTo3), 1.6}, {callfunc_selector(MixingScene::moveTo1), 1.9},
        {callfunc_selector(MixingScene::moveTo2), 2.2}, {callfunc_selector(MixingScene::moveTo3), 2.5},
    };
    for (const auto& [selector, delay] : steps) loop->performSelector(this, selector, delay);
}

void MixingScene::moveTo1() {
    if (loadingDots_[1]) loadingDots_[1]->setVisible(false);
    if (loadingDots_[2]) loadingDots_[2]->setVisible(false);
}

void MixingScene::moveTo2() {
    if (loadingDots_[1]) loadingDots_[1]->setVisible(true);
}

void MixingScene::moveTo3() {
    if (loadingDots_[2]) loadingDots_[2]->setVisible(true);
}

void MixingScene::showAlert() {
    playSFX("finishMixingEffect");
    if (UIAlertView* alert = UIAlertView::alertWithTitle(localized("Your delicious cookie is done mixing!"), "", this,
                                                         localized("Yay!"), {}))
        alert->show();
}

// Any button of the alert leads to the shape chooser.
void MixingScene::alertViewClickedButtonAtIndex(UIAlertView*, int) { changeScene("ChooseShape"); }

// ---------------------------------------------------------------- back and clean-up

void MixingScene::resetOnBack() { resignTouches(); }

void MixingScene::removeSceneNodes() {
    // Cancels the pending dot callbacks first, so none of them runs on the dots removed below.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // The pieces are detached from the layer here; clearVisit then drops this scene's own
    // references to them.
    for (CCSpriteTouchable* piece : componentsArray_) piece->removeFromParentAndCleanup(true);
    for (CCSpriteTouchable* dot : loadingDots_)
        if (dot) dot->removeFromParentAndCleanup(true);
    for (CCLabelTTF* label : {titleBottom1_, titleBottom2_})
        if (label) label->removeFromParentAndCleanup(true);
    clearVisit();
}

void MixingScene::clearVisit() {
    for (CCSpriteTouchable* piece : componentsArray_) piece->release();
    componentsArray_.clear();
    rotationArray_.clear();
    for (CCSpriteTouchable*& dot : loadingDots_) CC_SAFE_RELEASE_NULL(dot);
    CC_SAFE_RELEASE_NULL(titleBottom1_);
    CC_SAFE_RELEASE_NULL(titleBottom2_);
    CC_SAFE_RELEASE_NULL(loadingArrow_);
    CC_SAFE_RELEASE_NULL(loadingCircle_);
}

CCSpriteTouchable* MixingScene::loadingDot(int index) const {
    // Indices start at 1: 1 to 3 map to the three dots, and any other value gives null.
    return index >= 1 && index <= 3 ? loadingDots_[index - 1] : nullptr;
}

CCLabelTTF* MixingScene::hintLabel(int index) const {
    return index == 1 ? titleBottom1_ : index == 2 ? titleBottom2_ : nullptr;
}
