#pragma once
// Eating the finished cookie bite by bite; storing and sharing it.
//
// The cookie is composed once into a window-sized render texture; every tap
// draws the bite mask into it (erasing in proportion to the mask's alpha) and
// plays the eating sound once per outline polygon that holds the tap. Five
// buttons: eat again (compose anew), share (the share panel), make another
// (store, then the main menu once the save has ended), store (the cookie box)
// and back (the topping scene; hidden for a cookie reopened from the box).
//
// The box holds at most kMaxStoredCookies; a full box or a failed save is told
// to the player with an alert. From the moment a way out is taken every
// button is disabled, so a way out runs once and frees the hit shapes once.
#include <string>
#include <vector>

#include "data/UserData.h"
#include "scenes/GameScene.h"
#include "share/ShareUIDelegate.h"
#include "touch/CCSpriteTouchableDelegate.h"
#include "touch/TouchHandlerDelegate.h"
#include "ui/UIAlertView.h"

class CCLayer;
class CCMenu;
class CCMenuItem;
class CCRenderTexture;
class CCSpriteTouchable;
class CookieCanvas;
class CookieComposer;
class CookieHitShapes;
class ShareUI;
class UIController;

class EatCookieScene : public GameScene,
                       public TouchHandlerTapDelegate,
                       public UserDataDelegate,
                       public ShareUIDelegate,
                       public UIAlertViewDelegate,
                       public CCSpriteTouchableLocationDelegate {
public:
    static constexpr const char* kSceneKey = "EatCookieScene";
    static constexpr int kMaxStoredCookies = 24;
    static constexpr int kWorldLayerTag = 0;
    static constexpr int kButtonMenuTag = 6;
    static constexpr int kTextMenuTag = 14;
    static constexpr int kStoreButtonTag = 12;
    static constexpr int kMakeAnotherAlertTag = 7;
    // Types of the registered buttons.
    static constexpr int kBackType = 9;
    static constexpr int kEatAgainType = 200;
    static constexpr int kShareType = 201;
    static constexpr int kMakeAnotherType = 202;
    // Alert texts (localized keys).
    static constexpr const char* kBoxFullTitle = "Your cookie box is full";
    static constexpr const char* kBoxFullMessage = "Delete a cookie in the cookie box to make room for this one.";
    static constexpr const char* kSaveFailedTitle = "Saving failed";
    static constexpr const char* kSaveFailedMessage =
        "Your cookie could not be saved. It stays in the box until the game is closed.";
    static constexpr const char* kAlertButton = "Ok";

    static EatCookieScene* node() { return makeScene<EatCookieScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setTouchHandler(TouchHandler* handler);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);
    void setNetworkManager(NetworkManager* manager);
    // Takes the components of the stored cookie at the scene manager's index.
    void setFoodComponents();
    // The open share panel and the layer it was given; null when closed.
    ShareUI* shareUI() const { return shareUI_; }
    CCLayer* shareLayer() const { return shareLayer_; }

    void onEnterTransitionDidFinish() override;
    void loadSystem() override;
    void cleanScene() override;

    // A new cookie (autoreleased) of copies of the components shown.
    Food* foodForStorage() const;

    // --- one bite; `location` in view points (origin top left)
    void _didTapLocation(CGPoint location) override;
    void _didTouchSprite(CCSpriteTouchable*, CGPoint) override {}

    // --- buttons
    void storeCookie();
    void eatAgain();
    void share();
    void makeAnother();
    void backToPreviousScene();
    void storeCookieOnMakeAnother();

    // --- answers
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;
    void _didFinishSaving() override;
    void _didCloseShareUI() override;
    void _didMoveToNextScene() override {}
    void _didMoveToNextSceneTwitter() override;
    void _didMoveToNextSceneEmail() override;

    // --- what the visit holds (tests look)
    CCLayer* worldLayer() const { return worldLayer_; }
    CCRenderTexture* cookieTexture() const { return cookieTexture_; }
    CookieComposer* composer() const { return composer_; }
    CookieHitShapes* hitShapes() const { return hitShapes_; }
    UIController* uiController() const { return uiController_; }
    CCMenu* buttonMenu() const { return buttonMenu_; }
    CCMenu* textMenu() const { return textMenu_; }
    bool makeAnotherPressed() const { return makeAnotherPressed_; }
    // How many times a way out freed the hit shapes during this visit.
    int hitShapeFrees() const { return hitShapeFrees_; }

protected:
    ~EatCookieScene() override;

private:
    void addChipmunkVerticesToWorld();
    void addUiToWorld();
    void addPeripherals();
    void addCookieToWorld();
    void maskCookie();
    void removeTexture();
    // One bite picture at a GL point, between the texture's begin and end.
    void drawBite(CGPoint p);
    // Leaves the touch handler and frees the hit shapes (counted).
    void resignAndFreeShapes();
    // Every item of both menus and the registry.
    void setAllItemsEnabled(bool enabled);
    void showInformation(const char* title, const char* message);
    int storedCookieCount() const;
    bool isReopenedCookie() const;

    Food* sharedFood_ = nullptr;  // the cookie being made (not owned)
    CGSize windowSize_{};
    CCLayer* worldLayer_ = nullptr;            // retained
    CCSpriteTouchable* biteSprite_ = nullptr;  // retained
    CCRenderTexture* cookieTexture_ = nullptr; // retained
    CookieComposer* composer_ = nullptr;       // retained
    CookieCanvas* canvas_ = nullptr;           // retained from the end of the entering transition
    CookieHitShapes* hitShapes_ = nullptr;     // retained
    UIController* uiController_ = nullptr;     // retained
    CCMenu* buttonMenu_ = nullptr;             // in worldLayer
    CCMenu* textMenu_ = nullptr;               // in worldLayer
    CCLayer* shareLayer_ = nullptr;            // retained while the panel is open
    ShareUI* shareUI_ = nullptr;               // retained
    bool makeAnotherPressed_ = false;
    bool saveAsked_ = false;  // this scene asked for the save now running
    int hitShapeFrees_ = 0;
    // The bites since the cookie was last drawn whole, kept for the way back from a share scene.
    std::vector<CGPoint> bites_;
    int bittenCookieIndex_ = -1;
};
