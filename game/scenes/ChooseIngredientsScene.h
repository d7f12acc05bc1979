#pragma once
// Ingredients added to the bowl.
// setFood takes the ingredients component.
#include "scenes/GameScene.h"

class ChooseIngredientsScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "ChooseIngredientsScene";
    static ChooseIngredientsScene* node() { return makeScene<ChooseIngredientsScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~ChooseIngredientsScene() override = default;
};
