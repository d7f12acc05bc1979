#pragma once
// Baking with the timer dial; the time tints the dough.
// setFood takes the dough and temperature components.
#include "scenes/GameScene.h"

class BakeCookieScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "BakeCookieScene";
    static BakeCookieScene* node() { return makeScene<BakeCookieScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setTouchHandler(TouchHandler* handler);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~BakeCookieScene() override = default;
};
