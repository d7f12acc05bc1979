#pragma once
// The cookie box: the stored cookies as picture buttons in a horizontally
// paging scroll view, six to a page (three rows of two). A tap on a picture
// selects it (it rocks until another is chosen); eat again reopens the
// selected cookie in the eating scene, delete removes it from the save, and a
// third button goes back to the main menu. Eat again and delete do nothing
// without a selection.
//
// The thumbnails are drawn once per load and per delete through the cookie
// drawing rule (CookieComposer) into one render texture and live on as button
// images, so paging costs no engine drawing. The buttons stand at once and
// their pictures are drawn one per frame, in stored order: only the part the
// cookie covers is read back, and the frosting pictures of the next two are
// read on a worker meanwhile. Leaving trims the box to kMaxStoredCookies.
// Main thread only.
#include <vector>

#include "data/UserData.h"
#include "scenes/GameScene.h"
#include "touch/TouchHandlerDelegate.h"

class CCLayer;
class CCMenu;
class CCRenderTexture;
class CCUIViewWrapper;
class CookieCanvas;
class CookieComposer;
class UIButton;
class UIController;
class UIImage;
class UIScrollView;

class CookieStorageScene : public GameScene, public TouchHandlerTapDelegate, public UserDataDelegate {
public:
    static constexpr const char* kSceneKey = "CookieStorage";
    static constexpr int kMaxStoredCookies = 24;
    // At most this many pictures per load.
    static constexpr int kMaxPictures = 25;
    static constexpr int kWorldLayerTag = 100;
    static constexpr int kButtonMenuTag = 103;
    static constexpr int kTextMenuTag = 107;
    static constexpr int kGalleryTag = 110;
    static constexpr int kDeleteType = 403;

    static CookieStorageScene* node() { return makeScene<CookieStorageScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setUser(UserData* user);
    void setConfig(CookiesConfig* config);
    void setFood(Food* food);
    void setNetworkManager(NetworkManager* manager);
    void setTouchHandler(TouchHandler* handler);

    void loadSystem() override;
    void cleanScene() override;

    // Where picture n stands in the scroll view's content (view points).
    static CGRect thumbnailFrame(int n, bool tablet);

    // --- actions
    void tapCookieButtonWithIndex(UIButton* sender);
    void eatAgain();
    void deleteCookieButton();
    void backToMainMenuScene();

    // --- answers (the box reacts to none of them)
    void _didTapLocation(CGPoint) override {}
    void _didFinishSaving() override {}

    // --- what the visit holds (tests look)
    int cookieIndex() const { return cookieIndex_; }
    UIScrollView* scrollView() const { return scrollView_; }
    // The picture buttons in stored order.
    const std::vector<UIButton*>& pictureButtons() const { return buttons_; }
    UIButton* selectedButton() const { return tempSender_; }
    // Whether pictures are still to be drawn.
    bool isDrawingPictures() const { return nextPicture_ < thumbnails_.size(); }
    CCLayer* worldLayer() const { return worldLayer_; }
    CCMenu* buttonMenu() const { return buttonMenu_; }
    CCMenu* textMenu() const { return textMenu_; }

protected:
    ~CookieStorageScene() override;

private:
    void addUiToWorld();
    void getFoodFromUserData();
    UIImage* thumbnailForFood(Food* stored);
    // Has the frosting pictures of thumbnails n and n + 1 read on a worker.
    void prepareFrom(size_t n);
    // Draws the next missing picture and gives it to its button.
    void drawNextPicture(float dt);
    void addCookieLayer();
    void showCookies();
    void removeGallery();
    void removeCookie();
    void leaveTouchHandler();

    Food* sharedFood_ = nullptr;  // not owned
    CGSize windowSize_{};
    int cookieIndex_ = -1;
    CCArray* foodArray_ = nullptr;              // retained snapshot of the box
    std::vector<UIImage*> thumbnails_;          // retained; null until drawn
    size_t nextPicture_ = 0;                    // the next thumbnail to draw
    CookieCanvas* pictureTexture_ = nullptr;    // retained; every thumbnail is drawn in it
    std::vector<UIButton*> buttons_;            // in scrollView_
    UIButton* tempSender_ = nullptr;            // in scrollView_
    UIScrollView* scrollView_ = nullptr;        // retained
    CCUIViewWrapper* gallery_ = nullptr;        // in worldLayer_
    UIController* uiController_ = nullptr;      // retained
    CCLayer* worldLayer_ = nullptr;             // retained
    CCMenu* buttonMenu_ = nullptr;              // in worldLayer_
    CCMenu* textMenu_ = nullptr;                // in worldLayer_
};
