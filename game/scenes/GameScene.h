#pragma once
// What every scene of the game shares: made once at launch by the scene
// generator, handed its managers through setters, registered under its key,
// and reused for every visit. It builds its content when it enters
// (loadSystem) and tears it down when it leaves (cleanScene).
//
// Each scene class declares the setters it is sent; they store the reference
// through the helpers here. setFood also takes from the cookie the components
// the scene works on, so the cookie must hold them by then.
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "CCScene.h"
#include "shell/SystemProtocol.h"

class CCLayer;
class CCMenu;
class CookiesConfig;
class Dough;
class Food;
class FoodComponent;
class Frosting;
class Ingredients;
class NetworkManager;
class SceneManager;
class Shape;
class Temperature;
class Toppings;
class TouchHandler;
class UserData;

class GameScene : public CCScene, public SystemProtocol {
public:
    // The key the scene is registered under.
    virtual const char* sceneKey() const = 0;

    // Builds nothing here: each scene brings its own content.
    void loadSystem() override;
    // Removes what loadSystem built and purges what only the caches still hold.
    virtual void cleanScene();

    // Enters, then builds the content.
    void onEnter() override;
    // Leaves, then tears the content down.
    void onExit() override;

    // Every scene gets the scene manager. Not owned.
    void setSceneManager(SceneManager* manager);

    SceneManager* sceneManager() const { return sceneManager_; }
    Food* food() const { return food_; }
    UserData* user() const { return user_; }
    CookiesConfig* config() const { return config_; }
    TouchHandler* touchHandler() const { return touchHandler_; }
    NetworkManager* networkManager() const { return networkManager_; }

    // The components taken by setFood (null for one the scene does not work on).
    FoodComponent* takenComponent(const std::string& key) const;
    const std::map<std::string, FoodComponent*>& takenComponents() const { return components_; }
    Dough* dough() const;
    Ingredients* ingredients() const;
    Shape* shape() const;
    Temperature* temperature() const;
    Frosting* frosting() const;
    Toppings* toppings() const;

    // For tests: sees each setter ("setFood", ...) and each "loadSystem" and
    // "cleanScene" of every scene. An empty function removes it.
    using Observer = std::function<void(GameScene* scene, const std::string& event)>;
    static void setObserver(Observer observer);

    // A new scene of that class, autoreleased; null when init refuses.
    template <class T> static T* makeScene() {
        T* scene = new T();
        if (!scene->init()) {
            scene->release();
            return nullptr;
        }
        return ns_autorelease(scene);
    }

protected:
    ~GameScene() override;

    void note(const std::string& event);
    // The setters' bodies: store the reference (not owned) and note the call.
    void storeFood(Food* food, const std::vector<const char*>& componentKeys);
    // Takes the components from a cookie (the shared one or a stored one)
    // without changing which cookie food() is.
    void takeComponents(Food* from, const std::vector<const char*>& componentKeys);
    void storeUser(UserData* user);
    void storeConfig(CookiesConfig* config);
    void storeTouchHandler(TouchHandler* handler);
    void storeNetworkManager(NetworkManager* manager);

    // Takes down a retained world layer with everything in it (the menus that
    // lived there go with it, so their pointers are cleared), then the scene's
    // other children. Nothing happens to a layer that is already gone.
    void removeWorldLayer(CCLayer*& worldLayer, CCMenu*& buttonMenu, CCMenu*& textMenu);

private:
    void releaseComponents();

    SceneManager* sceneManager_ = nullptr;
    Food* food_ = nullptr;
    UserData* user_ = nullptr;
    CookiesConfig* config_ = nullptr;
    TouchHandler* touchHandler_ = nullptr;
    NetworkManager* networkManager_ = nullptr;
    std::map<std::string, FoodComponent*> components_;  // retained
};

// The six component keys, for scenes that work on the whole cookie.
#define GAME_SCENE_ALL_COMPONENTS                                                                   \
    { kDoughComponentKey, kIngredientComponentKey, kShapeComponentKey, kTemperatureComponentKey, \
      kFrostingComponentKey, kToppingComponentKey }
