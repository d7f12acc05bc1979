/*
 * Builds and tears down a making scene's visit on behalf of the concrete scenes. loadSystem
 * chooses the cookie, readies the dough and makes the controller, world layer and chooser; it then
 * adds the furniture and the cookie picture, and onExit tears the visit down through cleanScene.
 * Every retained member made during a visit is released and nulled in cleanScene, and the
 * destructor releases anything still held. The layout comes from MakingSceneLayout for the frame's
 * kind and the current device. The ribbon frame recorded while the titles are placed later bounds
 * where addButtons may put the captions. Chooser callbacks reload the catalogue after a download
 * and turn taps on locked items into download offers, and the alert answer starts the package
 * download.
 */
#include "scenes/MakingScene.h"

#include <algorithm>

#include "CCDirector.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "assets/AssetManager.h"
#include "assets/SharedSheets.h"
#include "data/CookiesConfig.h"
#include "data/UserData.h"
#include "device/UIDevice.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "touch/CCSpriteTouchable.h"
#include "ui/CaptionLines.h"
#include "ui/CaptionTarget.h"
#include "ui/Thumbnail.h"
#include "ui/UIController.h"

namespace {

constexpr const char* kTitleFont = "Helvetica35-Thin";

// z-orders in the world layer.
constexpr int kBackgroundZ = 0;
// The label menu sits one z above the button menu, so the captions draw over the arrows.
constexpr int kButtonMenuZ = 2;
constexpr int kLabelMenuZ = 3;

// A picture of the shared sheet, anchored at its lower left corner.
CCSpriteTouchable* sheetPicture(const char* sheet, const char* frame) {
    // With the anchor at the lower left, setPosition places the picture's corner.
    CCSpriteTouchable* sprite = CCSpriteTouchable::spriteWithAssetKey(sheet, frame);
    if (sprite) sprite->setAnchorPoint(CGPointMake(0, 0));
    return sprite;
}

}  // namespace

// The window size is read once here; every later layout step, including the clamping in
// addButtons, uses this value.
MakingScene::MakingScene() { windowSize_ = CCDirector::sharedDirector()->winSize(); }

MakingScene::~MakingScene() {
    CC_SAFE_RELEASE(worldLayer_);
    CC_SAFE_RELEASE(uiController_);
    // The table's delegate is cleared before the table is released, so the table holds no pointer
    // to this scene once it is gone.
    if (foodTable_) foodTable_->setDelegate(nullptr);
    CC_SAFE_RELEASE(foodTable_);
    CC_SAFE_RELEASE(cookieSprite_);
    CC_SAFE_RELEASE(buttonMenu_);
    CC_SAFE_RELEASE(labelMenu_);
}

// ---------------------------------------------------------------- collaborators

void MakingScene::setFood(Food* food) { storeFood(food, makingFrame().components); }

void MakingScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void MakingScene::setUser(UserData* user) { storeUser(user); }
void MakingScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }

void MakingScene::setFoodComponents() {
    SceneManager* manager = sceneManager();
    CCArray* stored = user() ? user()->foodArray() : nullptr;
    int32_t index = manager ? manager->cookieStorageIndex() : -1;
    // A negative index or one past the end falls back to the shared cookie. For example, with 3
    // stored cookies an index of 3 is rejected.
    if (!stored || index < 0 || uint32_t(index) >= stored->count()) {
        // The box names only cookies it holds; anything else works on the shared cookie.
        NSLog("%s: no stored cookie %d", className().c_str(), int(index));
        takeComponents(food(), makingFrame().components);
        return;
    }
    // If the stored entry is not a Food, the cast yields null and takeComponents receives that
    // null.
    takeComponents(dynamic_cast<Food*>(stored->objectAtIndex(uint32_t(index))), makingFrame().components);
}

void MakingScene::chooseCookie() {
    SceneManager* manager = sceneManager();
    // With no scene manager, or with a negative box index, the shared cookie is used; setFood also
    // takes the components from it.
    if (!manager || manager->cookieStorageIndex() < 0) setFood(food());
    else setFoodComponents();
}

void MakingScene::prepareDough(bool setColour) {
    Dough* d = dough();
    if (!d) return;
    d->setConfig(config());
    // The dough gets the catalogue first; its colour is then set from its own id, and only when
    // the frame asks for it.
    if (setColour) d->setDoughColor(d->doughId());
}

// ---------------------------------------------------------------- device

bool MakingScene::isChinese() {
    std::string language = ns::preferredLanguage();
    // Only these two exact tags count as Chinese. "zh-Hans-CN" or "zh-HK" compare unequal here.
    return language == "zh-Hans" || language == "zh-Hant";
}

MakingDevice MakingScene::currentDevice() {
    MakingDevice device;
    AssetManager* assets = AssetManager::sharedInstance();
    // Without an asset manager the layout assumes a standard phone.
    device.deviceClass = assets ? assets->deviceResolution() : kAssetDeviceStandardPhone;
    device.chinese = isChinese();
    device.largeMemory = AssetManager::hasHighMemory();
    return device;
}

std::string MakingScene::localized(const std::string& key) {
    return NSBundle::mainBundle().localizedStringForKey(key, "", "");
}

// ---------------------------------------------------------------- a visit

void MakingScene::makeWorldLayer() { ns_assign(worldLayer_, CCLayer::node()); }

void MakingScene::makeUIController() { ns_assign(uiController_, UIController::controller()); }

void MakingScene::makeChooser(int startItem) {
    const MakingFrame& f = makingFrame();
    // The old table's delegate is cleared before that table is replaced and released.
    if (foodTable_) foodTable_->setDelegate(nullptr);
    ns_assign(foodTable_, FoodTable::table());
    foodTable_->setStartingPoint(startItem);
    foodTable_->setDelegate(this);
    // Without a catalogue or a chooser key, the table is built from an empty PlistValue.
    PlistValue data = config() && f.chooserDataKey ? config()->getDictionaryForScene(f.chooserDataKey) : PlistValue();
    foodTable_->createTableWithData(data);
}

void MakingScene::addChooserLayer() {
    const MakingFrame& f = makingFrame();
    // The chooser layer is added under the frame's z and tag only when the table has a UI layer.
    if (foodTable_ && foodTable_->uiLayer()) addChild(foodTable_->uiLayer(), f.chooserZ, f.chooserTag);
}

void MakingScene::addWorldLayer() {
    const MakingFrame& f = makingFrame();
    if (worldLayer_) addChild(worldLayer_, f.worldZ, f.worldTag);
}

void MakingScene::edgeBackWord() {
    // The back button must be a label item; anything else, or no controller, leaves the word
    // without an edge.
    auto* back = uiController_ ? dynamic_cast<CCMenuItemLabel*>(uiController_->getButton(kMakingBackButton)) : nullptr;
    if (back) outlineLabel(dynamic_cast<CCLabelTTF*>(back->label()), kDarkWordEdge, wordEdgeWidth(currentDevice().tablet()));
}

// The order matters here. The cookie is chosen before the dough is prepared. addUiToWorld
// dereferences both the controller and the world layer, so both must exist before it runs.
// currentItem is asked twice, so the chooser and the cookie picture start on the same item.
void MakingScene::loadSystem() {
    note("loadSystem");
    chooseCookie();
    prepareDough(makingFrame().colourDoughAtLoad);
    makeUIController();
    makeWorldLayer();
    makeChooser(currentItem());
    addChooserLayer();
    addWorldLayer();
    addUiToWorld();
    addCookieToWorld(currentItem());
}

void MakingScene::onEnterTransitionDidFinish() {
    GameScene::onEnterTransitionDidFinish();
    // The chooser is shown only after the transition ends, once the scene is fully on screen.
    if (foodTable_) foodTable_->showTable();
}

void MakingScene::onExit() {
    InAppManager* inApp = InAppManager::sharedInstance();
    // The in-app delegate is cleared only while it is this scene, so a delegate set by another
    // scene stays in place.
    if (inApp->delegate() == this) inApp->setDelegate(nullptr);
    cleanScene();
    CCScene::onExit();
}

void MakingScene::addUiToWorld() {
    // Both sheets are loaded before any of their frames are looked up below.
    AssetManager::addSpriteSheetWithKey(kSheetChooseDough);
    AssetManager::addSpriteSheetWithKey(kSheetShared);

    // The layout is computed once per visit, and its title font sizes are copied into the members
    // the getters return.
    layout_ = MakingSceneLayout::forScene(makingFrame().kind, currentDevice());
    fontSize1_ = layout_.fontSize1;
    fontSize2_ = layout_.fontSize2;

    if (CCSpriteTouchable* background = CCSpriteTouchable::spriteWithAssetKey("bricksBG")) {
        background->setPosition(CGPointMake(0, 0));
        background->setAnchorPoint(CGPointMake(0, 0));
        // Only tablets stretch the brick background by the layout's scale factors.
        if (currentDevice().tablet()) {
            background->setScaleX(layout_.backgroundScaleX);
            background->setScaleY(layout_.backgroundScaleY);
        }
        worldLayer_->addChild(background, kBackgroundZ);
    }

    addPeripherals();
    addSceneProps();
    addButtons();
}

void MakingScene::addPeripherals() {
    AssetManager::addSpriteFramesFromPlistWithKey(kSheetShared);
    const MakingSceneLayout& l = layout_;
    struct Piece {
        const char* frame;
        CGPoint position;
        int z;
    };
    // Without its picture the ribbon is taken at its drawn size.
    const bool tablet = currentDevice().tablet();
    // This fallback rectangle is 768×144 on tablets and 320×60 on phones, placed at the layout's
    // banner position.
    CGRect banner = {l.titleBanner, tablet ? CGSizeMake(768, 144) : CGSizeMake(320, 60)};
    for (const Piece& p : {Piece{"pinkTopArc", l.topArc, 1}, Piece{"pinkTitleBanner", l.titleBanner, 2},
                           Piece{"yellowBG", l.lowerBackground, 1}}) {
        // A piece whose frame is missing is skipped. The ribbon, at z 2, sits above the arc and
        // the lower background, both at z 1.
        if (CCSpriteTouchable* sprite = sheetPicture(kSheetShared, p.frame)) {
            sprite->setPosition(p.position);
            worldLayer_->addChild(sprite, p.z);
            // The content size is the picture's drawn size.
            if (std::string(p.frame) == "pinkTitleBanner") banner = {p.position, sprite->contentSize()};
        }
    }

    // Each title line on its band of the ribbon: the pale first on the deep
    // band, the dark second on the light one; our wider faces shrink to fit.
    struct Title {
        const char* key;
        int32_t size;
        ccColor3B colour;
    };
    const MakingFrame& f = makingFrame();
    const Title titles[] = {
        {f.firstTitle, fontSize1_, paleWordColour(tablet)},
        {f.secondTitle, fontSize2_, darkWordColour(tablet)}};
    // The recorded ribbon frame later bounds the captions in addButtons.
    bannerFrame_ = banner;
    for (int line = 0; line < 2; ++line) {
        const Title& t = titles[line];
        CCLabelTTF* label = CCLabelTTF::labelWithString(localized(t.key), kTitleFont, float(t.size));
        if (!label) continue;
        MakingSceneLayout::Fit fit =
            MakingSceneLayout::fitInto(label->contentSize(), MakingSceneLayout::titleBand(line, banner));
        label->setColor(t.colour);
        label->setScale(fit.scale);
        label->setPosition(fit.centre);
        // Titles use z 5, above the ribbon.
        worldLayer_->addChild(label, 5);
    }
}

CCMenuItem* MakingScene::labelButton(const std::string& key, SEL_MenuHandler selector) {
    // The box is the text's own, so the caption can stand right under its arrow.
    const std::string text = localized(key);
    CCLabelTTF* label = CCLabelTTF::labelWithString(text, kTitleFont, layout_.buttonLabelSize);
    // A label wider than the layout's box is remade with the box as its size and centred
    // alignment, so its text is laid out inside the box.
    if (label && label->contentSize().width > layout_.buttonLabelBox.width)
        label = CCLabelTTF::labelWithString(text, layout_.buttonLabelBox, kCCTextAlignmentCenter, kTitleFont,
                                            layout_.buttonLabelSize);
    if (!label) return nullptr;
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label, this, selector);
    // Anchored at the lower left, like the arrows, so the caption placement can work from corners.
    if (item) item->setAnchorPoint(CGPointMake(0, 0));
    return item;
}

void MakingScene::addButtons() {
    const MakingFrame& f = makingFrame();
    const MakingSceneLayout& l = layout_;
    const bool tablet = currentDevice().tablet();

    std::vector<CCMenuItem*> buttons;
    // A frame without a next key gets no next button.
    if (f.nextFrameKey) {
        std::string normalFrame = localized(f.nextFrameKey);
        // The pressed frame's key is the normal key plus "_p", and both keys are localized into
        // frame names.
        std::string selectedFrame = localized(std::string(f.nextFrameKey) + "_p");
        CCSpriteTouchable* normal = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, normalFrame);
        CCSpriteTouchable* selected = CCSpriteTouchable::spriteWithAssetKey(kSheetShared, selectedFrame);
        CCMenuItemSprite* next = normal && selected ? CCMenuItemSprite::itemFromNormalSprite(
                                                          normal, selected, nullptr, this,
                                                          menu_selector(MakingScene::moveToNextScene))
                                                    : nullptr;
        if (next) {
            // The anchor at the lower right makes l.next the button's right corner.
            next->setAnchorPoint(CGPointMake(1, 0));
            // On phones both pictures are shifted up 20 points inside a fixed 154×40 item.
            if (!tablet) {
                normal->setPosition(CGPointMake(0, 20));
                selected->setPosition(CGPointMake(0, 20));
                next->setContentSize(CGSizeMake(154, 40));
            }
            next->setPosition(l.next);
            uiController_->registerUIElement(next, kMakingNextButton);
            buttons.push_back(next);
        }
    }

    // The arrow goes back as the label beside it does.
    CCSpriteTouchable* backNormal = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "back");
    // The pressed state uses the same picture as the normal state.
    CCSpriteTouchable* backSelected = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "back");
    if (backNormal && backSelected) {
        if (CCMenuItemSprite* arrow = CCMenuItemSprite::itemFromNormalSprite(
                backNormal, backSelected, nullptr, this, menu_selector(MakingScene::backToPreviousScene))) {
            arrow->setAnchorPoint(CGPointMake(0, 0));
            // Inside the window: the tablet's offset puts the arrow's tip past its left edge.
            arrow->setPosition(CGPointMake(std::max(l.backArrow.x, -windowSize_.width / 2), l.backArrow.y));
            buttons.push_back(arrow);
            // backArrow_ is not retained; the button menu owns it.
            backArrow_ = arrow;
        }
    }

    CCMenuItem* undoArrow = nullptr;
    if (f.hasUndo) {
        CCSpriteTouchable* undoNormal = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "undo");
        CCSpriteTouchable* undoSelected = CCSpriteTouchable::spriteWithAssetKey(kSheetChooseDough, "undo");
        if (undoNormal && undoSelected) {
            // The undo arrow gets no target of its own; the join at the end ties it to the undo
            // label.
            if (CCMenuItemSprite* arrow = CCMenuItemSprite::itemFromNormalSprite(undoNormal, undoSelected)) {
                arrow->setAnchorPoint(CGPointMake(0, 0));
                arrow->setPosition(l.undoArrow);
                buttons.push_back(arrow);
                undoArrow = arrow;
            }
        }
    }

    // Each caption right under its arrow (our face is wider than the offsets
    // beside the arrows allow), on the ribbon's body where there is one, else
    // inside the window. The menus stand at the window's centre.
    float leftEdge = -windowSize_.width / 2, rightEdge = windowSize_.width / 2;
    // When a ribbon was recorded, the edges shrink to its body inset by 2 points, in centre
    // coordinates. For example, with a 320-wide window and a body at x 10 of width 300, the edges
    // are -148 and 148.
    if (bannerFrame_.size.width > 0) {
        const CGRect body = MakingSceneLayout::ribbonBody(bannerFrame_);
        leftEdge = std::max(leftEdge, body.origin.x + 2 - windowSize_.width / 2);
        rightEdge = std::min(rightEdge, body.origin.x + body.size.width - 2 - windowSize_.width / 2);
    }
    auto underArrow = [&](CCMenuItem* caption, CCMenuItem* arrow, CGPoint fallback) {
        // Without its arrow, a caption takes the layout's own fallback position.
        if (!arrow) return fallback;
        return MakingSceneLayout::under(caption->contentSize(), arrow->boundingBox(), leftEdge, rightEdge);
    };
    std::vector<CCMenuItem*> labels;
    CCMenuItem* backLabel = labelButton("Back", menu_selector(MakingScene::backToPreviousScene));
    if (backLabel) {
        backLabel->setPosition(underArrow(backLabel, backArrow_, l.backLabel));
        // Registering the label under kMakingBackButton is what lets edgeBackWord find it later.
        uiController_->registerUIElement(backLabel, kMakingBackButton);
        labels.push_back(backLabel);
    }
    CCMenuItem* undoLabel = f.hasUndo ? labelButton("Undo", menu_selector(MakingScene::undo)) : nullptr;
    if (undoLabel) {
        undoLabel->setPosition(underArrow(undoLabel, undoArrow, l.undoLabel));
        uiController_->registerUIElement(undoLabel, kMakingUndoButton);
        labels.push_back(undoLabel);
    }

    CCMenu* first = CCMenu::menuWithItems({});
    // Items are added with tag -1; the menus are reached through the retained members, not by tag.
    for (CCMenuItem* item : buttons) first->addChild(item, 0, -1);
    CCMenu* second = CCMenu::menuWithItems({});
    for (CCMenuItem* item : labels) second->addChild(item, 0, -1);
    // The frame's colour is set on the label menu only; the picture buttons keep their own
    // colours.
    second->setColor(f.labelColor);
    // Both menus are retained, so the getters stay valid until cleanScene.
    ns_assign(buttonMenu_, first);
    ns_assign(labelMenu_, second);
    worldLayer_->addChild(first, kButtonMenuZ);
    worldLayer_->addChild(second, kLabelMenuZ);
    // Each arrow answers as its word does.
    if (backArrow_) CaptionTarget::join(backArrow_, backLabel);
    if (undoArrow) CaptionTarget::join(undoArrow, undoLabel);
}

void MakingScene::setCookieSprite(CCSpriteTouchable* sprite) { ns_assign(cookieSprite_, sprite); }

void MakingScene::cleanScene() {
    note("cleanScene");
    CC_SAFE_RELEASE_NULL(uiController_);
    // The world layer is torn down in a set order: the scene's own nodes first, then the cookie
    // sprite, then every remaining child, and finally the layer itself.
    if (worldLayer_) {
        removeSceneNodes();
        if (cookieSprite_) cookieSprite_->removeFromParentAndCleanup(true);
        worldLayer_->removeAllChildrenWithCleanup(true);
        worldLayer_->removeFromParentAndCleanup(true);
    }
    // Each release also nulls its member, so a second cleanScene call or the destructor finds
    // nothing to release.
    CC_SAFE_RELEASE_NULL(cookieSprite_);
    CC_SAFE_RELEASE_NULL(buttonMenu_);
    CC_SAFE_RELEASE_NULL(labelMenu_);
    // The arrow was never retained and is only forgotten here; its menu was released above.
    backArrow_ = nullptr;
    if (foodTable_) {
        // Thumbnails still loading and the scroll view are removed before the table's delegate is
        // cleared and the table is released.
        if (CCLayer* chooser = foodTable_->uiLayer()) chooser->removeFromParentAndCleanup(true);
        // A scene left without its buttons (a scene change from elsewhere)
        // would otherwise keep its grid over the GL view on tablets.
        foodTable_->removeLoadingThumbnails();
        foodTable_->removeScrollViewFromLayer();
        foodTable_->setDelegate(nullptr);
    }
    CC_SAFE_RELEASE_NULL(foodTable_);
    CC_SAFE_RELEASE_NULL(worldLayer_);
    removeAllChildrenWithCleanup(true);
    // Unused assets are purged only after every node of the visit has been released.
    AssetManager::removedAllUnused();
}

// ---------------------------------------------------------------- buttons

void MakingScene::playSFX(const std::string& name) {
    // Without a scene manager or a sound manager, no sound is played.
    if (sceneManager() && sceneManager()->soundManager()) sceneManager()->soundManager()->playSFX(name);
}

void MakingScene::changeScene(const char* key) {
    // A null key, meaning a frame with no such scene, leaves the scene where it is.
    if (key && sceneManager()) sceneManager()->changeSceneWithKey(key);
}

// The order is sound, then the scene's save, then dropping pending thumbnails, then the scene
// change.
void MakingScene::moveToNextScene(NSObject*) {
    playSFX("tappingEffect");
    saveBeforeNext();
    if (foodTable_) foodTable_->removeLoadingThumbnails();
    changeScene(makingFrame().nextScene);
}

// This mirrors next, with the scene's reset in place of the save.
void MakingScene::backToPreviousScene(NSObject*) {
    playSFX("tappingEffect");
    resetOnBack();
    if (foodTable_) foodTable_->removeLoadingThumbnails();
    changeScene(makingFrame().backScene);
}

// ---------------------------------------------------------------- chooser and alerts

void MakingScene::_didFinishDownloading() {
    const MakingFrame& f = makingFrame();
    // A reload happens only with a table, a chooser key and a catalogue.
    if (!foodTable_ || !f.chooserDataKey || !config()) return;
    foodTable_->reloadTableWithData(config()->getDictionaryForScene(f.chooserDataKey));
}

void MakingScene::_didSelectLockItem(int itemId) {
    const MakingFrame& f = makingFrame();
    if (!f.chooserDataKey || !config()) return;
    // The catalogue entry is looked up by the item id as a string key.
    PlistValue item = config()->getDictionaryForScene(f.chooserDataKey)[std::to_string(itemId)];
    // "premium_pkg2_ingredient_Oats": the second part names the package.
    std::vector<std::string> parts = Thumbnail::splitImageName(item["image"].asString());
    // Any second part other than "pkg1" or "pkg2", or a name with no second part, gives package 0,
    // which gets no offer.
    int package = parts.size() > 1 ? (parts[1] == "pkg1" ? 1 : parts[1] == "pkg2" ? 2 : 0) : 0;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // No offer is shown when the user-defaults flag for that package is already set.
    if (package == 0 || defaults.boolForKey(package == 1 ? CookiesConfig::kPackage1Key : CookiesConfig::kPackage2Key))
        return;
    playSFX("tappingEffect");
    UIAlertView* offer =
        UIAlertView::alertWithTitle(localized("More to bake with!"),
                                    localized("This item comes in a free content package. Download it now?"), this,
                                    localized("No"), {localized("Download")});
    // The tag records which package the alert offers, for alertViewClickedButtonAtIndex.
    offer->setTag(downloadOfferTag(package));
    offer->show();
}

int MakingScene::downloadOfferTag(int package) const {
    // Any package other than 1 gets the second tag.
    return package == 1 ? kDownloadOfferAlertTag : kDownloadOfferSecondAlertTag;
}

// Any tag this frame does not know maps to package 0.
int MakingScene::downloadOfferPackage(int alertTag) const {
    if (alertTag == kDownloadOfferAlertTag) return 1;
    if (alertTag == kDownloadOfferSecondAlertTag) return 2;
    return 0;
}

void MakingScene::alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) {
    if (!alertView) return;
    if (alertView->tag() == kDownloadOfferAlertTag || alertView->tag() == kDownloadOfferSecondAlertTag ||
        downloadOfferPackage(alertView->tag()) != 0) {
        int package = downloadOfferPackage(alertView->tag());
        // Index 1 is the "Download" button. "No", the cancel button, or an unknown package ends
        // the handling without downloading.
        if (buttonIndex != 1 || package == 0) return;
        // The scene hears of the package's arrival while it is on screen (onExit lets go).
        InAppManager* inApp = InAppManager::sharedInstance();
        // The scene becomes the in-app delegate so _didFinishDownloading can reload the chooser.
        inApp->setDelegate(this);
        if (package == 1)
            inApp->directDownloadPkg1();
        else
            inApp->directDownloadPkg2();
        return;
    }
    // Alerts with other tags go to the scene's own answerAlert.
    answerAlert(alertView, buttonIndex);
}

void MakingScene::setMenuEnabled(CCMenu* menu, bool enabled) {
    // No menu or no children does nothing, and children that are not menu items are skipped.
    if (!menu || !menu->children()) return;
    for (uint32_t i = 0; i < menu->children()->count(); ++i)
        if (auto* item = dynamic_cast<CCMenuItem*>(menu->children()->objectAtIndex(i))) item->setIsEnabled(enabled);
}
