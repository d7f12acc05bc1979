#pragma once
// The cookie box: the stored cookies, to reopen or delete.
// setFood takes all six components.
#include "scenes/GameScene.h"

class CookieStorageScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "CookieStorage";
    static CookieStorageScene* node() { return makeScene<CookieStorageScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setUser(UserData* user);
    void setConfig(CookiesConfig* config);
    void setFood(Food* food);
    void setNetworkManager(NetworkManager* manager);

protected:
    ~CookieStorageScene() override = default;
};
