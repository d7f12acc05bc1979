/*
 * Runs the launch's loading screen. loadSystem builds the title pictures in a retained world layer
 * and queues one operation that preloads the sounds and starts the configuration requests on the
 * loading thread, then hops back to the main thread to call finishLoadingData. That call schedules
 * the dance, the single change to the main menu and, when the defaults ask for it, the
 * cross-fade's pictures; a tap on the start hint joins the same nextScene path, and leaving_ lets
 * only the first caller through. Each visit gets a fresh token in visit_ that stopLoading drops,
 * so a finish posted for a visit already left is ignored.
 */
#include "scenes/LoadingScene.h"

#include <mutex>

#include "CCAnimation.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureReadAhead.h"
#include "CCTransition.h"
#include "actions/CCAction.h"
#include "actions/CCActionAnimate.h"
#include "actions/CCActionInterval.h"
#include "assets/Asset.h"
#include "assets/AssetManager.h"
#include "assets/DynamicAnimation.h"
#include "device/UIDevice.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSBundle.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "services/GameConfigParser.h"
#include "services/vnCrashLogger.h"
#include "shell/GameConstants.h"
#include "shell/GameText.h"
#include "shell/SceneManager.h"
#include "text/TextRenderer.h"
#include "text/UIFont.h"
#include "sound/SoundManager.h"
#include "touch/CCSpriteTouchable.h"

namespace {

// The sheet holding the loading frames; readAheadPictures and loadBackground both use it, so the
// pictures read ahead are the ones the scene uploads first.
const char* const kLoadingSheet = "menuScene";

// Guards the requests hook, which setConfigRequests writes and loadConfigs reads from the loading
// thread.
std::mutex gRequestsMutex;
// A function-local static, built on its first use; it starts empty, which makes loadConfigs run
// the default requests.
std::function<void()>& requestsHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

// Tablets scale every point by 2.1: with large memory the logo stands at (231, 798) and the start
// hint at (409.5, 52.5). Other classes use fixed phone points; class 1 halves the logo, and only
// class 2 without large memory takes the second circle, anchor and hint set, such as a Chinese
// hint at (200, 20) with the character at scale 2.
LoadingScene::Layout LoadingScene::Layout::forDevice(int deviceClass, bool largeMemory, bool chinese) {
    Layout l;
    if (deviceClass == kAssetDeviceTablet) {
        const float k = 2.1f;
        l.backgroundScaleX = largeMemory ? 1.2f : 2.4f;
        l.backgroundScaleY = largeMemory ? 1.067f : 2.134f;
        l.logo = CGPointMake(110 * k, 380 * k);
        l.roof = CGPointMake(0, 365 * k);
        if (largeMemory) {
            l.arrow = CGPointMake(178 * k, 348 * k);
            l.circle = CGPointMake(180 * k, 350 * k);
            l.arrowAnchor = CGPointMake(0, 0.5f);
            l.startHint = CGPointMake(195 * k, 25 * k);
        } else {
            l.arrow = CGPointMake(174 * k, 350 * k);
            l.circle = CGPointMake(195 * k, 370 * k);
            l.arrowAnchor = CGPointMake(0.1f, 0.2f);
            l.startHint = CGPointMake((chinese ? 265 : 340) * k, 25 * k);
        }
        l.zuli = CGPointMake(180 * k, 190 * k);
        l.zuliScale = largeMemory ? 1.0f : 2.0f;
        return l;
    }
    l.logo = CGPointMake(80, 365);
    l.logoScale = deviceClass == 1 ? 0.5f : 1.0f;
    l.roof = CGPointMake(0, 365);
    l.arrow = CGPointMake(155, 340);
    l.zuli = CGPointMake(160, 200);
    if (deviceClass == 2 && !largeMemory) {
        l.circle = CGPointMake(170, 353);
        l.arrowAnchor = CGPointMake(0, 0.25f);
        l.startHint = CGPointMake(chinese ? 200 : 260, 20);
        l.zuliScale = 2.0f;
    } else {
        l.circle = CGPointMake(155, 340);
        l.arrowAnchor = CGPointMake(0, 0.5f);
        l.startHint = CGPointMake(160, 20);
    }
    return l;
}

// The hook is swapped under the mutex; an operation that has already copied it in loadConfigs
// keeps running the old one.
void LoadingScene::setConfigRequests(std::function<void()> requests) {
    std::lock_guard<std::mutex> lock(gRequestsMutex);
    requestsHook() = std::move(requests);
}

// One operation queue per scene object, made here and kept across visits; the destructor releases
// it only after stopLoading has drained it.
bool LoadingScene::init() {
    if (!GameScene::init()) return false;
    operationQueue_ = new NSOperationQueue();
    operationQueue_->init();
    return true;
}

// stopLoading comes first, so no operation is left running on this scene and a finish posted
// earlier finds its visit token gone.
LoadingScene::~LoadingScene() {
    stopLoading();
    CC_SAFE_RELEASE_NULL(operationQueue_);
    CC_SAFE_RELEASE_NULL(worldLayer_);
}

// ---------------------------------------------------------------- entering

void LoadingScene::readAheadPictures() {
    // A key with no asset is skipped, so the list may hold fewer than three paths, or none.
    std::vector<std::string> paths;
    for (const std::string& key : {std::string(kLoadingSheet), std::string("mainBG"), localized("logo")})
        if (Asset* asset = AssetManager::getAssetWithKey(key)) paths.push_back(asset->filePath());
    CCTextureReadAhead::read(paths);
}

void LoadingScene::loadSystem() {
    note("loadSystem");
    // The scene is reused for every visit, so a layer still held from before is released before a
    // new one is retained; the retain keeps the layer alive until cleanScene drops it.
    CC_SAFE_RELEASE_NULL(worldLayer_);
    worldLayer_ = ns_retain(CCLayer::node());
    // k_ takes the same 2.1 tablet factor that Layout uses, else 1.
    k_ = AssetManager::sharedInstance()->deviceResolution() == kAssetDeviceTablet ? 2.1f : 1.0f;
    loadBackground();
}

void LoadingScene::loadBackground() {
    windowSize_ = CCDirector::sharedDirector()->winSize();
    AssetManager::addSpriteSheetWithKey(kLoadingSheet);
    AssetManager::addSpriteSheetWithKey("sharedAssets");
    const int deviceClass = AssetManager::sharedInstance()->deviceResolution();
    // The Layout is worked out once per visit from the device class, the memory and the language.
    const Layout l = Layout::forDevice(deviceClass, AssetManager::hasHighMemory(), isChinese());

    // A null sprite is returned unchanged, so callers test the result before adjusting it and a
    // missing picture only leaves a gap.
    auto add = [this](CCSprite* s, CGPoint p, int z, int tag) {
        if (!s) return s;
        s->setAnchorPoint(CGPointMake(0, 0));
        s->setPosition(p);
        worldLayer_->addChild(s, z, tag);
        return s;
    };
    // Frames come from the loading sheet; a missing one is logged by name and yields null.
    auto frame = [](const std::string& name) {
        CCSpriteTouchable* s = CCSpriteTouchable::spriteWithAssetKey(kLoadingSheet, name);
        if (!s) NSLog("LoadingScene: no frame %s of %s", name.c_str(), kLoadingSheet);
        return static_cast<CCSprite*>(s);
    };

    if (CCSprite* bg = add(CCSpriteTouchable::spriteWithAssetKey("mainBG"), CGPointZero, 0, kBackgroundTag)) {
        bg->setScaleX(l.backgroundScaleX);
        bg->setScaleY(l.backgroundScaleY);
        // The background is opaque (alpha 1 everywhere), so blending it as the
        // premultiplied pictures above it are blended gives the same pixels, and
        // the launch's first frame has one GL pipeline fewer to build.
        if (bg->texture() && !bg->texture()->hasPremultipliedAlpha()) bg->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    }
    // The character's frames enter the frame cache now, ahead of showZuliAnimation.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("zuliAnimation.plist");
    if (CCSprite* logo = add(CCSpriteTouchable::spriteWithAssetKey(localized("logo")), l.logo, 5, kLogoTag))
        logo->setScale(l.logoScale);
    add(frame("roofBG"), l.roof, 4, kRoofTag);
    loadingArrow_ = add(frame("loadingArrow"), l.arrow, 1, kArrowTag);
    if (loadingArrow_) loadingArrow_->setAnchorPoint(l.arrowAnchor);
    loadingCircle_ = add(frame("loadingCircle"), l.circle, 1, kCircleTag);
    add(frame("table"), CGPointZero, 2, kTableTag);
    // Anchored at its bottom centre, the hint's Layout point names the middle of its lower edge;
    // the scene becomes its delegate, which routes taps to _didTouchSprite.
    if (CCSprite* hint = add(frame(localized("tap2start")), l.startHint, 3, kStartHintTag)) {
        hint->setAnchorPoint(CGPointMake(0.5f, 0));
        static_cast<CCSpriteTouchable*>(hint)->setDelegate(this);
    }
    // Reset on each visit, because the scene object and its flags outlive the previous one.
    zuliSprite_ = nullptr;
    startTapped_ = leaving_ = false;

    // 3600 degrees over 14 s is ten full turns, repeated without end.
    if (loadingArrow_)
        loadingArrow_->runAction(
            CCRepeatForever::actionWithAction(CCRotateBy::actionWithDuration(14.0f, 3600.0f)));

    // The operation gets what it needs now; it touches no node.
    SoundManager* sound = sceneManager() ? ns_retain(sceneManager()->soundManager()) : nullptr;
    // A new token per visit; the operation holds only a weak reference, so the reset in
    // stopLoading makes it expire.
    visit_ = std::make_shared<int>(0);
    std::weak_ptr<int> visit = visit_;
    // Back to -1 so loadingFinished stays false until this visit's loading ends, and an early tap
    // only records startTapped_.
    methodFinish_ = -1;
    methodStart_ = ns::Clock::current().now();
    // The sound manager was retained above because the operation outlives this call; its release
    // happens on the main thread.
    operationQueue_->addOperationWithBlock([this, sound, visit] {
        loadData(sound);
        // Back on the main thread, where the scene (not this thread) decides
        // whether the visit is still on.
        ns::performBlockOnMainThread(
            [this, sound, visit] {
                // The release comes before the visit check, so the retain taken for the operation
                // is balanced even when the visit has ended.
                if (sound) sound->release();
                if (!visit.expired()) finishLoadingData();
            },
            false);
    });

    // The filled layer joins the scene last, under kWorldLayerTag, which cleanScene removes it by.
    addChild(worldLayer_, 0, kWorldLayerTag);
}

// ---------------------------------------------------------------- loading (loading thread)

void LoadingScene::loadData(SoundManager* sound) {
    // Objects autoreleased on the loading thread are drained when this pool goes out of scope at
    // the end of the operation.
    NSAutoreleasePool pool;
    preloadData(sound);
    loadConfigs();
}

void LoadingScene::preloadData(SoundManager* sound) {
    // Without a scene manager there is no sound manager, so nothing is preloaded and no music
    // plays.
    if (!sound) return;
    sound->preload();
    // A player who turned the sound off in the options keeps it off.
    if (NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsSoundIsOn))
        sound->playBGM("cookieBGM", true);
    else
        sound->stopBGM();
}

// The hook is copied under the lock and run after it, so a long request never holds the mutex and
// a concurrent setConfigRequests cannot change the function while it runs. A set hook replaces the
// default requests entirely.
void LoadingScene::loadConfigs() {
    std::function<void()> requests;
    {
        std::lock_guard<std::mutex> lock(gRequestsMutex);
        requests = requestsHook();
    }
    if (requests) {
        requests();
        return;
    }
    // Each default step is skipped when its shared instance is null.
    if (vnCrashLogger* crash = vnCrashLogger::sharedInstance()) {
        crash->setIsEnabled(true);
        crash->processPendingLogs();
    }
    if (GameConfigParser* config = GameConfigParser::sharedInstance()) config->downloadConfigFromServer();
}

// ---------------------------------------------------------------- after loading (main thread)

void LoadingScene::finishLoadingData() {
    // Setting methodFinish_ also makes loadingFinished true; the log shows the time from queuing
    // to finish.
    methodFinish_ = ns::Clock::current().now();
    NSLogDebug("execution time: %.2f", methodFinish_ - methodStart_);
    // The dance is a run-loop request, which stopLoading cancels by target; the menu change is a
    // scheduled selector, which cleanScene unschedules. With kDanceDelay 1.5 and kMenuDelay 4.0
    // the dance starts 1.5 s and the menu 4.0 s after the finish.
    NSRunLoop::mainRunLoop()->performSelector(this, callfunc_selector(LoadingScene::showZuliAnimation), kDanceDelay);
    schedule(schedule_selector(LoadingScene::nextScene), kMenuDelay);
    // The cross-fade's pictures are made only when the defaults enable the transition, one every
    // kPrepareInterval seconds.
    if (NSUserDefaults::standardUserDefaults().boolForKey(kDefaultsTransition))
        schedule(schedule_selector(LoadingScene::prepareSceneChange), kPrepareInterval);
    // The player asked to start while the loading ran.
    if (startTapped_) nextScene(0);
}

void LoadingScene::_didTouchSprite(CCSpriteTouchable* sprite) {
    // Only taps on the start hint count, and only while the world layer exists, so a tap after
    // cleanScene does nothing.
    if (!worldLayer_ || !sprite || sprite->tag() != kStartHintTag) return;
    startTapped_ = true;
    // Before the loading ends the tap is only remembered; finishLoadingData then calls nextScene
    // itself.
    if (loadingFinished()) nextScene(0);
}

void LoadingScene::prepareSceneChange(float) {
    // Runs once per interval until prepareSharedPicture returns false, then stops itself.
    if (!CCTransitionCrossFade::prepareSharedPicture())
        unschedule(schedule_selector(LoadingScene::prepareSceneChange));
}

void LoadingScene::showZuliAnimation() {
    // A request that fires after teardown finds no layer and returns.
    if (!worldLayer_) return;
    // The first words drawn open the text libraries and set up the game's font:
    // on the loading thread now, rather than in the main menu's first frame,
    // and well after the launch's first frames, which it would slow.
    operationQueue_->addOperationWithBlock(
        [] { UIStringSizeWithFont(localized("Tap to Start"), UIFont::fontWithName(kFont, 20)); });
    // The spinner pieces are hidden, not removed; cleanScene removes them with the layer.
    if (loadingCircle_) loadingCircle_->setVisible(false);
    if (loadingArrow_) loadingArrow_->setVisible(false);
    AssetManager::addSpriteSheetWithKey("zuli");
    AssetManager::addSpriteSheetWithKey("zuli2");
    // The Layout is worked out again here for the character's position and scale.
    const Layout l = Layout::forDevice(AssetManager::sharedInstance()->deviceResolution(),
                                       AssetManager::hasHighMemory(), isChinese());
    CCSpriteTouchable* zuli = CCSpriteTouchable::spriteWithAssetKey("zuli", "dance_1");
    // Without the first frame nothing is added and zuliSprite_ stays null.
    if (!zuli) {
        NSLog("LoadingScene: no frame dance_1 of zuli");
        return;
    }
    zuli->setPosition(l.zuli);
    zuli->setScale(l.zuliScale);
    worldLayer_->addChild(zuli, 1, kZuliTag);
    zuliSprite_ = zuli;

    CCAnimation* dance = DynamicAnimation::loadPlistForAnimationWithName("dance", "zuli");
    CCAnimation* dance2 = DynamicAnimation::loadPlistForAnimationWithName("dance2", "zuli");
    // With both animations the two play in order; with one, only it plays; with neither, the
    // character stands on its first frame.
    CCFiniteTimeAction* first = dance ? CCAnimate::actionWithAnimation(dance, false) : nullptr;
    CCFiniteTimeAction* second = dance2 ? CCAnimate::actionWithAnimation(dance2, false) : nullptr;
    if (first && second)
        zuli->runAction(CCSequence::actionOne(first, second));
    else if (first || second)
        zuli->runAction(first ? first : second);
}

// Unscheduling first makes the timer fire at most once; leaving_ then lets only the first of the
// timer, the finish and the tap ask for the menu.
void LoadingScene::nextScene(float) {
    unschedule(schedule_selector(LoadingScene::nextScene));
    if (leaving_) return;  // a tap came first, or the other way round
    leaving_ = true;
    if (loadingCircle_) loadingCircle_->stopAllActions();
    if (worldLayer_) worldLayer_->stopAllActions();
    if (sceneManager()) sceneManager()->changeSceneWithKey("MainMenuScene");
}

// ---------------------------------------------------------------- leaving

void LoadingScene::stopLoading() {
    // Dropping the token first means a finish already posted, or posted by an operation that ends
    // during the wait below, skips finishLoadingData.
    visit_.reset();
    // Cancels a pending showZuliAnimation request aimed at this scene.
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
    // The queue is null only when init stopped before making it.
    if (!operationQueue_) return;
    operationQueue_->cancelAllOperations();
    // A running one ends soon (it never waits for this thread).
    operationQueue_->waitUntilAllOperationsAreFinished();
}

void LoadingScene::cleanScene() {
    note("cleanScene");
    // Loading stops before any node is removed, so no finish can schedule work on a half-torn
    // scene.
    stopLoading();
    unschedule(schedule_selector(LoadingScene::nextScene));
    unschedule(schedule_selector(LoadingScene::prepareSceneChange));
    if (worldLayer_) {
        // Each tagged picture goes with cleanup, which also stops its running actions such as the
        // arrow's rotation.
        for (int tag : {kBackgroundTag, kRoofTag, kLogoTag}) worldLayer_->removeChildByTag(tag, true);
        for (int tag : {kArrowTag, kCircleTag, kTableTag, kStartHintTag, kZuliTag})
            worldLayer_->removeChildByTag(tag, true);
    }
    // These pointed into the layer and would dangle once it goes.
    loadingArrow_ = loadingCircle_ = zuliSprite_ = nullptr;
    removeChildByTag(kWorldLayerTag, true);
    // Drops the scene's own retain taken in loadSystem, after the layer has left the scene's
    // children.
    CC_SAFE_RELEASE_NULL(worldLayer_);
    // Anything else added to the scene goes too, then assets that only the caches still hold are
    // purged.
    removeAllChildrenWithCleanup(true);
    AssetManager::removedAllUnused();
}
