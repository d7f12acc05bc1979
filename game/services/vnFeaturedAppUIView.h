#pragma once
// The cross-promotion pop-up, in the key window above the game: a dimmed
// background, a board with the promotion's title, a panel with the promoted
// app's icon, name, description and a free or download badge, a link area
// over the panel and a close button; after a link, a thank-you board.
//
// Sizes are points times s (1.5 on a tablet, else 1). The icon is fetched
// through the HTTP layer (http and https only) and decoded within the image
// decoder's size limits; any failure leaves the icon area empty.
#include <map>
#include <string>

#include "net/HttpRequest.h"
#include "ui/UIView.h"
#include "ui/UIViewController.h"

class BorderedImageView;
class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class VarnelTextView;
class vnFeatSavedFile;

class vnFeaturedAppUIViewDelegate {
public:
    virtual ~vnFeaturedAppUIViewDelegate() = default;
    virtual void didCancelPressed() = 0;
    virtual void didLinkPressed() = 0;
};

class vnFeaturedAppUIView : public UIView, public HttpRequestDelegate {
public:
    // A title of fewer characters stays on one line and shrinks to fit.
    static constexpr size_t kOneLineTitleLimit = 23;
    static constexpr const char* kThankYouText = "Thank you for downloading our sponsored games!";

    // The main screen's frame.
    vnFeaturedAppUIView();

    static bool deviceIsiPad();
    // The device scale s.
    static float scale();

    void setDelegate(vnFeaturedAppUIViewDelegate* delegate) { delegate_ = delegate; }
    vnFeaturedAppUIViewDelegate* delegate() const { return delegate_; }
    void setIsLandscapeOrientation(bool landscape) { isLandscape_ = landscape; }
    // While a pop-up is up with this on, it follows the device's orientation.
    void setIsAutoRotateEnabled(bool enabled) { isAutoRotate_ = enabled; }
    bool isObservingRotation() const { return observingRotation_; }

    // Builds the pop-up from the reply and shows it; the state file's lastFired becomes now.
    void showFeaturedPopUp(const std::map<std::string, std::string>& reply, vnFeatSavedFile* saveFile);
    void downloadIcon(const std::map<std::string, std::string>& reply);
    // The close button.
    void closeFeaturedAppPop();
    // The link area: didLinkPressed, then the pop-up goes without didCancelPressed.
    void downloadLink();
    void removeFeaturedAppPop(bool cancelled);
    void showVerificationPopUp();
    void closeVerificationPopUp();
    // Takes everything down without telling the delegate (the manager goes away).
    void dismissAll();

    bool isPopUpShown() const { return containerFeat_ != nullptr; }
    bool isShowVerificationPopupAppear() const { return isShowVerificationPopupAppear_; }
    const std::string& applicationName() const { return applicationName_; }
    const std::string& linkInItunes() const { return linkInItunes_; }
    const std::string& appBundleName() const { return appBundleName_; }

    // The pop-up's parts while it is up (tests and screenshots).
    UIView* blackBackground() const { return blackBackground_; }
    UIImageView* popBoard() const { return popBoard_; }
    UILabel* boardTitle() const { return boardTitle_; }
    UIImageView* boardView() const { return boardView_; }
    VarnelTextView* descriptionView() const { return description_; }
    UILabel* appName() const { return appName_; }
    BorderedImageView* appIcon() const { return appIcon_; }
    UIImageView* freeImage() const { return freeImage_; }
    UIButton* urlButton() const { return urlButton_; }
    UIButton* cancelButton() const { return cancelButton_; }
    UILabel* boardTitleVerificationPopup() const { return boardTitleVerificationPopup_; }
    bool isIconDownloading() const { return iconRequest_ != nullptr; }

    // The device turned: in landscape mode only a landscape orientation, in
    // portrait mode only a portrait one, turns the pop-up (rotateView).
    void receivedRotate(NSObject* notification);
    // The pop-up's container turned to the status bar's orientation.
    void rotateView();
    static UIInterfaceOrientation statusBarOrientation();

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // HttpRequestDelegate
    void requestFinished(HttpRequest* request) override;
    void requestFailed(HttpRequest* request) override;

protected:
    ~vnFeaturedAppUIView() override;

private:
    void cancelIconDownload();
    void takeDown();
    static UIImage* bundleImage(const std::string& name);

    vnFeaturedAppUIViewDelegate* delegate_ = nullptr;  // not owned
    bool isLandscape_ = false;
    bool isAutoRotate_ = false;
    bool observingRotation_ = false;
    std::string applicationName_ = " ";
    std::string appBundleName_;
    std::string linkInItunes_;
    vnFeatSavedFile* saveFile_ = nullptr;  // retained
    HttpRequest* iconRequest_ = nullptr;   // retained

    // Retained while the pop-up is up.
    UIView* blackBackground_ = nullptr;
    UIView* containerFeat_ = nullptr;
    UIImageView* popBoard_ = nullptr;
    UILabel* boardTitle_ = nullptr;
    UIImageView* boardView_ = nullptr;
    VarnelTextView* description_ = nullptr;
    UILabel* appName_ = nullptr;
    BorderedImageView* appIcon_ = nullptr;
    UIImageView* freeImage_ = nullptr;
    UIButton* urlButton_ = nullptr;
    UIButton* cancelButton_ = nullptr;

    bool isShowVerificationPopupAppear_ = false;
    UIView* blackBackgroundVerificationPopup_ = nullptr;
    UIImageView* boardViewVerificationPopup_ = nullptr;
    UILabel* boardTitleVerificationPopup_ = nullptr;
    UIButton* cancelButtonVerificationPopup_ = nullptr;
};
