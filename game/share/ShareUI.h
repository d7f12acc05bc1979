#pragma once
// The share panel laid over a host scene: Facebook, Twitter, e-mail, the
// photo album and close. It is a plain object that builds its nodes into a
// render layer inside the layer the host gives it and reports back through
// ShareUIDelegate. Every share first makes a fresh share picture.
//
// Host order: add a new layer, initWithLayer(layer), the setters, loadShareUI().
// On _didCloseShareUI the host drops the layer; the panel keeps it alive
// until its own clean-up has run. Main thread only.
#include <string>

#include "foundation/NSObject.h"
#include "services/vnFacebookManager.h"

class CCLayer;
class CCLabelTTF;
class CCMenuItem;
class CookiesConfig;
class Food;
class NetworkManager;
class SceneManager;
class ShareUIDelegate;
class SharePhotoGenerator;
class UIController;
class UserData;

class ShareUI : public NSObject, public vnFacebookManagerDelegate {
public:
    // Registry types of the three text items.
    static constexpr int kFacebookType = 300;
    static constexpr int kTwitterType = 301;
    static constexpr int kEmailType = 302;
    // Tags in the render layer, and of the render layer in the host's layer.
    static constexpr int kBackgroundTag = 1, kCloseMenuTag = 2, kIconMenuTag = 3, kTextMenuTag = 4, kTitleTag = 5;
    static constexpr int kRenderLayerTag = 0;

    ShareUI() = default;
    // Keeps the host's layer; builds nothing.
    bool initWithLayer(CCLayer* layer);

    void setDelegate(ShareUIDelegate* delegate) { delegate_ = delegate; }
    ShareUIDelegate* delegate() const { return delegate_; }
    void setSceneManager(SceneManager* manager) { sceneManager_ = manager; }
    SceneManager* sceneManager() const { return sceneManager_; }
    void setFood(Food* food) { food_ = food; }
    Food* food() const { return food_; }
    void setConfig(CookiesConfig* config) { config_ = config; }
    CookiesConfig* config() const { return config_; }
    void setNetworkManager(NetworkManager* manager) { networkManager_ = manager; }
    NetworkManager* networkManager() const { return networkManager_; }
    void setUser(UserData* user) { user_ = user; }
    UserData* user() const { return user_; }
    CCLayer* uiLayer() const { return uiLayer_; }
    // Null until loadShareUI.
    UIController* uiController() const { return uiController_; }
    CCLayer* renderLayer() const { return renderLayer_; }

    void loadShareUI();

    void tapFacebookButton(NSObject* sender);
    void tapTwitterButton(NSObject* sender);
    void tapEmailButton(NSObject* sender);
    void tapSavePhotoButton();
    void closeShareUI(NSObject* sender);

    // Renders the cookie into "cookieToPublish"; answers whether a new picture was stored.
    bool generatePhotoToShare();
    // Writes the share picture into the album, then tells in an alert whether it worked.
    void showSavePhotoAlert();
    // The feed post, then the photo upload.
    void postToFacebook();
    void uploadFBPhoto();
    void cleanUI();
    // The host scene was left: the panel stops listening to Facebook and tells
    // the host nothing more. An album save already asked for still ends.
    void hostLeft();

    // vnFacebookManagerDelegate
    void didLoginError(bool loggedIn, const FacebookError& error) override;
    void didFinishUploadingPhotoUploadStateError(vnFacebookRequestUploadPhoto* request, bool uploaded,
                                                 const FacebookError& error) override;

protected:
    ~ShareUI() override;

private:
    void startShare();
    void tellClosed();
    void stopBeingFacebookDelegate();

    CCLayer* uiLayer_ = nullptr;             // retained: outlives the host's removal until cleanUI
    UIController* uiController_ = nullptr;   // retained
    CCLayer* renderLayer_ = nullptr;         // retained
    SharePhotoGenerator* sharePhotoGenerator_ = nullptr;  // retained, one per share
    CCLabelTTF* saveToLabel_ = nullptr;      // owned by the album item
    CCLabelTTF* albumLabel_ = nullptr;
    ShareUIDelegate* delegate_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    Food* food_ = nullptr;
    CookiesConfig* config_ = nullptr;
    NetworkManager* networkManager_ = nullptr;
    UserData* user_ = nullptr;
    bool albumSaved_ = false;
    bool loginAsked_ = false;  // a log-in this panel started has not answered yet
};
