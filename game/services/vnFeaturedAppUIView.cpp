/*
 * Builds and takes down two overlays in the key window: a promotion pop-up filled from a server
 * reply's string map, and a thank-you board. showFeaturedPopUp replaces any earlier pop-up and
 * stamps and saves the retained state file. It may start orientation notifications, builds the
 * view tree under a container, and starts an asynchronous icon fetch whose delegate callbacks fill
 * the icon view. The close and link buttons both end in removeFeaturedAppPop. That calls takeDown
 * to stop the observer, cancel the fetch and release every part, then saves the state file and may
 * tell the delegate. The thank-you board is built on this view itself and closes from its button
 * or from any touch on the view.
 */
#include "services/vnFeaturedAppUIView.h"

#include <cmath>

#include "device/UIDevice.h"
#include "device/UIScreen.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSNotificationCenter.h"
#include "image/ImageDecoder.h"
#include "image/UIImage.h"
#include "services/BorderedImageView.h"
#include "services/WallClock.h"
#include "services/vnFeatSavedFile.h"
#include "text/UIFont.h"
#include "ui/ControlText.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIViewController.h"
#include "ui/VarnelTextView.h"

namespace {

// A picture may be larger than a script's reply, but not without bound.
constexpr uint64_t kMaxIconBytes = 4 * 1024 * 1024;

// fontNamed falls back to the system font when these names are not available; the bold one is
// chosen by the "Bold" in its name.
constexpr const char* kTitleFontName = "Helvetica-Bold";
constexpr const char* kDescFontName = "Helvetica";

UIColor* textGrey() { return UIColor::colorWithRed(0.44f, 0.44f, 0.44f, 1.0f); }

// A missing key reads as an empty string, so every absent field shows as blank text; for example,
// a reply without "isFree" never equals "true" and gets the download badge.
std::string value(const std::map<std::string, std::string>& reply, const char* key) {
    auto it = reply.find(key);
    return it == reply.end() ? std::string() : it->second;
}

// Characters, not bytes: a title in any script is judged by what it shows.
size_t characterCount(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é" stored as two
    // bytes counts as one character.
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

UIFont* fontNamed(const char* name, float size) {
    UIFont* font = UIFont::fontWithName(name, size);
    // When the named font cannot be loaded, the system font of the same size is used, bold only if
    // the name contains "Bold".
    return font ? font : ui_text::systemFont(size, std::string(name).find("Bold") != std::string::npos);
}

CGAffineTransform rotation(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Standard rotation matrix with no translation; for an angle of pi/2 this gives about (0, 1,
    // -1, 0), a quarter turn about the view's centre.
    return CGAffineTransformMake(c, s, -s, c, 0, 0);
}

// Undoes one addSubview and drops this object's retain, then nulls the field, so calling it again
// on the same field does nothing; takeDown relies on that to be repeatable.
template <class T> void dropView(T*& view) {
    if (!view) return;
    view->removeFromSuperview();
    view->release();
    view = nullptr;
}

UIWindow* keyWindow() { return UIApplication::sharedApplication()->keyWindow(); }

// With no key window, the screen bounds stand in for the window's frame.
CGRect keyWindowFrame() {
    UIWindow* window = keyWindow();
    return window ? window->frame() : UIScreen::mainScreen().bounds();
}
}  // namespace

// The frame is replaced by the window's frame when the thank-you board is shown.
vnFeaturedAppUIView::vnFeaturedAppUIView() : UIView(UIScreen::mainScreen().bounds()) {}

vnFeaturedAppUIView::~vnFeaturedAppUIView() {
    // Nothing holds this view in a window any more, so only its own parts are left.
    takeDown();
    // takeDown leaves the thank-you board's parts alone, so they are released here.
    dropView(cancelButtonVerificationPopup_);
    dropView(boardTitleVerificationPopup_);
    dropView(boardViewVerificationPopup_);
    dropView(blackBackgroundVerificationPopup_);
    // Drops the retain taken by ns_assign in showFeaturedPopUp.
    CC_SAFE_RELEASE_NULL(saveFile_);
}

bool vnFeaturedAppUIView::deviceIsiPad() { return UI_USER_INTERFACE_IDIOM_IS_PAD(); }

float vnFeaturedAppUIView::scale() { return deviceIsiPad() ? 1.5f : 1.0f; }

// Returns null when the bundle file cannot be decoded, so each caller picks its own fallback: a
// flat colour for the boards and a grey "X" for the close buttons.
UIImage* vnFeaturedAppUIView::bundleImage(const std::string& name) {
    ::CGImage pixels;
    std::string error;
    if (!ns::decodeImageFile(ns::bundlePath() + "/" + name, pixels, &error)) {
        NSLog("vnFeaturedAppUIView: no picture %s (%s)", name.c_str(), error.c_str());
        return nullptr;
    }
    return UIImage::imageWithCGImage(std::move(pixels));
}

void vnFeaturedAppUIView::showFeaturedPopUp(const std::map<std::string, std::string>& reply,
                                            vnFeatSavedFile* saveFile) {
    // One pop-up at a time: a new showing replaces the old one.
    if (containerFeat_) takeDown();
    appBundleName_ = value(reply, "bundleid");
    // This view keeps its own retain of the state file, replacing any earlier one; the destructor
    // releases it.
    ns_assign(saveFile_, saveFile);
    if (saveFile_) {
        // lastFired is stamped and saved as soon as a showing starts, even when there is no key
        // window to show it in.
        saveFile_->lastFired = WallClock::current().now();
        saveFile_->save();
    }
    // observingRotation_ keeps the observer from being registered twice; takeDown removes it and
    // ends the orientation notifications in matching pairs.
    if (isAutoRotate_ && !observingRotation_) {
        observingRotation_ = true;
        UIDevice::currentDevice().beginGeneratingDeviceOrientationNotifications();
        NSNotificationCenter::defaultCenter()->addObserver(this, callfuncO_selector(vnFeaturedAppUIView::receivedRotate),
                                                           UIDeviceOrientationDidChangeNotification, nullptr);
    }
    applicationName_ = value(reply, "appname");

    // Every pop-up size below is multiplied by s: on a tablet the 300 by 155 board becomes 450 by
    // 232.5.
    const float s = scale();
    UIWindow* window = keyWindow();
    const CGRect windowFrame = keyWindowFrame();
    const CGPoint centre = CGPointMake(CGRectGetMidX(windowFrame), CGRectGetMidY(windowFrame));

    containerFeat_ = new UIView(windowFrame);
    containerFeat_->setBackgroundColor(UIColor::clearColor());
    containerFeat_->setOpaque(false);
    blackBackground_ = new UIView(CGRectMake(0, 0, 1024, 1024));
    blackBackground_->setBackgroundColor(UIColor::blackColor());
    blackBackground_->setAlpha(0.65f);
    blackBackground_->setCenter(centre);
    // Without a key window the parts are still built and retained but never shown; takeDown
    // releases them all the same.
    if (window) {
        window->addSubview(blackBackground_);
        window->addSubview(containerFeat_);
    }
    // Landscape mode starts with a fixed quarter turn; rotateView may later replace it with the
    // status bar's orientation.
    if (isLandscape_) containerFeat_->setTransform(rotation(float(M_PI / 2)));

    popBoard_ = new UIImageView(CGRectMake(0, 0, 300 * s, 155 * s));
    if (UIImage* board = bundleImage("unlockall_bgBoard.png"))
        popBoard_->setImage(board);
    else
        popBoard_->setBackgroundColor(UIColor::colorWithRed(0.98f, 0.95f, 0.88f, 1.0f));
    popBoard_->setCenter(CGPointMake(CGRectGetMidX(containerFeat_->bounds()), CGRectGetMidY(containerFeat_->bounds())));
    // Needed so the buttons inside the board receive touches.
    popBoard_->setUserInteractionEnabled(true);
    containerFeat_->addSubview(popBoard_);

    const std::string title = value(reply, "title");
    boardTitle_ = new UILabel(CGRectZero);
    UIFont* titleFont = fontNamed(kTitleFontName, 15 * s);
    boardTitle_->setFont(titleFont);
    boardTitle_->setText(title);
    boardTitle_->setTextColor(textGrey());
    // A title of 22 characters stays on one line and shrinks to fit. One of 23 or more wraps, with
    // a height measured at width 250 and then multiplied by s. On a tablet it is also raised by 35
    // points.
    if (characterCount(title) < kOneLineTitleLimit) {
        boardTitle_->setNumberOfLines(1);
        boardTitle_->setAdjustsFontSizeToFitWidth(true);
        boardTitle_->setFrame(CGRectMake(25 * s, 10 * s, 250 * s, 30 * s));
    } else {
        const float d = deviceIsiPad() ? 35.0f : 0.0f;
        const CGSize measured = ui_text::measure(title, titleFont, 250);
        boardTitle_->setNumberOfLines(0);
        boardTitle_->setFrame(CGRectMake(25 * s, 10 * s - d, 250 * s, s * measured.height));
    }
    boardTitle_->setBackgroundColor(UIColor::clearColor());
    popBoard_->addSubview(boardTitle_);

    // Kept for the delegate to read through linkInItunes() when the link is pressed.
    linkInItunes_ = value(reply, "clickurl");

    boardView_ = new UIImageView(CGRectMake(3 * s, 57 * s, 293 * s, 75 * s));
    boardView_->setBackgroundColor(UIColor::colorWithRed(0.929412f, 0.862745f, 0.733333f, 1.0f));
    boardView_->setUserInteractionEnabled(true);
    popBoard_->addSubview(boardView_);
    // The panel's 1-point border.
    auto* border = BorderedImageView::viewWithFrame(boardView_->bounds());
    border->setBorderWidth(1.0f);
    border->setBorderColor(UIColor::colorWithRed(0.92549f, 0.917647f, 0.811765f, 1.0f));
    border->setBackgroundColor(UIColor::clearColor());
    boardView_->addSubview(border);

    description_ = new VarnelTextView(CGRectMake(70 * s, 14 * s, 150 * s, 55 * s));
    description_->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    description_->setText(value(reply, "description"));
    description_->setFont(fontNamed(kDescFontName, 12 * s));
    description_->setEditable(false);
    description_->setBackgroundColor(UIColor::clearColor());
    description_->setTextColor(textGrey());
    description_->setTextAlignment(UITextAlignmentLeft);
    boardView_->addSubview(description_);

    appName_ = new UILabel(CGRectMake(70 * s, 5 * s, 200 * s, 20 * s));
    appName_->setFont(fontNamed(kTitleFontName, 15 * s));
    appName_->setText(value(reply, "appname"));
    appName_->setTextColor(textGrey());
    appName_->setBackgroundColor(UIColor::clearColor());
    boardView_->addSubview(appName_);

    // The icon stays empty until requestFinished decodes the download.
    appIcon_ = new BorderedImageView(CGRectMake(10 * s, 10 * s, 55 * s, 55 * s));
    appIcon_->setCornerRadius(10 * s);
    appIcon_->setBorderWidth(s);
    appIcon_->setBorderColor(UIColor::grayColor());
    appIcon_->setClipsToBounds(true);
    appIcon_->setBackgroundColor(UIColor::clearColor());
    boardView_->addSubview(appIcon_);

    freeImage_ = new UIImageView(CGRectMake(215 * s, 21 * s, 70 * s, 35 * s));
    // Only the exact string "true" picks the free badge; a missing badge picture leaves the image
    // view empty.
    const bool isFree = value(reply, "isFree") == "true";
    freeImage_->setImage(bundleImage(isFree ? "unlockall_freeloadButton.png" : "unlockall_downloadButton.png"));
    freeImage_->setClipsToBounds(true);
    freeImage_->setBackgroundColor(UIColor::clearColor());
    boardView_->addSubview(freeImage_);

    // The link button covers the whole panel and is added after the icon, name, text and badge, so
    // it sits above them and takes every touch on the panel.
    urlButton_ = new UIButton(CGRectMake(0, 0, 293 * s, 75 * s), UIButtonTypeCustom);
    urlButton_->setClipsToBounds(true);
    urlButton_->setBackgroundColor(UIColor::clearColor());
    // Acts on touch-down, so the pop-up is torn down from inside the button's own event.
    urlButton_->addAction([this](UIControl*) { downloadLink(); }, UIControlEventTouchDown);
    boardView_->addSubview(urlButton_);

    // Placed at the board's top-right and added after the title, so it is drawn above it.
    cancelButton_ = new UIButton(CGRectMake(269 * s, 0, 30 * s, 30 * s), UIButtonTypeCustom);
    if (UIImage* close = bundleImage("unlockall_closeButton.png"))
        cancelButton_->setBackgroundImage(close, UIControlStateNormal);
    else {
        // No picture in the bundle: a plain grey cross still closes it.
        cancelButton_->setTitle("X", UIControlStateNormal);
        cancelButton_->setTitleColor(textGrey(), UIControlStateNormal);
    }
    cancelButton_->setClipsToBounds(true);
    cancelButton_->setBackgroundColor(UIColor::clearColor());
    cancelButton_->addAction([this](UIControl*) { closeFeaturedAppPop(); }, UIControlEventTouchDown);
    popBoard_->addSubview(cancelButton_);

    // Started last, once appIcon_ exists to receive the picture.
    downloadIcon(reply);
}

void vnFeaturedAppUIView::downloadIcon(const std::map<std::string, std::string>& reply) {
    // Only one fetch is ever live, so callbacks from an earlier one cannot set this pop-up's icon.
    cancelIconDownload();
    const std::string url = value(reply, "iconurl");
    // With no icon address the icon area simply stays empty.
    if (url.empty()) return;
    // The address comes from the server: the HTTP layer fetches only http and https.
    iconRequest_ = HttpRequest::requestWithURL(url);
    // This retain is dropped by requestFinished, requestFailed or cancelIconDownload, whichever
    // comes first.
    iconRequest_->retain();
    iconRequest_->setUserInfo(PlistValue(PlistValue::Dict{{"icon", PlistValue("1")}}));
    iconRequest_->setAllowCompressedResponse(true);
    // Caps the body at 4 MiB, per kMaxIconBytes.
    iconRequest_->setMaxResponseBytes(kMaxIconBytes);
    iconRequest_->setDelegate(this);
    iconRequest_->startAsynchronous();
}

void vnFeaturedAppUIView::requestFinished(HttpRequest* request) {
    // Callbacks from any request other than the current one are ignored.
    if (request != iconRequest_) return;
    // Cleared first so isIconDownloading() reads false from here on.
    iconRequest_ = nullptr;
    const std::vector<uint8_t>& bytes = request->responseData();
    ::CGImage pixels;
    std::string error;
    // Only 2xx statuses are decoded: 204 / 100 is 2 and passes, 304 / 100 is 3 and is only logged.
    if (request->responseStatusCode() / 100 != 2) {
        NSLog("vnFeaturedAppUIView: no icon (status %d)", request->responseStatusCode());
    } else if (!ns::decodeImage(bytes.data(), bytes.size(), pixels, &error)) {
        NSLog("vnFeaturedAppUIView: the icon cannot be read (%s)", error.c_str());
    } else if (appIcon_) {
        appIcon_->setImage(UIImage::imageWithCGImage(std::move(pixels)));
    }
    // Drops the retain taken in downloadIcon.
    request->release();
}

void vnFeaturedAppUIView::requestFailed(HttpRequest* request) {
    if (request != iconRequest_) return;
    iconRequest_ = nullptr;
    NSLog("vnFeaturedAppUIView: the icon download failed: %s", request->errorDescription().c_str());
    request->release();
}

void vnFeaturedAppUIView::cancelIconDownload() {
    if (!iconRequest_) return;
    HttpRequest* request = iconRequest_;
    // The field is cleared and the delegate detached before cancelling, so no callback from this
    // request reaches the view.
    iconRequest_ = nullptr;
    request->clearDelegate();
    request->cancel();
    request->release();
}

// Passing true makes removeFeaturedAppPop tell the delegate didCancelPressed.
void vnFeaturedAppUIView::closeFeaturedAppPop() { removeFeaturedAppPop(true); }

void vnFeaturedAppUIView::downloadLink() {
    // The delegate hears of the link while the pop-up is still up; removal then passes false, so
    // no cancel follows.
    if (delegate_) delegate_->didLinkPressed();
    removeFeaturedAppPop(false);
}

// Parts go children first, then the container and the dimmed background; every step is guarded, so
// a second call does nothing.
void vnFeaturedAppUIView::takeDown() {
    if (observingRotation_) {
        observingRotation_ = false;
        NSNotificationCenter::defaultCenter()->removeObserver(this, UIDeviceOrientationDidChangeNotification, nullptr);
        UIDevice::currentDevice().endGeneratingDeviceOrientationNotifications();
    }
    cancelIconDownload();
    dropView(urlButton_);
    dropView(freeImage_);
    dropView(appName_);
    dropView(description_);
    dropView(appIcon_);
    dropView(boardView_);
    dropView(cancelButton_);
    dropView(boardTitle_);
    dropView(popBoard_);
    dropView(containerFeat_);
    dropView(blackBackground_);
}

void vnFeaturedAppUIView::removeFeaturedAppPop(bool cancelled) {
    // The buttons act on touch-down: the view that sent it must outlive this call.
    retain();
    autorelease();
    // Read before takeDown nulls containerFeat_, so a second removal neither saves again nor
    // counts as a shown pop-up.
    const bool wasUp = containerFeat_ != nullptr;
    takeDown();
    if (wasUp && saveFile_) {
        // isFirstLaunch is cleared once a shown pop-up has gone, and the file is saved either way.
        if (saveFile_->isFirstLaunch) saveFile_->isFirstLaunch = false;
        saveFile_->save();
    }
    if (cancelled && delegate_) delegate_->didCancelPressed();
}

void vnFeaturedAppUIView::showVerificationPopUp() {
    // Only one thank-you board exists at a time; an open one is closed first.
    if (isShowVerificationPopupAppear_) closeVerificationPopUp();
    isShowVerificationPopupAppear_ = true;
    const bool pad = deviceIsiPad();
    const float s = scale();
    // On a tablet the title is raised 35 points and its font scaled by 1.6, so 17 points becomes
    // 27.2.
    const float d = pad ? 35.0f : 0.0f;
    const float f = pad ? 1.6f : 1.0f;

    UIWindow* window = keyWindow();
    const CGRect windowFrame = keyWindowFrame();
    // This view itself becomes the board's container in the window, which is why
    // closeVerificationPopUp removes it from its superview.
    setFrame(windowFrame);
    blackBackgroundVerificationPopup_ = new UIView(frame());
    blackBackgroundVerificationPopup_->setBackgroundColor(UIColor::blackColor());
    blackBackgroundVerificationPopup_->setAlpha(0.65f);
    blackBackgroundVerificationPopup_->setCenter(CGPointMake(CGRectGetMidX(windowFrame), CGRectGetMidY(windowFrame)));
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    if (window) {
        window->addSubview(blackBackgroundVerificationPopup_);
        window->addSubview(this);
    }
    if (isLandscape_) setTransform(rotation(float(M_PI / 2)));

    // Fixed frames per device, not multiplied by s.
    boardViewVerificationPopup_ = new UIImageView(pad ? CGRectMake(80, 400, 600, 160) : CGRectMake(10, 185, 300, 80));
    if (UIImage* board = bundleImage("unlockall_bgBoard.png"))
        boardViewVerificationPopup_->setImage(board);
    else
        boardViewVerificationPopup_->setBackgroundColor(UIColor::colorWithRed(0.98f, 0.95f, 0.88f, 1.0f));
    boardViewVerificationPopup_->setUserInteractionEnabled(true);
    addSubview(boardViewVerificationPopup_);

    UIFont* font = fontNamed(kTitleFontName, 17 * f);
    const CGSize measured = ui_text::measure(kThankYouText, font, 250);
    boardTitleVerificationPopup_ = new UILabel(CGRectMake(40 * s, 17 * s - d, 250 * s, s * measured.height));
    boardTitleVerificationPopup_->setFont(font);
    boardTitleVerificationPopup_->setText(kThankYouText);
    boardTitleVerificationPopup_->setTextColor(textGrey());
    boardTitleVerificationPopup_->setNumberOfLines(0);
    boardTitleVerificationPopup_->setTextAlignment(UITextAlignmentCenter);
    const CGRect board = boardViewVerificationPopup_->bounds();
    // Re-centres the label in the board, so only the size of the frame set above still counts.
    boardTitleVerificationPopup_->setCenter(CGPointMake(board.size.width / 2, board.size.height / 2));
    boardTitleVerificationPopup_->setBackgroundColor(UIColor::clearColor());
    boardViewVerificationPopup_->addSubview(boardTitleVerificationPopup_);

    // Starts 3 points outside the board's top-left corner.
    cancelButtonVerificationPopup_ = new UIButton(CGRectMake(-3, -3, 30 * s, 30 * s), UIButtonTypeCustom);
    if (UIImage* close = bundleImage("unlockall_closeButton.png"))
        cancelButtonVerificationPopup_->setBackgroundImage(close, UIControlStateNormal);
    else {
        cancelButtonVerificationPopup_->setTitle("X", UIControlStateNormal);
        cancelButtonVerificationPopup_->setTitleColor(textGrey(), UIControlStateNormal);
    }
    cancelButtonVerificationPopup_->setClipsToBounds(true);
    cancelButtonVerificationPopup_->setBackgroundColor(UIColor::clearColor());
    cancelButtonVerificationPopup_->addAction([this](UIControl*) { closeVerificationPopUp(); },
                                              UIControlEventTouchDown);
    boardViewVerificationPopup_->addSubview(cancelButtonVerificationPopup_);
}

void vnFeaturedAppUIView::closeVerificationPopUp() {
    // The close runs from its own button's touch-down, and removing this view from the window may
    // drop the last other retain on it.
    retain();
    autorelease();
    isShowVerificationPopupAppear_ = false;
    dropView(cancelButtonVerificationPopup_);
    dropView(boardTitleVerificationPopup_);
    dropView(boardViewVerificationPopup_);
    dropView(blackBackgroundVerificationPopup_);
    removeFromSuperview();
}

UIInterfaceOrientation vnFeaturedAppUIView::statusBarOrientation() {
    // The status bar follows the root view controller's interface.
    UIWindow* window = keyWindow();
    // Falls back to portrait when there is no key window or its root is not a view controller.
    auto* controller = window ? dynamic_cast<UIViewController*>(window->rootViewController()) : nullptr;
    return controller ? controller->interfaceOrientation() : UIInterfaceOrientationPortrait;
}

void vnFeaturedAppUIView::receivedRotate(NSObject*) {
    const UIDeviceOrientation o = UIDevice::currentDevice().orientation();
    const bool landscape = o == UIDeviceOrientationLandscapeLeft || o == UIDeviceOrientationLandscapeRight;
    const bool portrait = o == UIDeviceOrientationPortrait || o == UIDeviceOrientationPortraitUpsideDown;
    // Face up, face down and the other mode's orientations leave the pop-up as it is.
    if (isLandscape_ ? landscape : portrait) rotateView();
}

void vnFeaturedAppUIView::rotateView() {
    // With no pop-up up there is nothing to turn.
    if (!containerFeat_) return;
    // Landscape right turns the container by +pi/2 and landscape left by -pi/2; any other
    // orientation clears the turn.
    switch (statusBarOrientation()) {
    case UIInterfaceOrientationLandscapeRight: containerFeat_->setTransform(rotation(float(M_PI / 2))); break;
    case UIInterfaceOrientationLandscapeLeft: containerFeat_->setTransform(rotation(float(-M_PI / 2))); break;
    default: containerFeat_->setTransform(CGAffineTransformIdentity); break;
    }
}

void vnFeaturedAppUIView::dismissAll() {
    // Neither the delegate nor the state file is touched here, unlike removeFeaturedAppPop.
    takeDown();
    // Also closes when the flag is off but this view is still in a window.
    if (isShowVerificationPopupAppear_ || superview()) closeVerificationPopUp();
}

void vnFeaturedAppUIView::touchesEnded(const UITouchSet&, UIEvent*) {
    // Any touch ending on this view while the board is up closes the board.
    if (isShowVerificationPopupAppear_) closeVerificationPopUp();
}
