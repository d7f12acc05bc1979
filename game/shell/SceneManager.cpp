/*
 * Keeps the retained registry of scenes and drives the director with it. runWithSceneWithKey
 * starts the first scene and changeSceneWithKey swaps in later ones. Both record the key as
 * current and start the preload of the neighbouring scenes' pictures before handing the scene
 * over. changeScene and loadScene work on scene objects directly and leave the recorded keys
 * untouched.
 */
#include "shell/SceneManager.h"

#include "CCDirector.h"
#include "CCScene.h"
#include "CCTransition.h"
#include "assets/AssetManager.h"
#include "assets/ScenePictures.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"
#include "shell/GameConstants.h"
#include "shell/SystemProtocol.h"

bool SceneManager::init() {
    // Only the tablet resolution gets 2.1; every other device resolution keeps 1.0.
    ipadResolution_ = AssetManager::sharedInstance()->deviceResolution() == kAssetDeviceTablet ? 2.1f : 1.0f;
    cookieStorageIndex_ = -1;
    numberOfCookies_ = 0;
    return true;
}

SceneManager::~SceneManager() {
    for (auto& [key, scene] : scenes_) scene->release();
}

// A known key has its scene replaced, or its entry erased when the new scene is null; a null scene
// under an unknown key stores nothing.
void SceneManager::registerScene(CCScene* scene, const std::string& key) {
    auto it = scenes_.find(key);
    if (it != scenes_.end()) {
        ns_assign(it->second, scene);
        if (!scene) scenes_.erase(it);
        return;
    }
    if (scene) scenes_.emplace(key, ns_retain(scene));
}

CCScene* SceneManager::sceneForKey(const std::string& key) const {
    auto it = scenes_.find(key);
    return it == scenes_.end() ? nullptr : it->second;
}

void SceneManager::runWithSceneWithKey(const std::string& key) {
    currentScene_ = key;
    AssetManager::preloadAssets(ScenePictures::picturesAround(key));
    CCDirector::sharedDirector()->runWithScene(sceneForKey(key));
}

// An unregistered key reaches the director (or the transition) as a nil scene
// and fails its precondition; the game only names registered keys.
void SceneManager::changeSceneWithKey(const std::string& key) {
    CCScene* scene = sceneForKey(key);
    currentScene_ = key;
    CCLOGDEBUG("current scene: %s", key.c_str());
    // The scenes one tap away load their pictures while this one runs.
    AssetManager::preloadAssets(ScenePictures::picturesAround(key));

    CCDirector* director = CCDirector::sharedDirector();
    // Read again at every change, so turning transitions off takes effect from the next change on.
    transition_ = NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsTransition);
    if (!transition_ || key == kSceneKeyWithoutTransition) {
        director->replaceScene(scene);
        return;
    }
    // The options scene comes in like every other one.
    CCTransitionCrossFade* fade = CCTransitionCrossFade::transitionWithDuration(kSceneTransitionDuration, scene);
    // Without a fade object, no replacement happens.
    if (fade) director->replaceScene(fade);
}

void SceneManager::loadScene(CCScene* scene) {
    if (auto* system = dynamic_cast<SystemProtocol*>(scene)) system->loadSystem();
}

void SceneManager::changeScene(CCScene* scene) { CCDirector::sharedDirector()->replaceScene(scene); }
