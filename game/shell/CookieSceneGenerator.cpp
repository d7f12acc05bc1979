/*
 * Builds each scene of the game through its node() factory, hands it the pointers this generator
 * holds and registers it with the scene manager. A scene whose factory returns null gets no
 * setters and is skipped. All setters should be called before generateScenes, since every scene
 * receives the pointer values held at that moment, null included. Scenes are built and registered
 * one after another in the order written here.
 */
#include "shell/CookieSceneGenerator.h"

#include "scenes/BakeCookieScene.h"
#include "scenes/ChooseCookieShapeScene.h"
#include "scenes/ChooseDoughScene.h"
#include "scenes/ChooseFrostingScene.h"
#include "scenes/ChooseIngredientsScene.h"
#include "scenes/ChooseToppingScene.h"
#include "scenes/CookieStorageScene.h"
#include "scenes/CreditScene.h"
#include "scenes/EatCookieScene.h"
#include "scenes/EmailScene.h"
#include "scenes/LoadingScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/MixingScene.h"
#include "scenes/OptionScene.h"
#include "scenes/TwitterIOS5Scene.h"
#include "scenes/TwitterScene.h"
#include "shell/SceneManager.h"

void CookieSceneGenerator::generateScenes() {
    SceneManager* manager = sceneManager_;
    // The lambda captures the manager pointer as it was on entry. With a null manager, every scene
    // is still built and given its pointers, but none is registered. The key comes from the scene
    // itself through sceneKey().
    auto add = [manager](GameScene* scene) {
        if (scene && manager) manager->registerScene(scene, scene->sceneKey());
    };

    // The loading scene gets only the scene manager. It needs no cookie, config or user.
    if (auto* s = LoadingScene::node()) {
        s->setSceneManager(manager);
        add(s);
    }
    if (auto* s = MainMenuScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = OptionScene::node()) {
        s->setSceneManager(manager);
        s->setNetworkManager(networkManager_);
        add(s);
    }
    if (auto* s = ChooseDoughScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = ChooseIngredientsScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    // The mixing, baking, topping, frosting, eating and storage scenes are the ones that also take
    // the touch handler. TwitterScene is the only other scene that takes it.
    if (auto* s = MixingScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setTouchHandler(touchHandler_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = ChooseCookieShapeScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = BakeCookieScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setTouchHandler(touchHandler_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    // The topping and frosting scenes take the cookie before the scene manager.
    if (auto* s = ChooseToppingScene::node()) {
        s->setFood(food_);
        s->setSceneManager(manager);
        s->setConfig(config_);
        s->setTouchHandler(touchHandler_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = ChooseFrostingScene::node()) {
        s->setFood(food_);
        s->setSceneManager(manager);
        s->setTouchHandler(touchHandler_);
        s->setConfig(config_);
        s->setUser(user_);
        add(s);
    }
    // The eating scene is handed the network manager in addition to the cookie, config, user and
    // touch handler.
    if (auto* s = EatCookieScene::node()) {
        s->setSceneManager(manager);
        s->setFood(food_);
        s->setTouchHandler(touchHandler_);
        s->setConfig(config_);
        s->setUser(user_);
        s->setNetworkManager(networkManager_);
        s->setUser(user_);
        add(s);
    }
    if (auto* s = TwitterScene::node()) {
        s->setSceneManager(manager);
        s->setTouchHandler(touchHandler_);
        add(s);
    }
    // The iOS 5 Twitter, e-mail and credit scenes receive nothing but the scene manager.
    if (auto* s = TwitterIOS5Scene::node()) {
        s->setSceneManager(manager);
        add(s);
    }
    if (auto* s = EmailScene::node()) {
        s->setSceneManager(manager);
        add(s);
    }
    // The storage scene is one of two given the network manager, the other being the eating scene.
    // OptionScene is also given it, but with only the scene manager besides.
    if (auto* s = CookieStorageScene::node()) {
        s->setSceneManager(manager);
        s->setTouchHandler(touchHandler_);
        s->setUser(user_);
        s->setConfig(config_);
        s->setFood(food_);
        s->setNetworkManager(networkManager_);
        add(s);
    }
    if (auto* s = CreditScene::node()) {
        s->setSceneManager(manager);
        add(s);
    }
}
