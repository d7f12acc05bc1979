#include "scenes/ChooseFrostingScene.h"

#include "model/Food.h"

void ChooseFrostingScene::setFood(Food* food) { storeFood(food, {kShapeComponentKey, kFrostingComponentKey}); }
void ChooseFrostingScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void ChooseFrostingScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void ChooseFrostingScene::setUser(UserData* user) { storeUser(user); }
