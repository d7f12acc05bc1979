/*
 * Shows the stored cookies of the user's food array as thumbnail buttons on a paging scroll view,
 * and lets the player pick one to eat again or delete. loadSystem builds the menus, copies the
 * array and schedules drawNextPicture, then makes the scroll view and one button per slot; the
 * buttons start empty and each frame draws one thumbnail through CookieComposer into one shared
 * window-size render texture. The frosting pictures of the next two cookies are started on a
 * worker before each draw. A tap records the button's tag in cookieIndex_, which eat again hands
 * to the scene manager and delete uses to remove that cookie from the user's array. cleanScene
 * trims the box to kMaxStoredCookies and releases everything.
 */
#include "scenes/CookieStorageScene.h"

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
#include "image/UIImage.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "scenes/CookieCanvas.h"
#include "scenes/CookieComposer.h"
#include "scenes/CookieThumbnail.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "sound/TapSound.h"
#include "touch/CCSpriteTouchable.h"
#include "touch/TouchHandler.h"
#include "ui/CCUIViewWrapper.h"
#include "ui/CaptionLines.h"
#include "ui/CaptionTarget.h"
#include "ui/FramePictures.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIController.h"
#include "ui/UIScrollView.h"

namespace {

// The sprite sheet key, loaded in addUiToWorld before any frame of kBoxPictures is looked up.
constexpr const char* kBoxSheet = "cookieStorageScene";
const ccColor3B kBoxButtonTextColor{189, 55, 54};
constexpr float kRockRadians = 0.08726646f;  // 5 degrees
// One swing of the selected button's rocking; the animation repeats and reverses, so it rocks
// between upright and kRockRadians.
constexpr double kRockSeconds = 0.25;

constexpr FramePictures kBoxPictures("CookieStorageScene", kBoxSheet, true);
CCSpriteTouchable* boxFrameSprite(const char* frame) { return kBoxPictures.sprite(frame); }
CCMenuItemSprite* boxPictureItem(const char* frame, CCMenuBlock block) { return kBoxPictures.item(frame, std::move(block)); }

}  // namespace

// The gallery goes before the thumbnails and food array it shows; each release macro skips a null
// pointer and clears the field.
CookieStorageScene::~CookieStorageScene() {
    removeGallery();
    removeCookie();
    CC_SAFE_RELEASE_NULL(pictureTexture_);
    CC_SAFE_RELEASE_NULL(uiController_);
    CC_SAFE_RELEASE_NULL(worldLayer_);
}

void CookieStorageScene::setUser(UserData* user) { storeUser(user); }
void CookieStorageScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void CookieStorageScene::setFood(Food* food) {
    // Kept so that loadSystem can take the components again on each entry.
    sharedFood_ = food;
    storeFood(food, GAME_SCENE_ALL_COMPONENTS);
}
void CookieStorageScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }
void CookieStorageScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }

CGRect CookieStorageScene::thumbnailFrame(int n, bool tablet) {
    // Six thumbnails a page, three rows of two. For n = 7: page 1, row 0, column 1, step 77, so on
    // the phone the frame is (247, 0, 100, 130), and on the tablet x = 306 + 1.8 * 77 - 20 = 424.6
    // with size 180 by 240.
    const int page = n / 6, row = (n % 6) / 2, column = n % 2;
    const float step = float(75 + 2 * page);
    if (tablet) return CGRectMake(306.0f * page + 1.8f * column * step - 20, 200.0f * row, 180, 240);
    return CGRectMake(170.0f * page + column * step, 100.0f * row, 100, 130);
}

// ---------------------------------------------------------------- entering

void CookieStorageScene::loadSystem() {
    note("loadSystem");
    // The shared cookie's components are taken anew: its dough tints the pictures.
    if (sharedFood_) takeComponents(sharedFood_, GAME_SCENE_ALL_COMPONENTS);
    windowSize_ = CCDirector::sharedDirector()->winSize();
    if (user()) user()->saveGameState();
    // -1 means no cookie is selected: eatAgain and deleteCookieButton return at once on a negative
    // index.
    cookieIndex_ = -1;
    tempSender_ = nullptr;
    if (sceneManager()) sceneManager()->setCookieStorageIndex(-1);

    // Released first, so that entering again replaces the earlier controller and layer instead of
    // leaking them.
    CC_SAFE_RELEASE_NULL(uiController_);
    uiController_ = new UIController();
    uiController_->init();
    if (touchHandler()) touchHandler()->registerTouch(this, 0, false);
    if (user()) user()->setDelegate(this);

    CC_SAFE_RELEASE_NULL(worldLayer_);
    worldLayer_ = ns_retain(CCLayer::node());
    addChild(worldLayer_, 1, kWorldLayerTag);

    addUiToWorld();
    // Must run before setNumberOfCookies: that count is thumbnails_.size(), the stored cookies
    // capped at kMaxPictures.
    getFoodFromUserData();
    if (sceneManager()) sceneManager()->savePreviousSceneWithKey(kSceneKey);
    if (user()) {
        user()->setNumberOfCookies(int32_t(thumbnails_.size()));
        user()->saveGameState();
    }
    // addCookieLayer makes the scroll view that showCookies fills, so the order matters.
    addCookieLayer();
    showCookies();
}

void CookieStorageScene::addUiToWorld() {
    AssetManager::addSpriteSheetWithKey(kBoxSheet);
    const bool tablet = deviceClass() == kAssetDeviceTablet;
    const bool large = AssetManager::hasHighMemory();
    const bool chinese = isChinese();
    // Scales some tablet offsets; 1 when there is no scene manager.
    const float r = sceneManager() ? sceneManager()->ipadResolution() : 1.0f;

    if (CCSpriteTouchable* bg = CCSpriteTouchable::spriteWithAssetKey("bricksBG")) {
        bg->setAnchorPoint(CGPointMake(0, 0));
        bg->setPosition(CGPointMake(0, 0));
        worldLayer_->addChild(bg, 0, 101);
    }
    // Z order: background 0, tray 1, bottom bar 2, then the picture menu 3 and the word menu 4.
    if (CCSpriteTouchable* tray = boxFrameSprite("tray")) {
        tray->setAnchorPoint(CGPointMake(0, 0));
        if (tablet) {
            // Placed so that its doilies lie under the gallery's pictures, the
            // frame in the middle of the window.
            tray->setPosition(large ? CGPointMake(64, 88) : CGPointMake(94, 88));
            tray->setScale(large ? 1.0f : 2.0f);
        } else {
            tray->setPosition(CGPointMake(0, 10));
        }
        worldLayer_->addChild(tray, 1, 104);
    }
    if (CCSpriteTouchable* bar = boxFrameSprite("bottomBar")) {
        bar->setAnchorPoint(CGPointMake(0, 0));
        bar->setPosition(CGPointMake(0, 0));
        worldLayer_->addChild(bar, 2, 102);
    }

    // Offsets from the window's centre, where the menus stand.
    auto at = [&](float px, float py, float tx, float ty) {
        return tablet ? CGPointMake(tx, ty) : CGPointMake(px, py);
    };
    // No action of its own: taps reach the delete word through CaptionTarget::join.
    CCMenuItemSprite* deletePicture = boxPictureItem("delete", nullptr);
    CCMenuItemSprite* again = boxPictureItem("eatAgain", [this](NSObject*) { eatAgain(); });
    CCMenuItemSprite* back = boxPictureItem("backToMenu", [this](NSObject*) { backToMainMenuScene(); });

    struct LabelStyle {
        CGSize box;
        float backSize, eatSize;
    };
    const LabelStyle style = tablet ? (chinese ? LabelStyle{{210, 65}, 25, 25} : LabelStyle{{210, 65}, 23, 30})
                                    : (chinese ? LabelStyle{{100, 35}, 12, 12} : LabelStyle{{100, 30}, 11, 14});

    CCMenuItemFont* deleteText = CCMenuItemFont::itemFromString(localized("Delete"),
                                                                [this](NSObject*) { deleteCookieButton(); });
    if (deleteText) {
        deleteText->setFontNameObj(kFont);
        deleteText->setAnchorPoint(CGPointMake(0, 0));
    }

    buttonMenu_ = CCMenu::menuWithItems({});
    textMenu_ = CCMenu::menuWithItems({});
    // A null item is skipped, so a missing frame leaves its menu without that item.
    auto place = [](CCMenu* menu, CCMenuItem* item, CGPoint p) {
        if (!item) return;
        item->setPosition(p);
        menu->addChild(item);
    };
    place(buttonMenu_, deletePicture, at(65, -225, 195.5f, -227 * r));
    place(buttonMenu_, again, at(2, -195, 2 * r, -192 * r));
    place(buttonMenu_, back, at(-135, -225, -165 * r, -227 * r));
    place(textMenu_, deleteText, at(47, -217, 172.5f, -215 * r));
    // Our plates are wider than their offsets allow: the delete plate stays
    // inside the window and the eat-again plate moves left, clear of it.
    if (deletePicture) {
        // Half the window less 2 points, in the menus' coordinates around the centre. With a
        // 320-point window the limit is 158; a plate reaching 170 moves 12 left.
        const float limit = CCDirector::sharedDirector()->winSize().width / 2 - 2;
        const CGRect d = deletePicture->boundingBox();
        if (d.origin.x + d.size.width > limit)
            deletePicture->setPosition(
                CGPointMake(deletePicture->position().x - (d.origin.x + d.size.width - limit), deletePicture->position().y));
        if (again) {
            // Eat again's right edge plus a 4-point gap, past the delete plate's left edge: a
            // right edge at 60 against a left edge at 50 gives 14, and the plate moves 14 points
            // left.
            const float overlap = again->boundingBox().origin.x + again->boundingBox().size.width + 4 -
                                  deletePicture->boundingBox().origin.x;
            if (overlap > 0) again->setPosition(CGPointMake(again->position().x - overlap, again->position().y));
        }
    }
    textMenu_->setColor(kBoxButtonTextColor);
    if (deleteText && deletePicture) {
        // The word on the delete plate's face.
        const CGRect room = wordRoomOf(deletePicture, kIconPlateWords);
        // The word's size is worked out with style.eatSize as its largest and the plate's room for
        // words as its box.
        deleteText->setFontSizeObj(uint32_t(captionFontSize({localized("Delete")}, kFont, style.eatSize, room.size)));
        stackCentred({deleteText}, room);
        deleteText->setColor(kBoxButtonTextColor);
    }
    if (deleteText) uiController_->registerUIElement(deleteText, kDeleteType);
    // The trash can deletes as its word does.
    CaptionTarget::join(deletePicture, deleteText);

    // The words on each plate's room for words, at their size or smaller.
    addCaptionLines(back, {localized("Back "), localized("to"), localized("Main Menu")}, kFont, style.backSize,
                    kBoxButtonTextColor, kIconPlateWords);
    addCaptionLines(again, {localized("Eat"), localized("Again")}, kFont, style.eatSize, kBoxButtonTextColor,
                    kIconPlateWords);

    worldLayer_->addChild(buttonMenu_, 3, kButtonMenuTag);
    worldLayer_->addChild(textMenu_, 4, kTextMenuTag);
}

// ---------------------------------------------------------------- the pictures

void CookieStorageScene::getFoodFromUserData() {
    // A copy of the user's array, so the indices of the buttons stay those of this copy until the
    // next call.
    CC_SAFE_RELEASE_NULL(foodArray_);
    CCArray* box = user() ? user()->foodArray() : nullptr;
    // An empty box schedules no drawing and takes no render texture; thumbnails_ stays as it was.
    if (!box || box->count() == 0) return;
    foodArray_ = ns_retain(CCArray::arrayWithArray(box));
    // Cookies past kMaxPictures get no button.
    const uint32_t n = std::min<uint32_t>(foodArray_->count(), kMaxPictures);
    // A cookie without a picture keeps its place (and its index) with an empty button.
    thumbnails_.assign(n, nullptr);
    nextPicture_ = 0;
    // The first two frosting pictures start reading before the first frame draws.
    prepareFrom(0);
    // Taken now: the scene we came from may still hold it.
    if (!pictureTexture_) pictureTexture_ = ns_retain(CookieCanvas::canvas(int(windowSize_.width), int(windowSize_.height)));
    // Unscheduled first so that a call after a delete leaves the selector scheduled once.
    unschedule(schedule_selector(CookieStorageScene::drawNextPicture));
    schedule(schedule_selector(CookieStorageScene::drawNextPicture));
}

void CookieStorageScene::drawNextPicture(float) {
    // One thumbnail per frame; the selector unschedules itself when all slots are drawn or the
    // array is gone.
    if (!foodArray_ || nextPicture_ >= thumbnails_.size()) {
        unschedule(schedule_selector(CookieStorageScene::drawNextPicture));
        return;
    }
    const size_t n = nextPicture_++;
    // Started before this draw, so the worker reads cookies n + 1 and n + 2 while cookie n is
    // drawn.
    prepareFrom(n + 1);
    UIImage* image = thumbnailForFood(static_cast<Food*>(foodArray_->objectAtIndex(uint32_t(n))));
    // Retained even when null; removeCookie releases only the non-null ones.
    thumbnails_[n] = ns_retain(image);
    // Without a button yet, showCookies takes the picture from thumbnails_ when it builds the
    // buttons.
    if (image && n < buttons_.size()) buttons_[n]->setBackgroundImage(image, UIControlStateNormal);
}

void CookieStorageScene::prepareFrom(size_t n) {
    // Two ahead: the worker reads a picture while the frame before it draws one.
    for (size_t i = n; i < n + 2 && i < thumbnails_.size(); ++i)
        CookieComposer::prepare(CookieParts::of(static_cast<Food*>(foodArray_->objectAtIndex(uint32_t(i)))));
}

UIImage* CookieStorageScene::thumbnailForFood(Food* stored) {
    CookieComposer* composer = CookieComposer::composer();
    // A cookie read from the save knows no catalogue: without one its dough tints black.
    CookieParts parts = CookieParts::of(stored);
    // Only a dough without a config gets the scene's config.
    if (parts.dough && !parts.dough->config()) parts.dough->setConfig(config());
    // On failure the thumbnail is null and its button stays empty.
    if (!composer->compose(CookieParts::of(stored), config(), CookieLayout::box(windowSize_, deviceClass()))) return nullptr;
    // The whole window, so that toppings beyond the edge of a plain cookie's
    // picture are kept; the thumbnail is cut to what is drawn.
    const CGSize size = windowSize_;
    // One window-sized picture serves every thumbnail (and the share picture).
    const int w = int(size.width), h = int(size.height);
    // The texture is replaced when CookieCanvas answers a different one for this size.
    if (!pictureTexture_ || CookieCanvas::canvas(w, h) != pictureTexture_) {
        CC_SAFE_RELEASE_NULL(pictureTexture_);
        pictureTexture_ = ns_retain(CookieCanvas::canvas(w, h));
    }
    if (!pictureTexture_) {
        NSLog("CookieStorageScene: no render texture for a thumbnail");
        return nullptr;
    }
    // The composer's draw must run between the texture's begin and end.
    pictureTexture_->beginClean();
    composer->draw();
    pictureTexture_->end();
    // Only what the cookie covers is read back: the thumbnail is cut to the
    // drawn part anyway, and the rest of the window is transparent.
    const CGRect drawn = composer->drawnBounds();
    // Window points to buffer pixels, with y flipped because the bounds count from the bottom.
    // With s = 2, a 480-point window and bounds (100, 150, 120, 130): left 198, top 398, right
    // 442, bottom 662, a 244 by 264 pixel read.
    const float s = CCDirector::sharedDirector()->contentScaleFactor();
    constexpr int kMargin = 2;  // pixels; filtering may reach past a bounding box's edge
    const int left = int(std::floor(drawn.origin.x * s)) - kMargin;
    const int top = int(std::floor((size.height - drawn.origin.y - drawn.size.height) * s)) - kMargin;
    const int right = int(std::ceil((drawn.origin.x + drawn.size.width) * s)) + kMargin;
    const int bottom = int(std::ceil((size.height - drawn.origin.y) * s)) + kMargin;
    UIImage* picture = pictureTexture_->getUIImageFromBuffer(left, top, right - left, bottom - top);
    if (!picture) picture = pictureTexture_->getUIImageFromBuffer();  // drawn wholly outside: a blank thumbnail
    // Every thumbnail frame has the size of frame 0.
    return CookieThumbnail::forButton(picture, thumbnailFrame(0, deviceClass() == kAssetDeviceTablet).size);
}

void CookieStorageScene::addCookieLayer() {
    const bool tablet = deviceClass() == kAssetDeviceTablet;
    // On the tablet 32 points right of where the tray's first layout put it,
    // with the tray, so that the box stands in the middle of the window.
    const CGRect frame = tablet ? CGRectMake(252, 80, 300, 650) : CGRectMake(80, 40, 170, 320);
    removeGallery();
    scrollView_ = new UIScrollView(frame);
    scrollView_->setBackgroundColor(UIColor::clearColor());
    scrollView_->setPagingEnabled(true);
    // Room for pages to the right of the first: 700 more points on the phone (870 in all, about
    // five 170-point pages), 1200 on the tablet.
    const CGSize content = CGSizeMake(frame.size.width + (tablet ? 1200 : 700), frame.size.height);
    scrollView_->setContentSize(content);
    scrollView_->setShowsHorizontalScrollIndicator(true);
    scrollView_->setShowsVerticalScrollIndicator(true);
    scrollView_->setScrollsToTop(false);
    scrollView_->setMinimumZoomScale(0.1f);
    scrollView_->setMaximumZoomScale(0.1f);
    scrollView_->scrollRectToVisible(CGRectMake(0, content.height, content.width, content.height), false);
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    scrollView_->setUserInteractionEnabled(true);
}

void CookieStorageScene::showCookies() {
    const bool tablet = deviceClass() == kAssetDeviceTablet;
    // One button per slot, empty slots included; the tag is the slot's index, which a tap turns
    // into cookieIndex_.
    for (size_t n = 0; n < thumbnails_.size(); ++n) {
        UIButton* button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setHidden(false);
        button->setTag(int(n));
        button->setBackgroundColor(UIColor::clearColor());
        if (thumbnails_[n]) button->setBackgroundImage(thumbnails_[n], UIControlStateNormal);
        button->addAction([this](UIControl* sender) { tapCookieButtonWithIndex(static_cast<UIButton*>(sender)); },
                          UIControlEventTouchUpInside);
        button->setFrame(thumbnailFrame(int(n), tablet));
        scrollView_->addSubview(button);
        buttons_.push_back(button);
    }
    // Also when the box is empty: the gallery is the box.
    gallery_ = CCUIViewWrapper::wrapperForUIView(scrollView_);
    if (gallery_) worldLayer_->addChild(gallery_, 0, kGalleryTag);
}

void CookieStorageScene::removeGallery() {
    // tempSender_ is cleared because it points at one of the buttons about to go.
    buttons_.clear();
    tempSender_ = nullptr;
    if (gallery_) {
        gallery_->removeFromParentAndCleanup(true);
        gallery_ = nullptr;
    }
    if (scrollView_) {
        while (!scrollView_->subviews().empty()) scrollView_->subviews().back()->removeFromSuperview();
        scrollView_->removeFromSuperview();
        scrollView_->release();
        scrollView_ = nullptr;
    }
}

void CookieStorageScene::removeCookie() {
    // Releases the retains taken in drawNextPicture.
    for (UIImage* image : thumbnails_)
        if (image) image->release();
    thumbnails_.clear();
    nextPicture_ = 0;
    CC_SAFE_RELEASE_NULL(foodArray_);
}

// ---------------------------------------------------------------- actions

void CookieStorageScene::tapCookieButtonWithIndex(UIButton* sender) {
    if (!sender) return;
    // The button rocking before this tap is turned back upright from wherever its swing stands;
    // tapping the same button again restarts its rocking.
    if (UIButton* previous = tempSender_) {
        UIView::animateWithDuration(kRockSeconds, 0,
                                    UIViewAnimationOptionAllowUserInteraction |
                                        UIViewAnimationOptionBeginFromCurrentState | UIViewAnimationOptionCurveLinear,
                                    [previous] { previous->setTransform(CGAffineTransformIdentity); });
    }
    // The tag indexes foodArray_, a copy in the user's array order, so eat again and delete reach
    // the same cookie.
    cookieIndex_ = sender->tag();
    UIView::animateWithDuration(
        kRockSeconds, 0,
        UIViewAnimationOptionAllowUserInteraction | UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse,
        [sender] { sender->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, kRockRadians)); });
    tempSender_ = sender;
}

void CookieStorageScene::leaveTouchHandler() {
    if (!touchHandler()) return;
    touchHandler()->resignTouch(this);
    touchHandler()->removeAllDelegates();
}

void CookieStorageScene::eatAgain() {
    // Nothing happens until a cookie has been tapped.
    if (cookieIndex_ < 0) return;
    tapSound(sceneManager());
    if (sceneManager()) {
        sceneManager()->setDidTapEatAgainCookie(true);
        // The chosen index is handed over through the scene manager before the scene changes.
        sceneManager()->setCookieStorageIndex(cookieIndex_);
    }
    leaveTouchHandler();
    removeGallery();
    if (sceneManager()) sceneManager()->changeSceneWithKey("EatCookieScene");
}

void CookieStorageScene::deleteCookieButton() {
    if (cookieIndex_ < 0) return;
    // The gallery and thumbnails go first; the box is then rebuilt from the shortened array in
    // loadSystem's order.
    removeGallery();
    removeCookie();
    CCArray* box = user() ? user()->foodArray() : nullptr;
    // The index is checked against the user's array, which may have changed since the copy was
    // taken.
    if (box && uint32_t(cookieIndex_) < box->count()) {
        box->removeObjectAtIndex(uint32_t(cookieIndex_));
        user()->saveGameState();
    }
    cookieIndex_ = -1;
    getFoodFromUserData();
    addCookieLayer();
    showCookies();
    scrollView_->setNeedsDisplay();
}

void CookieStorageScene::backToMainMenuScene() {
    if (sceneManager()) sceneManager()->setDidTapEatAgainCookie(false);
    tapSound(sceneManager());
    leaveTouchHandler();
    removeGallery();
    if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
}

// ---------------------------------------------------------------- leaving

void CookieStorageScene::cleanScene() {
    note("cleanScene");
    // Cookies past kMaxStoredCookies are dropped from the end: with three too many, the last three
    // go; the state is saved only when something was dropped.
    CCArray* box = user() ? user()->foodArray() : nullptr;
    if (box && box->count() > uint32_t(kMaxStoredCookies)) {
        while (box->count() > uint32_t(kMaxStoredCookies)) box->removeLastObject();
        user()->saveGameState();
    }
    if (touchHandler()) touchHandler()->resignTouch(this);
    CC_SAFE_RELEASE_NULL(uiController_);
    // Stops the thumbnail drawing before the thumbnails and food array it reads are released.
    unschedule(schedule_selector(CookieStorageScene::drawNextPicture));
    removeGallery();
    removeCookie();
    CC_SAFE_RELEASE_NULL(pictureTexture_);
    // The box's frosting pictures are not drawn again soon.
    CookieComposer::forgetPictures();
    removeWorldLayer(worldLayer_, buttonMenu_, textMenu_);
    AssetManager::removedAllUnused();
}
