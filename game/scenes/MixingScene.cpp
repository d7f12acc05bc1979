#include "scenes/MixingScene.h"

#include "model/Food.h"

void MixingScene::setFood(Food* food) { storeFood(food, {kIngredientComponentKey}); }
void MixingScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void MixingScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void MixingScene::setUser(UserData* user) { storeUser(user); }
