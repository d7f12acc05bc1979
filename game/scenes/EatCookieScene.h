#pragma once
// Eating the finished cookie bite by bite; storing and sharing it.
// setFood takes all six components.
#include "scenes/GameScene.h"

class EatCookieScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "EatCookieScene";
    static EatCookieScene* node() { return makeScene<EatCookieScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setTouchHandler(TouchHandler* handler);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);
    void setNetworkManager(NetworkManager* manager);

protected:
    ~EatCookieScene() override = default;
};
