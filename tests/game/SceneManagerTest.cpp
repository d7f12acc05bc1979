// The scene registry filled at launch (every key to its class, the setters in
// their order, the components each scene takes), replacing a registration,
// scene changes with the cross-fade and plainly, the failures of bad keys,
// and the values the manager starts with on each device class.
#include <map>
#include <optional>
#include <set>

#include "CCLabelTTF.h"
#include "CCTransition.h"
#include "LaunchTestSupport.h"
#include "device/DeviceProfile.h"
#include "model/Food.h"
#include "shell/GameConstants.h"

using namespace launchfx;

namespace {

// Every setter call of every scene, as "ClassName setter", in order.
struct SetterLog {
    SetterLog() {
        GameScene::setObserver([this](GameScene* scene, const std::string& event) {
            if (event.rfind("set", 0) == 0) calls.push_back(scene->className() + " " + event);
        });
    }
    ~SetterLog() { GameScene::setObserver({}); }
    std::vector<std::string> calls;
};

// A scene that only counts.
CCScene* plainScene() { return CCScene::node(); }

}  // namespace

class SceneRegistry : public LaunchTestBase {};

TEST_F(SceneRegistry, EveryKeyIsRegisteredToItsClass) {
    launch();
    const std::vector<std::pair<std::string, std::string>> want = {
        {"LoadingScene", "LoadingScene"},
        {"MainMenuScene", "MainMenuScene"},
        {"OptionScene", "OptionScene"},
        {"ChooseDoughScene", "ChooseDoughScene"},
        {"ChooseIngredientsScene", "ChooseIngredientsScene"},
        {"MixingScene", "MixingScene"},
        {"ChooseShape", "ChooseCookieShapeScene"},
        {"BakeCookieScene", "BakeCookieScene"},
        {"ChooseToppings", "ChooseToppingScene"},
        {"ChooseFrostings", "ChooseFrostingScene"},
        {"EatCookieScene", "EatCookieScene"},
        {"TwitterScene", "TwitterScene"},
        {"TwitterIOS5Scene", "TwitterIOS5Scene"},
        {"EmailScene", "EmailScene"},
        {"CookieStorage", "CookieStorageScene"},
        {"CreditScene", "CreditScene"},
    };
    EXPECT_EQ(scenes()->scenes().size(), want.size());
    for (const auto& [key, className] : want) {
        SCOPED_TRACE(key);
        CCScene* scene = scenes()->sceneForKey(key);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->className(), className);
        auto* game = dynamic_cast<GameScene*>(scene);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->sceneKey(), key);
        EXPECT_EQ(game->sceneManager(), scenes());
    }
}

TEST_F(SceneRegistry, ScenesAreMadeAndGivenTheirSettersInTheRegistryOrder) {
    SetterLog log;
    launch();
    EXPECT_EQ(log.calls, (std::vector<std::string>{
                             "LoadingScene setSceneManager",
                             "MainMenuScene setSceneManager", "MainMenuScene setFood", "MainMenuScene setUser",
                             "OptionScene setSceneManager", "OptionScene setNetworkManager",
                             "ChooseDoughScene setSceneManager", "ChooseDoughScene setFood",
                             "ChooseDoughScene setConfig", "ChooseDoughScene setUser",
                             "ChooseIngredientsScene setSceneManager", "ChooseIngredientsScene setFood",
                             "ChooseIngredientsScene setConfig", "ChooseIngredientsScene setUser",
                             "MixingScene setSceneManager", "MixingScene setFood", "MixingScene setTouchHandler",
                             "MixingScene setConfig", "MixingScene setUser",
                             "ChooseCookieShapeScene setSceneManager", "ChooseCookieShapeScene setFood",
                             "ChooseCookieShapeScene setConfig", "ChooseCookieShapeScene setUser",
                             "BakeCookieScene setSceneManager", "BakeCookieScene setFood",
                             "BakeCookieScene setTouchHandler", "BakeCookieScene setConfig", "BakeCookieScene setUser",
                             "ChooseToppingScene setFood", "ChooseToppingScene setSceneManager",
                             "ChooseToppingScene setConfig", "ChooseToppingScene setTouchHandler",
                             "ChooseToppingScene setUser",
                             "ChooseFrostingScene setFood", "ChooseFrostingScene setSceneManager",
                             "ChooseFrostingScene setTouchHandler", "ChooseFrostingScene setConfig",
                             "ChooseFrostingScene setUser",
                             "EatCookieScene setSceneManager", "EatCookieScene setFood",
                             "EatCookieScene setTouchHandler", "EatCookieScene setConfig", "EatCookieScene setUser",
                             "EatCookieScene setNetworkManager", "EatCookieScene setUser",
                             "TwitterScene setSceneManager", "TwitterScene setTouchHandler",
                             "TwitterIOS5Scene setSceneManager",
                             "EmailScene setSceneManager",
                             "CookieStorageScene setSceneManager", "CookieStorageScene setUser",
                             "CookieStorageScene setConfig", "CookieStorageScene setFood",
                             "CookieStorageScene setNetworkManager",
                             "CreditScene setSceneManager",
                         }));
}

TEST_F(SceneRegistry, SettersHandOverTheGameRootsManagers) {
    launch();
    GameHandler* game = root();
    for (const auto& [key, scene] : scenes()->scenes()) {
        SCOPED_TRACE(key);
        auto* s = dynamic_cast<GameScene*>(scene);
        ASSERT_NE(s, nullptr);
        // Each reference is either not given to this scene or the root's own.
        for (auto [given, owned] : std::initializer_list<std::pair<const void*, const void*>>{
                 {s->food(), game->food()},
                 {s->user(), game->userData()},
                 {s->config(), game->config()},
                 {s->touchHandler(), game->touchHandler()},
                 {s->networkManager(), game->networkManager()}}) {
            if (given) {
                EXPECT_EQ(given, owned);
            }
        }
    }
    EXPECT_NE(game->touchHandler(), nullptr);
    EXPECT_EQ(dynamic_cast<GameScene*>(scenes()->sceneForKey("MixingScene"))->touchHandler(), game->touchHandler());
    EXPECT_EQ(dynamic_cast<GameScene*>(scenes()->sceneForKey("OptionScene"))->networkManager(),
              game->networkManager());
}

TEST_F(SceneRegistry, SetFoodTakesTheComponentsEachSceneWorksOn) {
    launch();
    const std::set<std::string> all = {kDoughComponentKey,       kIngredientComponentKey, kShapeComponentKey,
                                       kTemperatureComponentKey, kFrostingComponentKey,   kToppingComponentKey};
    const std::map<std::string, std::set<std::string>> want = {
        {"MainMenuScene", all},
        {"ChooseDoughScene", {kDoughComponentKey}},
        {"ChooseIngredientsScene", {kIngredientComponentKey}},
        {"MixingScene", {kIngredientComponentKey}},
        {"ChooseShape", {kShapeComponentKey}},
        {"BakeCookieScene", {kDoughComponentKey, kTemperatureComponentKey}},
        {"ChooseFrostings", {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey, kFrostingComponentKey}},
        {"ChooseToppings",
         {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey, kToppingComponentKey, kFrostingComponentKey}},
        {"EatCookieScene", all},
        {"CookieStorage", all},
    };
    Food* food = root()->food();
    for (const auto& [key, scene] : scenes()->scenes()) {
        SCOPED_TRACE(key);
        auto* s = dynamic_cast<GameScene*>(scene);
        std::set<std::string> taken;
        for (const auto& [componentKey, component] : s->takenComponents()) {
            taken.insert(componentKey);
            EXPECT_EQ(component, food->componentsForKey(componentKey)) << "the shared cookie's own component";
        }
        auto it = want.find(key);
        EXPECT_EQ(taken, it == want.end() ? std::set<std::string>{} : it->second);
    }
}

TEST_F(SceneRegistry, RegisteringAKeyAgainReplacesTheScene) {
    auto* manager = new SceneManager();
    ASSERT_TRUE(manager->init());
    CCScene* first = plainScene();
    CCScene* second = plainScene();
    uint32_t before = first->retainCount();
    manager->registerScene(first, "MainMenuScene");
    EXPECT_EQ(first->retainCount(), before + 1);
    manager->registerScene(second, "MainMenuScene");
    EXPECT_EQ(manager->sceneForKey("MainMenuScene"), second);
    EXPECT_EQ(first->retainCount(), before) << "the replaced scene is let go";
    EXPECT_EQ(manager->scenes().size(), 1u);
    EXPECT_EQ(manager->sceneForKey("OptionScene"), nullptr);
    manager->release();
}

// --- scene changes

struct ChangeCase {
    const char* name;
    std::optional<bool> transitionDefault;  // nullopt: never set (on)
    const char* key;
    bool wantCrossFade;
    bool wantTransitionFlag;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SceneChange : public LaunchTestBase, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void SetUp() override {
        LaunchTestBase::SetUp();
        launch();
        frame();
        ASSERT_EQ(runningKey(), "LoadingScene");
        loading = director->runningScene();
    }
    static bool showsItsKey(CCScene* scene, const std::string& key) {
        auto* label = dynamic_cast<CCLabelTTF*>(scene->getChildByTag(GameScene::kSceneKeyLabelTag));
        return label && label->string() == key;
    }
    CCScene* loading = nullptr;
};

TEST_P(SceneChange, CrossFadesForTwoSecondsOrChangesPlainly) {
    const ChangeCase& c = GetParam();
    if (c.transitionDefault) defaults().setBool(*c.transitionDefault, kDefaultsTransition);
    CCScene* target = scenes()->sceneForKey(c.key);
    ASSERT_NE(target, nullptr);

    {
        LogCapture log;
        scenes()->changeSceneWithKey(c.key);
        EXPECT_TRUE(log.contains(std::string("current scene: ") + c.key));
    }
    EXPECT_EQ(scenes()->currentScene(), c.key);
    EXPECT_EQ(scenes()->transition(), c.wantTransitionFlag);

    frame();
    if (c.wantCrossFade) {
        auto* fade = dynamic_cast<CCTransitionCrossFade*>(director->runningScene());
        ASSERT_NE(fade, nullptr) << director->runningScene()->className();
        EXPECT_FLOAT_EQ(fade->duration(), 2.0f);
        EXPECT_EQ(fade->inScene(), target);
        EXPECT_EQ(fade->outScene(), loading);
        EXPECT_TRUE(showsItsKey(target, c.key)) << "the incoming scene builds its content as the fade starts";
        frames(2 * 64 - 8);  // 1.875 s
        EXPECT_EQ(director->runningScene(), fade) << "still fading";
        frames(16);  // past 2.0 s
    }
    EXPECT_EQ(director->runningScene(), target);
    EXPECT_TRUE(showsItsKey(target, c.key));
    EXPECT_EQ(loading->children() ? loading->children()->count() : 0u, 0u) << "the loading scene tore its content down";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SceneChange,
    ::testing::Values(ChangeCase{"neverSetMainMenu", std::nullopt, "MainMenuScene", true, true},
                      ChangeCase{"onOptions", true, "OptionScene", true, true},
                      ChangeCase{"onChooseShape", true, "ChooseShape", true, true},
                      ChangeCase{"onCredits", true, "CreditScene", false, true},
                      ChangeCase{"offMainMenu", false, "MainMenuScene", false, false},
                      ChangeCase{"offCredits", false, "CreditScene", false, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

class SceneChangeFailure : public LaunchTestBase {};

TEST_F(SceneChangeFailure, AnUnregisteredKeyOrTheRunningSceneFailsThePrecondition) {
    launch();
    frame();
    LogCapture quiet;
    defaults().setBool(false, kDefaultsTransition);
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("NoSuchScene"); }), "Argument must be non-nil");
    defaults().setBool(true, kDefaultsTransition);
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("NoSuchScene"); }),
              "Argument scene must be non-nil");
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("LoadingScene"); }),
              "Incoming scene must be different from the outgoing scene");
    pool.drain();
    frame();
    EXPECT_EQ(runningKey(), "LoadingScene") << "nothing was handed to the director";
}

// --- starting values

TEST(SceneManagerStart, TabletLayoutFactorAndNoStoredCookie) {
    struct Case {
        DeviceProfile profile;
        float wantIpadResolution;
    } cases[] = {
        {DeviceProfile::phone(), 1.0f},
        {DeviceProfile::phoneHD(), 1.0f},
        {DeviceProfile::tablet(), 2.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.name);
        ScopedDeviceProfile device(c.profile);
        AssetManager::purgeSharedInstance();  // classifies the device anew
        auto* manager = new SceneManager();
        ASSERT_TRUE(manager->init());
        EXPECT_EQ(manager->ipadResolution(), c.wantIpadResolution);
        EXPECT_EQ(manager->cookieStorageIndex(), -1);
        EXPECT_EQ(manager->numberOfCookies(), 0);
        EXPECT_FALSE(manager->didTapEatAgainCookie());
        EXPECT_EQ(manager->currentScene(), "");
        manager->release();
    }
    AssetManager::purgeSharedInstance();
}
