#pragma once
// The game root: owns one of every game manager, creates them in a fixed
// order at launch and wires them together. A node only so it can take part in
// scheduling; it is never put in a scene.
#include "CCNode.h"

class AssetManager;
class CookieSceneGenerator;
class CookiesConfig;
class Food;
class NetworkManager;
class SceneManager;
class SoundManager;
class TouchHandler;
class UserData;

class GameHandler : public CCNode {
public:
    // Made with init on first use, kept for the life of the process.
    static GameHandler* sharedInstance();
    // The root if one has been made, without making it.
    static GameHandler* existingInstance();
    // Tests launch many times in one process: finishes a pending save and
    // releases the root with its managers and scenes (the director should be
    // purged first, since it may hold one of the scenes).
    static void purgeSharedInstance();
    // Everything a launch makes process-wide, released so that a later launch
    // (tests, the harness) starts afresh: the touch handler, the director and
    // its scenes, the game root, the asset manager, the device recognizer, the
    // service stand-ins, and the GL state of the old context.
    static void purgeAll();

    GameHandler() = default;
    // Takes the shared asset manager and touch handler and loads both.
    bool init() override;
    // Loads the save and the catalogue, creates the managers and the scenes.
    void initializeManagers();
    // The two steps of initializeManagers. The managers need no GL and no
    // window, so a launch loads them while the GL display is still opening;
    // the scenes take the director's window size, known once it has its view.
    void loadManagers();
    void generateScenes();

    Food* food() const { return food_; }
    SceneManager* sceneManager() const { return sceneManager_; }
    AssetManager* assetManager() const { return assetManager_; }
    TouchHandler* touchHandler() const { return touchHandler_; }
    CookiesConfig* config() const { return config_; }
    UserData* userData() const { return userData_; }
    CookieSceneGenerator* sceneGenerator() const { return sceneGenerator_; }
    SoundManager* soundManager() const { return soundManager_; }
    NetworkManager* networkManager() const { return networkManager_; }

protected:
    ~GameHandler() override;

private:
    Food* food_ = nullptr;
    SceneManager* sceneManager_ = nullptr;
    AssetManager* assetManager_ = nullptr;
    TouchHandler* touchHandler_ = nullptr;
    CookiesConfig* config_ = nullptr;
    UserData* userData_ = nullptr;
    CookieSceneGenerator* sceneGenerator_ = nullptr;
    SoundManager* soundManager_ = nullptr;
    NetworkManager* networkManager_ = nullptr;
};
