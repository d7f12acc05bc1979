#pragma once
// The first scene of the launch: loads the game's data, then moves on to the main menu.
#include "scenes/GameScene.h"

class LoadingScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "LoadingScene";
    static LoadingScene* node() { return makeScene<LoadingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

protected:
    ~LoadingScene() override = default;
};
