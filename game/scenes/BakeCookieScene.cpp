/*
 * Builds the bake step on top of MakingScene. loadSystem assembles the oven, the labels, the bar
 * and the cookie, then registers the scene for touches. A touch on the dial or the cookie sprite
 * arms didTapDial_, and each move turns the finger's angle around the dial into a step from 1 to
 * 7, kept in ovenTimer_. A release after a move writes the step's tint into the Temperature
 * component, stops touch delivery and runs the zoom-and-unwind actions, whose last callback shows
 * the end alert; its answer changes to ChooseFrostings. clearVisit releases the three retained
 * sprites and is reached from both removeSceneNodes and the destructor.
 */
#include "scenes/BakeCookieScene.h"

#include <algorithm>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/CookiesConfig.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "scenes/FingerAngle.h"
#include "shell/GameText.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/TouchHandler.h"
#include "ui/CaptionLines.h"
#include "ui/UIController.h"

namespace {

constexpr const char* kSheetBake = "bakeCookieScene";

// World layer z-orders and tags.
constexpr int kDialZ = 4, kDialTag = 6;
constexpr int kTimerZ = 3, kTimerTag = 7;
constexpr int kOvenZ = 2, kOvenTag = 8;
constexpr int kBakeCookieZ = 1, kBakeCookieTag = 9;
constexpr int kBarZ = 5, kBarTag = 3;
constexpr int kTopArcZ = 1, kTopArcTag = 13;
constexpr int kArrowMenuZ = 5, kArrowMenuTag = 5;
constexpr int kBakeLabelMenuZ = 6, kBakeLabelMenuTag = 14;

// Degrees the dial turns per step, and the zoom before it unwinds.
constexpr float kStepDegrees = 45.0f;
constexpr float kZoomSeconds = 0.5f;

// Where the oven, the timer face and the dial stand (offsets from the window's
// centre), and how the dial and the face move away once baking starts.
struct OvenLayout {
    CGPoint dial, timer, oven;
    CGPoint dialAnchor;
    float dialScale;  // s1
    CGPoint dialMove; // m1
    float timerScale; // s2
    CGPoint timerMove; // m2
};

// Picks one of four layouts: large-memory tablet, other tablet, deviceClass 2 without large
// memory, and every other device. The scale and move fields are used only by the zoom actions in
// _touchEnded.
OvenLayout ovenLayout(const MakingDevice& d) {
    if (d.tablet()) {
        if (d.largeMemory)
            return {{0, 40}, {60, 110}, {75, 110}, {0.425f, 0.425f}, 0.2f, {0, 308}, 0.2f, {-50, 250}};
        return {{10, 20}, {520, 540}, {540, 570}, {0.2f, 0.2f}, 0.3f, {-8, 308}, 0.3f, {-453, -145}};
    }
    if (d.deviceClass == 2 && !d.largeMemory)
        return {{0, 40}, {150, 190}, {160, 200}, {0.25f, 0.25f}, 0.4f, {0, 130}, 0.4f, {-120, 10}};
    return {{0, 35}, {0, 35}, {0, 25}, {0.5f, 0.5f}, 0.2f, {0, 120}, 0.2f, {0, 120}};
}

}  // namespace

// Built once, on the first call, and shared by every instance of the scene; its back key leads to
// ChooseShape.
const MakingFrame& BakeCookieScene::makingFrame() const {
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Bake;
        f.worldZ = 1, f.worldTag = 0;
        f.backScene = "ChooseShape";
        f.components = {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey};
        return f;
    }();
    return frame;
}

// Releases the retained sprites even when removeSceneNodes never ran; after removeSceneNodes the
// pointers are already null, so CC_SAFE_RELEASE_NULL does nothing a second time.
BakeCookieScene::~BakeCookieScene() { clearVisit(); }

// ---------------------------------------------------------------- steps and tint

int32_t BakeCookieScene::ovenStepForAngle(float x) {
    // The first interval that holds the angle decides; every bound is open.
    if (x > 22.5f && x < 67.5f) return 1;
    // Examples: 90 is above 67.5, so it gives 2; -300 is below -247.5 and also gives 2; -180 gives
    // 4; 0 gives 7; exactly 67.5 fails every test and falls through to 7.
    if (x > 67.5f || x < -247.5f) return 2;
    if (x > -247.5f && x < -202.5f) return 3;
    if (x > -202.5f && x < -157.5f) return 4;
    if (x > -157.5f && x < -112.5f) return 5;
    if (x > -112.5f && x < -67.5f) return 6;
    return 7;  // the top sector and the bounds themselves
}

// Step 1 skips the loop and gives 1.2f; step 3 adds 0.1 twice, giving about 1.4; a step of 0 or
// less also gives 1.2f.
float BakeCookieScene::bakeDivisor(int32_t step) {
    float f = 1.2f;
    for (int32_t i = 1; i < step; ++i) f = float(double(f) + 0.1);
    return f;
}

int32_t BakeCookieScene::bakeTint(float channel, int32_t step) {
    const float f = bakeDivisor(step);
    // Example: channel 200 at step 1 gives 200/1.2 - 200 ≈ -33.3, which int32_t truncates toward
    // zero to -33. At step 7 the divisor is about 1.8, so the result is about -88.9, which becomes
    // -88.
    const float t = channel / f - channel;
    return int32_t(t);
}

// ---------------------------------------------------------------- a visit

void BakeCookieScene::loadSystem() {
    // worldLayer_ must exist before addOven and addCookieToWorld, because both add children to it.
    // Touches are registered last, after both flags are cleared, so a visit starts with the dial
    // unarmed.
    note("loadSystem");
    chooseCookie();
    prepareDough(true);
    didTapDial_ = false;
    didTouchMoved_ = false;
    makeUIController();
    makeWorldLayer();
    addWorldLayer();
    addOven();
    addUiToWorld();
    // Falls back to shape 1 when there is no Shape component.
    addCookieToWorld(shape() ? shape()->shapeId() : 1);
    loadTouchHandler();
}

void BakeCookieScene::addOven() {
    // Setting ovenTimer_ to 0 means no step is chosen yet; the first move goes through
    // setOvenTimer and replaces it with a value from 1 to 7.
    AssetManager::addSpriteSheetWithKey(kSheetBake);
    didTapDial_ = false;
    ovenTimer_ = 0;
    const OvenLayout l = ovenLayout(currentDevice());
    const CGPoint centre = CGPointMake(windowSize_.width / 2, windowSize_.height / 2);
    // Every layout offset is relative to the window's centre. Example: offset (0, 35) on a 320×480
    // window lands at (160, 275).
    auto at = [&](CGPoint offset) { return CGPointMake(centre.x + offset.x, centre.y + offset.y); };

    if (CCSpriteTouchable* dial = CCSpriteTouchable::spriteWithAssetKey(kSheetBake, "timerSwitch")) {
        // The dial is the only oven sprite given this scene as delegate, so touching the timer
        // face or the oven never arms the dial.
        dial->setDelegate(this);
        dial->setPosition(at(l.dial));
        dial->setAnchorPoint(l.dialAnchor);
        worldLayer_->addChild(dial, kDialZ, kDialTag);
        // clearVisit later releases what is stored here.
        ns_assign(dial_, dial);
    }
    if (CCSpriteTouchable* face = CCSpriteTouchable::spriteWithAssetKey(kSheetBake, "timer")) {
        face->setPosition(at(l.timer));
        worldLayer_->addChild(face, kTimerZ, kTimerTag);
        ns_assign(dialTimer_, face);
    }
    if (CCSpriteTouchable* oven = CCSpriteTouchable::spriteWithAssetKey(kSheetBake, "oven")) {
        oven->setPosition(at(l.oven));
        worldLayer_->addChild(oven, kOvenZ, kOvenTag);
        ns_assign(oven_, oven);
    }
}

void BakeCookieScene::addSceneProps() {
    CCSpriteTouchable* bar = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "bgBar");
    // Without the bar, the hint stays where addPeripherals put it, at full size.
    if (!bar) return;
    bar->setAnchorPoint(CGPointMake(0, 0));
    bar->setPosition(CGPointMake(0, 40));
    worldLayer_->addChild(bar, kBarZ, kBarTag);
    if (hint_) {
        // At its own place, shrunk and moved only as far as the bar's inside needs.
        // Its content size is the drawn one (the asset's scale applied), from its corner.
        const CGRect inside = MakingSceneLayout::barInside({bar->position(), bar->contentSize()});
        const CGSize size = hint_->contentSize();
        const float scale = MakingSceneLayout::fitInto(size, inside).scale;
        const float halfW = size.width * scale / 2, halfH = size.height * scale / 2;
        CGPoint at = hint_->position();
        // The clamp keeps the scaled hint's half extents inside the rectangle. Example: inside
        // spans x 10 to 310 and halfW is 50, so x is held to [60, 260]: a hint at 20 moves to 60,
        // and one at 150 stays.
        at.x = std::clamp(at.x, CGRectGetMinX(inside) + halfW, CGRectGetMaxX(inside) - halfW);
        at.y = std::clamp(at.y, CGRectGetMinY(inside) + halfH, CGRectGetMaxY(inside) - halfH);
        hint_->setScale(scale);
        hint_->setPosition(at);
    }
}

void BakeCookieScene::addPeripherals() {
    AssetManager::addSpriteFramesFromPlistWithKey(kSheetShared);
    const MakingDevice device = currentDevice();
    const bool tablet = device.tablet();
    const bool chinese = device.chinese;

    if (CCSpriteTouchable* arc = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, "pinkTopArc")) {
        arc->setAnchorPoint(CGPointMake(0, 0));
        arc->setPosition(tablet ? CGPointMake(0, 820) : CGPointMake(0, 390));
        worldLayer_->addChild(arc, kTopArcZ, kTopArcTag);
    }

    // Both awning labels share this box; only its height depends on the language.
    const CGSize box = tablet ? CGSizeMake(500, chinese ? 190 : 150) : CGSizeMake(200, chinese ? 100 : 70);
    struct Label {
        const char* key;
        int32_t alignment;
        int32_t size;
        ccColor3B colour;
        CGPoint position;
        int z, tag;
    };
    CGPoint first, second, hint;
    if (tablet) {
        first = chinese ? CGPointMake(500, 940) : CGPointMake(530, 940);
        second = chinese ? CGPointMake(587, 940) : CGPointMake(613, 940);
        hint = chinese ? CGPointMake(340, 120) : CGPointMake(340, 100);
    } else {
        first = chinese ? CGPointMake(185, 438) : CGPointMake(205, 438);
        second = chinese ? CGPointMake(233, 438) : CGPointMake(253, 438);
        hint = chinese ? CGPointMake(150, 55) : CGPointMake(150, 60);
    }
    const ccColor3B hintColour = darkWordColour(tablet);
    // The awning is two labels in their own colours. The spaces in the first key leave the gap
    // where "bake", placed at second, is drawn.
    const Label labels[] = {
        {"let's       it", kCCTextAlignmentLeft, fontSize1_,
         kAwningFirstWord, first, 5, 10},
        {"bake", kCCTextAlignmentLeft, fontSize1_, kAwningDarkWord, second, 5, 11},
    };
    for (const Label& l : labels) {
        // A label that fails to build is skipped, and the other one is still added.
        CCLabelTTF* label = CCLabelTTF::labelWithString(localized(l.key), box, l.alignment, kFont, float(l.size));
        if (!label) continue;
        label->setColor(l.colour);
        label->setPosition(l.position);
        worldLayer_->addChild(label, l.z, l.tag);
    }
    // The hint as one line of its own size (in the box it wrapped across the
    // bar's lower border); addSceneProps fits it onto the bar.
    if (CCLabelTTF* label = CCLabelTTF::labelWithString(localized("Baking your cookie"), kFont, float(fontSize2_))) {
        label->setColor(hintColour);
        label->setPosition(hint);
        worldLayer_->addChild(label, 10, 12);
        // Not retained: the pointer is valid while the world layer holds the label, and clearVisit
        // only nulls it.
        hint_ = label;
    }
}

void BakeCookieScene::addButtons() {
    // The base builds the menus first; only then can they be re-ordered and re-tagged inside the
    // world layer.
    MakingScene::addButtons();
    if (buttonMenu_) {
        worldLayer_->reorderChild(buttonMenu_, kArrowMenuZ);
        buttonMenu_->setTag(kArrowMenuTag);
    }
    if (labelMenu_) {
        worldLayer_->reorderChild(labelMenu_, kBakeLabelMenuZ);
        labelMenu_->setTag(kBakeLabelMenuTag);
    }
    // Greyed while the cookie bakes: the edge keeps it readable in both colours.
    edgeBackWord();
}

void BakeCookieScene::addCookieToWorld(int shapeId) {
    if (!worldLayer_) return;
    // Replaces any cookie already on show, so a second call never leaves two cookies.
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    setCookieSprite(nullptr);
    // Without a config, shapeData_ is an empty value. If no sprite comes back, the scene keeps no
    // cookie sprite.
    shapeData_ = config() ? config()->getShapeDataWithdId(shapeId) : PlistValue();
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(shapeData_["image"].asString());
    if (!sprite) return;
    const MakingDevice device = currentDevice();
    const CGSize w = windowSize_;
    sprite->setPosition(CGPointMake(w.width / 2, w.height / 2));
    if (device.tablet()) {
        // At the middle of the oven's window as drawn.
        sprite->setPosition(CGPointMake(w.width / 2 + 8, w.height / 2 - 13));
        sprite->setScale(1.0f);
    }
    // The cookie shares the dial's delegate, so touching the cookie arms the dial too.
    sprite->setDelegate(this);
    if (Dough* d = dough()) sprite->setColor(d->color());
    worldLayer_->addChild(sprite, kBakeCookieZ, kBakeCookieTag);
    setCookieSprite(sprite);
}

void BakeCookieScene::loadTouchHandler() {
    // _touchEnded resigns this registration once baking starts, and resetOnBack resigns it when
    // back is pressed before baking.
    if (TouchHandler* handler = touchHandler()) handler->registerTouch(this, 0, false);
}

// ---------------------------------------------------------------- turning and baking

void BakeCookieScene::setOvenTimer(float angle) {
    ovenTimer_ = ovenStepForAngle(angle);
    // The rotation is the step times 45: step 2 gives 90 degrees and step 7 gives 315.
    if (dial_) dial_->setRotation(float(ovenTimer_) * kStepDegrees);
}

void BakeCookieScene::_didTouchSprite(CCSpriteTouchable*) {
    didTapDial_ = true;
    playSFX("dialSetEffect");
}

void BakeCookieScene::_touchMoved(CGPoint location) {
    const CGPoint finger = CCDirector::sharedDirector()->convertToGL(location);
    // Moves count only after _didTouchSprite has armed the dial. The angle is measured around the
    // dial's position, in the same GL coordinates as the finger.
    if (!didTapDial_ || !dial_) return;
    setOvenTimer(fingerAngle(dial_->position(), finger));
    didTouchMoved_ = true;
}

void BakeCookieScene::_touchEnded(CGPoint) {
    // A tap without a drag bakes nothing; it only disarms the dial, below.
    if (didTapDial_ && didTouchMoved_) {
        playSFX("clockTimerEffect");
        if (uiController_) uiController_->disableUIElement(kMakingBackButton);
        // The arrow beside the label goes back too, so it stops with it.
        setMenuEnabled(buttonMenu_, false);

        const OvenLayout l = ovenLayout(currentDevice());
        CCFiniteTimeAction* dialAction = nullptr;
        if (dial_) {
            // The sequence zooms for 0.5 s, then unwinds the dial's rotation over ovenTimer_
            // seconds, then calls cookieBaked. Example: step 3 unwinds 135 degrees in 3 s, so the
            // alert comes about 3.5 s after release.
            dialAction = CCSequence::actions(
                {CCSpawn::actionOne(CCScaleTo::actionWithDuration(kZoomSeconds, l.dialScale),
                                    CCMoveBy::actionWithDuration(kZoomSeconds, l.dialMove)),
                 CCRotateBy::actionWithDuration(float(ovenTimer_), -dial_->rotation()),
                 CCCallFunc::actionWithTarget(this, callfunc_selector(BakeCookieScene::cookieBaked))});
        }
        CCFiniteTimeAction* timerAction = CCSpawn::actionOne(CCScaleTo::actionWithDuration(kZoomSeconds, l.timerScale),
                                                             CCMoveBy::actionWithDuration(kZoomSeconds, l.timerMove));
        // The tint is written at release, from the step chosen then; the animation only shows it.
        bakeCookie();
        // Resigning here means later moves cannot change the step while the dial unwinds.
        if (TouchHandler* handler = touchHandler()) handler->resignTouch(this);
        // dialAction is null when there is no dial, and then the alert never appears.
        if (dial_ && dialAction) dial_->runAction(dialAction);
        if (dialTimer_) dialTimer_->runAction(timerAction);
        // didTouchMoved_ is cleared only after a bake; didTapDial_ is cleared after every release.
        didTouchMoved_ = false;
    }
    didTapDial_ = false;
}

void BakeCookieScene::bakeCookie() {
    Dough* d = dough();
    // Without a config or a dough, doughColorData_ becomes an empty value before the channels are
    // read.
    doughColorData_ = config() && d ? config()->getDoughColorDataWithId(d->doughId()) : PlistValue();
    const float red = doughColorData_["redChannel"].asFloat();
    const float green = doughColorData_["greenChannel"].asFloat();
    const float blue = doughColorData_["blueChannel"].asFloat();
    // The Temperature component stores offsets, not colours: each value is bakeTint's result for
    // this dough's channel at the chosen step.
    if (Temperature* t = temperature()) {
        t->setRed(bakeTint(red, ovenTimer_));
        t->setBlue(bakeTint(blue, ovenTimer_));
        t->setGreen(bakeTint(green, ovenTimer_));
    }
}

void BakeCookieScene::cookieBaked() {
    playSFX("finishBakingEffect");
    // The scene is the alert's delegate, so any button reaches alertViewClickedButtonAtIndex.
    if (UIAlertView* alert = UIAlertView::alertWithTitle(localized("Your delicious cookie is done baking!"), "", this,
                                                         localized("Yay!"), {}))
        alert->show();
}

void BakeCookieScene::alertViewClickedButtonAtIndex(UIAlertView*, int) { changeScene("ChooseFrostings"); }

// ---------------------------------------------------------------- back and clean-up

void BakeCookieScene::resetOnBack() {
    // The dial is still listening when back is pressed before baking.
    if (TouchHandler* handler = touchHandler()) handler->resignTouch(this);
}

void BakeCookieScene::removeSceneNodes() {
    // Each node is removed from the world layer first; clearVisit then drops the scene's own
    // retain.
    for (CCSpriteTouchable* node : {dial_, dialTimer_, oven_})
        if (node) node->removeFromParentAndCleanup(true);
    clearVisit();
}

void BakeCookieScene::clearVisit() {
    CC_SAFE_RELEASE_NULL(dial_);
    CC_SAFE_RELEASE_NULL(dialTimer_);
    CC_SAFE_RELEASE_NULL(oven_);
    // hint_ was never retained, so it is only nulled.
    hint_ = nullptr;
}
