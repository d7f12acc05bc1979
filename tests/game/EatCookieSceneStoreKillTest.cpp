// A game killed (SIGKILL) while the eating scene's store is being saved: the
// next launch still finds every cookie stored before, in the save and in the
// box. The child is a fresh run of this test binary, so none of the parent's
// threads is copied half-way.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/NSFileManager.h"
#include "EatingTestSupport.h"
#include "RunLoopPump.h"
#include "foundation/AppPaths.h"
#include "scenes/CookieStorageScene.h"
#include "scenes/EatCookieScene.h"

using namespace eatingfx;
namespace fs = std::filesystem;

namespace {

// Set by the parent for the child: the home holding the earlier cookies.
const char* const kHomeVariable = "ZC_STORE_KILL_HOME";

class EatCookieSceneStoreKillTest : public EatingTestBase {
protected:
    // Makes the cookie of the recipe and stores it through the eating scene's button.
    EatCookieScene* enterEatingWith(const CookieRecipe& recipe) {
        fill(root()->food(), recipe);
        scenes()->setCookieStorageIndex(-1);
        scenes()->changeSceneWithKey(EatCookieScene::kSceneKey);
        frames(3);
        return dynamic_cast<EatCookieScene*>(director->runningScene());
    }
    void storeAndWait(const CookieRecipe& recipe) {
        EatCookieScene* scene = enterEatingWith(recipe);
        ASSERT_NE(scene, nullptr);
        scene->storeCookie();
        ASSERT_TRUE(pumpUntil([] { return !root()->userData()->isSaving(); }));
        frames(3);
    }

    // The child: one more cookie, far larger than the others so its save
    // takes a while, and death as soon as that save has begun writing.
    void storeAndDieDuringTheSave(const std::string& parentHome) {
        quit();
        ns::setAppHomePath(parentHome);
        NSUserDefaults::resetStandardUserDefaults();
        launchGame();
        EatCookieScene* scene = enterEatingWith(CookieRecipe{3, 3, 0, 0, 0, {"1"}});
        if (!scene) _exit(4);
        // The frosting bytes are no picture: the scene draws nothing for them but stores them.
        auto* frosting = static_cast<Frosting*>(root()->food()->componentsForKey(kFrostingComponentKey));
        frosting->addFrosting(FoodRecord(PlistValue::Dict{
            {"imageData", PlistValue::data(PlistValue::Bytes(24u << 20, 0x5a))}, {"id", PlistValue(std::string("1"))}}));
        // The launch's own saves first, so the store's save starts at once.
        if (!pumpUntil([] { return !root()->userData()->isSaving(); })) _exit(5);
        // Dies once the store's save has written its temporary file, before it takes the file's place.
        ns::setBeforeAtomicRename([](const std::string& temporary) {
            if (fs::path(temporary).filename().string().rfind("ZuliCookie2.sav.", 0) == 0) raise(SIGKILL);
        });
        scene->storeCookie();
        pumpUntil(
            [&] {
                std::error_code ec;
                return fs::file_size(UserData::savePath(), ec) > (1u << 20);
            },
            60.0);
        _exit(3);  // saved without being stopped, or never saved
    }
};

TEST_F(EatCookieSceneStoreKillTest, AKillDuringTheStoreLosesNoEarlierCookie) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again up to the death test: it skips the
    // parent's part and takes the parent's home.
    const bool child = std::getenv(kHomeVariable) != nullptr;
    const CookieRecipe earlier[] = {{1, 1, 0, 0, 0, {"1"}}, {2, 2, 5, -5, 0, {}}};
    if (!child) {
        launchGame();
        for (const CookieRecipe& r : earlier) storeAndWait(r);
        ASSERT_EQ(storedCount(), 2);
        quit();
        setenv(kHomeVariable, home.c_str(), 1);
    }
    EXPECT_EXIT(storeAndDieDuringTheSave(std::getenv(kHomeVariable)), ::testing::KilledBySignal(SIGKILL), "");
    unsetenv(kHomeVariable);

    // The next launch on the same home.
    launchGame();
    ASSERT_EQ(storedCount(), 2) << "cookies stored before the kill were lost";
    for (int i = 0; i < 2; ++i) {
        auto* food = static_cast<Food*>(root()->userData()->foodArray()->objectAtIndex(uint32_t(i)));
        EXPECT_EQ(static_cast<Dough*>(food->componentsForKey(kDoughComponentKey))->doughId(), earlier[i].doughId);
        EXPECT_EQ(static_cast<Shape*>(food->componentsForKey(kShapeComponentKey))->shapeId(), earlier[i].shapeId);
    }
    scenes()->changeSceneWithKey(CookieStorageScene::kSceneKey);
    frames(3);
    auto* box = dynamic_cast<CookieStorageScene*>(director->runningScene());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pictureButtons().size(), 2u);
}

}  // namespace
