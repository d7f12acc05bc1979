#include "scenes/CookieStorageScene.h"

#include "model/Food.h"

void CookieStorageScene::setUser(UserData* user) { storeUser(user); }
void CookieStorageScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void CookieStorageScene::setFood(Food* food) { storeFood(food, GAME_SCENE_ALL_COMPONENTS); }
void CookieStorageScene::setNetworkManager(NetworkManager* manager) { storeNetworkManager(manager); }
