/*
 * Scene transitions: a CCTransitionScene holds the incoming and outgoing scenes and turns touch
 * dispatch off while it stands between them. It draws both scenes in the order sceneOrder() sets,
 * and each subclass's onEnter runs actions on them that end in finishAction(). finish() resets
 * both scenes and schedules setNewScene for the next tick, which gives the incoming scene to the
 * director and turns touches back on. The cross-fade and radial wipe draw render-texture pictures
 * of the scenes instead. The cross-fade borrows its two pictures from a two-slot shelf that
 * persists across transitions, so window-sized textures are not made in the frame a change starts.
 */
#include "CCTransition.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCProgressTimer.h"
#include "CCRenderTexture.h"
#include "CCSprite.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Support/CGPointExtension.h"
#include "actions/CCActionCamera.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "actions/CCActionProgressTimer.h"
#include "foundation/Assert.h"

namespace {
// Transitions alive that have turned touch dispatch off and not handed over yet.
int transitionsHoldingTouches = 0;

// A zero size when no director exists; prepareSharedPicture treats that as nothing to do.
CGSize windowSize() {
    CCDirector* director = CCDirector::existingDirector();
    return director ? director->winSize() : CGSizeZero;
}

// Ease-out at rate 2, shared by the move-in, slide-in and shrink-grow transitions.
CCActionInterval* easeOut(CCActionInterval* action) { return CCEaseOut::actionWithAction(action, 2.0f); }

CCFiniteTimeAction* sequence(std::initializer_list<CCFiniteTimeAction*> actions) {
    return CCSequence::actions(actions);
}

// Skips a null node or action, so a transition without an outgoing scene still runs the incoming
// scene's actions.
void runOn(CCNode* node, CCFiniteTimeAction* action) {
    if (node && action) node->runAction(action);
}

// A window-sized picture of a scene, centred in the window; nullptr when no
// render texture could be made.
CCRenderTexture* photograph(CCScene* scene, CGSize size, bool clearFirst) {
    // Used by the radial wipe; with clearFirst the texture is painted opaque black before the
    // scene is drawn, so uncovered parts of the picture come out black.
    CCRenderTexture* picture = CCRenderTexture::renderTextureWithWidth(int(size.width), int(size.height));
    if (!picture) return nullptr;
    picture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    picture->setPosition(ccp(size.width / 2, size.height / 2));
    picture->setAnchorPoint(ccp(0.5f, 0.5f));
    if (clearFirst) picture->clear(0, 0, 0, 1);
    picture->begin();
    if (scene) scene->visit();
    picture->end();
    return picture;
}
}  // namespace

// Window-sized pictures the cross-fade keeps between scene changes: two new
// render textures per change would allocate (and zero) megabytes of texture
// memory in the frame the change starts.
namespace {
// One slot: lent while a cross-fade uses its picture; the picture stays retained here between
// cross-fades.
struct Shelf {
    CCRenderTexture* picture = nullptr;  // retained
    CGSize size{};
    bool lent = false;
};
// Two slots, one for each picture a cross-fade takes.
Shelf shelf[2];

// Drops a picture of another size (the window changed); answers whether one
// of this size is there.
bool holdsPictureOf(Shelf& s, CGSize size) {
    // Sizes compare exactly, and the slot is emptied so stock() can refill it at the new size.
    if (s.picture && (s.size.width != size.width || s.size.height != size.height)) CC_SAFE_RELEASE_NULL(s.picture);
    return s.picture != nullptr;
}

// A new picture on an empty shelf; null when none can be made.
CCRenderTexture* stock(Shelf& s, CGSize size) {
    CCRenderTexture* made = CCRenderTexture::renderTextureWithWidth(int(size.width), int(size.height));
    if (!made) return nullptr;
    s.picture = ns_retain(made);
    s.size = size;
    return made;
}

// `used` says whether the picture holds an earlier one.
CCRenderTexture* borrowPicture(CGSize size, bool* used) {
    // First, a free slot already holding a picture of this size; lent slots are skipped before
    // their size is checked, so their pictures stay while in use.
    for (Shelf& s : shelf) {
        if (s.lent || !holdsPictureOf(s, size)) continue;
        s.lent = true;
        *used = true;
        return s.picture;
    }
    *used = false;
    // Otherwise the first empty slot gets a new picture; if that fails, the null is returned at
    // once without trying the other slot.
    for (Shelf& s : shelf) {
        if (s.picture) continue;
        CCRenderTexture* made = stock(s, size);
        if (made) s.lent = true;
        return made;
    }
    // Both shelves lent: a picture of its own.
    return CCRenderTexture::renderTextureWithWidth(int(size.width), int(size.height));
}

void returnPicture(CCRenderTexture* picture) {
    if (!picture) return;
    // A picture that sits on no shelf, such as one made because both slots were lent or one left
    // behind by purgeSharedPictures, is left alone.
    for (Shelf& s : shelf) {
        if (s.picture != picture) continue;
        // Stops the fade left on its sprite and detaches it from the fade layer, so the next
        // borrower gets a bare picture.
        picture->sprite()->stopAllActions();
        picture->removeFromParentAndCleanup(true);
        s.lent = false;
    }
}

// A window-sized picture of a scene from the shelf, centred in the window.
CCRenderTexture* shelvedPhotograph(CCScene* scene, CGSize size) {
    bool used = false;
    CCRenderTexture* picture = borrowPicture(size, &used);
    if (!picture) return nullptr;
    picture->sprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    picture->setPosition(ccp(size.width / 2, size.height / 2));
    picture->setAnchorPoint(ccp(0.5f, 0.5f));
    // A used one is cleared as a new one is (transparent black), in the same
    // pass as the drawing: a clear of its own would write the whole texture once more.
    if (used)
        picture->beginWithClear(0, 0, 0, 0);
    else
        picture->begin();
    if (scene) scene->visit();
    picture->end();
    return picture;
}
}  // namespace

// Stocks at most one empty, free slot per call so the cost can be spread over frames, and answers
// true while another slot still needs a picture: with both slots empty, the first call fills slot
// 0 and returns true, and the second fills slot 1 and returns false.
bool CCTransitionCrossFade::prepareSharedPicture() {
    const CGSize size = windowSize();
    if (size.width <= 0 || size.height <= 0) return false;
    bool made = false;
    for (Shelf& s : shelf) {
        // Lent slots and slots already holding this size need nothing.
        if (s.lent || holdsPictureOf(s, size)) continue;
        if (made) return true;  // one a call: the next call makes the next
        if (!stock(s, size)) return false;
        made = true;
    }
    return false;
}

void CCTransitionCrossFade::purgeSharedPictures() {
    // A cross-fade running now keeps its own two.
    for (Shelf& s : shelf) {
        // Only the shelf's retain goes; a running cross-fade holds its pictures through inPicture_
        // and outPicture_, and its later returnPicture finds no slot and does nothing.
        CC_SAFE_RELEASE_NULL(s.picture);
        s.lent = false;
    }
}

// --- CCTransitionScene --------------------------------------------------------

bool CCTransitionScene::initWithDuration(float duration, CCScene* scene) {
    NSAssert(scene != nullptr, "Argument scene must be non-nil");
    if (!scene) return false;
    if (!CCScene::init()) return false;

    // The outgoing scene is whatever the director runs now; outScene_ is checked for null wherever
    // it is used.
    CCScene* running = CCDirector::sharedDirector()->runningScene();
    NSAssert(scene != running, "Incoming scene must be different from the outgoing scene");
    if (scene == running) return false;

    duration_ = duration;
    ns_assign(inScene_, scene);
    ns_assign(outScene_, running);

    // Touches stay off until setNewScene or the destructor turns them back on; holdsTouches_ makes
    // a second init count only once.
    CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(false);
    if (!holdsTouches_) {
        holdsTouches_ = true;
        ++transitionsHoldingTouches;
    }
    // A virtual call made from init, after construction, so a subclass's override decides
    // inSceneOnTop_.
    sceneOrder();
    return true;
}

CCTransitionScene::~CCTransitionScene() {
    // Made but never handed over: give touches back unless another transition
    // still stands between two scenes.
    if (holdsTouches_) {
        holdsTouches_ = false;
        // Touches come back only when the count reaches 0, so of two unfinished transitions
        // destroyed in turn, the second turns them on.
        if (--transitionsHoldingTouches == 0) CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
    }
    CC_SAFE_RELEASE(inScene_);
    CC_SAFE_RELEASE(outScene_);
}

// The default order: the incoming scene is drawn last, over the outgoing one.
void CCTransitionScene::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    CCScene* below = inSceneOnTop_ ? outScene_ : inScene_;
    CCScene* above = inSceneOnTop_ ? inScene_ : outScene_;
    if (below) below->visit();
    if (above) above->visit();
}

void CCTransitionScene::finish() {
    // Both scenes may be shown again later without further set-up.
    if (inScene_) {
        inScene_->setVisible(true);
        inScene_->setPosition(CGPointZero);
        inScene_->setScale(1.0f);
        inScene_->setRotation(0.0f);
        inScene_->camera()->restore();
    }
    if (outScene_) {
        outScene_->setVisible(false);
        outScene_->setPosition(CGPointZero);
        outScene_->setScale(1.0f);
        outScene_->setRotation(0.0f);
        outScene_->camera()->restore();
    }
    // Interval 0 runs setNewScene on the next scheduler tick rather than inside the action that
    // called finish; setNewScene unschedules itself, so it runs once.
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::setNewScene(float) {
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    CCDirector* director = CCDirector::sharedDirector();
    // Recorded before replaceScene, which always sets the flag.
    sendCleanupToScene_ = director->sendCleanupToScene();
    director->replaceScene(inScene_);

    if (holdsTouches_) {
        holdsTouches_ = false;
        --transitionsHoldingTouches;
    }
    // Dispatch is turned on here whatever the count says; the count only governs the destructor.
    CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
    // Undoes the hiding finish did, now that the director no longer shows the outgoing scene.
    if (outScene_) outScene_->setVisible(true);
}

void CCTransitionScene::hideOutShowIn() {
    if (inScene_) inScene_->setVisible(true);
    if (outScene_) outScene_->setVisible(false);
}

void CCTransitionScene::onEnter() {
    CCScene::onEnter();
    // The incoming scene enters with the transition; the outgoing one had already entered as the
    // running scene.
    if (inScene_) inScene_->onEnter();
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    if (outScene_) outScene_->onExit();
    // The director does not enter a scene that follows a transition.
    if (inScene_) inScene_->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    CCScene::cleanup();
    // Only when the director's flag, recorded in setNewScene, asked for it.
    if (sendCleanupToScene_ && outScene_) outScene_->cleanup();
}

CCFiniteTimeAction* CCTransitionScene::finishAction() {
    // The last step of each transition's action sequence, calling finish when the sequence reaches
    // it.
    return CCCallFunc::actionWithTarget(this, callfunc_selector(CCTransitionScene::finish));
}

// --- CCTransitionSceneOriented ------------------------------------------------

CCTransitionSceneOriented* CCTransitionSceneOriented::transitionWithDuration(float duration, CCScene* scene,
                                                                             int orientation) {
    return cc_make<CCTransitionSceneOriented>(
        [&](CCTransitionSceneOriented* t) { return t->initWithDuration(duration, scene, orientation); });
}

bool CCTransitionSceneOriented::initWithDuration(float duration, CCScene* scene, int orientation) {
    if (!CCTransitionScene::initWithDuration(duration, scene)) return false;
    orientation_ = orientation;
    return true;
}

void CCTransitionSceneOriented::flip(bool orientationTestHolds, float angleXIn, float angleXOut, bool zoom) {
    const float half = duration_ / 2;
    // Each scene turns a quarter round for half the duration, the outgoing one first. With the
    // test holding, the incoming scene orbits from 270 by +90 degrees and the outgoing one from 0
    // to 90; otherwise from 90 by -90 and from 0 to -90.
    const float angleZIn = orientationTestHolds ? 270.0f : 90.0f;
    const float deltaZ = orientationTestHolds ? 90.0f : -90.0f;

    auto orbit = [&](float angleZ, float angleX) -> CCFiniteTimeAction* {
        return CCOrbitCamera::actionWithDuration(half, 1.0f, 0.0f, angleZ, deltaZ, angleX, 0.0f);
    };

    // Hidden until its CCShow at the half-way point.
    if (inScene_) inScene_->setVisible(false);

    CCFiniteTimeAction* inAction;
    CCFiniteTimeAction* outAction;
    if (zoom) {
        // With zoom, the incoming scene starts at half size and grows back to 1 while it turns,
        // and the outgoing one shrinks to half while it turns away.
        inAction = sequence({CCDelayTime::actionWithDuration(half),
                             CCSpawn::actions({orbit(angleZIn, angleXIn), CCScaleTo::actionWithDuration(half, 1.0f),
                                               CCShow::action()}),
                             finishAction()});
        outAction = sequence({CCSpawn::actions({orbit(0, angleXOut), CCScaleTo::actionWithDuration(half, 0.5f)}),
                              CCHide::action(), CCDelayTime::actionWithDuration(half)});
        if (inScene_) inScene_->setScale(0.5f);
    } else {
        inAction = sequence({CCDelayTime::actionWithDuration(half), CCShow::action(), orbit(angleZIn, angleXIn),
                             finishAction()});
        // The outgoing scene hides after its turn and then only waits, so both sequences last the
        // full duration.
        outAction = sequence({orbit(0, angleXOut), CCHide::action(), CCDelayTime::actionWithDuration(half)});
    }
    runOn(inScene_, inAction);
    runOn(outScene_, outAction);
}

// --- roto-zoom and jump-zoom ----------------------------------------------------

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    const float half = duration_ / 2;
    if (inScene_) {
        inScene_->setScale(0.001f);
        inScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    if (outScene_) {
        outScene_->setScale(1.0f);
        outScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    // The outgoing scene shrinks to 0.001 while spinning twice in the first half, then waits. Its
    // reverse, for the incoming scene, waits first, then scales by the inverse while spinning
    // back, taking it from the 0.001 set above up to 1.
    CCFiniteTimeAction* spin =
        sequence({CCSpawn::actions({CCScaleBy::actionWithDuration(half, 0.001f),
                                    CCRotateBy::actionWithDuration(half, 720.0f)}),
                  CCDelayTime::actionWithDuration(half)});
    CCFiniteTimeAction* back = spin->reverse();
    runOn(outScene_, spin);
    runOn(inScene_, sequence({back, finishAction()}));
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    CGSize s = windowSize();
    const float quarter = duration_ / 4;
    if (inScene_) {
        inScene_->setScale(0.5f);
        inScene_->setPosition(ccp(s.width, 0));
        inScene_->setAnchorPoint(ccp(0.5f, 0.5f));
    }
    if (outScene_) outScene_->setAnchorPoint(ccp(0.5f, 0.5f));

    // Each jump moves one window width left in two hops a quarter window high. For 2 s on a
    // 480-point window, the outgoing scene shrinks until 0.5 s and jumps from 0.5 to 1 s; the
    // incoming scene, set at x 480, jumps to 0 from 1 to 1.5 s and reaches full size at 2 s.
    auto jump = [&] { return CCJumpBy::actionWithDuration(quarter, ccp(-s.width, 0), s.width / 4, 2); };
    runOn(outScene_, sequence({CCScaleTo::actionWithDuration(quarter, 0.5f), jump()}));
    runOn(inScene_, sequence({CCDelayTime::actionWithDuration(duration_ / 2), jump(),
                              CCScaleTo::actionWithDuration(quarter, 1.0f), finishAction()}));
}

// --- move-in ------------------------------------------------------------------

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    // The incoming scene eases from its start to the origin while the outgoing one stays still;
    // the move-in subclasses differ only in initScenes.
    runOn(inScene_, sequence({easeActionWithAction(action()), finishAction()}));
}

CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::actionWithDuration(duration_, CGPointZero); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) { return easeOut(action); }

void CCTransitionMoveInL::initScenes() {
    // One window width left of the origin, off screen.
    if (inScene_) inScene_->setPosition(ccp(-windowSize().width, 0));
}

void CCTransitionMoveInR::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(windowSize().width, 0));
}

void CCTransitionMoveInT::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(0, windowSize().height));
}

void CCTransitionMoveInB::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(0, -windowSize().height));
}

// --- slide-in -----------------------------------------------------------------
// The slides stop half a point short of the window size.

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    // in and out are separate actions because an action instance runs on only one node; both
    // scenes move the same distance together, so on a 480-point window the incoming scene goes
    // from -479.5 to 0 and the outgoing one from 0 to 479.5.
    runOn(inScene_, easeActionWithAction(in));
    runOn(outScene_, sequence({easeActionWithAction(out), finishAction()}));
}

// The incoming scene is drawn under the outgoing one.
void CCTransitionSlideInL::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionSlideInL::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(-(windowSize().width - 0.5f), 0));
}

CCActionInterval* CCTransitionSlideInL::action() {
    return CCMoveBy::actionWithDuration(duration_, ccp(windowSize().width - 0.5f, 0));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) { return easeOut(action); }

// The incoming scene is drawn over the outgoing one.
void CCTransitionSlideInR::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionSlideInR::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(windowSize().width - 0.5f, 0));
}

CCActionInterval* CCTransitionSlideInR::action() {
    return CCMoveBy::actionWithDuration(duration_, ccp(-(windowSize().width - 0.5f), 0));
}

// The incoming scene is drawn under the outgoing one.
void CCTransitionSlideInT::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionSlideInT::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(0, windowSize().height - 0.5f));
}

CCActionInterval* CCTransitionSlideInT::action() {
    return CCMoveBy::actionWithDuration(duration_, ccp(0, -(windowSize().height - 0.5f)));
}

void CCTransitionSlideInB::sceneOrder() { inSceneOnTop_ = true; }

void CCTransitionSlideInB::initScenes() {
    if (inScene_) inScene_->setPosition(ccp(0, -(windowSize().height - 0.5f)));
}

CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::actionWithDuration(duration_, ccp(0, windowSize().height - 0.5f));
}

// --- shrink-grow --------------------------------------------------------------

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    if (inScene_) {
        inScene_->setScale(0.001f);
        // With anchors at two thirds and one third, the incoming scene grows out of a point right
        // of centre while the outgoing one shrinks toward a point left of centre.
        inScene_->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    }
    if (outScene_) {
        outScene_->setScale(1.0f);
        outScene_->setAnchorPoint(ccp(1 / 3.0f, 0.5f));
    }
    runOn(inScene_, easeActionWithAction(CCScaleTo::actionWithDuration(duration_, 1.0f)));
    runOn(outScene_,
          sequence({easeActionWithAction(CCScaleTo::actionWithDuration(duration_, 0.01f)), finishAction()}));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) { return easeOut(action); }

// --- flips --------------------------------------------------------------------

void CCTransitionFlipX::onEnter() {
    CCTransitionSceneOriented::onEnter();
    // The six flips differ only in the orientation tested, the orbit's x angles (0, 90, or -45 in
    // and 45 out) and whether zoom is on.
    flip(orientation_ == kCCTransitionOrientationRightOver, 0, 0, false);
}

void CCTransitionFlipY::onEnter() {
    CCTransitionSceneOriented::onEnter();
    flip(orientation_ == kCCTransitionOrientationUpOver, 90, 90, false);
}

void CCTransitionFlipAngular::onEnter() {
    CCTransitionSceneOriented::onEnter();
    flip(orientation_ == kCCTransitionOrientationRightOver, -45, 45, false);
}

void CCTransitionZoomFlipX::onEnter() {
    CCTransitionSceneOriented::onEnter();
    flip(orientation_ == kCCTransitionOrientationRightOver, 0, 0, true);
}

void CCTransitionZoomFlipY::onEnter() {
    CCTransitionSceneOriented::onEnter();
    flip(orientation_ == kCCTransitionOrientationUpOver, 90, 90, true);
}

void CCTransitionZoomFlipAngular::onEnter() {
    CCTransitionSceneOriented::onEnter();
    flip(orientation_ == kCCTransitionOrientationRightOver, -45, 45, true);
}

// --- fade through a colour ----------------------------------------------------

CCTransitionFade* CCTransitionFade::transitionWithDuration(float duration, CCScene* scene) {
    return cc_make<CCTransitionFade>([&](CCTransitionFade* t) { return t->initWithDuration(duration, scene); });
}

CCTransitionFade* CCTransitionFade::transitionWithDuration(float duration, CCScene* scene, ccColor3B color) {
    return cc_make<CCTransitionFade>(
        [&](CCTransitionFade* t) { return t->initWithDuration(duration, scene, color); });
}

bool CCTransitionFade::initWithDuration(float duration, CCScene* scene, ccColor3B color) {
    if (!CCTransitionScene::initWithDuration(duration, scene)) return false;
    // Alpha starts at 0, so the layer begins clear and CCFadeIn brings it to opaque.
    color_ = ccc4(color.r, color.g, color.b, 0);
    return true;
}

bool CCTransitionFade::initWithDuration(float duration, CCScene* scene) {
    return initWithDuration(duration, scene, ccBLACK);
}

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    CCLayerColor* layer = CCLayerColor::layerWithColor(color_);
    // Hidden until hideOutShowIn at the half-way point, when the colour covers the window.
    if (inScene_) inScene_->setVisible(false);
    // z 2 puts the layer over both scenes; the tag lets onExit remove it.
    addChild(layer, 2, kCCTransitionFadeTag);
    CCNode* f = getChildByTag(kCCTransitionFadeTag);
    runOn(f, sequence({CCFadeIn::actionWithDuration(duration_ / 2),
                       CCCallFunc::actionWithTarget(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                       CCFadeOut::actionWithDuration(duration_ / 2), finishAction()}));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    removeChildByTag(kCCTransitionFadeTag, false);
}

// --- cross-fade ---------------------------------------------------------------

void CCTransitionCrossFade::draw() {
    // Once the fade starts, the scenes are not drawn live; the pictures on the fade layer, a child
    // of the transition, are all that shows.
    if (picturesTaken_) return;
    if (takingPictures_) {
        // Until the fade starts, the outgoing scene as it was: once its picture
        // is taken, the picture (what the fade starts from), so that frame
        // draws the scene only once.
        CCScene::draw();
        if (outPicture_) outPicture_->visit();
        else if (outScene_) outScene_->visit();
        return;
    }
    CCTransitionScene::draw();
}

// The frame that enters the incoming scene builds it; the two pictures follow
// one a frame, and the fade starts once both are there, so no single frame
// pays for all three.
void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    // From now until the fade starts, draw() shows only the outgoing scene.
    takingPictures_ = true;
    scheduleUpdate();
}

void CCTransitionCrossFade::update(float) {
    const CGSize size = windowSize();
    // The first tick takes only the outgoing picture; when it cannot be taken, the same tick goes
    // on and the missing picture leads into the fallback below.
    if (!outPicture_) {
        outPicture_ = ns_retain(shelvedPhotograph(outScene_, size));
        if (outPicture_) {
            // Shown as drawn (premultiplied) until the fade starts.
            outPicture_->sprite()->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
            outPicture_->sprite()->setOpacity(255);
            return;
        }
    }
    // The second tick, or the first on failure: the incoming picture and the start of the fade.
    unscheduleUpdate();
    takingPictures_ = false;
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(0, 0, 0, 0));
    CCRenderTexture* inPicture = shelvedPhotograph(inScene_, size);
    CCRenderTexture* outPicture = outPicture_;
    if (!layer || !inPicture || !outPicture) {
        // returnPicture ignores null and any picture not on a shelf.
        returnPicture(inPicture);
        returnPicture(outPicture);
        CC_SAFE_RELEASE_NULL(outPicture_);
        // Still hand over after the duration, showing the live scenes meanwhile.
        runAction(sequence({CCDelayTime::actionWithDuration(duration_), finishAction()}));
        return;
    }
    // From here draw() shows nothing but the layer.
    picturesTaken_ = true;
    ns_assign(inPicture_, inPicture);

    // The incoming picture is drawn additively at full strength, and the outgoing one is blended
    // over it by its alpha, which the fade takes from 255 to 0, so the mix moves from all outgoing
    // to all incoming.
    inPicture->sprite()->setBlendFunc({GL_ONE, GL_ONE});
    outPicture->sprite()->setBlendFunc({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // The outgoing picture is added last, so it is drawn over the incoming one.
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inPicture->sprite()->setOpacity(255);
    outPicture->sprite()->setOpacity(255);

    // The fade runs on the outgoing sprite; at its end hideOutShowIn and then finish run.
    runOn(outPicture->sprite(),
          sequence({CCFadeTo::actionWithDuration(duration_, 0),
                    CCCallFunc::actionWithTarget(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                    finishAction()}));
    // Added only after both pictures are in place, at z 2 with the fade tag that onExit removes.
    addChild(layer, 2, kCCTransitionFadeTag);
}

void CCTransitionCrossFade::onExit() {
    // Stops the picture-taking in case the transition leaves before both pictures are taken.
    unscheduleUpdate();
    takingPictures_ = false;
    removeChildByTag(kCCTransitionFadeTag, false);
    // Back on the shelf for the next cross-fade; then this transition's own retains go.
    returnPicture(inPicture_);
    returnPicture(outPicture_);
    CC_SAFE_RELEASE_NULL(inPicture_);
    CC_SAFE_RELEASE_NULL(outPicture_);
    CCTransitionScene::onExit();
}

CCTransitionCrossFade::~CCTransitionCrossFade() {
    // Entered but never left: the pictures go back to the shelf.
    returnPicture(inPicture_);
    returnPicture(outPicture_);
    CC_SAFE_RELEASE(inPicture_);
    CC_SAFE_RELEASE(outPicture_);
}

// --- radial wipe --------------------------------------------------------------

void CCTransitionRadialCCW::sceneOrder() { inSceneOnTop_ = false; }

void CCTransitionRadialCCW::onEnter() {
    CCTransitionScene::onEnter();
    CGSize size = windowSize();
    // The outgoing scene's picture on opaque black, taken before hideOutShowIn hides the scene.
    CCRenderTexture* outPicture = photograph(outScene_, size, true);
    // From now the live incoming scene shows under the wipe.
    hideOutShowIn();
    CCProgressTimer* wipe = outPicture ? CCProgressTimer::progressWithSprite(outPicture->sprite()) : nullptr;
    if (!wipe) {
        // No picture to wipe: the incoming scene shows at once and the hand-over waits for the duration.
        runAction(sequence({CCDelayTime::actionWithDuration(duration_), finishAction()}));
        return;
    }
    // The picture is stored upside down; the timer draws the texture, not the flipped sprite.
    wipe->sprite()->setFlipY(true);
    wipe->setType(kCCProgressTimerTypeRadial);
    // clockWise() sets the sweep's direction; the percentage going from 100 to 0 uncovers the
    // incoming scene.
    wipe->setReverseDirection(clockWise());
    wipe->setPercentage(100);
    wipe->setPosition(ccp(size.width / 2, size.height / 2));
    wipe->setAnchorPoint(ccp(0.5f, 0.5f));
    runOn(wipe, sequence({CCProgressFromTo::actionWithDuration(duration_, 100, 0), finishAction()}));
    // z 2 puts the wipe over both scenes; the tag lets onExit remove it.
    addChild(wipe, 2, kCCTransitionRadialTag);
}

void CCTransitionRadialCCW::onExit() {
    // Removed before the base onExit, which exits the outgoing scene and ends the incoming scene's
    // entry.
    removeChildByTag(kCCTransitionRadialTag, false);
    CCTransitionScene::onExit();
}
