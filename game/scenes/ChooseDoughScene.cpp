#include "scenes/ChooseDoughScene.h"

#include "model/Food.h"

void ChooseDoughScene::setFood(Food* food) { storeFood(food, {kDoughComponentKey}); }
void ChooseDoughScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void ChooseDoughScene::setUser(UserData* user) { storeUser(user); }
