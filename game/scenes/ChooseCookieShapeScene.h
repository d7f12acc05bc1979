#pragma once
// The cookie's shape.
// setFood takes the shape component.
#include "scenes/GameScene.h"

class ChooseCookieShapeScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "ChooseShape";
    static ChooseCookieShapeScene* node() { return makeScene<ChooseCookieShapeScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setConfig(CookiesConfig* config);
    void setUser(UserData* user);

protected:
    ~ChooseCookieShapeScene() override = default;
};
