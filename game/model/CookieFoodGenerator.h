#pragma once
// Fills a Food with a fresh set of the six components.
#include "foundation/NSObject.h"

class CookiesConfig;
class Food;
class SceneManager;
class UserData;

// All optional.
class CookieFoodGeneratorProtocol {
public:
    virtual ~CookieFoodGeneratorProtocol() = default;
    virtual void generateComponentsForFood(Food* food) {}
    virtual void setSceneManager(SceneManager* sceneManager) {}
    virtual void setConfig(CookiesConfig* config) {}
    virtual void setUser(UserData* user) {}
    virtual void setFood(Food* food) {}
};

class CookieFoodGenerator : public NSObject, public CookieFoodGeneratorProtocol {
public:
    CookieFoodGenerator() = default;
    bool init() { return true; }

    // New components under their keys, replacing what was there; the dough
    // and the frosting get the generator's catalogue.
    void generateComponentsForFood(Food* food) override;

    // None of these is owned.
    void setSceneManager(SceneManager* sceneManager) override { sceneManager_ = sceneManager; }
    void setConfig(CookiesConfig* config) override { config_ = config; }
    void setUser(UserData* user) override { user_ = user; }
    void setFood(Food* food) override { food_ = food; }
    SceneManager* sceneManager() const { return sceneManager_; }
    CookiesConfig* config() const { return config_; }
    UserData* user() const { return user_; }
    Food* food() const { return food_; }

protected:
    ~CookieFoodGenerator() override = default;

private:
    UserData* user_ = nullptr;
    CookiesConfig* config_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    Food* food_ = nullptr;
};
