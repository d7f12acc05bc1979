#pragma once
// The share panel laid over a host scene. Only its entry is here so far: the
// host's calling order (initWithLayer, the setters, loadShareUI) and the
// close report. Until the panel's buttons exist, loadShareUI reports the
// panel closed at once so the host never stays disabled.
#include "foundation/NSObject.h"

class CCLayer;
class CookiesConfig;
class Food;
class NetworkManager;
class SceneManager;
class ShareUIDelegate;
class UIController;
class UserData;

class ShareUI : public NSObject {
public:
    ShareUI() = default;
    // Keeps the host's layer (not owned); builds nothing.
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

    void loadShareUI();

protected:
    ~ShareUI() override = default;

private:
    CCLayer* uiLayer_ = nullptr;  // not owned
    ShareUIDelegate* delegate_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    Food* food_ = nullptr;
    CookiesConfig* config_ = nullptr;
    NetworkManager* networkManager_ = nullptr;
    UserData* user_ = nullptr;
};
