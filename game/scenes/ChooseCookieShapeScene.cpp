#include "scenes/ChooseCookieShapeScene.h"

#include "model/Food.h"

void ChooseCookieShapeScene::setFood(Food* food) { storeFood(food, {kShapeComponentKey}); }
void ChooseCookieShapeScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void ChooseCookieShapeScene::setUser(UserData* user) { storeUser(user); }
