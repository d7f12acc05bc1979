#pragma once
// The options: sound and transition switches.
#include "scenes/GameScene.h"

class OptionScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "OptionScene";
    static OptionScene* node() { return makeScene<OptionScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setNetworkManager(NetworkManager* manager);

protected:
    ~OptionScene() override = default;
};
