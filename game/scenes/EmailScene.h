#pragma once
// Sends the cookie picture by e-mail: shows the mail composer filled with the
// invitation and the share picture ("cookieToPublish", as JPEG), then returns
// to the scene that opened the share (the eating scene or the cookie box).
// Draws nothing of its own.
#include <cstdint>
#include <string>
#include <vector>

#include "scenes/GameScene.h"
#include "ui/MFMailComposeViewController.h"
#include "ui/UIAlertView.h"

class EmailScene : public GameScene, public UIAlertViewDelegate, public MFMailComposeViewControllerDelegate {
public:
    static constexpr const char* kSceneKey = "EmailScene";
    static EmailScene* node() { return makeScene<EmailScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    // The attachment's name and type, whatever cookie it shows.
    static constexpr const char* kAttachmentFileName = "newImage.jpg";
    static constexpr const char* kAttachmentMimeType = "newImage/jpg";

    // Nothing to build: the composer comes once the transition has finished.
    void loadSystem() override;
    void onEnterTransitionDidFinish() override;
    // A composer still shown when the scene leaves goes with it.
    void cleanScene() override;

    void loadScene();
    void displayComposerSheet();
    void backToPreviousScene();

    // The invitation, as HTML.
    static std::string messageBody();

    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController* controller, MFMailComposeResult result,
                                                  const std::string& error) override;
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    MFMailComposeViewController* picker() const { return picker_; }

protected:
    ~EmailScene() override;

private:
    void releaseControllers();

    UIViewController* emailViewController_ = nullptr;  // retained
    MFMailComposeViewController* picker_ = nullptr;     // retained
    std::vector<uint8_t> dataImage_;
};
