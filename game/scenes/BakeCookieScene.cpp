#include "scenes/BakeCookieScene.h"

#include "model/Food.h"

void BakeCookieScene::setFood(Food* food) { storeFood(food, {kDoughComponentKey, kTemperatureComponentKey}); }
void BakeCookieScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void BakeCookieScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void BakeCookieScene::setUser(UserData* user) { storeUser(user); }
