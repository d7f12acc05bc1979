#pragma once
// The credits: one picture and a back button to the options. The scene
// manager always brings it in without a transition.
#include "scenes/GameScene.h"

class CreditScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "CreditScene";
    static CreditScene* node() { return makeScene<CreditScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    static constexpr int kBackgroundTag = 0;
    static constexpr int kBackIconMenuTag = 1;
    static constexpr int kBackTextMenuTag = 2;

    void loadSystem() override;
    void cleanScene() override;
    void backToOptions(NSObject* sender);

protected:
    ~CreditScene() override = default;
};
