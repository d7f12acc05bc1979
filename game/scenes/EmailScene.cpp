/*
 * Shows a mail composer once the entering transition has ended. It fills the composer with an HTML
 * invitation and, when one can be encoded, the stored share picture as a JPEG attachment. The flow
 * runs onEnterTransitionDidFinish, then loadScene, then displayComposerSheet, then the composer's
 * result callback, and ends in backToPreviousScene. The owned view controller and picker are freed
 * by releaseControllers. It runs before new ones are built, when the result arrives, on clean-up
 * and in the destructor, so a second call finds null pointers and does nothing. Without a mail
 * account, an alert replaces the composer and its button leads back.
 */
#include "scenes/EmailScene.h"

#include "CCDirector.h"
#include "Platforms/Linux/EAGLView.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "image/UIImage.h"
#include "share/SharePhotoGenerator.h"
#include "shell/GameConstants.h"
#include "scenes/ShareReturn.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"

namespace {

// The alert is given no delegate, so closing it triggers nothing; the result handler has already
// started the way back.
void showInformation(const char* title, const char* message, const char* button) {
    if (UIAlertView* alert = UIAlertView::alertWithTitle(localized(title), localized(message), nullptr,
                                                         localized(button), {}))
        alert->show();
}

}  // namespace

EmailScene::~EmailScene() { releaseControllers(); }

void EmailScene::loadSystem() {
    // The base loadSystem is not called, so the event is reported to the shared observer here.
    note("loadSystem");
    // Not a black screen behind the sheet or the alert.
    addShareBackdrop(this);
}

void EmailScene::onEnterTransitionDidFinish() {
    GameScene::onEnterTransitionDidFinish();
    // The composer comes only after the base has finished the transition.
    loadScene();
}

void EmailScene::cleanScene() {
    GameScene::cleanScene();
    // Runs after the base clean-up, so a composer still on screen is taken off the GL view with
    // the scene.
    releaseControllers();
}

void EmailScene::loadScene() { displayComposerSheet(); }

std::string EmailScene::messageBody() {
    std::string body = "<html>";
    body += localized("Here is a personally made cookie just for you. I made this with Zuli’s Cookies 2 on the "
                      "iPhone/iPod Touch. Hope you enjoy eating it!");
    body += "<br/>";
    body += std::string("<a href=\"") + kRatingPageURL + "\"><img src=\"" + kEmailInvitePicture1URL + "\"/></a>";
    body += "<br/><br/>";
    body += localized("Want to make your own with Zuli’s Cookie? Download it from the App Store!");
    body += "<br/>";
    body += std::string("<a href=\"") + kRatingPageURL + "\"><img src=\"" + kEmailInvitePicture2URL + "\"/></a>";
    body += "<br/>";
    body += localized("Or visit our website at") + " <a href=\"" + kGameWebPageURL + "\">" + kGameWebPageURL + "</a>";
    body += "</html>";
    return body;
}

void EmailScene::displayComposerSheet() {
    // This alert's delegate is the scene, so its button runs backToPreviousScene and the scene is
    // not left empty.
    if (!MFMailComposeViewController::canSendMail()) {
        if (UIAlertView* alert = UIAlertView::alertWithTitle(localized("Mail"),
                                                             localized("Please create or specify an email account"),
                                                             this, localized("Ok"), {}))
            alert->show();
        return;
    }
    // Frees any controllers from an earlier call, so views are not stacked twice and nothing is
    // held twice.
    releaseControllers();
    emailViewController_ = new UIViewController();
    emailViewController_->init();
    picker_ = new MFMailComposeViewController();
    picker_->init();
    picker_->setMailComposeDelegate(this);
    picker_->setSubject(localized("My cookie made just for You"));
    picker_->setMessageBody(messageBody(), true);

    // JPEG at full quality; with no stored image, or a failed encoding, the buffer stays empty and
    // no attachment is added.
    if (UIImage* image = SharePhotoGenerator::storedImage()) {
        if (auto jpeg = UIImageJPEGRepresentation(image, 1.0f)) dataImage_ = std::move(*jpeg);
    }
    if (dataImage_.empty())
        NSLog("EmailScene: no share picture to attach");
    else
        picker_->addAttachmentData(dataImage_, kAttachmentMimeType, kAttachmentFileName);
    // Emptied after every call, so the next call's emptiness check reflects only its own picture.
    dataImage_.clear();

    // Both views go onto the GL view so the sheet shows above the game's drawing surface.
    if (EAGLView* glView = CCDirector::sharedDirector()->openGLView()) {
        glView->addSubview(emailViewController_->view());
        glView->addSubview(picker_->view());
    }
    picker_->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    emailViewController_->presentModalViewController(picker_, true);
}

void EmailScene::mailComposeControllerDidFinishWithResult(MFMailComposeViewController* controller,
                                                          MFMailComposeResult result, const std::string& error) {
    // Saved, sent and failed each get an information alert; a cancel returns silently.
    switch (result) {
        case MFMailComposeResultSaved:
            showInformation("Message Draft Saved!", "Your email was saved successfully", "Ok");
            break;
        case MFMailComposeResultSent:
            showInformation("Message Sent!", "Your email has been sent successfully", "Ok");
            break;
        case MFMailComposeResultFailed:
            NSLog("EmailScene: the mail failed: %s", error.c_str());
            showInformation("Message Sending Failed!", "Please try again later", "Dismiss");
            break;
        case MFMailComposeResultCancelled:
            break;
    }
    // Keeps the scene alive while the controllers are freed and the scene is changed, in case that
    // drops its other references.
    retain();
    if (controller) controller->dismissModalViewControllerAnimated(true);
    releaseControllers();
    backToPreviousScene();
    release();
}

// Only the no-account alert has this scene as its delegate; any of its buttons leads back.
void EmailScene::alertViewClickedButtonAtIndex(UIAlertView*, int) { backToPreviousScene(); }

void EmailScene::backToPreviousScene() { returnToShareHost(sceneManager()); }

void EmailScene::releaseControllers() {
    if (picker_) {
        // The delegate is cleared first so the picker cannot call back into a scene that is being
        // torn down.
        picker_->setMailComposeDelegate(nullptr);
        // Checked so that a view that was never loaded is not requested just to be removed.
        if (picker_->isViewLoaded()) picker_->view()->removeFromSuperview();
        picker_->release();
        picker_ = nullptr;
    }
    if (emailViewController_) {
        if (emailViewController_->isViewLoaded()) emailViewController_->view()->removeFromSuperview();
        emailViewController_->release();
        emailViewController_ = nullptr;
    }
}
