#pragma once
// The title screen. Every entry starts a fresh cookie (the shared cookie's six
// components are reset and no stored cookie is selected) and builds the
// buttons: start, options, the maker's more-games page, the rating page, the
// mailing-list form and, when the box holds a cookie, the cookie box. The
// scene is the cross-promotion manager's delegate also after it has left;
// a scene that goes away for good clears itself from both managers first.
#include "scenes/GameScene.h"
#include "services/MailingListManager.h"
#include "services/vnFeaturedAppManager.h"

class CCLabelTTF;
class CCLayer;
class CCMenu;
class CCMenuItem;
class UIController;

class MainMenuScene : public GameScene, public MailingListManagerDelegate, public vnFeaturedAppDelegate {
public:
    static constexpr const char* kSceneKey = "MainMenuScene";
    static MainMenuScene* node() { return makeScene<MainMenuScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    // Button types in the registry; the cookie-box menu is menu type 0.
    static constexpr int kStartType = 1;
    static constexpr int kOptionsType = 2;
    static constexpr int kRateType = 3;
    static constexpr int kMoreGamesType = 4;
    static constexpr int kNewsType = 5;
    static constexpr int kCookieBoxMenuType = 0;

    // Tags in the world layer.
    static constexpr int kWorldLayerTag = 0;
    static constexpr int kBackgroundTag = 1;
    static constexpr int kRoofTag = 2;
    static constexpr int kTitleCharacterTag = 3;
    static constexpr int kTableTag = 4;
    static constexpr int kButtonMenuTag = 5;
    static constexpr int kCookieBoxMenuTag = 6;
    static constexpr int kMoreGamesTitleTag = 8;
    static constexpr int kOptionsTitleTag = 9;
    static constexpr int kTextMenuTag = 10;
    static constexpr int kLogoTag = 11;
    static constexpr int kCookieBoxTitleTag = 13;

    void setFood(Food* food);
    void setUser(UserData* user);

    void onExit() override;
    void loadSystem() override;
    // The menu's own tear-down: also run at once when the cookie box is opened.
    void cleanScene() override { cleanupScene(); }
    void cleanupScene();
    void resetComponents();

    // --- buttons
    void tapStartButton(NSObject* sender);
    void tapOptionButton(NSObject* sender);
    void tapMoreGamesButton(NSObject* sender);
    void tapRateMeButton(NSObject* sender);
    void tapMailingListButton(NSObject* sender);
    void tapCookieStorageButton();

    // --- the mailing-list form closed
    void MailingListEmailSubmitted() override;
    void MailingListEmailCancelled() override;
    // --- the cross-promotion pop-up closed
    void didCancelPopUp() override;

    // --- what the visit holds (tests look); null between visits
    UIController* uiController() const { return uiController_; }
    CCLayer* worldLayer() const { return worldLayer_; }

protected:
    ~MainMenuScene() override;

private:
    void loadScene();
    void openOutsidePage(const char* url);

    UIController* uiController_ = nullptr;  // retained
    CCLayer* worldLayer_ = nullptr;         // retained
    CCLabelTTF* cookieStorageLabel_ = nullptr;   // in the box button
    CCLabelTTF* cookieStorageLabel2_ = nullptr;  // in the box button
};
