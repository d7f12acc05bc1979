/*
 * Base of the game's scenes. It keeps the injected collaborators as plain pointers and holds
 * retained food components by key. It reports events to one process-wide observer. Entering runs
 * the subclass's loadSystem after the base onEnter; leaving runs cleanScene after the base onExit.
 * The typed accessors look up a taken component and cast it.
 */
#include "scenes/GameScene.h"

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCMenu.h"
#include "assets/AssetManager.h"
#include "foundation/Log.h"
#include "model/Dough.h"
#include "model/Food.h"
#include "model/Frosting.h"
#include "model/Ingredients.h"
#include "model/Shape.h"
#include "model/Temperature.h"
#include "model/Toppings.h"

namespace {
GameScene::Observer& observer() {
    // A function-local static, so one observer is shared by every scene and created on first use.
    static GameScene::Observer o;
    return o;
}
}  // namespace

void GameScene::setObserver(Observer o) { observer() = std::move(o); }

void GameScene::note(const std::string& event) {
    // An empty observer makes note do nothing.
    if (observer()) observer()(this, event);
}

GameScene::~GameScene() { releaseComponents(); }

void GameScene::releaseComponents() {
    // Each component was retained when taken; it is released once here, and the map is cleared so
    // a later call releases nothing again.
    for (auto& [key, component] : components_) component->release();
    components_.clear();
}

void GameScene::onEnter() {
    CCScene::onEnter();
    loadSystem();
}

void GameScene::onExit() {
    CCScene::onExit();
    cleanScene();
}

void GameScene::loadSystem() {
    note("loadSystem");
}

void GameScene::cleanScene() {
    note("cleanScene");
    // Children go first, so the purge of unused assets can also free what they used.
    removeAllChildrenWithCleanup(true);
    AssetManager::removedAllUnused();
}

void GameScene::removeWorldLayer(CCLayer*& worldLayer, CCMenu*& buttonMenu, CCMenu*& textMenu) {
    if (worldLayer) {
        worldLayer->removeAllChildrenWithCleanup(true);
        worldLayer->removeFromParentAndCleanup(true);
        worldLayer->release();
        worldLayer = nullptr;
    }
    // The menus are children of the world layer and are destroyed with it, so their pointers are
    // only nulled.
    buttonMenu = textMenu = nullptr;
    removeAllChildrenWithCleanup(true);
}

void GameScene::setSceneManager(SceneManager* manager) {
    sceneManager_ = manager;
    note("setSceneManager");
}

void GameScene::storeFood(Food* food, const std::vector<const char*>& componentKeys) {
    // The food itself is not retained, only its components.
    food_ = food;
    takeComponents(food, componentKeys);
    note("setFood");
}

void GameScene::takeComponents(Food* from, const std::vector<const char*>& componentKeys) {
    // Retained before the old ones go: `from` may hold the same components.
    std::map<std::string, FoodComponent*> taken;
    // A null cookie leaves the scene with no components.
    if (from) {
        for (const char* key : componentKeys) {
            FoodComponent* component = from->componentsForKey(key);
            if (!component) {
                NSLog("%s: the cookie has no %s", className().c_str(), key);
                continue;
            }
            taken.emplace(key, ns_retain(component));
        }
    }
    // The whole map is replaced: with dough and frosting held before and only dough in the keys,
    // frosting is released and dropped.
    releaseComponents();
    components_ = std::move(taken);
}

void GameScene::storeUser(UserData* user) {
    user_ = user;
    note("setUser");
}

void GameScene::storeConfig(CookiesConfig* config) {
    config_ = config;
    note("setConfig");
}

void GameScene::storeTouchHandler(TouchHandler* handler) {
    touchHandler_ = handler;
    note("setTouchHandler");
}

void GameScene::storeNetworkManager(NetworkManager* manager) {
    networkManager_ = manager;
    note("setNetworkManager");
}

FoodComponent* GameScene::takenComponent(const std::string& key) const {
    auto it = components_.find(key);
    // An unknown key yields null.
    return it == components_.end() ? nullptr : it->second;
}

// Null both when the key is absent and when the stored component is of another type.
Dough* GameScene::dough() const { return dynamic_cast<Dough*>(takenComponent(kDoughComponentKey)); }
Ingredients* GameScene::ingredients() const {
    return dynamic_cast<Ingredients*>(takenComponent(kIngredientComponentKey));
}
Shape* GameScene::shape() const { return dynamic_cast<Shape*>(takenComponent(kShapeComponentKey)); }
Temperature* GameScene::temperature() const {
    return dynamic_cast<Temperature*>(takenComponent(kTemperatureComponentKey));
}
Frosting* GameScene::frosting() const { return dynamic_cast<Frosting*>(takenComponent(kFrostingComponentKey)); }
Toppings* GameScene::toppings() const { return dynamic_cast<Toppings*>(takenComponent(kToppingComponentKey)); }
