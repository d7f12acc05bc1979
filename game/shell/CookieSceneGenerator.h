#pragma once
// Makes every scene of the game once, hands each the managers it needs and
// registers it with the scene manager under its key.
#include "foundation/NSObject.h"

class CookiesConfig;
class Food;
class NetworkManager;
class SceneManager;
class SoundManager;
class TouchHandler;
class UserData;

class SceneGeneratorProtocol {
public:
    virtual ~SceneGeneratorProtocol() = default;
    virtual void generateScenes() = 0;
    virtual void setSceneManager(SceneManager* sceneManager) = 0;
    virtual void setConfig(CookiesConfig* config) = 0;
    virtual void setUser(UserData* user) = 0;
    virtual void setFood(Food* food) = 0;
    virtual void setTouchHandler(TouchHandler* touchHandler) = 0;
    virtual void setNetworkManager(NetworkManager* networkManager) = 0;
};

class CookieSceneGenerator : public NSObject, public SceneGeneratorProtocol {
public:
    CookieSceneGenerator() = default;
    bool init() { return true; }

    // Every scene, in the order of the registry; registering a key again replaces the scene.
    void generateScenes() override;

    // None of these is owned.
    void setSceneManager(SceneManager* sceneManager) override { sceneManager_ = sceneManager; }
    void setConfig(CookiesConfig* config) override { config_ = config; }
    void setUser(UserData* user) override { user_ = user; }
    void setFood(Food* food) override { food_ = food; }
    void setTouchHandler(TouchHandler* touchHandler) override { touchHandler_ = touchHandler; }
    void setNetworkManager(NetworkManager* networkManager) override { networkManager_ = networkManager; }
    void setSoundManager(SoundManager* soundManager) { soundManager_ = soundManager; }

    UserData* user() const { return user_; }
    CookiesConfig* config() const { return config_; }
    SceneManager* sceneManager() const { return sceneManager_; }
    Food* food() const { return food_; }
    TouchHandler* touchHandler() const { return touchHandler_; }
    NetworkManager* networkManager() const { return networkManager_; }
    SoundManager* soundManager() const { return soundManager_; }

protected:
    ~CookieSceneGenerator() override = default;

private:
    UserData* user_ = nullptr;
    CookiesConfig* config_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    Food* food_ = nullptr;
    TouchHandler* touchHandler_ = nullptr;
    NetworkManager* networkManager_ = nullptr;
    SoundManager* soundManager_ = nullptr;
};
