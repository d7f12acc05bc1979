/*
 * Runs the cookie-eating scene. It shows either the cookie being made or one reopened from the
 * box, chosen by the scene manager's storage index. `CookieComposer` draws the cookie into a
 * render texture, and each tap stamps a bite mask that erases it and plays one sound per hit
 * shape. Bites are recorded and replayed when the scene comes back from sharing with the same
 * cookie. The buttons store the cookie, redraw it whole, open the share panel, confirm making
 * another or go back. Every way out disables the menus and resigns touches first. `loadSystem`
 * builds the scene, touches register once the transition finishes, and `cleanScene` undoes it all.
 */
#include "scenes/EatCookieScene.h"

#include <algorithm>
#include <cmath>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCRenderTexture.h"
#include "Support/CCArray.h"
#include "assets/AssetManager.h"
#include "assets/DeviceClass.h"
#include "device/UIDevice.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "model/Food.h"
#include "model/Shape.h"
#include "scenes/CookieCanvas.h"
#include "scenes/CookieComposer.h"
#include "scenes/ShareReturn.h"
#include "share/ShareUI.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "sound/TapSound.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/CookieHitShapes.h"
#include "touch/TouchHandler.h"
#include "ui/CaptionLines.h"
#include "ui/CaptionTarget.h"
#include "ui/FramePictures.h"
#include "ui/UIController.h"

namespace {

const ccColor3B kButtonTextColor{189, 55, 54};

// Box and font size of the button captions, "Share" and "Back".
struct CaptionStyle {
    CGSize captionBox, backBox;
    float fontSize;
    int fontSize1, fontSize2;
};

// Four sets for tablet or phone, Chinese or not. `fontSize` is for the button words, `fontSize1`
// for "let's"/"eat!" and `fontSize2` for the tap hint.
CaptionStyle captionStyle() {
    if (isTablet()) return isChinese() ? CaptionStyle{{210, 80}, {210, 80}, 30, 50, 25}
                                       : CaptionStyle{{210, 65}, {210, 65}, 35, 55, 30};
    return isChinese() ? CaptionStyle{{100, 30}, {100, 35}, 13, 30, 15} : CaptionStyle{{100, 30}, {100, 30}, 16, 30, 15};
}

// The width of the localized text of the key, as one line.
float textWidth(const std::string& key, float fontSize) {
    // A label made without a box lays the text on one line, so its width is the text's width. The
    // result is zero when no label can be made.
    CCLabelTTF* measure = CCLabelTTF::labelWithString(localized(key), kFont, fontSize);
    return measure ? measure->contentSize().width : 0.0f;
}

CCLabelTTF* label(const std::string& key, CGSize box, float fontSize, ccColor3B color) {
    CCLabelTTF* l = CCLabelTTF::labelWithString(localized(key), box, kCCTextAlignmentCenter, kFont, fontSize);
    if (l) l->setColor(color);
    return l;
}

constexpr FramePictures kEatPictures("EatCookieScene", "eatCookieScene", true);
CCSpriteTouchable* eatFrameSprite(const char* sheet, const char* frame) { return kEatPictures.sprite(sheet, frame); }
CCMenuItemSprite* eatPictureItem(const char* sheet, const char* frame, CCMenuBlock block) {
    return kEatPictures.item(sheet, frame, std::move(block));
}

CCMenuItemFont* textItem(const std::string& key, float fontSize, CCMenuBlock block) {
    CCMenuItemFont* item = CCMenuItemFont::itemFromString(localized(key), std::move(block));
    if (!item) return nullptr;
    item->setFontNameObj(kFont);
    item->setFontSizeObj(uint32_t(fontSize));
    // The zero anchor makes the item's position its bottom-left corner, which the placement below
    // assumes.
    item->setAnchorPoint(CGPointMake(0, 0));
    return item;
}

// Two lines on the button's room for words, at the captions' size or smaller.
void addCaptions(CCNode* button, const char* top, const char* bottom, const WordRoom& room,
                 const CaptionStyle& style) {
    // Both keys are localized before layout, so the room is measured against the shown words.
    addCaptionLines(button, {localized(top), localized(bottom)}, kFont, style.fontSize, kButtonTextColor, room);
}

}  // namespace

// The cookie sprite's delegate is cleared and the texture released before the composer that owns
// the sprite. Hit shapes are freed before their release.
EatCookieScene::~EatCookieScene() {
    removeTexture();
    CC_SAFE_RELEASE_NULL(canvas_);
    CC_SAFE_RELEASE_NULL(composer_);
    CC_SAFE_RELEASE_NULL(worldLayer_);
    CC_SAFE_RELEASE_NULL(uiController_);
    CC_SAFE_RELEASE_NULL(shareLayer_);
    CC_SAFE_RELEASE_NULL(shareUI_);
    if (hitShapes_) {
        hitShapes_->freeShapes();
        hitShapes_->release();
    }
}

// Kept apart from the stored food: it is the fallback whenever no valid box index is set.
void EatCookieScene::setFood(Food* food) {
    sharedFood_ = food;
    storeFood(food, GAME_SCENE_ALL_COMPONENTS);
}
void EatCookieScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void EatCookieScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void EatCookieScene::setUser(UserData* user) { storeUser(user); }
void EatCookieScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }

// Example: index 5 with three cookies stored is out of range, so the cookie being made is shown
// instead.
void EatCookieScene::setFoodComponents() {
    const int index = sceneManager() ? sceneManager()->cookieStorageIndex() : -1;
    if (index < 0 || index >= storedCookieCount()) {
        NSLog("EatCookieScene: no stored cookie %d; showing the cookie being made", index);
        storeFood(sharedFood_, GAME_SCENE_ALL_COMPONENTS);
        return;
    }
    // The range check above keeps this lookup inside the box.
    storeFood(static_cast<Food*>(user()->foodArray()->objectAtIndex(uint32_t(index))), GAME_SCENE_ALL_COMPONENTS);
}

int EatCookieScene::storedCookieCount() const {
    return user() && user()->foodArray() ? int(user()->foodArray()->count()) : 0;
}

// Any index of zero or more counts as reopened, even one too large for the box.
// `setFoodComponents` then falls back.
bool EatCookieScene::isReopenedCookie() const { return sceneManager() && sceneManager()->cookieStorageIndex() >= 0; }

// ---------------------------------------------------------------- entering

void EatCookieScene::loadSystem() {
    // Every call reads `takeReturnToEating()`. The index comparison only decides the case where it
    // reports a return from sharing.
    note("loadSystem");
    // Back from a share scene the same cookie keeps its bites; any other entry starts whole.
    const int cookieIndex = sceneManager() ? sceneManager()->cookieStorageIndex() : -1;
    if (!takeReturnToEating() || cookieIndex != bittenCookieIndex_) bites_.clear();
    // Remembered so the next entry can tell whether the same cookie is coming back.
    bittenCookieIndex_ = cookieIndex;
    if (isReopenedCookie())
        setFoodComponents();
    else
        setFood(sharedFood_);

    // The frosting picture is read on a worker while the buttons and words are made.
    CookieComposer::prepare(CookieParts{dough(), shape(), temperature(), frosting(), toppings()});
    windowSize_ = CCDirector::sharedDirector()->winSize();
    // Rebuilt on each entry, because the shape may differ from the last visit.
    addChipmunkVerticesToWorld();
    if (user()) user()->setDelegate(this);
    // A second load releases the previous controller and layer before making new ones.
    CC_SAFE_RELEASE_NULL(uiController_);
    uiController_ = new UIController();
    uiController_->init();
    CC_SAFE_RELEASE_NULL(worldLayer_);
    worldLayer_ = ns_retain(CCLayer::node());
    // A make-another choice and the free count from an earlier visit do not carry over.
    makeAnotherPressed_ = false;
    hitShapeFrees_ = 0;

    // The UI is built before the cookie, and the cookie before the replay. `addCookieToWorld`
    // draws the whole cookie that the bites are then cut from.
    addUiToWorld();
    addCookieToWorld();
    // Saved bites are stamped between one begin and end, the pairing `drawBite` needs.
    if (cookieTexture_ && biteSprite_ && !bites_.empty()) {
        cookieTexture_->begin();
        for (CGPoint p : bites_) drawBite(p);
        cookieTexture_->end();
    }
    // The world layer joins the scene only once all its children exist.
    addChild(worldLayer_, 1, kWorldLayerTag);
    if (sceneManager()) sceneManager()->savePreviousSceneWithKey(kSceneKey);
}

void EatCookieScene::onEnterTransitionDidFinish() {
    // The base class runs first. The canvas and the touch registration that follow depend on the
    // scene standing.
    GameScene::onEnterTransitionDidFinish();
    // Kept for the share picture and the box's thumbnails, made once the scene stands.
    if (!canvas_) canvas_ = ns_retain(CookieCanvas::canvas(int(windowSize_.width), int(windowSize_.height)));
    // Only now: taps during the entering transition bite nothing.
    if (touchHandler()) touchHandler()->registerTouch(this, 0, false);
}

void EatCookieScene::addChipmunkVerticesToWorld() {
    // Shapes from an earlier visit are freed and released before new ones replace them.
    if (hitShapes_) {
        hitShapes_->freeShapes();
        hitShapes_->release();
    }
    hitShapes_ = new CookieHitShapes();
    hitShapes_->init();
    hitShapes_->setBodyPosition(CookieHitShapes::bodyPositionForScene(
        CookieHitScene::Eating, CCDirector::sharedDirector()->winSize(), deviceClass()));
    // Without a shape no vertices are added, so taps still bite the picture but play no eating
    // sound.
    if (shape()) hitShapes_->addChipmunkVerticesToWorld(shape()->shapeId());
}

void EatCookieScene::addUiToWorld() {
    // The sheets and frames are loaded before `addPeripherals` asks for any sprite from them.
    AssetManager::addSpriteSheetWithKey("chooseDoughScene");
    AssetManager::addSpriteSheetWithKey("eatCookieScene");
    AssetManager::addSpriteSheetWithKey("sharedAssets");
    AssetManager::addSpriteFramesFromPlistWithKey("sharedAssets");
    addPeripherals();
}

void EatCookieScene::addPeripherals() {
    const float w = windowSize_.width, h = windowSize_.height;
    const int device = deviceClass();
    // Throughout, tablet positions use `r`, the scene manager's tablet resolution (1 without a
    // manager). Phone positions are raw points.
    const bool tablet = device == kAssetDeviceTablet;
    const bool large = AssetManager::hasHighMemory();
    const bool chinese = isChinese();
    const float r = sceneManager() ? sceneManager()->ipadResolution() : 1.0f;
    const CaptionStyle style = captionStyle();

    if (CCSpriteTouchable* bg = CCSpriteTouchable::spriteWithAssetKey("bricksBG")) {
        bg->setAnchorPoint(CGPointMake(0, 0));
        bg->setPosition(CGPointMake(0, 0));
        if (tablet) {
            // A tablet without high memory uses double the scale, 2.4 by 2.134 instead of 1.2 by
            // 1.067.
            bg->setScaleX(large ? 1.2f : 2.4f);
            bg->setScaleY(large ? 1.067f : 2.134f);
        }
        worldLayer_->addChild(bg, 0, 1);
    }
    if (CCSpriteTouchable* bar = eatFrameSprite("sharedAssets", "bgBar")) {
        bar->setAnchorPoint(CGPointMake(0, 0));
        if (tablet) {
            // On a tablet the bar's height scale is 2 with high memory and 4 without. High-memory
            // tablets also lower it by three points.
            bar->setScaleY(large ? 2.0f : 4.0f);
            bar->setPosition(CGPointMake(0, large ? -3 : 0));
        } else if (device == kAssetDeviceHighDensityPhone && !large) {
            bar->setScaleY(3.4f);
            bar->setPosition(CGPointMake(0, 5));
        } else {
            bar->setScaleY(1.8f);
            bar->setPosition(CGPointMake(0, -3));
        }
        worldLayer_->addChild(bar, 1, 2);
    }
    if (CCSpriteTouchable* plate = eatFrameSprite("sharedAssets", "plate")) {
        if (tablet) {
            // Under the cookie, also on a small-memory tablet, whose plate has
            // the same size in points.
            plate->setPosition(CookieLayout::eatingPlateCentre(windowSize_, device));
            plate->setScale(1.0f);
        } else if (device == kAssetDeviceHighDensityPhone && !large) {
            plate->setPosition(CGPointMake(w / 2 + 130, h / 2 + 165));
        } else {
            plate->setPosition(CGPointMake(w / 2, h / 2 + 40));
        }
        worldLayer_->addChild(plate, 1, 4);
    }
    if (CCSpriteTouchable* sign = eatFrameSprite("sharedAssets", "cookieStorageString")) {
        sign->setAnchorPoint(CGPointMake(0, 0));
        sign->setPosition(tablet ? CGPointMake(270 * r, 380 * r) : CGPointMake(235, 380));
        worldLayer_->addChild(sign, 1);
    }
    if (CCSpriteTouchable* arc = eatFrameSprite("sharedAssets", "pinkTopArc")) {
        arc->setAnchorPoint(CGPointMake(0, 0));
        arc->setPosition(tablet ? CGPointMake(0, 820) : CGPointMake(0, 390));
        worldLayer_->addChild(arc, 1, 12);
    }

    // Titles.
    const CGSize titleBox = tablet ? (chinese ? CGSizeMake(400, 190) : CGSizeMake(400, 150))
                                   : (chinese ? CGSizeMake(200, 100) : CGSizeMake(200, 70));
    const ccColor3B letsColor = kAwningFirstWord;
    const ccColor3B hintColor = kAwningDarkWord;
    CGPoint letsAt = tablet ? CGPointMake(chinese ? 360 : 375, 940) : CGPointMake(145, 438);
    CGPoint eatAt = tablet ? CGPointMake(chinese ? 480 : 460, 940) : CGPointMake(chinese ? 205 : 195, 438);
    {
        // Texts wider than the two centres allow are spread about their middle, a blank apart.
        const float letsWidth = textWidth("let's", style.fontSize1), eatWidth = textWidth("eat!", style.fontSize1);
        // Example on a phone: fontSize1 30, "let's" 60 wide, "eat!" 50 wide gives gap 9 and needed
        // 64. Centres 145 and 195 are only 50 apart.
        const float gap = style.fontSize1 * 0.3f;
        const float needed = (letsWidth + eatWidth) / 2 + gap;
        if (eatAt.x - letsAt.x < needed) {
            // Continuing the example: middle = (175 + 170) / 2 = 172.5, so "let's" moves to
            // round(138) and "eat!" to round(202), 64 apart.
            const float middle = (letsAt.x + letsWidth / 2 + eatAt.x - eatWidth / 2) / 2;
            // On whole points: a thin face between pixels smears into the stripes.
            letsAt.x = std::round(middle - gap / 2 - letsWidth / 2);
            eatAt.x = std::round(middle + gap / 2 + eatWidth / 2);
        }
    }
    if (CCLabelTTF* l = label("let's", titleBox, style.fontSize1, letsColor)) {
        l->setPosition(letsAt);
        worldLayer_->addChild(l, 5, 9);
    }
    if (CCLabelTTF* l = label("eat!", titleBox, style.fontSize1, kAwningDarkWord)) {
        l->setPosition(eatAt);
        worldLayer_->addChild(l, 5, 10);
    }
    if (CCLabelTTF* l = label("*tap to eat", titleBox, style.fontSize2, hintColor)) {
        l->setPosition(tablet ? CGPointMake(390, 830) : CGPointMake(165, chinese ? 380 : 400));
        worldLayer_->addChild(l, 5, 11);
        // The hint's thin face is too small to hold its colour on the stripes
        // (on a phone it never fills a whole pixel): it sits on a cream band,
        // as the other scenes' hints sit on their bar. Its line is at the box's top.
        const float width = textWidth("*tap to eat", style.fontSize2), height = style.fontSize2 * 1.2f;
        // Example: fontSize2 15 gives a text height of 18 and a pad of 5, so the band is the text
        // width plus 10 wide and 28 high.
        const float pad = std::round(style.fontSize2 * 0.3f);
        const CGRect box = l->boundingBox();
        const CGRect band = CGRectMake(std::round(box.origin.x + (box.size.width - width) / 2 - pad),
                                       std::round(box.origin.y + box.size.height - height - pad),
                                       std::round(width + 2 * pad), std::round(height + 2 * pad));
        // At z 4 the band lies under the hint label at z 5.
        if (CCLayerColor* under = CCLayerColor::layerWithColor(kAwningHintBand, band.size.width, band.size.height)) {
            under->setPosition(band.origin);
            worldLayer_->addChild(under, 4);
        }
    }

    // Buttons: offsets from the window's centre, where the menus stand.
    auto at = [&](float px, float py, float tx, float ty) {
        // Tablet offsets are multiplied by the resolution `r`; phone offsets are used as given.
        return tablet ? CGPointMake(tx * r, ty * r) : CGPointMake(px, py);
    };
    // These two pictures carry no action of their own. The join below hands their taps to the
    // words.
    CCMenuItemSprite* backPicture = eatPictureItem("chooseDoughScene", "back", nullptr);
    CCMenuItemSprite* sharePicture = eatPictureItem("eatCookieScene", "share", nullptr);
    CCMenuItemSprite* store = eatPictureItem("eatCookieScene", "cookieStorage", [this](NSObject*) { storeCookie(); });
    CCMenuItemSprite* again = eatPictureItem("eatCookieScene", "eatAgain", [this](NSObject*) { eatAgain(); });
    CCMenuItemSprite* another = eatPictureItem("eatCookieScene", "makeAnother", [this](NSObject*) { makeAnother(); });
    CCMenuItemFont* shareText = textItem("Share", style.fontSize, [this](NSObject*) { share(); });
    CCMenuItemFont* backText = textItem("Back", style.fontSize, [this](NSObject*) { backToPreviousScene(); });

    buttonMenu_ = CCMenu::menuWithItems({});
    textMenu_ = CCMenu::menuWithItems({});
    // Missing items are skipped. A tag is set only when one is given, as for the store button.
    auto place = [](CCMenu* menu, CCMenuItem* item, CGPoint p, int tag = -1) {
        if (!item) return;
        item->setPosition(p);
        if (tag >= 0)
            menu->addChild(item, 0, tag);
        else
            menu->addChild(item);
    };
    place(buttonMenu_, backPicture, at(-160, -110, -190, -100));
    place(buttonMenu_, sharePicture, at(-50, -190, -55, -191));
    place(buttonMenu_, store, at(75, 140, 85, 140), kStoreButtonTag);
    place(buttonMenu_, again, at(-147, -197, -170, -200));
    place(buttonMenu_, another, at(60, -197, 75, -200));
    place(textMenu_, shareText, at(-50, -180, -50, -175));
    place(textMenu_, backText, at(-170, -117, -190, -107));
    // The tablet's arrow, at its offset, would stand partly left of the window.
    if (backPicture && backPicture->position().x < -w / 2)
        backPicture->setPosition(CGPointMake(-w / 2, backPicture->position().y));
    // Each word under its picture; "Back" stands on the bricks, so it is outlined in cream.
    placeUnder(backText, backPicture, 0, 2 - w / 2, w / 2 - 2);
    placeUnder(shareText, sharePicture, 0, 2 - w / 2, w / 2 - 2);
    // The outline width depends on the device: `wordEdgeWidth(tablet)`.
    if (backText) outlineLabel(dynamic_cast<CCLabelTTF*>(backText->label()), kDarkWordEdge, wordEdgeWidth(tablet));
    // The colour is set once on the whole text menu.
    textMenu_->setColor(kButtonTextColor);

    addCaptions(store, "cookie", "storage", kCookieTinWords, style);
    addCaptions(again, "Eat", "Again", kIconPlateWords, style);
    addCaptions(another, "Make", "Another", kIconPlateWords, style);

    // The scene manager's eat-again flag decides this, not the storage index.
    if (sceneManager() && sceneManager()->didTapEatAgainCookie()) {
        // A reopened cookie has no way back to the topping scene.
        if (backPicture) backPicture->setVisible(false);
        if (backText) backText->setVisible(false);
    }
    // The arrow and the share picture answer as their words do.
    CaptionTarget::join(backPicture, backText);
    CaptionTarget::join(sharePicture, shareText);
    // Only these four go to the UI controller, so its `disableAll` during sharing leaves the store
    // button and pictures live.
    if (backText) uiController_->registerUIElement(backText, kBackType);
    if (again) uiController_->registerUIElement(again, kEatAgainType);
    if (shareText) uiController_->registerUIElement(shareText, kShareType);
    if (another) uiController_->registerUIElement(another, kMakeAnotherType);

    // The picture menu at z 2 stays under the word menu at z 3.
    worldLayer_->addChild(buttonMenu_, 2, kButtonMenuTag);
    worldLayer_->addChild(textMenu_, 3, kTextMenuTag);
}

// ---------------------------------------------------------------- the cookie picture

void EatCookieScene::addCookieToWorld() {
    // A high-density phone or a tablet without high memory gets a bite mask twice as large, and a
    // different anchor in `drawBite`.
    const int device = deviceClass();
    const bool doubled = (device == kAssetDeviceHighDensityPhone || device == kAssetDeviceTablet) &&
                         !AssetManager::hasHighMemory();
    CC_SAFE_RELEASE_NULL(biteSprite_);
    biteSprite_ = ns_retain(CCSpriteTouchable::spriteWithAssetKey("cookieBiteMask"));
    if (biteSprite_) {
        biteSprite_->setScale(doubled ? 2.0f : 1.0f);
        // With this blend the source colour is dropped and the destination is multiplied by one
        // minus the mask's alpha. Each stamp therefore erases the cookie where the mask is opaque.
        biteSprite_->setBlendFunc(ccBlendFunc{GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});
    } else {
        NSLog("EatCookieScene: no bite picture");
    }

    // The composer is made once per scene object and reused across visits. `removeTexture` only
    // clears it.
    if (!composer_) {
        composer_ = new CookieComposer();
        composer_->init();
    }
    CookieParts parts{dough(), shape(), temperature(), frosting(), toppings()};
    // If composing fails, no delegate or tag is set, but the texture is still made and drawn.
    if (composer_->compose(parts, config(), CookieLayout::eating(windowSize_, device))) {
        composer_->cookieSprite()->setDelegate(this);
        composer_->cookieSprite()->setTag(1);
    }
    maskCookie();
}

void EatCookieScene::maskCookie() {
    cookieTexture_ = ns_retain(CCRenderTexture::renderTextureWithWidth(int(windowSize_.width), int(windowSize_.height)));
    if (!cookieTexture_) {
        NSLog("EatCookieScene: no render texture for the cookie");
        return;
    }
    cookieTexture_->setAnchorPoint(CGPointMake(0, 0));
    cookieTexture_->setPosition(CGPointMake(windowSize_.width / 2, windowSize_.height / 2));
    cookieTexture_->begin();
    // The composer draws into the texture between begin and end. The texture then sits at z 5,
    // above the plate at z 1.
    composer_->draw();
    cookieTexture_->end();
    worldLayer_->addChild(cookieTexture_, 5);
}

void EatCookieScene::removeTexture() {
    if (composer_) {
        // The sprite's delegate is cleared before the composer clears it, so nothing calls back
        // into this scene.
        if (CCSpriteTouchable* s = composer_->cookieSprite()) s->setDelegate(nullptr);
        composer_->clear();
    }
    CC_SAFE_RELEASE_NULL(biteSprite_);
    biteSprite_ = nullptr;
    if (cookieTexture_) {
        cookieTexture_->removeFromParentAndCleanup(true);
        cookieTexture_->release();
        cookieTexture_ = nullptr;
    }
}

void EatCookieScene::_didTapLocation(CGPoint location) {
    // The share panel leaves the scene registered: a tap that hits none of
    // its buttons bites the cookie beneath, as any other tap does.
    if (!cookieTexture_) return;
    // Touch locations are in view coordinates, and the texture is drawn in GL coordinates.
    CGPoint p = CCDirector::sharedDirector()->convertToGL(location);
    if (biteSprite_) {
        cookieTexture_->begin();
        drawBite(p);
        cookieTexture_->end();
        // Each bite is kept so a return from a share scene can replay it.
        bites_.push_back(p);
    }
    // One eating sound is played for each hit shape the tap lands on. Without shapes there are
    // none.
    const int hits = hitShapes_ ? hitShapes_->checkChipmunkVerticesWithLocation(p, position()) : 0;
    SoundManager* sound = sceneManager() ? sceneManager()->soundManager() : nullptr;
    for (int i = 0; sound && i < hits; ++i) sound->playSFX("eatingEffect");
}

void EatCookieScene::drawBite(CGPoint p) {
    const int device = deviceClass();
    const bool doubled = (device == kAssetDeviceHighDensityPhone || device == kAssetDeviceTablet) &&
                         !AssetManager::hasHighMemory();
    // `visit` draws into whatever render texture has begun. Every caller wraps this in
    // `begin()`/`end()`.
    biteSprite_->setAnchorPoint(doubled ? CGPointMake(0.12f, 0.12f) : CGPointMake(0.25f, 0.25f));
    biteSprite_->setPosition(p);
    biteSprite_->visit();
}

// ---------------------------------------------------------------- buttons

void EatCookieScene::resignAndFreeShapes() {
    // All delegates are removed, not only this scene, and the hit shapes are freed. Every way out
    // calls this so no later tap can bite.
    if (touchHandler()) {
        touchHandler()->resignTouch(this);
        touchHandler()->removeAllDelegates();
    }
    // Counts every call, including repeated ones within one visit.
    ++hitShapeFrees_;
    if (hitShapes_) hitShapes_->freeShapes();
}

void EatCookieScene::setAllItemsEnabled(bool enabled) {
    for (CCMenu* menu : {buttonMenu_, textMenu_}) {
        if (!menu || !menu->children()) continue;
        CCArray* items = menu->children();
        for (uint32_t i = 0; i < items->count(); ++i)
            if (auto* item = dynamic_cast<CCMenuItem*>(items->objectAtIndex(i))) item->setIsEnabled(enabled);
    }
    // The controller is switched along with the menus, so its registered items follow too.
    if (uiController_) enabled ? uiController_->enableAll() : uiController_->disableAll();
}

void EatCookieScene::showInformation(const char* title, const char* message) {
    // Without a delegate the alert only informs. Its single button does nothing further.
    if (UIAlertView* alert = UIAlertView::alertWithTitle(localized(title), localized(message), nullptr,
                                                         localized(kAlertButton), {}))
        alert->show();
}

// A reopened cookie is never stored twice. A full box only shows a message. The box scene opens in
// every case.
void EatCookieScene::storeCookie() {
    tapSound(sceneManager());
    setAllItemsEnabled(false);
    resignAndFreeShapes();
    if (!isReopenedCookie()) {
        if (storedCookieCount() < kMaxStoredCookies && user()) {
            // The box gets a copy built from the taken components, so the shared food can change
            // later without altering it.
            user()->foodArray()->addObject(foodForStorage());
            // Marks this save as ours, so `_didFinishSaving` reports it if it is not written.
            saveAsked_ = true;
            user()->saveGameState();
        } else {
            showInformation(kBoxFullTitle, kBoxFullMessage);
        }
    }
    if (sceneManager()) sceneManager()->changeSceneWithKey("CookieStorage");
}

void EatCookieScene::eatAgain() {
    tapSound(sceneManager());
    bites_.clear();
    // Fast path: clear and redraw in place. Without a texture or sprite, the whole picture is
    // rebuilt instead.
    if (cookieTexture_ && composer_ && composer_->cookieSprite()) {
        // The same cookie drawn whole again on a cleared picture.
        cookieTexture_->beginWithClear(0, 0, 0, 0);
        composer_->draw();
        cookieTexture_->end();
        return;
    }
    removeTexture();
    addCookieToWorld();
}

void EatCookieScene::share() {
    tapSound(sceneManager());
    // Any earlier share layer and panel are released before new ones are made. The layer sits at z
    // 5 on the scene itself.
    CC_SAFE_RELEASE_NULL(shareLayer_);
    shareLayer_ = ns_retain(CCLayer::node());
    addChild(shareLayer_, 5);
    if (uiController_) uiController_->disableAll();
    CC_SAFE_RELEASE_NULL(shareUI_);
    shareUI_ = new ShareUI();
    shareUI_->initWithLayer(shareLayer_);
    shareUI_->setDelegate(this);
    shareUI_->setSceneManager(sceneManager());
    shareUI_->setFood(sharedFood_);
    shareUI_->setConfig(config());
    shareUI_->setNetworkManager(networkManager());
    shareUI_->setUser(user());
    shareUI_->loadShareUI();
}

// The panel object stays until `cleanScene`. Only its delegate link and layer go here.
void EatCookieScene::_didCloseShareUI() {
    if (shareUI_) shareUI_->setDelegate(nullptr);
    if (shareLayer_) {
        shareLayer_->removeFromParentAndCleanup(true);
        shareLayer_->release();
        shareLayer_ = nullptr;
    }
    if (uiController_) uiController_->enableAll();
}

// Leaving for a share scene needs the same touch and shape teardown as the buttons' ways out.
void EatCookieScene::_didMoveToNextSceneTwitter() { resignAndFreeShapes(); }
void EatCookieScene::_didMoveToNextSceneEmail() { resignAndFreeShapes(); }

void EatCookieScene::makeAnother() {
    tapSound(sceneManager());
    // The flag is cleared when the question is asked, even if the answer is No.
    if (sceneManager()) sceneManager()->setDidTapEatAgainCookie(false);
    UIAlertView* alert = UIAlertView::alertWithTitle(localized("Make Another"),
                                                     localized("Are you sure you want to make another cookie?"),
                                                     this, localized("No"), {localized("Make Another")});
    if (!alert) return;
    alert->show();
    // The tag is what `alertViewClickedButtonAtIndex` checks, so other alerts are ignored.
    alert->setTag(kMakeAnotherAlertTag);
}

void EatCookieScene::alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {
    // Index 0 is the "No" button, so only index 1, "Make Another", goes on.
    if (alertView->tag() != kMakeAnotherAlertTag || buttonIndex != 1) return;
    makeAnotherPressed_ = true;
    tapSound(sceneManager());
    // Nothing may start another way out while this one runs.
    setAllItemsEnabled(false);
    resignAndFreeShapes();
    // Three outcomes: a reopened cookie and a full box leave at once, while a new cookie waits for
    // its save to end.
    if (isReopenedCookie()) {
        // Already in the box: no second copy.
        makeAnotherPressed_ = false;
        if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
    } else if (storedCookieCount() >= kMaxStoredCookies || !user()) {
        makeAnotherPressed_ = false;
        showInformation(kBoxFullTitle, kBoxFullMessage);
        if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
    } else {
        // The scene stays until `_didFinishSaving` sees `makeAnotherPressed_` and moves to the
        // main menu.
        storeCookieOnMakeAnother();
    }
}

void EatCookieScene::storeCookieOnMakeAnother() {
    // The caller has already checked that there is a user and room in the box.
    user()->foodArray()->addObject(foodForStorage());
    saveAsked_ = true;
    user()->saveGameState();
}

void EatCookieScene::_didFinishSaving() {
    // An earlier save ended and ours, queued behind it, has only now started.
    if (user() && user()->isSaving()) return;
    if (saveAsked_) {
        saveAsked_ = false;
        // The cookie stays in the box in memory; the next save may still write it.
        if (user() && !user()->lastSaveWritten()) showInformation(kSaveFailedTitle, kSaveFailedMessage);
    }
    // Only make-another waits for the save before leaving. The store button left at once.
    if (!makeAnotherPressed_) return;
    makeAnotherPressed_ = false;
    if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
}

void EatCookieScene::backToPreviousScene() {
    tapSound(sceneManager());
    setAllItemsEnabled(false);
    resignAndFreeShapes();
    // Back always goes to the topping scene. A reopened cookie has its back button hidden.
    if (sceneManager()) sceneManager()->changeSceneWithKey("ChooseToppings");
}

Food* EatCookieScene::foodForStorage() const {
    Food* stored = Food::food();
    for (const auto& [key, component] : takenComponents()) {
        // One copy is made per taken component. The reference `copy()` returned is given up once
        // the stored food has it.
        auto* copy = static_cast<FoodComponent*>(component->copy());
        stored->setFoodComponents(copy, key);
        copy->release();
    }
    return stored;
}

// ---------------------------------------------------------------- leaving

void EatCookieScene::cleanScene() {
    note("cleanScene");
    // The controller goes first, then the cookie picture, touches, shapes and the world layer.
    CC_SAFE_RELEASE_NULL(uiController_);
    uiController_ = nullptr;
    removeTexture();
    // Ways out that the scene is not told about (the tweet sheet) still leave
    // the touch handler and free the shapes here.
    if (touchHandler()) touchHandler()->resignTouch(this);
    if (hitShapes_) hitShapes_->freeShapes();
    // The world layer and both menus are taken down together.
    removeWorldLayer(worldLayer_, buttonMenu_, textMenu_);
    if (shareLayer_) {
        shareLayer_->release();
        shareLayer_ = nullptr;
    }
    // A Facebook answer after the visit reaches nothing of it.
    if (shareUI_) shareUI_->hostLeft();
    CC_SAFE_RELEASE_NULL(shareUI_);
    // Held by the box when it comes next; otherwise freed here.
    CC_SAFE_RELEASE_NULL(canvas_);
    // Unused assets are dropped last, after every node that used them has been released.
    AssetManager::removedAllUnused();
}
