#include "scenes/ChooseIngredientsScene.h"

#include "model/Food.h"

void ChooseIngredientsScene::setFood(Food* food) { storeFood(food, {kIngredientComponentKey}); }
void ChooseIngredientsScene::setConfig(CookiesConfig* config) { storeConfig(config); }
void ChooseIngredientsScene::setUser(UserData* user) { storeUser(user); }
