/*
 * Shows the system tweet sheet once the entry transition has finished. The sheet is prefilled with
 * text, the stored share picture and the rating link, and is presented from a controller whose
 * view goes onto the GL view. When the sheet cannot send, an alert stands in, and its Ok returns
 * to the share host. The completion handler holds a reference to the scene through a shared_ptr,
 * so the scene outlives the scene change until the handler has run or been dropped. onExit and the
 * destructor both release the controllers; repeated releases find null fields.
 */
#include "scenes/TwitterIOS5Scene.h"

#include <memory>

#include "CCDirector.h"
#include "Platforms/Linux/EAGLView.h"
#include "foundation/NSBundle.h"
#include "image/UIImage.h"
#include "share/SharePhotoGenerator.h"
#include "shell/GameConstants.h"
#include "scenes/ShareReturn.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"

TwitterIOS5Scene::~TwitterIOS5Scene() { releaseControllers(); }

void TwitterIOS5Scene::loadSystem() {
    note("loadSystem");
    // Not a black screen behind the sheet or the alert.
    addShareBackdrop(this);
}

void TwitterIOS5Scene::onEnterTransitionDidFinish() {
    GameScene::onEnterTransitionDidFinish();
    loadScene();
}

void TwitterIOS5Scene::onExit() {
    // A sheet still on screen is dismissed before the base exit runs.
    if (emailViewController_) emailViewController_->dismissModalViewControllerAnimated(true);
    GameScene::onExit();
    // A sheet that never finished lets go of the scene here.
    releaseControllers();
}

void TwitterIOS5Scene::loadScene() {
    // Controllers from an earlier entry go first, so a second entry holds just one sheet.
    releaseControllers();
    // The stored picture may be absent; it is retained only when present.
    if ((pictureToTweet_ = SharePhotoGenerator::storedImage())) pictureToTweet_->retain();
    emailViewController_ = new UIViewController();
    emailViewController_->init();

    // The sheet is complete before anyone asks whether it can be sent.
    sheet_ = new TWTweetComposeViewController();
    sheet_->init();
    sheet_->setInitialText(localized("@varnel I so love Zuli's Cookies 2 for iOS"));
    sheet_->addImage(pictureToTweet_);
    sheet_->addURL(kRatingPageURL);

    // The sheet is presented only where it can send; otherwise the alert below shows, and the
    // filled sheet is kept but never shown.
    if (TWTweetComposeViewController::canSendTweet()) {
        if (EAGLView* glView = CCDirector::sharedDirector()->openGLView()) glView->addSubview(emailViewController_->view());
        emailViewController_->presentModalViewController(sheet_, true);
    } else if (UIAlertView* alert = UIAlertView::alertWithTitle(
                   localized("Unable to tweet"),
                   localized("You might be in Airplane Mode or you need to setup the twitter first. Try again later."),
                   this, localized("Ok"), {})) {
        alert->setTag(kUnableToTweetAlertTag);
        alert->show();
    }
    // The handler keeps the scene alive until it has run or the sheet goes.
    retain();
    // The deleter releases rather than deletes, which balances the retain above once the last copy
    // of the handler goes.
    std::shared_ptr<TwitterIOS5Scene> keep(this, [](TwitterIOS5Scene* scene) { scene->release(); });
    sheet_->setCompletionHandler([keep](TWTweetComposeViewControllerResult result) { keep->sheetFinished(result); });
}

void TwitterIOS5Scene::sheetFinished(TWTweetComposeViewControllerResult result) {
    // Only a sent tweet shows the success alert; a cancelled sheet returns without one.
    if (result == TWTweetComposeViewControllerResultDone) {
        if (UIAlertView* alert = UIAlertView::alertWithTitle(localized("Tweeted"), localized("You successfully tweeted"),
                                                             this, localized("Ok"), {})) {
            alert->setTag(0);
            alert->show();
        }
    }
    backToPreviousScene();
    // The sheet is dismissed after the change back has been asked for.
    if (emailViewController_) emailViewController_->dismissModalViewControllerAnimated(true);
}

void TwitterIOS5Scene::alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {
    // The alert's single Ok is index 0.
    if (alertView && alertView->tag() == kUnableToTweetAlertTag && buttonIndex == 0) backToPreviousScene();
}

void TwitterIOS5Scene::backToPreviousScene() { returnToShareHost(sceneManager()); }

void TwitterIOS5Scene::releaseControllers() {
    if (emailViewController_) {
        // The view is taken off the GL view only if it was loaded, so releasing never loads it.
        if (emailViewController_->isViewLoaded()) emailViewController_->view()->removeFromSuperview();
        emailViewController_->release();
        emailViewController_ = nullptr;
    }
    if (sheet_) {
        sheet_->release();
        sheet_ = nullptr;
    }
    if (pictureToTweet_) {
        pictureToTweet_->release();
        pictureToTweet_ = nullptr;
    }
}
