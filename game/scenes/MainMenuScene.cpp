/*
 * Shows the main menu. loadSystem takes the cookie's components afresh, makes a new UI controller
 * and a retained world layer, and loadScene fills the layer with title pictures, picture buttons,
 * text items fitted to their pills and a cookie box shown only when the user has stored cookies.
 * Each button plays the tap sound, then changes scene, opens an outside page (alerting when that
 * fails) or shows the mailing-list form, whose delegate callbacks re-enable the controller's
 * items. cleanupScene tears the content down, and a second call finds nothing left to do.
 */
#include "scenes/MainMenuScene.h"

#include <algorithm>
#include <cmath>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCArray.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/UserData.h"
#include "device/UIDevice.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserDefaults.h"
#include "model/Food.h"
#include "scenes/RateMeChecker.h"
#include "services/MailingListForm.h"
#include "services/vnFeatSavedFile.h"
#include "shell/GameText.h"
#include "shell/OutsideLinks.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "sound/TapSound.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/BusyAgent.h"
#include "ui/CaptionLines.h"
#include "ui/CaptionTarget.h"
#include "ui/ConnectionFailedAlert.h"
#include "ui/FramePictures.h"
#include "ui/UIApplication.h"
#include "ui/UIController.h"

namespace {

constexpr const char* kMenuSheet = "menuScene";
// Red tones for the text menu and for the cookie box's two caption lines.
const ccColor3B kTextMenuColor{159, 39, 38};
const ccColor3B kCookieBoxTextColor{189, 55, 54};
// Tag of the alert shown when an outside page fails to open.
constexpr int kMenuConnectionFailedAlertTag = 2;

// One picture source for the whole scene, bound to the scene's name and the menu sheet; the two
// helpers below only forward to it.
constexpr FramePictures kMenuPictures("MainMenuScene", kMenuSheet, true);
CCSpriteTouchable* menuFrameSprite(const char* sheet, const std::string& frame) { return kMenuPictures.sprite(sheet, frame); }
CCMenuItemSprite* menuPictureItem(const char* sheet, const std::string& normalFrame, const std::string& selectedFrame,
                              CCMenuBlock block) {
    return kMenuPictures.item(sheet, normalFrame, selectedFrame, std::move(block));
}

// Null items are skipped, so a missing picture only leaves that button out of the menu.
void place(CCMenu* menu, CCMenuItem* item, CGPoint at) {
    if (!item) return;
    item->setPosition(at);
    menu->addChild(item);
}

}  // namespace

MainMenuScene::~MainMenuScene() {
    // The managers outlive the scenes; a late callback must find no delegate.
    // A scene let go after the game ended must not start a manager again.
    if (vnFeaturedAppManager* featured = vnFeaturedAppManager::existingInstance())
        if (featured->delegate() == this) featured->setDelegate(nullptr);
    // As with the featured manager above, the delegate is cleared only while it still points at
    // this scene, so another scene that has taken over keeps it.
    if (MailingListManager* mailing = MailingListManager::sharedManager())
        if (mailing->delegate() == this) mailing->setDelegate(nullptr);
    // Releases the controller and layer that loadSystem retained, if cleanupScene has not already.
    CC_SAFE_RELEASE_NULL(uiController_);
    CC_SAFE_RELEASE_NULL(worldLayer_);
}

// The main menu works on the whole cookie, so all six components are taken.
void MainMenuScene::setFood(Food* food) { storeFood(food, GAME_SCENE_ALL_COMPONENTS); }
void MainMenuScene::setUser(UserData* user) { storeUser(user); }

void MainMenuScene::onExit() {
    if (vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance()) featured->setDelegate(this);
    GameScene::onExit();
}

// ---------------------------------------------------------------- entering

void MainMenuScene::loadSystem() {
    note("loadSystem");
    if (vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance()) featured->setDelegate(this);
    if (sceneManager()) sceneManager()->setCookieStorageIndex(-1);
    // Every entry resets the taken components before any content is built.
    resetComponents();

    // A new controller per visit; one left from an earlier visit is released first, and likewise
    // the layer below.
    CC_SAFE_RELEASE_NULL(uiController_);
    uiController_ = new UIController();
    uiController_->init();
    CC_SAFE_RELEASE_NULL(worldLayer_);
    worldLayer_ = ns_retain(CCLayer::node());
    // The mailing-list manager reports submit and cancel to this scene, which turns the controls
    // back on.
    if (MailingListManager* mailing = MailingListManager::sharedManager()) mailing->setDelegate(this);
    // The layer is in the scene before loadScene fills it.
    addChild(worldLayer_, 0, kWorldLayerTag);
    loadScene();
}

void MainMenuScene::resetComponents() {
    // Resets each component taken earlier, then takes them again from the current food(), which
    // stays the same cookie; without food the reset components stay as they are.
    for (const auto& [key, component] : takenComponents()) component->resetComponent();
    if (food()) takeComponents(food(), GAME_SCENE_ALL_COMPONENTS);
}

void MainMenuScene::loadScene() {
    AssetManager::addSpriteSheetWithKey(kMenuSheet);
    AssetManager::addSpriteSheetWithKey(kSheetShared);
    const bool tablet = AssetManager::sharedInstance()->deviceResolution() == kAssetDeviceTablet;
    // Device class 1, where the logo is drawn at half size.
    const bool lowest = AssetManager::sharedInstance()->deviceResolution() == 1;
    const bool chinese = isChinese();
    // k is the scene manager's tablet factor, or 1 without a manager; at() picks the phone or
    // tablet point, while points not passed through at() use k on every device.
    const float k = sceneManager() ? sceneManager()->ipadResolution() : 1.0f;
    auto at = [tablet](CGPoint phone, CGPoint pad) { return tablet ? pad : phone; };

    struct LabelStyle {
        CGSize menuBox, boxBox;
        float size;
    };
    // A tablet in English gets a 210 by 65 menu box at size 34; a phone in Chinese a 100 by 35 box
    // at size 12.
    const LabelStyle style = tablet ? (chinese ? LabelStyle{{210, 80}, {210, 65}, 25} : LabelStyle{{210, 65}, {210, 70}, 34})
                                    : (chinese ? LabelStyle{{100, 35}, {60, 30}, 12} : LabelStyle{{100, 30}, {60, 35}, 17});

    auto addSprite = [this](CCSpriteTouchable* s, CGPoint p, int z, int tag) {
        if (!s) return static_cast<CCSpriteTouchable*>(nullptr);
        s->setAnchorPoint(CGPointMake(0, 0));
        s->setPosition(p);
        worldLayer_->addChild(s, z, tag);
        return s;
    };
    if (CCSpriteTouchable* bg = addSprite(CCSpriteTouchable::spriteWithAssetKey("mainBG"), CGPointZero, 0,
                                          kBackgroundTag)) {
        // Only tablets scale the background, by the same factors the loading scene's Layout uses.
        if (tablet) {
            const bool large = AssetManager::hasHighMemory();
            bg->setScaleX(large ? 1.2f : 2.4f);
            bg->setScaleY(large ? 1.067f : 2.134f);
        }
    }
    if (CCSpriteTouchable* logo = addSprite(CCSpriteTouchable::spriteWithAssetKey(localized("logo")),
                                            at(CGPointMake(80, 365), CGPointMake(110 * k, 380 * k)), 5, kLogoTag))
        logo->setScale(lowest ? 0.5f : 1.0f);
    addSprite(menuFrameSprite(kMenuSheet, "roofBG"), at(CGPointMake(0, 365), CGPointMake(0, 365 * k)), 4, kRoofTag);
    // On a tablet with k = 2 the character stands at x 180.
    if (CCSpriteTouchable* zuli = addSprite(CCSpriteTouchable::spriteWithAssetKey("zuliMainMenuBG"),
                                            at(CGPointMake(65, 0), CGPointMake(65 * k + 50, 0)), 1,
                                            kTitleCharacterTag))
        zuli->setScale(1.0f);
    addSprite(menuFrameSprite(kMenuSheet, "table"), CGPointZero, 2, kTableTag);

    // Menus stand at the window's centre: item positions are offsets from it.
    CCMenuItemSprite* start = menuPictureItem(kMenuSheet, localized("tap2start"), localized("tap2start_p"),
                                          [this](NSObject* s) { tapStartButton(s); });
    // Anchored at its bottom centre, so its offset names the middle of its lower edge.
    if (start) start->setAnchorPoint(CGPointMake(0.5f, 0));
    // The options picture gets no action; its tap reaches tapOptionButton through the text item
    // laid over it.
    CCMenuItemSprite* optionsIcon = menuPictureItem(kMenuSheet, "options", "options", nullptr);
    CCMenuItemSprite* moreGamesIcon =
        menuPictureItem(kMenuSheet, "moreGames", "moreGames", [this](NSObject* s) { tapMoreGamesButton(s); });
    CCMenuItemSprite* rate = menuPictureItem(kMenuSheet, "rateMe", "rateMe", [this](NSObject* s) { tapRateMeButton(s); });
    CCMenuItemSprite* news = menuPictureItem(kMenuSheet, "news", "news", [this](NSObject* s) { tapMailingListButton(s); });

    CCMenu* buttonMenu = CCMenu::menuWithItems({});
    // With k = 2, the rate button stands 160 right of and 260 below the window's centre, and news
    // 260 left at the same height.
    place(buttonMenu, start, at(CGPointMake(0, -220), CGPointMake(0, -220 * k)));
    place(buttonMenu, optionsIcon, CGPointMake(70 * k, 90 * k));
    place(buttonMenu, moreGamesIcon, CGPointMake(-150 * k, 95 * k));
    place(buttonMenu, rate, CGPointMake(80 * k, -130 * k));
    place(buttonMenu, news, CGPointMake(-130 * k, -130 * k));
    // z 3 puts the buttons above the table (2) and the title menus (1) but under the text menu (4)
    // and the logo (5).
    worldLayer_->addChild(buttonMenu, 3, kButtonMenuTag);

    // Pictures without an action would still claim the taps over them and
    // keep them from the text items they lie under: they take no touches.
    if (optionsIcon) optionsIcon->setIsEnabled(false);
    // Each title is a disabled item in its own menu at z 1; the options title is returned so it
    // can move with its pill.
    auto titleMenu = [&](const char* frame, CGPoint p, int tag) {
        CCMenu* menu = CCMenu::menuWithItems({});
        CCMenuItemSprite* title = menuPictureItem(kMenuSheet, frame, frame, nullptr);
        if (title) title->setIsEnabled(false);
        place(menu, title, p);
        worldLayer_->addChild(menu, 1, tag);
        return title;
    };
    CCMenuItemSprite* optionsTitle = titleMenu("optionsString", CGPointMake(70 * k, 90 * k), kOptionsTitleTag);
    titleMenu("moreGamesString", CGPointMake(-150 * k, 115 * k), kMoreGamesTitleTag);
    // Our options pill and sign are wider than their offset allows on phones: they move left into the window.
    {
        // Measured in the menus' centre-based offsets: in a 320-wide window the limit is 158, so a
        // right edge at 175 moves both pieces 17 left. Starting at -limit means absent pieces
        // cause no shift.
        const float limit = CCDirector::sharedDirector()->winSize().width / 2 - 2;
        float right = -limit;
        for (CCNode* n : {static_cast<CCNode*>(optionsIcon), static_cast<CCNode*>(optionsTitle)})
            if (n) right = std::max(right, n->boundingBox().origin.x + n->boundingBox().size.width);
        if (right > limit)
            for (CCNode* n : {static_cast<CCNode*>(optionsIcon), static_cast<CCNode*>(optionsTitle)})
                if (n) n->setPosition(CGPointMake(n->position().x - (right - limit), n->position().y));
    }

    // Each text on its pill, left of the pill's icon: one line at the label size or smaller,
    // both at one size (the larger of two sizes side by side reads as the more important).
    auto roomOf = [&](CCNode* pill) {
        // Without its pill the text gets the style's menu box at the origin.
        return pill ? wordRoomOf(pill, kIconPillWords) : CGRectMake(0, 0, style.menuBox.width, style.menuBox.height);
    };
    // Each caption is fitted to its own pill's room, and the smaller of the two fitted sizes
    // serves both.
    const float textSize = std::min(captionFontSize({localized("options")}, kFont, style.size, roomOf(optionsIcon).size),
                                    captionFontSize({localized("more games")}, kFont, style.size, roomOf(moreGamesIcon).size));
    // A label that cannot be made yields no item; otherwise the item is centred in the room its
    // pill gives.
    auto textItem = [&](const char* key, CCNode* pill, CCMenuBlock block) -> CCMenuItemLabel* {
        CCLabelTTF* label = CCLabelTTF::labelWithString(localized(key), kFont, textSize);
        if (!label) return nullptr;
        CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label, std::move(block));
        if (item) stackCentred({item}, roomOf(pill));
        return item;
    };
    CCMenuItemLabel* optionsText = textItem("options", optionsIcon, [this](NSObject* s) { tapOptionButton(s); });
    CCMenuItemLabel* moreGamesText =
        textItem("more games", moreGamesIcon, [this](NSObject* s) { tapMoreGamesButton(s); });
    // Both text items share one menu, coloured as a whole, at z 4 over the picture buttons.
    CCMenu* textMenu = CCMenu::menuWithItems({});
    for (CCMenuItem* item : {static_cast<CCMenuItem*>(optionsText), static_cast<CCMenuItem*>(moreGamesText)})
        if (item) textMenu->addChild(item);
    textMenu->setColor(kTextMenuColor);
    worldLayer_->addChild(textMenu, 4, kTextMenuTag);
    // Each icon answers with its words, and the gap between them too.
    CaptionTarget::join(optionsIcon, optionsText);
    CaptionTarget::join(moreGamesIcon, moreGamesText);

    // The controller knows each item by a type, the same types buttonPressed receives when the
    // start and options buttons are tapped.
    if (start) uiController_->registerUIElement(start, kStartType);
    if (optionsText) uiController_->registerUIElement(optionsText, kOptionsType);
    if (rate) uiController_->registerUIElement(rate, kRateType);
    if (moreGamesIcon) uiController_->registerUIElement(moreGamesIcon, kMoreGamesType);
    if (news) uiController_->registerUIElement(news, kNewsType);

    // The cookie box: only with at least one stored cookie.
    const bool hasCookies = user() && user()->foodArray() && user()->foodArray()->count() > 0;
    if (CCSpriteTouchable* title = addSprite(menuFrameSprite(kSheetShared, "cookieStorageString"),
                                             at(CGPointMake(20, 250), CGPointMake(45 * k, 250 * k)), 0,
                                             kCookieBoxTitleTag))
        title->setVisible(hasCookies);
    CCMenuItemSprite* box =
        menuPictureItem(kSheetShared, "cookieStorage", "cookieStorage", [this](NSObject*) { tapCookieStorageButton(); });
    CCMenu* boxMenu = CCMenu::menuWithItems({});
    // Cleared first so that without a box both stay null.
    cookieStorageLabel_ = cookieStorageLabel2_ = nullptr;
    if (box) {
        // With k = 2 on a tablet the box sits at (-274, 30) from the centre.
        place(boxMenu, box, at(CGPointMake(-137, 15), CGPointMake(-137 * k, 15 * k)));
        // The two lines on the tin's label.
        const std::vector<CCLabelTTF*> lines = addCaptionLines(box, {localized("cookie"), localized("storage")}, kFont,
                                                               style.size, kCookieBoxTextColor, kCookieTinWords);
        // The lines come in the order given: the first reads "cookie", the second "storage".
        cookieStorageLabel_ = lines[0];
        cookieStorageLabel2_ = lines[1];
    }
    // Hidden rather than left out, and registered with the controller either way.
    boxMenu->setVisible(hasCookies);
    worldLayer_->addChild(boxMenu, 1, kCookieBoxMenuTag);
    uiController_->registerMenu(boxMenu, kCookieBoxMenuType);
}

// ---------------------------------------------------------------- buttons

void MainMenuScene::tapStartButton(NSObject*) {
    // The controller is disabled before the sound and the scene change; nothing on this path
    // enables it again.
    if (uiController_) {
        uiController_->disableAll();
        uiController_->buttonPressed(kStartType);
    }
    tapSound(sceneManager());
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Records in the defaults that the next scene was reached from the play button.
    defaults.setBool(true, kDefaultsFromPlayButton);
    defaults.synchronizeSoon();  // the disk's flush would stall the scene change
    if (sceneManager()) sceneManager()->changeSceneWithKey("ChooseDoughScene");
}

void MainMenuScene::tapOptionButton(NSObject*) {
    tapSound(sceneManager());
    if (uiController_) uiController_->buttonPressed(kOptionsType);
    // Unlike the start button, the options button leaves the controller enabled.
    if (sceneManager()) sceneManager()->changeSceneWithKey("OptionScene");
}

void MainMenuScene::openOutsidePage(const char* url) {
    // A page that opens ends the call; one that fails shows the connection alert under this
    // scene's tag.
    if (UIApplication::sharedApplication()->openURL(url)) return;
    showConnectionFailedAlert(kMenuConnectionFailedAlertTag);
}

void MainMenuScene::tapMoreGamesButton(NSObject*) {
    tapSound(sceneManager());
    openOutsidePage(kMoreGamesPageURL);
}

void MainMenuScene::tapRateMeButton(NSObject*) {
    tapSound(sceneManager());
    openOutsidePage(kRatingPageURL);
}

void MainMenuScene::tapMailingListButton(NSObject*) {
    tapSound(sceneManager());
    // Both the form and the GL view must exist; the form's view is then placed on top of the GL
    // view.
    MailingListManager* mailing = MailingListManager::sharedManager();
    MailingListForm* form = mailing ? mailing->mailingListForm() : nullptr;
    EAGLView* glView = CCDirector::sharedDirector()->openGLView();
    // Without a form nothing would enable the buttons again.
    if (!form || !glView) return;
    // The controls go off only once the form is sure to be shown.
    if (uiController_) uiController_->disableAll();
    glView->addSubview(form->view());
    glView->bringSubviewToFront(form->view());
}

void MainMenuScene::tapCookieStorageButton() {
    tapSound(sceneManager());
    // The content is torn down right after asking for the change; the guard in cleanupScene makes
    // any later call return early.
    if (sceneManager()) sceneManager()->changeSceneWithKey("CookieStorage");
    cleanupScene();
}

void MainMenuScene::MailingListEmailSubmitted() {
    // Submitting and cancelling both turn the controls back on.
    if (uiController_) uiController_->enableAll();
}

void MainMenuScene::MailingListEmailCancelled() {
    if (uiController_) uiController_->enableAll();
}

void MainMenuScene::didCancelPopUp() {
    // Saves the featured-app file when there is one, clears the busy state and posts "removeMeNow"
    // with no object; each step runs even when an earlier one found no manager.
    if (vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance())
        if (vnFeatSavedFile* file = featured->featuredSaveFile()) file->save();
    BusyAgent::defaultAgent()->makeBusy(false);
    NSNotificationCenter::defaultCenter()->postNotificationName("removeMeNow", nullptr);
}

// ---------------------------------------------------------------- leaving

void MainMenuScene::cleanupScene() {
    if (!worldLayer_ && !uiController_) return;  // already torn down
    // Only the first call after a build is noted, since the check above stops a second.
    note("cleanScene");
    CC_SAFE_RELEASE_NULL(uiController_);
    cookieStorageLabel_ = cookieStorageLabel2_ = nullptr;
    if (worldLayer_) {
        // Each tagged child goes with cleanup, in this order, before the layer leaves its parent
        // and the scene's retain on it is dropped.
        for (int tag : {1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, 12, 13}) worldLayer_->removeChildByTag(tag, true);
        worldLayer_->removeFromParentAndCleanup(true);
        CC_SAFE_RELEASE_NULL(worldLayer_);
    }
    // Any other children go too, then assets that only the caches still hold are purged.
    removeAllChildrenWithCleanup(true);
    AssetManager::removedAllUnused();
}
