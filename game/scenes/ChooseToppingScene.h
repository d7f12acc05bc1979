#pragma once
// Toppings placed and turned on the cookie.
// setFood takes the shape and topping components.
#include "scenes/GameScene.h"

class ChooseToppingScene : public GameScene {
public:
    static constexpr const char* kSceneKey = "ChooseToppings";
    static ChooseToppingScene* node() { return makeScene<ChooseToppingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    void setFood(Food* food);
    void setConfig(CookiesConfig* config);
    void setTouchHandler(TouchHandler* handler);
    void setUser(UserData* user);

protected:
    ~ChooseToppingScene() override = default;
};
