#pragma once
// The first scene of the launch: the title picture with a spinning arrow while
// one background operation preloads the sounds, starts the music and starts
// the crash-report and game-configuration requests (it never waits for their
// replies). When that work is done the title character dances 1.5 s later and
// the main menu follows 4.0 s after the end of loading, once. The "Tap to
// Start" hint is the main menu's start button: a tap on it goes to the menu at
// once when the loading is done, or as soon as it is.
//
// Leaving cancels an operation that has not started and waits for one that
// has, so no loading work outlives the visit; a finish that arrives after the
// scene left does nothing.
#include <functional>
#include <memory>

#include "scenes/GameScene.h"
#include "touch/CCSpriteTouchableDelegate.h"

class CCLayer;
class CCSprite;
class NSOperationQueue;
class SoundManager;

class LoadingScene : public GameScene, public CCSpriteTouchableTouchDelegate {
public:
    static constexpr const char* kSceneKey = "LoadingScene";
    static LoadingScene* node() { return makeScene<LoadingScene>(); }
    const char* sceneKey() const override { return kSceneKey; }

    // Reads the pictures the scene shows first, before there is GL: a launch
    // reads them while the GL driver loads, and the scene only uploads them.
    static void readAheadPictures();

    static constexpr int kBackgroundTag = 2;
    static constexpr int kRoofTag = 3;
    static constexpr int kArrowTag = 4;
    static constexpr int kCircleTag = 5;
    static constexpr int kTableTag = 7;
    static constexpr int kStartHintTag = 8;
    static constexpr int kZuliTag = 9;
    static constexpr int kLogoTag = 10;
    static constexpr int kWorldLayerTag = 11;
    static constexpr double kDanceDelay = 1.5;
    static constexpr float kMenuDelay = 4.0f;
    // Between two of the cross-fade's pictures made ahead (each megabytes of texture).
    static constexpr float kPrepareInterval = 0.5f;

    // Where the screen's pieces stand, by device class (1, 2, 3 = tablet),
    // memory (more than 256 MB) and language.
    struct Layout {
        CGPoint logo{}, roof{}, arrow{}, circle{}, startHint{}, zuli{};
        float logoScale = 1, zuliScale = 1;
        CGPoint arrowAnchor{};
        float backgroundScaleX = 1, backgroundScaleY = 1;
        static Layout forDevice(int deviceClass, bool largeMemory, bool chinese);
    };

    // The requests the loading starts (on the loading thread). The default
    // enables the crash logger, has it send what an earlier run left, and asks
    // for the game configuration. An empty function puts the default back.
    static void setConfigRequests(std::function<void()> requests);

    bool init() override;
    void loadSystem() override;
    void cleanScene() override;

    void loadBackground();
    void finishLoadingData();
    void showZuliAnimation();
    void nextScene(float dt);
    // Has the cross-fade's pictures made while the loading scene idles, one a call.
    void prepareSceneChange(float dt);
    // A tap on the start hint.
    void _didTouchSprite(CCSpriteTouchable* sprite) override;

    // --- what the visit holds (tests look)
    CCLayer* worldLayer() const { return worldLayer_; }
    bool loadingFinished() const { return methodFinish_ >= 0; }
    bool startTapped() const { return startTapped_; }
    // Clock times of queuing and finishing the loading (-1 before).
    double methodStart() const { return methodStart_; }
    double methodFinish() const { return methodFinish_; }

protected:
    ~LoadingScene() override;

private:
    // The loading operation's body and its two steps (loading thread).
    static void loadData(SoundManager* sound);
    static void preloadData(SoundManager* sound);
    static void loadConfigs();
    void stopLoading();

    CCLayer* worldLayer_ = nullptr;  // retained
    CGSize windowSize_{};
    CCSprite* loadingArrow_ = nullptr;   // in worldLayer_
    CCSprite* loadingCircle_ = nullptr;  // in worldLayer_
    CCSprite* zuliSprite_ = nullptr;     // in worldLayer_
    NSOperationQueue* operationQueue_ = nullptr;  // retained
    double methodStart_ = -1, methodFinish_ = -1;
    bool startTapped_ = false;
    bool leaving_ = false;  // nextScene has asked for the menu
    float k_ = 1.0f;
    // Each visit's token; a finish posted for an older visit finds it gone.
    std::shared_ptr<int> visit_;
};
