#pragma once
// The credits.
#include "scenes/GameScene.h"

class CreditScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "CreditScene";
    static CreditScene* node() { return makeScene<CreditScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

protected:
    ~CreditScene() override = default;
};
