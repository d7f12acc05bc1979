// The game root: the shared asset manager and touch handler taken and loaded
// at init, every manager created and wired by initializeManagers, the cookie
// complete before any scene exists, and the save file written back at every
// launch even when nothing changed.
#include <chrono>
#include <filesystem>
#include <optional>

#include "LaunchTestSupport.h"
#include "Support/CCArray.h"
#include "data/CookiesConfig.h"
#include "data/UserData.h"
#include "model/Food.h"
#include "net/NetworkManager.h"
#include "shell/CookieSceneGenerator.h"
#include "sound/SoundManager.h"

using namespace launchfx;

// An empty fixture: launch(), quit() and root() come from LaunchTestBase, and each test here
// brings the game up itself.
class GameRoot : public LaunchTestBase {};

TEST_F(GameRoot, InitTakesTheSharedAssetManagerAndTouchHandlerAndLoadsBoth) {
    launch();
    GameHandler* game = GameHandler::sharedInstance();
    EXPECT_EQ(game, root());
    EXPECT_EQ(game->assetManager(), AssetManager::sharedInstance());
    EXPECT_FALSE(game->assetManager()->sprites().empty()) << "the catalogue was loaded";
    EXPECT_EQ(game->touchHandler(), TouchHandler::sharedInstance());
    EXPECT_NE(game->touchHandler()->delegates(), nullptr) << "the touch handler was loaded";
    EXPECT_EQ(game->parent(), nullptr) << "the root is never part of a scene";
}

TEST_F(GameRoot, InitializeManagersCreatesAndWiresEveryManager) {
    launch();
    GameHandler* game = root();
    ASSERT_NE(game->userData(), nullptr);
    ASSERT_NE(game->config(), nullptr);
    ASSERT_NE(game->sceneManager(), nullptr);
    ASSERT_NE(game->networkManager(), nullptr);
    ASSERT_NE(game->food(), nullptr);
    ASSERT_NE(game->soundManager(), nullptr);
    EXPECT_FALSE(game->networkManager()->internetActive());  // nothing is checked at launch
    EXPECT_EQ(game->sceneManager()->soundManager(), game->soundManager());

    CookieSceneGenerator* generator = game->sceneGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->sceneManager(), game->sceneManager());
    EXPECT_EQ(generator->user(), game->userData());
    EXPECT_EQ(generator->config(), game->config());
    EXPECT_EQ(generator->touchHandler(), game->touchHandler());
    EXPECT_EQ(generator->food(), game->food());
    EXPECT_EQ(generator->networkManager(), game->networkManager());
    // The generator is handed every manager but the sound one, which stays null on it even though
    // the scene manager holds the game's sound manager.
    EXPECT_EQ(generator->soundManager(), nullptr);
}

TEST_F(GameRoot, TheCookieHoldsItsSixComponentsBeforeAnySceneExists) {
    // Stays empty until the first scene calls the observer, so if no scene is ever seen the
    // comparison with 6 below fails.
    std::optional<size_t> componentsAtFirstScene;
    GameScene::setObserver([&](GameScene*, const std::string&) {
        if (!componentsAtFirstScene) {
            Food* food = GameHandler::existingInstance()->food();
            // A missing food is recorded as zero components, so the test fails on the count
            // instead of dereferencing null inside the observer.
            componentsAtFirstScene = food ? food->components().size() : 0;
        }
    });
    launch();
    // The observer captures locals by reference, so it is cleared before they go out of scope and
    // later scenes cannot reach them.
    GameScene::setObserver({});
    EXPECT_EQ(componentsAtFirstScene, std::optional<size_t>(6));
    Food* food = root()->food();
    for (const char* key : {kDoughComponentKey, kIngredientComponentKey, kShapeComponentKey, kTemperatureComponentKey,
                            kFrostingComponentKey, kToppingComponentKey})
        EXPECT_NE(food->componentsForKey(key), nullptr) << key;
}

TEST_F(GameRoot, TheSaveFileIsWrittenBackAtEveryLaunchEvenUnchanged) {
    const fs::path save = fs::path(UserData::savePath());
    EXPECT_FALSE(fs::exists(save));
    launch();
    // Waiting for pending saves makes the existence check depend on what launch wrote, not on when
    // the write happened to finish.
    root()->userData()->finishPendingSaves();
    ASSERT_TRUE(fs::exists(save)) << "a first launch writes an empty save";
    quit();

    // The file is backdated a day, so any newer write time can only come from the second launch,
    // though nothing changed in between.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(save, longAgo);
    launch();
    root()->userData()->finishPendingSaves();
    EXPECT_GT(fs::last_write_time(save), longAgo);
    // The rewritten save still holds no foods: writing back kept it as empty as the first launch
    // left it.
    EXPECT_EQ(root()->userData()->foodArray()->count(), 0u);
}
