#pragma once
// Sending the cookie picture by e-mail.
#include "scenes/GameScene.h"

class EmailScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "EmailScene";
    static EmailScene* node() { return makeScene<EmailScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

protected:
    ~EmailScene() override = default;
};
