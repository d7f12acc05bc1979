// The scene registry filled at launch (each key reaches a scene of its class
// with its collaborators, the components each scene takes), replacing a registration,
// scene changes with the cross-fade and plainly, the failures of bad keys,
// and the values the manager starts with on each device class.
#include <map>
#include <optional>
#include <set>

#include "CCTransition.h"
#include "LaunchTestSupport.h"
#include "UndrawnFrames.h"
#include "device/DeviceProfile.h"
#include "model/Food.h"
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
#include "shell/GameConstants.h"

using namespace launchfx;

namespace {

// A scene that only counts.
CCScene* plainScene() { return CCScene::node(); }

}  // namespace

class SceneRegistry : public LaunchTestBase {
protected:
    // Changes plainly to the scene class's key; the director then runs a scene
    // of that class holding the scene manager and every collaborator its class
    // takes a setter for, each the game root's own.
    template <class Scene> void expectChangeReaches() {
        // Tags each failure with the scene key, since one test runs this check for every scene
        // class in turn.
        SCOPED_TRACE(Scene::kSceneKey);
        // Changing to the scene already running fails a precondition (see the failure test below).
        // Reaching MainMenuScene twice in a row would trip it, so the change is skipped and only
        // the checks run.
        if (runningKey() != Scene::kSceneKey) scenes()->changeSceneWithKey(Scene::kSceneKey);
        // With transitions turned off by the caller, one frame is enough for the director to run
        // the new scene.
        frame();
        auto* scene = dynamic_cast<Scene*>(director->runningScene());
        ASSERT_NE(scene, nullptr) << director->runningScene()->className();
        EXPECT_EQ(runningKey(), Scene::kSceneKey);
        EXPECT_EQ(scene, scenes()->sceneForKey(Scene::kSceneKey));
        EXPECT_EQ(scene->sceneManager(), scenes());
        GameHandler* game = root();
        // A collaborator the scene takes must be exactly the game root's own object; one it takes
        // no setter for must be null.
        auto expectGiven = [](bool takes, const void* given, const void* owned, const char* what) {
            EXPECT_EQ(given, takes ? owned : nullptr) << what;
        };
        // The requires-expression is a compile-time bool saying whether Scene has a setter
        // accepting that pointer. For a scene class with no setFood it is false, so food() must
        // return nullptr.
        expectGiven(requires(Scene* s, Food* f) { s->setFood(f); }, scene->food(), game->food(), "food");
        expectGiven(requires(Scene* s, UserData* u) { s->setUser(u); }, scene->user(), game->userData(), "user");
        expectGiven(requires(Scene* s, CookiesConfig* c) { s->setConfig(c); }, scene->config(), game->config(),
                    "config");
        // The making frame offers every making scene the touch handler; only the
        // scenes that follow a finger are given it, and it is the game's own.
        const bool followsFingers = kFingerScenes.count(Scene::kSceneKey) > 0;
        expectGiven(followsFingers, scene->touchHandler(), game->touchHandler(), "touch handler");
        expectGiven(requires(Scene* s, NetworkManager* n) { s->setNetworkManager(n); }, scene->networkManager(),
                    game->networkManager(), "network manager");
        // Records the key, so the test can compare what was reached with what is registered.
        reached.insert(Scene::kSceneKey);
    }
    // Keys reached through expectChangeReaches across one test.
    std::set<std::string> reached;
    // These are scene keys, not class names: some keys, such as ChooseToppings and CookieStorage,
    // differ from their class names.
    const std::set<std::string> kFingerScenes = {"MixingScene",     "BakeCookieScene", "ChooseToppings",
                                                 "ChooseFrostings", "EatCookieScene",  "TwitterScene",
                                                 "CookieStorage"};
};

TEST_F(SceneRegistry, EverySceneKeyReachesItsSceneWithItsCollaborators) {
    launch();
    // Transitions off, so every change below is plain and completes in the single frame
    // expectChangeReaches gives it.
    defaults().setBool(false, kDefaultsTransition);
    expectChangeReaches<LoadingScene>();
    expectChangeReaches<MainMenuScene>();
    expectChangeReaches<OptionScene>();
    expectChangeReaches<ChooseDoughScene>();
    expectChangeReaches<ChooseIngredientsScene>();
    expectChangeReaches<MixingScene>();
    expectChangeReaches<ChooseCookieShapeScene>();
    expectChangeReaches<BakeCookieScene>();
    expectChangeReaches<ChooseToppingScene>();
    expectChangeReaches<ChooseFrostingScene>();
    expectChangeReaches<EatCookieScene>();
    expectChangeReaches<TwitterScene>();
    expectChangeReaches<TwitterIOS5Scene>();
    expectChangeReaches<EmailScene>();
    expectChangeReaches<CookieStorageScene>();
    expectChangeReaches<CreditScene>();
    // Checks that the director runs the same object the registry still holds for the key (compared
    // at sceneForKey). The reached set is unchanged by the repeat.
    expectChangeReaches<MainMenuScene>();  // and back: scenes are reused
    std::set<std::string> registered;
    for (const auto& [key, scene] : scenes()->scenes()) registered.insert(key);
    // Set equality works both ways: a registered key that no call reached fails, and so does a
    // reached key the registry lacks.
    EXPECT_EQ(registered, reached) << "every registered scene is one the game can reach";
}

// Each scene's taken components must be the shared Food's own objects, and the set of keys must
// match the table below.
TEST_F(SceneRegistry, SetFoodTakesTheComponentsEachSceneWorksOn) {
    launch();
    const std::set<std::string> all = {kDoughComponentKey,       kIngredientComponentKey, kShapeComponentKey,
                                       kTemperatureComponentKey, kFrostingComponentKey,   kToppingComponentKey};
    // Scenes absent from this table must take nothing. For example, OptionScene gives an empty
    // taken set.
    const std::map<std::string, std::set<std::string>> want = {
        {"MainMenuScene", all},
        {"ChooseDoughScene", {kDoughComponentKey}},
        {"ChooseIngredientsScene", {kDoughComponentKey, kIngredientComponentKey}},
        {"MixingScene", {kDoughComponentKey, kIngredientComponentKey}},
        {"ChooseShape", {kDoughComponentKey, kShapeComponentKey}},
        {"BakeCookieScene", {kDoughComponentKey, kShapeComponentKey, kTemperatureComponentKey}},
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
            // Pointer comparison: a copied component would fail even with equal contents.
            EXPECT_EQ(component, food->componentsForKey(componentKey)) << "the shared cookie's own component";
        }
        auto it = want.find(key);
        EXPECT_EQ(taken, it == want.end() ? std::set<std::string>{} : it->second);
    }
}

// Uses a bare manager without launching the game, so only the two registrations below are in it.
TEST_F(SceneRegistry, RegisteringAKeyAgainReplacesTheScene) {
    auto* manager = new SceneManager();
    ASSERT_TRUE(manager->init());
    CCScene* first = plainScene();
    CCScene* second = plainScene();
    // Registering retains the scene once. Replacing it releases that retain, so the count goes
    // before → before+1 → before.
    uint32_t before = first->retainCount();
    manager->registerScene(first, "MainMenuScene");
    EXPECT_EQ(first->retainCount(), before + 1);
    manager->registerScene(second, "MainMenuScene");
    EXPECT_EQ(manager->sceneForKey("MainMenuScene"), second);
    EXPECT_EQ(first->retainCount(), before) << "the replaced scene is let go";
    // A key maps to one scene, so the second registration does not add an entry.
    EXPECT_EQ(manager->scenes().size(), 1u);
    // An unregistered key looks up as nullptr, which is what the failure test drives into
    // changeSceneWithKey.
    EXPECT_EQ(manager->sceneForKey("OptionScene"), nullptr);
    // The manager was created with new and init, so it is released rather than deleted.
    manager->release();
}

// --- scene changes

struct ChangeCase {
    // Case name, used by PrintTo and as the test-name suffix.
    const char* name;
    std::optional<bool> transitionDefault;  // nullopt: never set (on)
    // Scene key to change to from the loading scene.
    const char* key;
    // Whether the director should be running a CCTransitionCrossFade one frame after the change.
    bool wantCrossFade;
    // Expected value of the manager's transition() flag, which mirrors the default even when no
    // fade is made.
    bool wantTransitionFlag;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SceneChange : public LaunchTestBase, public ::testing::WithParamInterface<ChangeCase> {
protected:
    // Every case starts from the loading scene after one frame; it is kept as the expected
    // outgoing scene of the fade.
    void SetUp() override {
        LaunchTestBase::SetUp();
        launch();
        frame();
        ASSERT_EQ(runningKey(), "LoadingScene");
        loading = director->runningScene();
    }
    // Scenes build their content when they enter and tear it down when they leave.
    // The options' content is platform views over the GL view, not nodes.
    static bool hasContent(CCScene* scene) {
        // OptionScene's content is a table view rather than child nodes, so child count would not
        // show whether it built.
        if (auto* options = dynamic_cast<OptionScene*>(scene)) return options->optionTable() != nullptr;
        return scene->children() && scene->children()->count() > 0;
    }
    // Checked by scenes and timings, not by pixels: the standard phone's back buffer
    // draws in a quarter of the high-density one's time in software GL.
    ScopedDeviceProfile device{DeviceProfile::phone()};
    CCScene* loading = nullptr;
};

TEST_P(SceneChange, CrossFadesForTwoSecondsOrChangesPlainly) {
    const ChangeCase& c = GetParam();
    // With nullopt the default is never written. The neverSetMainMenu case expects a cross-fade,
    // so an unset default counts as on.
    if (c.transitionDefault) defaults().setBool(*c.transitionDefault, kDefaultsTransition);
    CCScene* target = scenes()->sceneForKey(c.key);
    ASSERT_NE(target, nullptr);

    {
        // Captures log output only for the change call, so the check sees just its message.
        LogCapture log;
        scenes()->changeSceneWithKey(c.key);
        EXPECT_TRUE(log.contains(std::string("current scene: ") + c.key));
    }
    EXPECT_EQ(scenes()->currentScene(), c.key);
    // The flag follows the default, not whether a fade is made: onCredits has it true yet changes
    // plainly.
    EXPECT_EQ(scenes()->transition(), c.wantTransitionFlag);

    frame();
    if (c.wantCrossFade) {
        auto* fade = dynamic_cast<CCTransitionCrossFade*>(director->runningScene());
        ASSERT_NE(fade, nullptr) << director->runningScene()->className();
        // The cross-fade must last 2 seconds, with the target coming in and the loading scene
        // going out.
        EXPECT_FLOAT_EQ(fade->duration(), 2.0f);
        EXPECT_EQ(fade->inScene(), target);
        EXPECT_EQ(fade->outScene(), loading);
        EXPECT_TRUE(hasContent(target)) << "the incoming scene builds its content as the fade starts";
        {
            UndrawnFrames fading;  // the checks read the scenes, not the fade's pixels
            // 120 frames at 1/64 s each is 1.875 s, short of the 2-second fade, so the transition
            // must still be running.
            frames(2 * 64 - 8);  // 1.875 s
            EXPECT_EQ(director->runningScene(), fade) << "still fading";
            frames(15);
        }
        // The extra frame lets the director replace the finished fade with the target scene.
        frame();  // past 2.0 s
    }
    // Both branches end with the target itself running, not a transition wrapping it.
    EXPECT_EQ(director->runningScene(), target);
    EXPECT_TRUE(hasContent(target));
    // Leaving a scene tears its content down, so the outgoing loading scene must have no children.
    EXPECT_EQ(loading->children() ? loading->children()->count() : 0u, 0u) << "the loading scene tore its content down";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SceneChange,
    ::testing::Values(ChangeCase{"neverSetMainMenu", std::nullopt, "MainMenuScene", true, true},
                      ChangeCase{"onOptions", true, "OptionScene", true, true},
                      ChangeCase{"onEatCookie", true, "EatCookieScene", true, true},
                      ChangeCase{"onCredits", true, "CreditScene", false, true},
                      ChangeCase{"offMainMenu", false, "MainMenuScene", false, false},
                      ChangeCase{"offCredits", false, "CreditScene", false, false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

class SceneChangeFailure : public LaunchTestBase {};

TEST_F(SceneChangeFailure, AnUnregisteredKeyOrTheRunningSceneFailsThePrecondition) {
    launch();
    frame();
    // Keeps the failing calls' log output out of the test output.
    LogCapture quiet;
    defaults().setBool(false, kDefaultsTransition);
    // With transitions off, an unknown key fails with one message; with transitions on (next
    // call), the message differs.
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("NoSuchScene"); }), "Argument must be non-nil");
    defaults().setBool(true, kDefaultsTransition);
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("NoSuchScene"); }),
              "Argument scene must be non-nil");
    EXPECT_EQ(preconditionText([] { scenes()->changeSceneWithKey("LoadingScene"); }),
              "Incoming scene must be different from the outgoing scene");
    // Drains the autorelease pool before the next frame, so objects left by the failed calls are
    // released first.
    pool.drain();
    frame();
    // None of the failed changes replaced the running scene.
    EXPECT_EQ(runningKey(), "LoadingScene") << "nothing was handed to the director";
}

// --- starting values

TEST(SceneManagerStart, TabletLayoutFactorAndNoStoredCookie) {
    // One device profile and the layout factor the manager should read from it.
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
        // The shared AssetManager classifies the device once, so it is purged for each scoped
        // profile to be seen.
        AssetManager::purgeSharedInstance();  // classifies the device anew
        auto* manager = new SceneManager();
        ASSERT_TRUE(manager->init());
        // Only the tablet profile gives a factor other than 1; phoneHD's higher density does not
        // change it.
        EXPECT_EQ(manager->ipadResolution(), c.wantIpadResolution);
        // A fresh manager has no stored cookie selected (index −1) and no cookies counted.
        EXPECT_EQ(manager->cookieStorageIndex(), -1);
        EXPECT_EQ(manager->numberOfCookies(), 0);
        EXPECT_FALSE(manager->didTapEatAgainCookie());
        EXPECT_EQ(manager->currentScene(), "");
        manager->release();
    }
    // Purges again so the last case's classification does not outlive its scoped profile.
    AssetManager::purgeSharedInstance();
}
