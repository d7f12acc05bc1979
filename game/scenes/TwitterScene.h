#pragma once
// The in-game Twitter sign-in and post.
#include "scenes/GameScene.h"

class TwitterScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "TwitterScene";
    static TwitterScene* node() { return makeScene<TwitterScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setTouchHandler(TouchHandler* handler);

protected:
    ~TwitterScene() override = default;
};
