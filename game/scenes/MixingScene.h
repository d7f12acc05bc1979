#pragma once
// Stirring the dough with a finger.
// setFood takes the ingredients component.
#include "scenes/GameScene.h"

class MixingScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "MixingScene";
    static MixingScene* node() { return makeScene<MixingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setTouchHandler(TouchHandler* handler);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~MixingScene() override = default;
};
