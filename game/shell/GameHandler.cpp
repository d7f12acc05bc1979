#include "shell/GameHandler.h"

#include "CCDirector.h"
#include "CCShaderCache.h"
#include "SimpleAudioEngine.h"
#include "ccGLStateCache.h"
#include "ccMacros.h"
#include "assets/AssetManager.h"
#include "data/DeviceRecognizer.h"
#include "data/CookiesConfig.h"
#include "data/UserData.h"
#include "model/CookieFoodGenerator.h"
#include "model/Food.h"
#include "net/NetworkManager.h"
#include "services/GameConfigParser.h"
#include "services/MailingListManager.h"
#include "services/Reachability.h"
#include "services/VarnelConfigs.h"
#include "services/vnErrorLog.h"
#include "services/vnEventLogs.h"
#include "services/vnFacebookManager.h"
#include "services/vnFeaturedAppManager.h"
#include "services/vnUDID.h"
#include "services/vnCrashLogger.h"
#include "shell/CookieSceneGenerator.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"
#include "touch/TouchHandler.h"

namespace {
GameHandler* gSharedGameHandler = nullptr;

// new + init; null when init refuses.
template <class T> T* made() {
    T* o = new T();
    if (!o->init()) {
        o->release();
        return nullptr;
    }
    return o;
}

template <class T> void replace(T*& field, T* owned) {
    CC_SAFE_RELEASE(field);
    field = owned;
}
}  // namespace

GameHandler* GameHandler::sharedInstance() {
    if (!gSharedGameHandler) gSharedGameHandler = made<GameHandler>();
    return gSharedGameHandler;
}

GameHandler* GameHandler::existingInstance() { return gSharedGameHandler; }

void GameHandler::purgeSharedInstance() {
    GameHandler* root = gSharedGameHandler;
    if (!root) return;
    gSharedGameHandler = nullptr;
    if (root->userData_) root->userData_->finishPendingSaves();
    root->release();
    // The sound manager's last calls may have started the audio engine again.
    SimpleAudioEngine::end();
}

void GameHandler::purgeAll() {
    TouchHandler::purgeSharedInstance();  // while its scheduler still exists
    CCDirector::purgeSharedDirector();    // it may hold one of the game's scenes
    purgeSharedInstance();                // finishes the save, ends the audio engine
    AssetManager::purgeSharedInstance();
    DeviceRecognizer::purgeSharedInstance();
    // The online services' shared instances: the next launch starts them afresh.
    VarnelConfigs::purgeSharedInstance();
    GameConfigParser::purgeSharedInstance();
    vnFacebookManager::purgeSharedInstance();
    vnEventLogs::purgeSharedInstance();
    vnErrorLog::purgeSharedInstance();
    vnUDID::purgeSharedInstance();
    vnFeaturedAppManager::purgeSharedInstance();
    MailingListManager::purgeSharedManager();
    Reachability::purgeSharedInstance();
    vnCrashLogger::purgeSharedInstance();  // the next launch may run on another home
    // The next launch draws on a new context: no programs of the old one, and
    // every array disabled, whatever the state cache still believes.
    CCShaderCache::purgeSharedShaderCache();
    ccGLStateResetVertexAttribs();
    ccContentScaleFactor = 1.0f;
}

bool GameHandler::init() {
    if (!CCNode::init()) return false;
    ns_assign(assetManager_, AssetManager::sharedInstance());
    ns_assign(touchHandler_, TouchHandler::sharedInstance());
    if (assetManager_) assetManager_->load();
    if (touchHandler_) touchHandler_->load();
    return true;
}

GameHandler::~GameHandler() {
    CC_SAFE_RELEASE(sceneGenerator_);
    CC_SAFE_RELEASE(sceneManager_);  // the scenes go with it
    CC_SAFE_RELEASE(soundManager_);
    CC_SAFE_RELEASE(food_);
    CC_SAFE_RELEASE(networkManager_);
    CC_SAFE_RELEASE(config_);
    CC_SAFE_RELEASE(userData_);
    CC_SAFE_RELEASE(touchHandler_);
    CC_SAFE_RELEASE(assetManager_);
}

void GameHandler::initializeManagers() {
    loadManagers();
    generateScenes();
}

void GameHandler::loadManagers() {
    // The save file is written back at every launch, changed or not.
    replace(userData_, ns_retain(UserData::loadGameState()));
    if (userData_) userData_->saveGameState();

    replace(config_, ns_retain(CookiesConfig::loadCachedConfig()));
    replace(sceneManager_, made<SceneManager>());
    replace(networkManager_, made<NetworkManager>());
    replace(food_, made<Food>());

    if (CookieFoodGenerator* components = made<CookieFoodGenerator>()) {
        components->setSceneManager(sceneManager_);
        components->setUser(userData_);
        components->setConfig(config_);
        components->generateComponentsForFood(food_);
        components->release();
    }

    replace(sceneGenerator_, made<CookieSceneGenerator>());
    if (sceneGenerator_) {
        sceneGenerator_->setSceneManager(sceneManager_);
        sceneGenerator_->setUser(userData_);
        sceneGenerator_->setConfig(config_);
        sceneGenerator_->setTouchHandler(touchHandler_);
        sceneGenerator_->setFood(food_);
        sceneGenerator_->setNetworkManager(networkManager_);
    }

    SoundManager* sound = new SoundManager();
    if (!sound->initWithPreload(false)) CC_SAFE_RELEASE_NULL(sound);
    replace(soundManager_, sound);
    if (sceneManager_) sceneManager_->setSoundManager(soundManager_);
}

void GameHandler::generateScenes() {
    if (sceneGenerator_) sceneGenerator_->generateScenes();
}
