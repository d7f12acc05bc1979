#pragma once
// Posting through the system's tweet sheet.
#include "scenes/GameScene.h"

class TwitterIOS5Scene : public GameScene {
public:
    static constexpr const char* kSceneKey = "TwitterIOS5Scene";
    static TwitterIOS5Scene* node() { return makeScene<TwitterIOS5Scene>(); }
    const char* sceneKey() const override { return kSceneKey; }

protected:
    ~TwitterIOS5Scene() override = default;
};
