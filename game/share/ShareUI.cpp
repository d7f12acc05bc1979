/*
 * Builds the share panel on the host's layer and carries out the share picked on it. loadShareUI
 * adds a background, a title, three icon-and-word pairs, an album button and a close button to a
 * render layer, and makes the panel the Facebook manager's delegate. Each share first disables the
 * controls through startShare and makes a new picture with generatePhotoToShare; Facebook then
 * posts and uploads, possibly after a log-in answered in didLoginError, Twitter and email change
 * scene, and the album writes the stored PNG after a delay. Twitter, email, the album and a
 * finished or pictureless upload end in tellClosed; closing or destroying the panel cancels its
 * delayed calls and its Facebook delegation.
 */
#include "share/ShareUI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "assets/AssetManager.h"
#include "assets/DeviceClass.h"
#include "device/UIDevice.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/NetworkManager.h"
#include "services/vnFacebookRequest.h"
#include "shell/GameConstants.h"
#include "shell/GameText.h"
#include "shell/OutsideLinks.h"
#include "share/PhotoAlbum.h"
#include "share/SharePhotoGenerator.h"
#include "share/ShareUIDelegate.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/CaptionLines.h"
#include "ui/CaptionTarget.h"
#include "ui/FacebookFailedAlert.h"
#include "ui/FramePictures.h"
#include "ui/TWTweetComposeViewController.h"
#include "ui/UIAlertView.h"
#include "ui/UIController.h"

namespace {

constexpr const char* kSheet = "shareUI";
const ccColor3B kShareTextColor{189, 55, 54};
const ccColor3B kTitleColor{255, 251, 221};
// The album button's face left of its picture.
constexpr WordRoom kAlbumWords{0.055f, 0.12f, 0.65f, 0.76f};

struct LabelStyle {
    CGSize box;
    float fontSize;
};

LabelStyle labelStyle() {
    // Tablets get boxes about twice as large; Chinese text uses a smaller font and a taller box on
    // either device.
    if (isTablet()) return isChinese() ? LabelStyle{{210, 150}, 40} : LabelStyle{{210, 120}, 48};
    return isChinese() ? LabelStyle{{100, 65}, 16} : LabelStyle{{100, 60}, 24};
}

CCLabelTTF* label(const std::string& key, const LabelStyle& style, float fontSize) {
    return CCLabelTTF::labelWithString(localized(key), style.box, kCCTextAlignmentCenter, kFont, fontSize);
}

// The base size, or a smaller one when one line of the text would not fit
// into maxWidth x maxHeight points (a word must never wrap inside its button).
float fittedSize(const std::string& key, float fontSize, float maxWidth, float maxHeight) {
    CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), kFont, fontSize);
    // Without a measurable label the base size stands.
    if (!l) return fontSize;
    const CGSize size = l->contentSize();
    float shrink = 1.0f;
    if (size.width > maxWidth && size.width > 0) shrink = std::min(shrink, maxWidth / size.width);
    if (size.height > maxHeight && size.height > 0) shrink = std::min(shrink, maxHeight / size.height);
    // Example: a word 150 points wide in a 100-point room at size 24 shrinks by 0.667 to
    // floor(16.0) = 16; the result never drops below 1.
    return shrink < 1.0f ? std::max(1.0f, std::floor(fontSize * shrink)) : fontSize;
}

constexpr FramePictures kPictures("ShareUI", kSheet, false);
CCSpriteTouchable* shareFrameSprite(const char* frame) { return kPictures.sprite(frame); }
CCMenuItemSprite* sharePictureItem(const char* frame, CCMenuBlock block) { return kPictures.item(frame, std::move(block)); }

void place(CCNode* node, CGPoint anchor, CGPoint at) {
    if (!node) return;
    node->setAnchorPoint(anchor);
    node->setPosition(at);
}

}  // namespace

ShareUI::~ShareUI() {
    // Delayed postToFacebook and showSavePhotoAlert calls aimed at this panel are cancelled so
    // they cannot run after it is gone.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    stopBeingFacebookDelegate();
    CC_SAFE_RELEASE_NULL(sharePhotoGenerator_);
    CC_SAFE_RELEASE_NULL(renderLayer_);
    CC_SAFE_RELEASE_NULL(uiController_);
    CC_SAFE_RELEASE_NULL(uiLayer_);
}

bool ShareUI::initWithLayer(CCLayer* layer) {
    // Retained before the old layer is released, so passing the layer already held does not free
    // it.
    if (layer) layer->retain();
    CC_SAFE_RELEASE_NULL(uiLayer_);
    uiLayer_ = layer;
    return true;
}

void ShareUI::loadShareUI() {
    // A second call does nothing: renderLayer_ doubles as the loaded flag.
    if (!uiLayer_ || renderLayer_) return;
    renderLayer_ = ns_retain(CCLayer::node());
    uiController_ = ns_retain(UIController::controller());

    const bool tablet = isTablet();
    const bool chinese = isChinese();
    const bool bigMemory = AssetManager::hasHighMemory();
    const float k = sceneManager_ ? sceneManager_->ipadResolution() : 1.0f;
    const LabelStyle style = labelStyle();

    AssetManager::addSpriteSheetWithKey(kSheet);
    AssetManager::addSpriteFramesFromPlistWithKey(kSheet);

    CCSpriteTouchable* background = shareFrameSprite("shareBG");
    if (background) {
        background->setAnchorPoint(CGPointMake(0, 0));
        background->setPosition(tablet ? CGPointMake(75, 90) : CGPointMake(40, 50));
        // Tablets stretch the panel vertically, twice as much without high memory.
        if (tablet) background->setScaleY(bigMemory ? 1.1f : 2.2f);
    }

    CCLabelTTF* title = label("Share", style, style.fontSize + 2);
    if (title) {
        title->setColor(kTitleColor);
        place(title, CGPointMake(0, 0),
              tablet ? (chinese ? CGPointMake(260, 690) : CGPointMake(260, 720)) : CGPointMake(110, 330));
    }

    // Picks the phone position or the tablet one.
    auto at = [tablet](float px, float py, float tx, float ty) {
        return tablet ? CGPointMake(tx, ty) : CGPointMake(px, py);
    };
    const CGPoint centre = CGPointMake(0.5f, 0.5f), corner = CGPointMake(0, 0);

    CCMenuItemSprite* facebookIcon = sharePictureItem("facebook", nullptr);
    CCMenuItemSprite* twitterIcon = sharePictureItem("twitter", nullptr);
    CCMenuItemSprite* emailIcon = sharePictureItem("email", nullptr);
    place(facebookIcon, centre, at(0, 85, -20, 190));
    place(twitterIcon, centre, at(0, 20, -20, 60));
    place(emailIcon, centre, at(0, -40, -20, -90));

    // Each text stands right of its icon, centred on it, and ends inside the panel.
    const float halfWindow = CCDirector::sharedDirector()->winSize().width / 2;
    // The panel's picture has a border, and air around it on tablets.
    const float panelRight = background ? background->boundingBox().origin.x +
                                              background->boundingBox().size.width * (tablet ? 0.8f : 0.97f)
                                        : 2 * halfWindow;
    // Measured from the icon as drawn, whose picture has a clear margin of its own.
    const float gap = tablet ? 4 : 8;
    // The icon as drawn: our tablet pictures stand scaled inside their items.
    auto drawnBox = [](CCMenuItemSprite* icon) {
        // The normal image's box is relative to the item, so its origin is added to the item's.
        const CGRect item = icon->boundingBox();
        CCNode* image = icon->normalImage();
        if (!image) return item;
        const CGRect inner = image->boundingBox();
        return CGRectMake(item.origin.x + inner.origin.x, item.origin.y + inner.origin.y, inner.size.width,
                          inner.size.height);
    };
    auto textLeft = [&](CCMenuItemSprite* icon) {
        const CGRect box = drawnBox(icon);
        return box.origin.x + box.size.width + gap;
    };
    // The three words at one size: the base size, or the largest at which each fits.
    float textSize = style.fontSize;
    // Each word's room runs from the drawn icon's right edge plus gap to the panel's right edge,
    // and is as tall as the drawn icon; the minimum over the three keeps them one size.
    for (auto [key, icon] : {std::pair{"Facebook", facebookIcon}, {"Twitter", twitterIcon}, {"Email", emailIcon}})
        if (icon)
            textSize = std::min(textSize, fittedSize(key, style.fontSize, panelRight - halfWindow - gap - textLeft(icon),
                                                     drawnBox(icon).size.height));
    auto textItem = [&](const char* key, CCMenuItemSprite* icon, CCMenuBlock block) -> CCMenuItemLabel* {
        if (!icon) return nullptr;
        const CGRect box = drawnBox(icon);
        CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), kFont, textSize);
        CCMenuItemLabel* item = l ? CCMenuItemLabel::itemWithLabel(l, std::move(block)) : nullptr;
        // Anchored at its left middle, so the word starts gap points right of the icon and is
        // centred on it vertically.
        place(item, CGPointMake(0, 0.5f), CGPointMake(textLeft(icon), box.origin.y + box.size.height / 2));
        return item;
    };
    CCMenuItemLabel* facebookText = textItem("Facebook", facebookIcon, [this](NSObject* s) { tapFacebookButton(s); });
    CCMenuItemLabel* twitterText = textItem("Twitter", twitterIcon, [this](NSObject* s) { tapTwitterButton(s); });
    CCMenuItemLabel* emailText = textItem("Email", emailIcon, [this](NSObject* s) { tapEmailButton(s); });

    CCMenuItemSprite* albumItem = sharePictureItem("save2album", [this](NSObject*) { tapSavePhotoButton(); });
    if (albumItem) {
        place(albumItem, corner, at(-70, -150, -90 * k, -160 * k));
        // Two lines on the button's cream face, left of its picture.
        const std::vector<CCLabelTTF*> lines = addCaptionLines(albumItem, {localized("Save to"), localized("album")}, kFont,
                                                               style.fontSize - 3, kShareTextColor, kAlbumWords);
        saveToLabel_ = lines[0];
        albumLabel_ = lines[1];
    }

    CCMenuItemSprite* closeItem = sharePictureItem("close", [this](NSObject* s) { closeShareUI(s); });
    place(closeItem, centre, at(80, -195, 150, -430));

    // Icons, the album button and the words go into separate menus, so the words alone take the
    // share colour and can sit above the icons.
    CCMenu* iconMenu = CCMenu::menuWithItems({});
    for (CCMenuItem* i : {static_cast<CCMenuItem*>(facebookIcon), static_cast<CCMenuItem*>(twitterIcon),
                          static_cast<CCMenuItem*>(emailIcon), static_cast<CCMenuItem*>(albumItem)})
        if (i) iconMenu->addChild(i);
    CCMenu* closeMenu = CCMenu::menuWithItems({});
    if (closeItem) closeMenu->addChild(closeItem);
    CCMenu* textMenu = CCMenu::menuWithItems({});
    for (CCMenuItem* i : {static_cast<CCMenuItem*>(facebookText), static_cast<CCMenuItem*>(twitterText),
                          static_cast<CCMenuItem*>(emailText)})
        if (i) textMenu->addChild(i);
    textMenu->setColor(kShareTextColor);
    // An icon shares as the word beside it does.
    CaptionTarget::join(facebookIcon, facebookText);
    CaptionTarget::join(twitterIcon, twitterText);
    CaptionTarget::join(emailIcon, emailText);
    if (facebookText) uiController_->registerUIElement(facebookText, kFacebookType);
    if (twitterText) uiController_->registerUIElement(twitterText, kTwitterType);
    if (emailText) uiController_->registerUIElement(emailText, kEmailType);

    // Draw order, back to front: close menu (1), background (2), icons (3), words and title (4).
    if (background) renderLayer_->addChild(background, 2, kBackgroundTag);
    renderLayer_->addChild(closeMenu, 1, kCloseMenuTag);
    renderLayer_->addChild(iconMenu, 3, kIconMenuTag);
    renderLayer_->addChild(textMenu, 4, kTextMenuTag);
    if (title) renderLayer_->addChild(title, 4, kTitleTag);
    uiLayer_->addChild(renderLayer_, 0, kRenderLayerTag);
    // Log-in and upload answers come to this panel from now on, until stopBeingFacebookDelegate.
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance()) facebook->setDelegate(this);
}

void ShareUI::stopBeingFacebookDelegate() {
    // Only clears the delegate when it is this panel, so a newer panel's registration is left
    // alone.
    if (vnFacebookManager* facebook = vnFacebookManager::sharedInstance())
        if (facebook->delegate() == this) facebook->setDelegate(nullptr);
}

void ShareUI::hostLeft() {
    // After the host leaves, no log-in answer posts and no delegate call reaches the host.
    stopBeingFacebookDelegate();
    loginAsked_ = false;
    delegate_ = nullptr;
}

void ShareUI::startShare() {
    if (sceneManager_ && sceneManager_->soundManager()) sceneManager_->soundManager()->playSFX("tappingEffect");
    // Disabled so a second tap cannot start another share while this one runs; the offline and
    // failed log-in paths enable them again.
    if (uiController_) uiController_->disableAll();
}

void ShareUI::tellClosed() {
    // The host drops its layer here; this keeps the panel (and through it the
    // layer) alive until the caller has finished.
    retain();
    if (delegate_) delegate_->_didCloseShareUI();
    autorelease();
}

bool ShareUI::generatePhotoToShare() {
    // Each share gets a new generator carrying the panel's current scene manager, food, config and
    // user.
    CC_SAFE_RELEASE_NULL(sharePhotoGenerator_);
    sharePhotoGenerator_ = new SharePhotoGenerator();
    sharePhotoGenerator_->init();
    sharePhotoGenerator_->setSceneManager(sceneManager_);
    sharePhotoGenerator_->setFood(food_);
    sharePhotoGenerator_->setConfig(config_);
    sharePhotoGenerator_->setUser(user_);
    return sharePhotoGenerator_->addCookieToShare();
}

void ShareUI::tapFacebookButton(NSObject*) {
    startShare();
    bool online = false;
    // Without a network manager the panel counts as offline.
    if (networkManager_) {
        networkManager_->loadCheckConnection();
        online = networkManager_->internetActive();
    }
    if (!online) {
        showFacebookFailedAlert();
        if (uiController_) uiController_->enableAll();
        return;
    }
    vnFacebookManager* facebook = vnFacebookManager::sharedInstance();
    if (facebook->isLoggedIn()) {
        // Posting waits a second on the main run loop; the destructor and cleanUI cancel it if the
        // panel goes first.
        NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(ShareUI::postToFacebook), 1.0);
        return;
    }
    // Marks the log-in as this panel's, so didLoginError acts on its answer.
    loginAsked_ = true;
    facebook->loginWithPermissions({}, kFacebookUrlSchemeSuffix);
}

void ShareUI::didLoginError(bool, const FacebookError& error) {
    // Only the answer to this panel's own log-in is told, and only once.
    const bool asked = loginAsked_;
    loginAsked_ = false;
    if (vnFacebookManager::sharedInstance()->isLoggedIn()) {
        // A log-in asked here and succeeding posts; an answer to a log-in asked elsewhere posts
        // nothing.
        if (asked) postToFacebook();
        return;
    }
    // Not logged in: the panel stays open and usable.
    if (asked) showFacebookLoginFailedAlert(error);
    if (uiController_) uiController_->enableAll();
}

void ShareUI::postToFacebook() {
    vnFacebookRequestPost* post = vnFacebookRequestPost::request();
    post->setDescription("This is my self-made Cookie! If you want to know more, click on the logo.");
    post->setLink(kGameWebPageURL);
    post->setPictureUrl(kFacebookInvitePictureURL);
    vnFacebookManager::sharedInstance()->shareOnFeed(post);
    // The feed post goes first, then the picture upload.
    uploadFBPhoto();
}

void ShareUI::uploadFBPhoto() {
    generatePhotoToShare();
    // storedImage waits for the newest share's pixels; if generating failed, it answers the
    // previously stored picture instead.
    UIImage* photo = SharePhotoGenerator::storedImage();
    if (!photo) {
        // Nothing to upload: ends as a failed upload does.
        NSLog("ShareUI: there is no share picture to upload");
        tellClosed();
        return;
    }
    vnFacebookRequestUploadPhoto* upload = vnFacebookRequestUploadPhoto::request();
    upload->setPhoto(photo);
    upload->setCaption("");
    vnFacebookManager::sharedInstance()->uploadPhoto(upload);
}

void ShareUI::didFinishUploadingPhotoUploadStateError(vnFacebookRequestUploadPhoto*, bool uploaded,
                                                      const FacebookError& error) {
    if (!uploaded) NSLog("ShareUI: the Facebook upload failed (%d)", error.code);
    if (uploaded) {
        if (UIAlertView* alert = UIAlertView::alertWithTitle(
                localized("Zuli's Cookies 2"),
                localized("Yay! You’ve just uploaded your Cookie in your Facebook Photo Album. Don't forget to check "
                          "the album and approve the pictures so that everyone can see your Cookie."),
                nullptr, localized("Ok"), {}))
            alert->show();
    }
    // Whether or not the upload worked, the panel reports itself closed.
    tellClosed();
}

void ShareUI::tapTwitterButton(NSObject*) {
    startShare();
    generatePhotoToShare();
    // The system's sheet only where a tweet service can send it; elsewhere (no
    // desktop has one) the game's own sign-in and tweet.
    const bool sheet = TWTweetComposeViewController::canSendTweet();
    if (sceneManager_) sceneManager_->changeSceneWithKey(sheet ? "TwitterIOS5Scene" : "TwitterScene");
    // Only the game's own Twitter scene is reported to the delegate.
    if (!sheet && delegate_) delegate_->_didMoveToNextSceneTwitter();
    tellClosed();
}

void ShareUI::tapEmailButton(NSObject*) {
    startShare();
    generatePhotoToShare();
    if (sceneManager_) sceneManager_->changeSceneWithKey("EmailScene");
    if (delegate_) delegate_->_didMoveToNextSceneEmail();
    tellClosed();
}

void ShareUI::tapSavePhotoButton() {
    startShare();
    generatePhotoToShare();
    // The picture is written when the alert comes: by then its encoding, which
    // runs on a worker, has ended, so no frame waits for it.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(ShareUI::showSavePhotoAlert), 0.3);
    tellClosed();
}

void ShareUI::showSavePhotoAlert() {
    // storedPicture waits for a running encoding, so this gets the picture just generated unless
    // its encoding failed.
    const PlistValue::Bytes picture = SharePhotoGenerator::storedPicture();
    std::string path;
    // An empty picture counts as a failure without touching the album.
    albumSaved_ = !picture.empty() && PhotoAlbum::savePNG(picture, &path);
    if (albumSaved_) NSLogDebug("ShareUI: saved the cookie to %s", path.c_str());
    const char* message = albumSaved_ ? "You’ve just saved your Cookie in your Photo Album"
                                      : "Your Cookie could not be saved in your Photo Album";
    const char* button = albumSaved_ ? "Yay!" : "Ok";
    if (UIAlertView* alert =
            UIAlertView::alertWithTitle(localized("Zuli's Cookies 2"), localized(message), nullptr, localized(button), {}))
        alert->show();
}

void ShareUI::closeShareUI(NSObject*) {
    // The same retain and autorelease as tellClosed, also covering cleanUI, which runs after the
    // delegate is told.
    retain();
    if (delegate_) delegate_->_didCloseShareUI();
    cleanUI();
    autorelease();
}

void ShareUI::cleanUI() {
    stopBeingFacebookDelegate();
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    if (renderLayer_) {
        // The tagged children are removed before the layer itself is detached with cleanup.
        for (int tag : {kBackgroundTag, kCloseMenuTag, kIconMenuTag, kTitleTag})
            renderLayer_->removeChildByTag(tag, true);
        renderLayer_->removeFromParentAndCleanup(true);
    }
    // Runs after the panel's nodes have been removed.
    AssetManager::removedAllUnused();
}
