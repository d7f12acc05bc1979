#pragma once
// Frosting painted on the cookie with a finger.
// setFood takes the shape and frosting components.
#include "scenes/GameScene.h"

class ChooseFrostingScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "ChooseFrostings";
    static ChooseFrostingScene* node() { return makeScene<ChooseFrostingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setTouchHandler(TouchHandler* handler);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~ChooseFrostingScene() override = default;
};
