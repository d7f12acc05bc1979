#include "scenes/ChooseToppingScene.h"

#include "model/Food.h"

void ChooseToppingScene::setFood(Food* food) { storeFood(food, {kShapeComponentKey, kToppingComponentKey}); }
void ChooseToppingScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void ChooseToppingScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void ChooseToppingScene::setUser(UserData* user) { storeUser(user); }
