#pragma once
// The first scene of the launch: loads the game's data, then moves on to the main menu.
#include "scenes/GameScene.h"

class LoadingScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "LoadingScene";
    static LoadingScene* node() { return makeScene<LoadingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }
    // Also sends the crash reports the last run left behind.
    void loadSystem() override;

protected:
    ~LoadingScene() override = default;
};
