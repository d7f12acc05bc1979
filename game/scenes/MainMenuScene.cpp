#include "scenes/MainMenuScene.h"

#include "model/Food.h"

void MainMenuScene::setFood(Food* food) { storeFood(food, GAME_SCENE_ALL_COMPONENTS); }
void MainMenuScene::setUser(UserData* user) { storeUser(user); }
