#pragma once
// The main menu: starts a new cookie, opens the cookie box, the options and the credits.
// setFood takes all six components.
#include "scenes/GameScene.h"

class MainMenuScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "MainMenuScene";
    static MainMenuScene* node() { return makeScene<MainMenuScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setUser(UserData* user);

protected:
    ~MainMenuScene() override = default;
};
