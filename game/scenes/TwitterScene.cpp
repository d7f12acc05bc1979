/*
 * A log-in-and-tweet screen. A cocos layer, uiLayer_, holds the backdrop, the panel, pink circles
 * carrying the field captions, the bars and two menus, one of icons and one of text captions;
 * platform text fields stand over the bars through view wrappers. loadSystem makes the layer and
 * calls loadScene, which sets up the client with its consumer key and secret, loads sheets, builds
 * the screen, adds the fields and reflects the stored logged-in flag. Submit either tweets after
 * kTweetDelay when the client is authorised, or trades the typed name and password for a token.
 * The client calls back to store and load the token and to report success or failure, and each
 * report ends the busy state shown during the request.
 */
#include "scenes/TwitterScene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "Platforms/Linux/EAGLView.h"
#include "assets/AssetManager.h"
#include "assets/DeviceClass.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "net/TwitterSettings.h"
#include "net/TwitterTokenStore.h"
#include "scenes/ShareReturn.h"
#include "services/Reachability.h"
#include "shell/GameConstants.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/BusyAgent.h"
#include "ui/CCUIViewWrapper.h"
#include "text/UIFont.h"
#include "ui/CaptionPlacement.h"
#include "ui/CaptionTarget.h"
#include "ui/FramePictures.h"
#include "ui/UIAlertView.h"
#include "ui/UIColor.h"

namespace {

// The sprite sheet of this scene's own pictures, loaded in loadScene.
constexpr const char* kTwitterSheet = "twitterScene";
const ccColor3B kTextColor{189, 55, 54};

NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

// The credentials-refused message, shared by the failed sign-in and the HTTP 401 alert; both pass
// it through localized.
const std::string& invalidLogin() {
    static const std::string text =
        "Your username and password could not be verified. Double check that you entered them correctly and try "
        "again.";
    return text;
}

// The alert has no delegate, so its button only dismisses it.
void ShowAlertMessage(const std::string& title, const std::string& message, const std::string& button) {
    if (UIAlertView* alert = UIAlertView::alertWithTitle(title, message, nullptr, button, {})) alert->show();
}

constexpr FramePictures kTwitterPictures("TwitterScene", kTwitterSheet, false);
CCSpriteTouchable* twitterFrameSprite(const char* sheet, const char* frame) { return kTwitterPictures.sprite(sheet, frame); }
CCMenuItemSprite* twitterPictureItem(const char* sheet, const char* frame) { return kTwitterPictures.item(sheet, frame); }

// The words typed into a field, and the field's caption: half the bar's height.
float fieldTextSize(float barHeight) { return std::floor(barHeight * 0.5f); }
// The least room a caption leaves between itself and the bar above it.
constexpr float kCaptionClearance = 8.0f;

// Returns a field the caller owns through new; removeTextFields releases it. Auto-capitalisation
// and autocorrection are off so the typed credentials reach the client unchanged; the name field
// gets the e-mail keyboard and the secret one the default keyboard.
UITextField* makeField(const CGRect& frame, const char* placeholderKey, bool secret, UITextFieldDelegate* delegate) {
    auto* field = new UITextField(frame);
    field->setTextColor(UIColor::blackColor());
    field->setBorderStyle(UITextBorderStyleNone);
    field->setPlaceholder(localized(placeholderKey));
    field->setAutocapitalizationType(UITextAutocapitalizationTypeNone);
    field->setAutocorrectionType(UITextAutocorrectionTypeNo);
    field->setKeyboardType(secret ? UIKeyboardTypeDefault : UIKeyboardTypeEmailAddress);
    field->setSecureTextEntry(secret);
    field->setDelegate(delegate);
    return field;
}

}  // namespace

// The delayed tweet is cancelled and the client, which has this scene as its delegate, is dropped
// before the fields and the layer go.
TwitterScene::~TwitterScene() {
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    twitterEngine_.reset();
    removeTextFields();
    CC_SAFE_RELEASE_NULL(uiLayer_);
}

void TwitterScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }

void TwitterScene::loadSystem() {
    note("loadSystem");
    // The window size is read here and used by buildScreen and addTextFields.
    windowSize_ = CCDirector::sharedDirector()->winSize();
    // A layer from an earlier load is released first, so the scene holds one.
    CC_SAFE_RELEASE_NULL(uiLayer_);
    uiLayer_ = ns_retain(CCLayer::node());
    addChild(uiLayer_, 1, kUILayerTag);
    loadScene();
}

void TwitterScene::loadScene() {
    // A new client for every load; it calls back into this scene as its delegate.
    twitterEngine_ = std::make_unique<TwitterClient>(this);
    twitterEngine_->setConsumerKey(TwitterSettings::consumerKey());
    twitterEngine_->setConsumerSecret(TwitterSettings::consumerSecret());

    // The sheets must be loaded before buildScreen looks up frames, the fields come after the
    // screen because they are placed on the bars, and checkLoginStatus comes last because it
    // touches the fields and the log-out items.
    AssetManager::addSpriteSheetWithKey(kTwitterSheet);
    AssetManager::addSpriteSheetWithKey("chooseDoughScene");
    AssetManager::addSpriteSheetWithKey("sharedAssets");
    buildScreen();
    addTextFields();
    checkLoginStatus();
}

void TwitterScene::buildScreen() {
    const bool tablet = isTablet();
    const bool large = AssetManager::hasHighMemory();
    const bool smallRetinaPhone =
        !tablet && !large && AssetManager::sharedInstance()->deviceResolution() == kAssetDeviceHighDensityPhone;
    // The box every menu label is set in: 250 by 65 on tablets, 100 by 60 on phones.
    const CGSize box = tablet ? CGSizeMake(250, 65) : CGSizeMake(100, 60);
    // The base font size: 32 on high-memory tablets, 20 on other tablets and 16 on phones.
    const float base = tablet ? (large ? 32.0f : 20.0f) : 16.0f;
    // Picks the phone point or the tablet point, so each placement below names both.
    auto at = [tablet](float px, float py, float tx, float ty) {
        return tablet ? CGPointMake(tx, ty) : CGPointMake(px, py);
    };
    auto label = [&](const char* key, float size) {
        // A text wider than the box would wrap onto a line the box cuts off: it shrinks to one line.
        if (CCLabelTTF* measure = CCLabelTTF::labelWithString(localized(key), kFont, size)) {
            const float room = box.width - 4;
            // For example, with a 100-wide box the room is 96; a text 120 wide at size 16 drops to
            // floor(16 × 96 / 120) = 12.
            if (measure->contentSize().width > room) size = std::floor(size * room / measure->contentSize().width);
        }
        CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), box, kCCTextAlignmentCenter, kFont, size);
        if (l) l->setColor(kTextColor);
        return l;
    };
    auto sprite = [&](CCSpriteTouchable* s, int z, int tag, CGPoint p) {
        if (!s) return s;
        s->setAnchorPoint(CGPointMake(0, 0));
        s->setPosition(p);
        uiLayer_->addChild(s, z, tag);
        return s;
    };

    // The backdrop and panel scales are applied only on tablets: 2.4 by 2.1333 normally, and half
    // that when high memory is available.
    const float backdropScaleX = large ? 1.2f : 2.4f, backdropScaleY = large ? 1.0667f : 2.1333f;
    if (CCSpriteTouchable* bg = sprite(CCSpriteTouchable::spriteWithAssetKey("bricksBG"), 0, kBackgroundTag, {0, 0});
        bg && tablet) {
        bg->setScaleX(backdropScaleX);
        bg->setScaleY(backdropScaleY);
    }
    CCSpriteTouchable* panel = sprite(twitterFrameSprite(kTwitterSheet, "twitterBg"), 1, kPanelTag, {0, 0});
    if (panel && tablet) {
        panel->setScaleX(backdropScaleX);
        panel->setScaleY(backdropScaleY);
    }
    if (panel) {
        if (CCLabelTTF* remember = label("remember me", base + 5)) {
            // On small high-density phones the remember-me label is drawn at half scale at (80,
            // 95) instead.
            if (smallRetinaPhone) {
                remember->setScale(0.5f);
                remember->setPosition(CGPointMake(80, 95));
            } else {
                remember->setPosition(at(160, 190, large ? 270 : 135, large ? 420 : 200));
            }
            panel->addChild(remember);
        }
    }
    // The circles sit at z 3 over the bars at z 2, and each circle carries its bar's caption.
    CCSpriteTouchable* userCircle = sprite(twitterFrameSprite(kTwitterSheet, "pinkcircle"), 3, kUsernameCircleTag, at(20, 290, 20, 600));
    CCSpriteTouchable* passCircle = sprite(twitterFrameSprite(kTwitterSheet, "pinkcircle"), 3, kPasswordCircleTag, at(20, 220, 20, 470));
    CCSpriteTouchable* userBar = sprite(twitterFrameSprite(kTwitterSheet, "bar"), 2, kUsernameBarTag, at(100, 300, 200, 620));
    CCSpriteTouchable* passBar = sprite(twitterFrameSprite(kTwitterSheet, "bar"), 2, kPasswordBarTag, at(100, 230, 200, 500));
    // Each field's word is as large as the words typed into the field and
    // stands on its own bar, clear of the bar above; where the bars lie too
    // close for that it shrinks to the room between them.
    float gapAbove = 0;
    // The gap is the height between the top of the password bar and the bottom of the username
    // bar; on phones the bars stand at 300 and 230, so a 40-high bar leaves 30.
    if (userBar && passBar)
        gapAbove = userBar->position().y - (passBar->position().y + passBar->contentSize().height);
    auto word = [&](CCSpriteTouchable* circle, CCSpriteTouchable* bar, const char* key) {
        if (!circle || !bar || circle->scaleX() <= 0 || circle->scaleY() <= 0) return;
        // A child of the circle: its size and place are given in the circle's scaled points.
        auto make = [&](float size) {
            // The size is divided by the circle's y scale, and the x scale corrects the circle's
            // own stretch, so on screen the caption is size points tall and unstretched.
            CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), kFont, size / circle->scaleY());
            if (l) l->setScaleX(circle->scaleY() / circle->scaleX());
            return l;
        };
        float size = fieldTextSize(bar->contentSize().height);
        CCLabelTTF* l = make(size);
        if (!l || l->contentSize().height <= 0) return;
        const float room = gapAbove - kCaptionClearance;
        const float lineHeight = l->contentSize().height * circle->scaleY();
        if (gapAbove > 0 && lineHeight > room) {
            // max keeps the size positive when the room is zero or less.
            size = std::floor(size * std::max(room, 1.0f) / lineHeight);
            if (!(l = make(size))) return;
        }
        l->setColor(kTextColor);
        l->setAnchorPoint(CGPointMake(0, 0));
        // The caption stands on the bar's top edge, inset by 0.3 of the bar's height, the same
        // inset addTextFields gives the field.
        const CGPoint world = CGPointMake(bar->position().x + bar->contentSize().height * 0.3f,
                                          bar->position().y + bar->contentSize().height);
        // Converts the world point into the circle's scaled local points, since the label is the
        // circle's child.
        l->setPosition(CGPointMake((world.x - circle->position().x) / circle->scaleX(),
                                   (world.y - circle->position().y) / circle->scaleY()));
        circle->addChild(l, 0, kCaptionTag);
    };
    word(userCircle, userBar, "username");
    word(passCircle, passBar, "password");

    // Icons carry no action: the text menu's labels do.
    CCMenu* icons = CCMenu::menuWithItems({});
    // Items stand on their lower-left corner, like every node of the screen.
    auto place = [](CCMenu* menu, CCMenuItem* item, CGPoint p) {
        if (!item) return;
        item->setAnchorPoint(CGPointMake(0, 0));
        item->setPosition(p);
        menu->addChild(item);
    };
    CCMenuItemSprite* backIcon = twitterPictureItem("sharedAssets", "back");
    // The positions are offsets from the menu's position, which the edge checks below treat as the
    // window's centre.
    place(icons, backIcon, at(-160, -210, -360, -450));
    CCMenuItemSprite* submitIcon = twitterPictureItem(kTwitterSheet, "submit");
    place(icons, submitIcon, at(90, -210, 180, -450));
    // Our submit picture is wider than its offset allows: it is kept inside the window.
    const float rightEdge = windowSize_.width / 2 - 2;
    if (submitIcon && submitIcon->position().x + submitIcon->contentSize().width > rightEdge)
        submitIcon->setPosition(
            CGPointMake(rightEdge - submitIcon->contentSize().width, submitIcon->position().y));
    CCMenuItemSprite* off = twitterPictureItem(kTwitterSheet, "box");
    CCMenuItemSprite* on = twitterPictureItem(kTwitterSheet, "box2");
    // Index 0 is the empty box and index 1 the ticked one; saveSettings reads any non-zero index
    // as remember. Tapping only plays the tap sound.
    toggleRememberPassword_ =
        off && on ? CCMenuItemToggle::itemWithBlock([this](NSObject*) { playTapSound(); }, {off, on}) : nullptr;
    place(icons, toggleRememberPassword_, at(60, -50, 120, -100));
    logoutButton_ = twitterPictureItem(kTwitterSheet, "logOut");
    place(icons, logoutButton_, at(-50, -100, -50, -230));
    uiLayer_->addChild(icons, 2, kIconMenuTag);

    // The tablet text offsets are multiplied by the scene manager's factor, or by 2.1 without a
    // scene manager.
    const float f = sceneManager() ? sceneManager()->ipadResolution() : 2.1f;
    CCMenu* texts = CCMenu::menuWithItems({});
    auto textItem = [&](const char* key, float size, CCMenuBlock block) -> CCMenuItemLabel* {
        CCLabelTTF* l = label(key, size);
        return l ? CCMenuItemLabel::itemWithLabel(l, std::move(block)) : nullptr;
    };
    // A caption in a box of its own text's size, for standing right under its icon.
    auto captionItem = [&](const char* key, float size, CCMenuBlock block) -> CCMenuItemLabel* {
        CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), kFont, size);
        if (l && l->contentSize().width > box.width - 4) l = label(key, size);
        if (l) l->setColor(kTextColor);
        return l ? CCMenuItemLabel::itemWithLabel(l, std::move(block)) : nullptr;
    };
    CCMenuItemLabel* backText = captionItem("Back", base, [this](NSObject*) { backToPreviousScene(); });
    place(texts, backText, at(-170, -245, -190 * f, -220 * f));
    CCMenuItemLabel* submitText = captionItem("Submit", base, [this](NSObject*) { pressedSubmitButton(); });
    place(texts, submitText, at(80, -245, 70 * f, -220 * f));
    // Each caption centred under its picture, wherever that had to go, and
    // right below it: at the Parts' offsets our face ran over the pictures.
    const float bottomEdge = 2 - windowSize_.height / 2;
    for (auto [caption, icon] : {std::pair{backText, backIcon}, std::pair{submitText, submitIcon}}) {
        if (!caption || !icon) continue;
        centreCaptionOn(caption, icon, 2 - windowSize_.width / 2, rightEdge);
        // The caption hangs right under its icon but never below the bottom edge: an icon at y
        // −210 with a 20-high caption gives −230, which in a 480-high window stays above −238.
        const float y = std::max(bottomEdge, icon->position().y - caption->contentSize().height);
        caption->setPosition(CGPointMake(caption->position().x, y));
    }
    logoutButtonString_ = textItem("log out", base + 3, [this](NSObject*) { pressedLogoutButton(); });
    place(texts, logoutButtonString_, at(-40, -130, -10 * f, -110 * f));
    // The colour is applied to the whole text menu as well as to each label.
    texts->setColor(kTextColor);
    uiLayer_->addChild(texts, 3, kTextMenuTag);
    CaptionTarget::join(backIcon, backText);
    CaptionTarget::join(submitIcon, submitText);
    CaptionTarget::join(logoutButton_, logoutButtonString_);
}

void TwitterScene::addTextFields() {
    // Fields from an earlier call go first, so only one pair stands over the bars.
    removeTextFields();
    const float w = windowSize_.width, h = windowSize_.height;
    const bool tablet = isTablet();
    // These sizes and points are used only when a bar is missing or has no height.
    const CGSize size = tablet ? CGSizeMake(500, 200) : CGSizeMake(180, 30);
    const CGPoint user = tablet ? CGPointMake(w / 2 - 115, h / 2 - 158) : CGPointMake(w / 2 - 35, h / 2 - 88);
    const CGPoint pass = tablet ? CGPointMake(w / 2 - 115, h / 2 - 35) : CGPointMake(w / 2 - 35, h / 2 - 20);
    // Each field lies in its bar (window points, top left origin) with text as
    // tall as the bar allows; the fixed frames missed our bars.
    auto frameIn = [&](int barTag, CGPoint fallback) {
        auto* bar = dynamic_cast<CCNode*>(uiLayer_->getChildByTag(barTag));
        if (!bar || bar->contentSize().height <= 0) return CGRectMake(fallback.x, fallback.y, size.width, size.height);
        const CGSize b = bar->contentSize();
        const float inset = b.height * 0.3f;
        // Flips to the fields' top-left origin: in a 480-high window, a bar at y 300 that is 40
        // high gives a field top of 140; a 200-wide bar gives an inset of 12 and a width of 176.
        return CGRectMake(bar->position().x + inset, h - bar->position().y - b.height, b.width - 2 * inset, b.height);
    };
    const CGRect userFrame = frameIn(kUsernameBarTag, user), passFrame = frameIn(kPasswordBarTag, pass);
    usernameField_ = makeField(userFrame, "username", false, this);
    passwordField_ = makeField(passFrame, "password", true, this);
    // Both fields use the text size of the username frame, half its height rounded down.
    for (UITextField* field : {usernameField_, passwordField_})
        if (UIFont* font = UIFont::fontWithName("Helvetica", fieldTextSize(userFrame.size.height)))
            field->setFont(font);
    // The wrappers hold the fields on the GL view; their frames stay those set above.
    if (CCUIViewWrapper* wrapper = CCUIViewWrapper::wrapperForUIView(usernameField_))
        uiLayer_->addChild(wrapper, 4, kUsernameFieldTag);
    if (CCUIViewWrapper* wrapper = CCUIViewWrapper::wrapperForUIView(passwordField_))
        uiLayer_->addChild(wrapper, 4, kPasswordFieldTag);
}

void TwitterScene::removeTextFields() {
    // Each field loses the keyboard and its delegate, leaves its superview and is released; the
    // null left behind makes a later call, such as the destructor's after cleanScene, skip it.
    for (UITextField** field : {&usernameField_, &passwordField_}) {
        if (!*field) continue;
        (*field)->resignFirstResponder();
        (*field)->setDelegate(nullptr);
        (*field)->removeFromSuperview();
        (*field)->release();
        *field = nullptr;
    }
}

void TwitterScene::cleanScene() {
    note("cleanScene");
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // A tweet still waiting or a request still out goes with the scene; so does its busy state.
    if (tweetPending_ || (twitterEngine_ && twitterEngine_->pendingRequests() > 0)) endBusy();
    tweetPending_ = false;
    twitterEngine_.reset();
    removeTextFields();
    // These items belong to the layer's menus, so the pointers are cleared before the layer goes.
    toggleRememberPassword_ = nullptr;
    logoutButton_ = nullptr;
    logoutButtonString_ = nullptr;
    if (uiLayer_) {
        for (int tag = kBackgroundTag; tag <= kTextMenuTag; ++tag) uiLayer_->removeChildByTag(tag, true);
        uiLayer_->removeAllChildrenWithCleanup(true);
        removeChild(uiLayer_, true);
        // Gives back the reference taken in loadSystem.
        CC_SAFE_RELEASE_NULL(uiLayer_);
    }
    removeAllChildrenWithCleanup(true);
    AssetManager::removedAllUnused();
}

// ---------------------------------------------------------------- buttons

void TwitterScene::pressedSubmitButton() {
    if (sceneManager() && sceneManager()->soundManager()) sceneManager()->soundManager()->playSFX("tappingEffect");
    // The keyboard goes away before anything is sent.
    if (usernameField_) usernameField_->resignFirstResponder();
    if (passwordField_) passwordField_->resignFirstResponder();
    if (!twitterEngine_) return;
    // An authorised client tweets after kTweetDelay, with the busy state on until the client
    // reports back.
    if (twitterEngine_->isAuthorized()) {
        tweetLater();
        BusyAgent::defaultAgent()->makeBusy(true);
        return;
    }
    const std::string username = usernameField_ ? usernameField_->text() : "";
    const std::string password = passwordField_ ? passwordField_->text() : "";
    // A non-empty name implies the username field exists, so it can be locked here; a failed
    // sign-in or a log-out unlocks it again.
    if (!username.empty() && !password.empty()) {
        defaults().setString(username, kUsernameKey);
        usernameField_->setEnabled(false);
        twitterEngine_->exchangeAccessTokenForUsername(username, password);
        // Signed in only once a token is stored: wrong credentials must leave the password field shown.
        BusyAgent::defaultAgent()->makeBusy(true);
        return;
    }
    // Either field left empty gets this alert, and nothing is sent.
    ShowAlertMessage("No Username / Password", "Please put your username or password", "Clear");
}

void TwitterScene::pressedLogoutButton() {
    // Clears the client's token, the typed text and the logged-in flag, unlocks the name field,
    // then shows the logged-out layout again.
    if (twitterEngine_) twitterEngine_->clearAccessToken();
    if (usernameField_) usernameField_->setText("");
    if (passwordField_) passwordField_->setText("");
    if (usernameField_) usernameField_->setEnabled(true);
    defaults().setBool(false, kLoggedInKey);
    checkLoginStatus();
}

void TwitterScene::backToPreviousScene() {
    // Off the screen at once; the typed name is still read by saveSettings.
    for (UITextField* field : {usernameField_, passwordField_}) {
        if (!field) continue;
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
    // The settings are saved before returning, while the name field is still held.
    saveSettings();
    returnToShareHost(sceneManager());
}

void TwitterScene::saveSettings() {
    // Remember means the toggle is present and on; the remembered name is the field's text, or
    // with no field the name already stored.
    const bool remember = toggleRememberPassword_ && toggleRememberPassword_->selectedIndex() != 0;
    if (remember) {
        defaults().setString(usernameField_ ? usernameField_->text() : defaults().stringForKey(kUsernameKey),
                             kUsernameKey);
        defaults().setInteger(1, kSelectedIndexKey);
    } else {
        // Without remember, the stored name is dropped and the index is stored as 0.
        defaults().removeObjectForKey(kUsernameKey);
        defaults().setInteger(0, kSelectedIndexKey);
    }
}

void TwitterScene::checkLoginStatus() {
    // When logged in, the log-out items show, the stored name fills the name field, and the
    // password field is hidden.
    const bool loggedIn = defaults().boolForKey(kLoggedInKey);
    if (logoutButton_) logoutButton_->setVisible(loggedIn);
    if (logoutButtonString_) logoutButtonString_->setVisible(loggedIn);
    if (loggedIn && usernameField_) usernameField_->setText(defaults().stringForKey(kUsernameKey));
    if (passwordField_) passwordField_->setHidden(loggedIn);
}

bool TwitterScene::textFieldShouldReturn(UITextField* textField) {
    // The return key only dismisses the keyboard; nothing is submitted from it.
    if (textField) textField->resignFirstResponder();
    return true;
}

// ---------------------------------------------------------------- the client's delegate

void TwitterScene::tweetLater() {
    // The flag lets cleanScene end the busy state if the scene goes before the delayed tweet runs.
    tweetPending_ = true;
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(TwitterScene::delayTweet), kTweetDelay);
}

void TwitterScene::endBusy() { BusyAgent::defaultAgent()->makeBusy(false); }

void TwitterScene::storeCachedTwitterOAuthData(const std::string& data, const std::string& username) {
    (void)username;
    // Only a non-empty token marks the player logged in and queues the tweet; the token is saved
    // to the store either way.
    if (!data.empty()) {
        defaults().setBool(true, kLoggedInKey);
        tweetLater();
    }
    TwitterTokenStore::save(data);
}

std::string TwitterScene::cachedTwitterOAuthDataForUsername(const std::string& username) {
    (void)username;
    // An older game kept the token in the user defaults: move it out of there.
    const PlistValue old = defaults().objectForKey(kCachedTokenKey);
    if (!old.isNull()) {
        // A token already in the store wins; the old key is removed whether or not its value was
        // moved.
        if (old.isString() && !old.asString().empty() && TwitterTokenStore::load().empty())
            TwitterTokenStore::save(old.asString());
        defaults().removeObjectForKey(kCachedTokenKey);
        defaults().synchronize();
    }
    std::string token = TwitterTokenStore::load();
    // The layout is refreshed before the token goes back to the client.
    checkLoginStatus();
    return token;
}

void TwitterScene::twitterXAuthConnectionDidFailWithError(const TwitterError& error) {
    // Let the player correct the user name.
    if (usernameField_) usernameField_->setEnabled(true);
    // Only a refusal is about the credentials; a service that could not be
    // reached, or failed, says so as a failed tweet does.
    const bool refused = error.domain == TwitterError::kHTTPDomain
                             ? error.code == 400 || error.code == 401 || error.code == 403
                             : error.domain == TwitterError::kClientDomain;
    const Alert alert = refused ? Alert{localized("Oops!"), localized(invalidLogin()), localized("Ok")}
                                : alertForFailure(error, internetFor(error));
    ShowAlertMessage(alert.title, alert.message, alert.button);
    endBusy();
}

void TwitterScene::delayTweet() {
    // The flag is cleared first; from here the client's pending request, not the flag, tells
    // cleanScene that the scene is still busy.
    tweetPending_ = false;
    if (!twitterEngine_) return;
    const std::string text = localized("I so love Zuli's Cookies 2!") + " " + kRatingPageURL;
    twitterEngine_->sendUpdate(text);
}

void TwitterScene::requestSucceeded(const std::string& requestIdentifier) {
    (void)requestIdentifier;
    ShowAlertMessage(localized("Tweet sent!"), localized("The tweet was successfully sent."), localized("Ok"));
    // Success also sets the logged-in flag, so the log-out items appear after a first tweet.
    defaults().setBool(true, kLoggedInKey);
    checkLoginStatus();
    endBusy();
}

NetworkStatus TwitterScene::internetFor(const TwitterError& error) {
    // Only transport failures consult the monitor; any other error reports WiFi, which
    // withConnectivity ignores for such errors anyway.
    if (!isTransportFailure(error)) return kNetworkReachableViaWiFi;
    Reachability* monitor = Reachability::reachabilityForInternetConnection();
    return monitor ? monitor->currentReachabilityStatus() : kNetworkNotReachable;
}

void TwitterScene::requestFailed(const std::string& requestIdentifier, const TwitterError& error) {
    (void)requestIdentifier;
    Alert alert = alertForFailure(error, internetFor(error));
    ShowAlertMessage(alert.title, alert.message, alert.button);
    endBusy();
}

bool TwitterScene::isTransportFailure(const TwitterError& error) {
    // A transport failure is a URL-domain timeout, unknown host, refused connection or lost
    // connection; every other error passes through unchanged.
    if (error.domain != TwitterError::kURLDomain) return false;
    switch (error.code) {
    case TwitterError::kTimedOut:
    case TwitterError::kCannotFindHost:
    case TwitterError::kCannotConnectToHost:
    case TwitterError::kConnectionLost: return true;
    default: return false;
    }
}

TwitterError TwitterScene::withConnectivity(const TwitterError& error, NetworkStatus internet) {
    if (!isTransportFailure(error)) return error;
    // A transfer cannot tell "no network" from "no server"; the reachability
    // monitor can. Either way the player reads one of two plain alerts, never
    // the transfer's own text.
    bool online = internet == kNetworkReachableViaWiFi || internet == kNetworkReachableViaWWAN;
    // Online turns the failure into cannot-connect, and offline into not-connected, the two codes
    // that alertForError gives plain alerts.
    if (online)
        return {TwitterError::kURLDomain, TwitterError::kCannotConnectToHost, "Could not connect to the server."};
    return {TwitterError::kURLDomain, TwitterError::kNotConnected, "The Internet connection appears to be offline."};
}

TwitterScene::Alert TwitterScene::alertForFailure(const TwitterError& error, NetworkStatus internet) {
    // For example, a timeout while offline becomes kNotConnected and shows "You're offline!".
    return alertForError(withConnectivity(error, internet));
}

TwitterScene::Alert TwitterScene::alertForError(const TwitterError& error) {
    const std::string ok = localized("Ok");
    const std::string offline =
        "Sorry, it looks like you lost your Internet connection. Please reconnect and try again.";
    if (error.domain == TwitterError::kHTTPDomain) {
        // 401 repeats the credentials alert; codes without an entry show the number and the
        // description, not localized.
        switch (error.code) {
        case 401: return {localized("Oops!"), localized(invalidLogin()), ok};
        case 403: return {localized("Slow down!"), localized("Tweet already posted!"), ok};
        case 502:
            return {localized("Fail whale!"),
                    localized("Looks like Twitter is down or being updated. Please wait a few seconds and try again."),
                    ok};
        case 503:
            return {localized("Hold your taps!"),
                    localized("Looks like Twitter is overloaded. Please wait a few seconds and try again."), ok};
        default: return {"Twitter error!", std::to_string(error.code) + " " + error.description, "Ok"};
        }
    }
    // Outside the HTTP domain, the error is matched by its code alone, whatever its domain.
    switch (error.code) {
    case TwitterError::kSecureConnectionFailed:
        return {localized("Secure connection failed"),
                localized("I couldn't connect to Twitter. This is most likely a temporary issue, please try again."),
                ok};
    case TwitterError::kNotConnected: return {localized("You're offline!"), localized(offline), ok};
    case TwitterError::kCannotConnectToHost:
        return {localized("Could not connect to the server!"), localized(offline), ok};
    default:
        // Any other code shows its domain, code and description.
        return {"Network Error!", error.domain + " xx " + std::to_string(error.code) + ": " + error.description, "Ok"};
    }
}
