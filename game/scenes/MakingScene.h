#pragma once
// What the seven scenes of the making chain share: the cookie a visit works
// on (the shared one, or a stored one reopened from the box), the order in
// which a visit is built and torn down, the common furniture (background,
// title banner and titles, next / back / undo buttons) laid out by device
// class and language, the item chooser of the chooser scenes, alert answers
// and the chooser's reload after a content download.
//
// A scene describes itself once (MakingFrame) and overrides the hooks it
// needs; the chooser scenes use loadSystem as it stands, the others build
// their own from the helpers below. Main thread only.
#include <string>
#include <vector>

#include "CCMenuItem.h"
#include "ccTypes.h"
#include "scenes/GameScene.h"
#include "scenes/MakingSceneLayout.h"
#include "services/InAppManager.h"
#include "touch/CCSpriteTouchableDelegate.h"
#include "ui/FoodTable.h"
#include "ui/UIAlertView.h"

class CCLayer;
class CCMenu;
class CCNode;
class CCSpriteTouchable;
class UIController;

// Button types in a making scene's registry.
inline constexpr int kMakingNextButton = 8;
inline constexpr int kMakingBackButton = 9;
inline constexpr int kMakingUndoButton = 10;

// Tags of the layers on the scene and of the cookie picture in the world layer.
inline constexpr int kMakingCookieSpriteTag = 3;

// Alert tags the chooser scenes answer: the content-download offer.
inline constexpr int kDownloadOfferAlertTag = 8;
inline constexpr int kDownloadOfferSecondAlertTag = 9;
// The frosting chooser's pair.
inline constexpr int kFrostingDownloadOfferAlertTag = 7;
inline constexpr int kFrostingDownloadOfferSecondAlertTag = 8;

// A scene's fixed description.
struct MakingFrame {
    MakingSceneKind kind = MakingSceneKind::Dough;
    // Chooser data key of the catalogue; null for the scenes without chooser.
    const char* chooserDataKey = nullptr;
    int chooserZ = 1, chooserTag = 2;
    int worldZ = 0, worldTag = 1;
    // Localized key of the next button's frames; null: no next button.
    const char* nextFrameKey = nullptr;
    const char* nextScene = nullptr;
    const char* backScene = nullptr;
    // Localized keys of the two titles.
    const char* firstTitle = "";
    const char* secondTitle = "";
    bool hasUndo = false;
    // Whether loading sets the dough colour from its id (else the scene does when it draws the dough).
    bool colourDoughAtLoad = true;
    // The second menu's colour: dark enough for the ribbon's light band and for the bricks.
    ccColor3B labelColor{80, 28, 34};
    // Cookie components the scene works on.
    std::vector<const char*> components;
};

class MakingScene : public GameScene,
                    public UIAlertViewDelegate,
                    public FoodTableSelectItemDelegate,
                    public FoodTableSelectLockItemDelegate,
                    public InAppManagerDelegate {
public:
    virtual const MakingFrame& makingFrame() const = 0;
    const char* sceneKey() const override = 0;

    // --- collaborators (setFood also takes the components from that cookie)
    void setFood(Food* food);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);
    void setTouchHandler(TouchHandler* handler);
    // Takes the components from the stored cookie at cookieStorageIndex instead.
    void setFoodComponents();

    // --- a visit
    // The chooser scenes' order: cookie, catalogue, world layer, chooser,
    // layers, interface, cookie picture.
    void loadSystem() override;
    // Shows the chooser once the scene is fully on screen.
    void onEnterTransitionDidFinish() override;
    // Tears the visit down before leaving.
    void onExit() override;
    void cleanScene() override;

    virtual void addUiToWorld();
    virtual void addPeripherals();
    // The scene's own props (tray, bowl, ...), between the titles and the buttons.
    virtual void addSceneProps() {}
    virtual void addButtons();
    virtual void addCookieToWorld(int itemId) {}
    // The item the chooser starts at and the cookie picture is drawn for.
    virtual int currentItem() const { return 1; }

    // --- buttons
    virtual void moveToNextScene(NSObject* sender);
    virtual void backToPreviousScene(NSObject* sender);
    virtual void undo(NSObject* sender) {}

    // --- chooser and alerts
    void _didSelectItemInTable(int itemId) override {}
    // A content package arrived: the chooser shows the catalogue anew.
    void _didFinishDownloading() override;
    // A locked item of a package not on the device: offers that package's download.
    void _didSelectLockItem(int itemId) override;
    // The content package (1 or 2) a download-offer alert of this tag offers; 0 for none.
    virtual int downloadOfferPackage(int alertTag) const;
    // The tag of the offer of package 1 or 2.
    virtual int downloadOfferTag(int package) const;
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;

    // --- what a visit holds (null outside a visit)
    CCLayer* worldLayer() const { return worldLayer_; }
    UIController* uiController() const { return uiController_; }
    FoodTable* foodTable() const { return foodTable_; }
    CCSpriteTouchable* cookieSprite() const { return cookieSprite_; }
    // The menu of the picture buttons (next, back arrow, undo arrow) and the one of the label buttons.
    CCMenu* buttonMenu() const { return buttonMenu_; }
    CCMenu* labelMenu() const { return labelMenu_; }
    CCMenuItem* backArrow() const { return backArrow_; }
    int32_t fontSize1() const { return fontSize1_; }
    int32_t fontSize2() const { return fontSize2_; }
    CGSize windowSize() const { return windowSize_; }

    // The device the layout is for, read now.
    static MakingDevice currentDevice();
    // Whether the first preferred language is Chinese.
    static bool isChinese();
    // The localized text of the key (the key itself when there is none).
    static std::string localized(const std::string& key);
    // Turns every item of the menu on or off (nothing for no menu).
    static void setMenuEnabled(CCMenu* menu, bool enabled);

protected:
    MakingScene();
    ~MakingScene() override;

    // --- steps of a visit, for the scenes' own orders
    // The shared cookie, or the stored one named by the scene manager.
    void chooseCookie();
    // Gives the dough the catalogue and, when asked, its colour from its id.
    void prepareDough(bool setColour);
    void makeWorldLayer();
    void makeUIController();
    // A new chooser on the catalogue's table for the scene, starting at the item.
    void makeChooser(int startItem);
    void addChooserLayer();
    void addWorldLayer();
    // The dark red "Back" gets a cream edge, for the scenes where it stands on the bricks.
    void edgeBackWord();
    // Nodes the scene added to the world layer beyond the frame's, removed first at clean-up.
    virtual void removeSceneNodes() {}
    // What next saves and what back resets (after the sound, before the change).
    virtual void saveBeforeNext() {}
    virtual void resetOnBack() {}
    // The answer to an alert the frame does not know.
    virtual void answerAlert(UIAlertView* alertView, int buttonIndex) {}

    void playSFX(const std::string& name);
    void changeScene(const char* key);
    void setCookieSprite(CCSpriteTouchable* sprite);
    const MakingSceneLayout& layout() const { return layout_; }
    // The menu item showing a localized label in the button label style.
    CCMenuItem* labelButton(const std::string& key, SEL_MenuHandler selector);

    CGSize windowSize_{};
    CCLayer* worldLayer_ = nullptr;        // retained
    UIController* uiController_ = nullptr; // retained
    FoodTable* foodTable_ = nullptr;       // retained
    CCSpriteTouchable* cookieSprite_ = nullptr;  // retained
    CCMenu* buttonMenu_ = nullptr;         // retained
    CCMenu* labelMenu_ = nullptr;          // retained
    CCMenuItem* backArrow_ = nullptr;      // a child of buttonMenu_
    int32_t fontSize1_ = 0, fontSize2_ = 0;
    MakingSceneLayout layout_;
    // Where the title ribbon stands in the world layer (zero without one).
    CGRect bannerFrame_{};
};
