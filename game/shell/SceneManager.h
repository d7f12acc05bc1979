#pragma once
// The registry of the game's scenes: each scene is made once at launch and
// registered under its key; the manager starts the first one and changes
// between them through the director, with a cross-fade of 2.0 s unless the
// player turned transitions off ("transition" in the user defaults). At each
// change it has the pictures of the scenes one step further loaded in the
// background (assets/ScenePictures). It also
// carries the values that several scenes share for a whole run.
#include <cstdint>
#include <map>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class CCScene;
class SoundManager;

inline constexpr float kSceneTransitionDuration = 2.0f;
// The credits scene always comes in plainly.
inline constexpr const char* kSceneKeyWithoutTransition = "CreditScene";

class SceneManager : public NSObject {
public:
    SceneManager() = default;
    // Empty registry, no stored cookie shown (-1), tablet layout factor by device.
    bool init();

    // Stores (retains) the scene under the key, replacing any scene there.
    void registerScene(CCScene* scene, const std::string& key);
    // The scene under the key, or null.
    CCScene* sceneForKey(const std::string& key) const;
    const std::map<std::string, CCScene*>& scenes() const { return scenes_; }

    // The first scene: the director runs it.
    void runWithSceneWithKey(const std::string& key);
    // Replaces the running scene by the one under the key (see the .cpp).
    void changeSceneWithKey(const std::string& key);
    void savePreviousSceneWithKey(const std::string& key) { previousScene_ = key; }
    // Sends loadSystem to a scene that adopts SystemProtocol.
    void loadScene(CCScene* scene);
    // Plain replacement by a scene object.
    void changeScene(CCScene* scene);

    const std::string& currentScene() const { return currentScene_; }
    const std::string& previousScene() const { return previousScene_; }
    // The "transition" default at the last change.
    bool transition() const { return transition_; }
    // Layout factor of tablet scenes: 2.1 on tablets, 1.0 on phones.
    float ipadResolution() const { return ipadResolution_; }

    bool didTapEatAgainCookie() const { return didTapEatAgainCookie_; }
    void setDidTapEatAgainCookie(bool v) { didTapEatAgainCookie_ = v; }
    // Not owned.
    SoundManager* soundManager() const { return soundManager_; }
    void setSoundManager(SoundManager* manager) { soundManager_ = manager; }
    const PlistValue::Bytes& shareImageData() const { return shareImageData_; }
    void setShareImageData(const PlistValue::Bytes& data) { shareImageData_ = data; }
    // -1: the scenes work on the shared cookie; else the index of a stored one.
    int32_t cookieStorageIndex() const { return cookieStorageIndex_; }
    void setCookieStorageIndex(int32_t index) { cookieStorageIndex_ = index; }
    int32_t numberOfCookies() const { return numberOfCookies_; }
    void setNumberOfCookies(int32_t n) { numberOfCookies_ = n; }

protected:
    ~SceneManager() override;

private:
    std::map<std::string, CCScene*> scenes_;  // retained
    std::string currentScene_;
    std::string previousScene_;
    bool transition_ = false;
    float ipadResolution_ = 1.0f;
    bool didTapEatAgainCookie_ = false;
    SoundManager* soundManager_ = nullptr;
    PlistValue::Bytes shareImageData_;
    int32_t cookieStorageIndex_ = -1;
    int32_t numberOfCookies_ = 0;
};
