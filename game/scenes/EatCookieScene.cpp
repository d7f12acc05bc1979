#include "scenes/EatCookieScene.h"

#include "model/Food.h"

void EatCookieScene::setFood(Food* food) { storeFood(food, GAME_SCENE_ALL_COMPONENTS); }
void EatCookieScene::setTouchHandler(TouchHandler* handler) { storeTouchHandler(handler); }
void EatCookieScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void EatCookieScene::setUser(UserData* user) { storeUser(user); }
void EatCookieScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }
