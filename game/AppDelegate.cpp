#include "AppDelegate.h"

#include "CCDirector.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "Platforms/Linux/EAGLView.h"
#include "RootViewController.h"
#include "SimpleAudioEngine.h"
#include "assets/AssetManager.h"
#include "data/UserData.h"
#include "device/UIDevice.h"
#include "device/UIScreen.h"
#include "foundation/NSTimer.h"
#include "foundation/NSUserDefaults.h"
#include "gl/GLDisplay.h"
#include "scenes/LoadingScene.h"
#include "services/GameConfigParser.h"
#include "services/MailingListManager.h"
#include "services/VarnelConfigs.h"
#include "services/VideoAdvertisementManager.h"
#include "services/vnEventLogs.h"
#include "services/vnFacebookManager.h"
#include "services/vnFeaturedAppManager.h"
#include "share/SharePhotoGenerator.h"
#include "shell/GameConstants.h"
#include "shell/GameHandler.h"
#include "shell/SceneManager.h"
#include "sound/SoundManager.h"

AppDelegate::~AppDelegate() {
    stopShaderWarmUp();
    // Only while the director still has its view: after the end the GL display is gone.
    CCDirector* director = CCDirector::existingDirector();
    if (director && director->openGLView()) director->end();
    CC_SAFE_RELEASE(window_);
    CC_SAFE_RELEASE(viewController_);
    CC_SAFE_RELEASE(videoAdMan_);
}

void AppDelegate::stopShaderWarmUp() {
    if (shaderWarmUp_) shaderWarmUp_->invalidate();
    CC_SAFE_RELEASE_NULL(shaderWarmUp_);
}

void AppDelegate::setWindow(UIWindow* window) { ns_assign(window_, window); }
void AppDelegate::setViewController(RootViewController* controller) { ns_assign(viewController_, controller); }
void AppDelegate::setVideoAdMan(VideoAdvertisementManager* manager) { ns_assign(videoAdMan_, manager); }

bool AppDelegate::applicationDidFinishLaunching(UIApplication* app) {
    CCDirector* director = CCDirector::sharedDirector();

    UIWindow* window = new UIWindow(UIScreen::mainScreen().bounds());
    setWindow(window);
    window->release();

    // Both return at once; the game runs on defaults until the replies come.
    VarnelConfigs::sharedInstance()->downloadConfigsAsync(kGameBundleIdentifier);
    GameConfigParser::sharedInstance()->downloadConfigFromServer();

    auto* controller = new RootViewController();
    if (controller->initWithNibName(nullptr, nullptr)) {
        controller->setWantsFullScreenLayout(true);
        setViewController(controller);
    }
    controller->release();

    // First: the managers below look their files up by the content scale.
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPhone)
        director->enableRetinaDisplay(true);

    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
    CCTexture2D::PVRImagesHavePremultipliedAlpha(true);

    // What needs no GL is done while a display opening in the background loads its driver.
    updateLaunchCounters();
    GameHandler* root = GameHandler::sharedInstance();
    root->loadManagers();

    // Defaults, not forced values: a player's choice in the options survives a restart.
    NSUserDefaults::standardUserDefaults().registerDefaults(
        {{kDefaultsSoundIsOn, PlistValue(true)}, {kDefaultsTransition, PlistValue(true)}});

    vnFeaturedAppManager* featured = vnFeaturedAppManager::sharedInstance();
    featured->setIsLandscapeOrientation(false);
    featured->setIsAutoRotateEnabled(false);
    featured->setAppId(kGameStoreIdentifier);

    MailingListManager::initMngrForGameType(kMailingListGameType, kMailingListAppId);
    // Last before the wait: the first scene's pictures are decoded while the
    // driver still loads, and the first frame only uploads them.
    LoadingScene::readAheadPictures();

    // A display opening in the background is waited for here; without one
    // nothing can be shown, and the application says why.
    GLDisplay& display = GLDisplay::shared();
    if (!display.isOpen() && !display.openHeadless()) return false;
    EAGLView* glView = EAGLView::viewWithFrame(window_->bounds(), kEAGLColorFormatRGB565, 0);
    if (!glView || !viewController_) return false;  // no GL: nothing can be shown
    director->setOpenGLView(glView);

    vnFacebookManager::sharedInstance()->startFacebookWithUrlSchemeSuffix(kFacebookUrlSchemeSuffix);

    director->setAnimationInterval(1.0 / 60);
    director->setDisplayStats(app ? app->launchOptions().stats : 0);

    viewController_->setView(glView);
    window_->setRootViewController(viewController_);
    window_->addSubview(viewController_->view());
    window_->makeKeyAndVisible();

    // The scenes are as large as the director's window, known from its view.
    root->generateScenes();

    auto* ads = new VideoAdvertisementManager();
    if (ads->init()) {
        setVideoAdMan(ads);
        director->openGLView()->addSubview(ads->view());
    }
    ads->release();

    root->sceneManager()->runWithSceneWithKey("LoadingScene");

    // The first frame compiles only the programs it draws with; the rest are
    // built while the loading scene shows, before any later scene needs them.
    ns_assign(shaderWarmUp_, NSTimer::scheduledTimerWithTimeInterval(
                                 kShaderWarmUpDelay, false,
                                 [](NSTimer*) { CCShaderCache::sharedShaderCache()->loadPendingShaders(); }));
    return true;
}

// "logCount" runs 1..100 and round again (a value outside that starts the cycle
// again); the first-launch values are written when it reads 0 (never set). The
// new-user event is asked for on the first two launches.
void AppDelegate::updateLaunchCounters() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    int64_t logCount = defaults.integerForKey(kDefaultsLogCount);
    if (logCount == 0) {
        defaults.setInteger(1, kDefaultsSelectedIndex);
        defaults.setBool(false, kDefaultsMailingForSubmitted);
        defaults.setString("", kDefaultsFirstEmail);
    }
    defaults.setInteger(logCount >= 0 && logCount < 100 ? logCount + 1 : 1, kDefaultsLogCount);

    int64_t eventLogCounter = defaults.integerForKey(kDefaultsEventLogCounter);
    if (eventLogCounter <= 1) {
        vnEventLogs::sharedInstance()->logNewUser();
        defaults.setInteger(eventLogCounter + 1, kDefaultsEventLogCounter);
    }
    defaults.synchronize();
}

void AppDelegate::applicationWillResignActive(UIApplication*) { CCDirector::sharedDirector()->pause(); }

void AppDelegate::applicationDidBecomeActive(UIApplication*) { CCDirector::sharedDirector()->resume(); }

void AppDelegate::applicationDidReceiveMemoryWarning(UIApplication*) {
    CCDirector::sharedDirector()->purgeCachedData();
}

void AppDelegate::applicationDidReceiveLocalNotification(UIApplication*, UILocalNotification* notification) {
    // Only while the game is on screen, focused or not (the notification centre
    // holds them while it is away): the player opened nothing, so nothing pops
    // up. The one the player comes back for, or one due at launch, opens the
    // promotion through the manager's foreground and launch steps.
    vnFeaturedAppManager::sharedInstance()->handleReceivedNotification(notification);
}

void AppDelegate::applicationDidEnterBackground(UIApplication*) {
    CCDirector::sharedDirector()->stopAnimation();
    vnFeaturedAppManager::sharedInstance()->onNotificationDidEnterBackground();
    AssetManager::removedAllUnused();
    NSUserDefaults::standardUserDefaults().synchronize();
}

void AppDelegate::applicationWillEnterForeground(UIApplication*) {
    CCDirector::sharedDirector()->startAnimation();
    vnFeaturedAppManager::sharedInstance()->oNnotificationWillEnterForeground();
}

bool AppDelegate::applicationHandleOpenURL(UIApplication*, const std::string& url) {
    return vnFacebookManager::sharedInstance()->handleOpenURL(url);
}

bool AppDelegate::applicationOpenURL(UIApplication*, const std::string& url, const std::string&, NSObject*) {
    return vnFacebookManager::sharedInstance()->handleOpenURL(url);
}

void AppDelegate::applicationWillTerminate(UIApplication*) {
    stopShaderWarmUp();
    if (vnFeaturedAppManager* featured = vnFeaturedAppManager::existingInstance())
        featured->onNotificationWillTerminate();
    // A save still being written would be lost with the process.
    if (GameHandler* root = GameHandler::existingInstance())
        if (UserData* user = root->userData()) user->finishPendingSaves();
    SharePhotoGenerator::finishPendingPicture();
    NSUserDefaults::standardUserDefaults().synchronize();

    CCDirector* director = CCDirector::sharedDirector();
    if (UIView* glView = director->openGLView()) glView->removeFromSuperview();
    CC_SAFE_RELEASE_NULL(viewController_);
    CC_SAFE_RELEASE_NULL(window_);
    director->end();
    // A preload still under way on the loading scene's thread would start the
    // engine again after its end.
    if (GameHandler* root = GameHandler::existingInstance())
        if (SoundManager* sound = root->soundManager()) sound->stop();
    // OpenAL must be closed before the process's exit handlers run.
    SimpleAudioEngine::end();
}

void AppDelegate::applicationSignificantTimeChange(UIApplication*) {
    CCDirector::sharedDirector()->setNextDeltaTimeZero(true);
}
