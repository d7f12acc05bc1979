#pragma once
// First step of the making chain: the dough flavour.
// setFood takes the dough component.
#include "scenes/GameScene.h"

class ChooseDoughScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "ChooseDoughScene";
    static ChooseDoughScene* node() { return makeScene<ChooseDoughScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~ChooseDoughScene() override = default;
};
