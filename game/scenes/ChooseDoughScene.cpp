/*
 * Builds the dough step and runs the prompts shown on arrival. loadSystem clears the components,
 * builds the world, the UI and a chooser at the current dough id (1 when there is none), draws a
 * tinted dough sprite and then calls showPrompts. A selection sets the dough's id and colour
 * before redrawing. showPrompts may show a rate-me alert and the mailing-list form; while the form
 * is up, the next button and the table stay locked until a mailing-list callback ends the visit's
 * lock. The destructor detaches the mailing delegate if it still points at this scene.
 */
#include "scenes/ChooseDoughScene.h"

#include "CCDirector.h"
#include "CCLayer.h"
#include "Platforms/Linux/EAGLView.h"
#include "assets/SharedSheets.h"
#include "foundation/NSUserDefaults.h"
#include "services/MailingListForm.h"
#include "shell/GameConstants.h"
#include "ui/ConnectionFailedAlert.h"
#include "ui/UIApplication.h"
#include "ui/UIController.h"
#include "assets/AssetManager.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "touch/CCSpriteTouchable.h"

namespace {

constexpr int kTrayZ = 1, kTrayTag = 6;
constexpr int kDoughZ = 3;

// The tray and the dough by device class and memory (w, h: window size).
CGPoint trayPosition(const MakingDevice& d, CGSize w) {
    if (d.tablet()) return d.largeMemory ? CGPointMake(w.width / 2 + 60, w.height / 2 + 90 * d.r())
                                         : CGPointMake(w.width / 2 + 420, w.height / 2 + 220 * d.r());
    if (d.deviceClass == 2 && !d.largeMemory) return CGPointMake(w.width / 2 + 130, w.height / 2 + 160);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

CGPoint doughPosition(const MakingDevice& d, CGSize w) {
    if (d.tablet()) return d.largeMemory ? CGPointMake(w.width / 2 + 50, w.height / 2 + 90 * d.r())
                                         : CGPointMake(w.width / 2 + 250, w.height / 2 + 200 * d.r());
    if (d.deviceClass == 2 && !d.largeMemory) return CGPointMake(w.width / 2 + 80, w.height / 2 + 150);
    return CGPointMake(w.width / 2, w.height / 2 + 65);
}

}  // namespace

const MakingFrame& ChooseDoughScene::makingFrame() const {
    static const MakingFrame frame = [] {
        MakingFrame f;
        f.kind = MakingSceneKind::Dough;
        f.chooserDataKey = "ChooseDoughScene";
        f.chooserZ = 1, f.chooserTag = 2;
        f.worldZ = 0, f.worldTag = 1;
        f.nextFrameKey = "chooseIngredients";
        f.nextScene = "ChooseIngredientsScene";
        f.backScene = "MainMenuScene";
        f.firstTitle = "choose dough";
        f.secondTitle = "flavor";
        f.components = {kDoughComponentKey};
        return f;
    }();
    return frame;
}

ChooseDoughScene::~ChooseDoughScene() {
    MailingListManager* mailing = MailingListManager::sharedManager();
    // Only a delegate that is still this scene is cleared, so a newer scene's registration
    // survives.
    if (mailing && mailing->delegate() == this) mailing->setDelegate(nullptr);
}

void ChooseDoughScene::loadSystem() {
    note("loadSystem");
    // Clears the previous making run's choices before the dough is read.
    resetComponents();
    chooseCookie();
    prepareDough(true);
    int doughId = dough() ? dough()->doughId() : 1;

    makeWorldLayer();
    addWorldLayer();
    makeUIController();
    addUiToWorld();

    makeChooser(doughId);
    addChooserLayer();

    addCookieToWorld(doughId);
    showPrompts();
}

void ChooseDoughScene::addSceneProps() {
    if (CCSpriteTouchable* tray = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "tray")) {
        tray->setPosition(trayPosition(currentDevice(), windowSize_));
        worldLayer_->addChild(tray, kTrayZ, kTrayTag);
    }
}

// The id is ignored: the colour comes from the Dough component, so a caller must update that
// component first.
void ChooseDoughScene::addCookieToWorld(int) {
    if (!worldLayer_) return;
    AssetManager::addSpriteSheetWithKey(kSheetChooseDough);
    if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
    setCookieSprite(nullptr);

    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "dough");
    if (!sprite) return;
    if (Dough* d = dough()) sprite->setColor(d->color());
    // The scene answers none of the dough's touches.
    sprite->setDelegate(this);
    sprite->setPosition(doughPosition(currentDevice(), windowSize_));
    worldLayer_->addChild(sprite, kDoughZ, kMakingCookieSpriteTag);
    setCookieSprite(sprite);
}

void ChooseDoughScene::_didSelectItemInTable(int doughId) {
    playSFX("itemSelectedEffect");
    if (Dough* d = dough()) {
        // The id and colour are set before addCookieToWorld, which reads the colour back from the
        // dough.
        d->setDoughId(doughId);
        d->setDoughColor(doughId);
    }
    addCookieToWorld(doughId);
    showPrompts();
}

void ChooseDoughScene::resetOnBack() {
    // Back leaves dough 1 chosen for the next visit.
    if (Dough* d = dough()) d->setDoughId(1);
}

void ChooseDoughScene::_didFinishDownloading() {
    MakingScene::_didFinishDownloading();
    AssetManager::addSpriteSheetWithKey(kSheetChooseDough);
    // The table, locked while the form was shown, is usable again after the download.
    if (foodTable_) foodTable_->setUserInteraction(true);
}

void ChooseDoughScene::alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {
    // The table is unlocked before the base handles the answer.
    if (foodTable_) foodTable_->setUserInteraction(true);
    MakingScene::alertViewClickedButtonAtIndex(alertView, buttonIndex);
}

void ChooseDoughScene::answerAlert(UIAlertView* alertView, int buttonIndex) {
    // "Okay" opens the rating page; "Later" does nothing more.
    if (alertView->tag() == kRateMeAlertTag && buttonIndex != 1) tapRateMe();
}

// ---------------------------------------------------------------- prompts

void ChooseDoughScene::showPrompts() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    MailingListManager* mailing = MailingListManager::sharedManager();
    // The flag is consumed here, so these prompts run once per arrival through the play button.
    if (defaults.boolForKey(kDefaultsFromPlayButton)) {
        defaults.setBool(false, kDefaultsFromPlayButton);
        if (mailing) mailing->mailPopUpChecker();
        // Counted on every such arrival, whether or not the alert appears.
        defaults.incrementIntegerForKey(kDefaultsRateMeChances);
        if (rateMeChecker() && !defaults.boolForKey(kDefaultsAlertPrompted)) {
            UIAlertView* alert = UIAlertView::alertWithTitle(
                "Rate me!",
                "We're delighted that you like this game. Would you like to help us with a positive rating on "
                "iTunes? Thanks!",
                this, "Okay", {"Later"});
            alert->setTag(kRateMeAlertTag);
            alert->show();
            // Once this flag is set, the rate-me alert is not offered again while it stays set.
            defaults.setBool(true, kDefaultsAlertPrompted);
        }
        defaults.synchronizeSoon();  // in the entering transition
    }

    if (!mailing) return;
    mailing->setDelegate(this);
    if (!mailing->canShow()) return;
    // canShow is cleared before the form is shown, so a later showPrompts, after a selection, does
    // not add the form again.
    mailing->setCanShow(false);
    if (MailingListForm* form = mailing->mailingListForm()) {
        if (EAGLView* glView = CCDirector::sharedDirector()->openGLView()) {
            glView->addSubview(form->view());
            glView->bringSubviewToFront(form->view());
        }
    }
    // Next and the table stay locked until mailingListFormClosed runs.
    if (uiController_) uiController_->disableUIElement(kMakingNextButton);
    if (foodTable_) foodTable_->setUserInteraction(false);
}

void ChooseDoughScene::tapRateMe() {
    // If the rating page cannot be opened, a connection-failed alert is shown instead.
    if (UIApplication::sharedApplication()->openURL(kRatingPageURL)) return;
    showConnectionFailedAlert(kConnectionFailedAlertTag);
}

void ChooseDoughScene::mailingListFormClosed() {
    if (foodTable_) foodTable_->setUserInteraction(true);
    // enableAll also re-enables the next button disabled in showPrompts.
    if (uiController_) uiController_->enableAll();
}

// Submitting and cancelling both unlock the scene in the same way.
void ChooseDoughScene::MailingListEmailSubmitted() { mailingListFormClosed(); }
void ChooseDoughScene::MailingListEmailCancelled() { mailingListFormClosed(); }
