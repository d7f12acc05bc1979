// The pictures of the scenes one tap away are loaded in the background while
// a scene runs: the table names real scenes and real catalogue entries, and a
// change of scene leaves the next scenes' textures in the cache, held through
// the purge of unused textures every scene change makes.
#include <algorithm>

#include "CCTextureCache.h"
#include "LaunchTestSupport.h"
#include "RunLoopPump.h"
#include "Support/CCFileUtils.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/ScenePictures.h"
#include "shell/GameConstants.h"

using namespace launchfx;

class ScenePicturesTest : public LaunchTestBase {
protected:
    static CCTexture2D* cachedPictureOf(const std::string& assetKey) {
        const auto& sprites = AssetManager::sharedInstance()->sprites();
        auto it = sprites.find(assetKey);
        if (it == sprites.end()) return nullptr;
        return CCTextureCache::sharedTextureCache()->textureForKey(
            CCFileUtils::removeSuffixFromFile(it->second->filePath()));
    }
};

TEST_F(ScenePicturesTest, EveryListedSceneAndPictureIsOneTheGameHas) {
    launch();
    const auto& sprites = AssetManager::sharedInstance()->sprites();
    for (const std::string& scene : ScenePictures::sceneKeys()) {
        SCOPED_TRACE(scene);
        EXPECT_NE(scenes()->sceneForKey(scene), nullptr) << "a registered scene";
        for (const std::string& next : ScenePictures::scenesAfter(scene))
            EXPECT_NE(scenes()->sceneForKey(next), nullptr) << next;
        for (const std::string& picture : ScenePictures::picturesOf(scene))
            EXPECT_TRUE(sprites.count(picture)) << picture << " in the catalogue";
    }
    EXPECT_TRUE(ScenePictures::picturesOf("NoSuchScene").empty());
}

TEST_F(ScenePicturesTest, TheNextScenesPicturesWaitInTheCacheThroughTheScenesPurge) {
    launch();
    defaults().setBool(false, kDefaultsTransition);
    scenes()->changeSceneWithKey("ChooseIngredientsScene");
    frame();
    // Loaded in the background: the main thread keeps drawing meanwhile.
    ASSERT_TRUE(pumpUntil([] { return CCTextureCache::sharedTextureCache()->pendingLoadCount() == 0; }));
    // What every scene's exit does.
    AssetManager::removedAllUnused();
    for (const std::string& next : ScenePictures::scenesAfter("ChooseIngredientsScene"))
        for (const std::string& picture : ScenePictures::picturesOf(next)) {
            SCOPED_TRACE(next + ": " + picture);
            EXPECT_NE(cachedPictureOf(picture), nullptr);
        }

    // Further on, what is no longer one step away is let go.
    scenes()->changeSceneWithKey("BakeCookieScene");
    frame();
    ASSERT_TRUE(pumpUntil([] { return CCTextureCache::sharedTextureCache()->pendingLoadCount() == 0; }));
    const std::vector<std::string> held = AssetManager::sharedInstance()->preloadedFiles();
    const auto& sprites = AssetManager::sharedInstance()->sprites();
    const std::string mixing = sprites.at("menuScene")->filePath();
    EXPECT_EQ(std::count(held.begin(), held.end(), mixing), 0) << "the mixing scene's sheet is two steps away now";
    EXPECT_EQ(std::count(held.begin(), held.end(), sprites.at("bakeCookieScene")->filePath()), 1);
}
