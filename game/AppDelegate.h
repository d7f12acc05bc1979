#pragma once
// The application delegate. The launch builds the window, the root view
// controller and the GL view, hands the view to the director, sets the
// engine's frame rate and texture defaults, starts the online services,
// keeps two launch counters in the user defaults, has the game root create
// every manager and scene, lays the video-ad view over the GL view and runs
// the loading scene. Afterwards it forwards the lifecycle to the director
// and the services.
#include "foundation/NSObject.h"
#include "ui/UIApplication.h"

class NSTimer;
class RootViewController;
class VideoAdvertisementManager;

class AppDelegate : public NSObject, public UIApplicationDelegate {
public:
    AppDelegate() = default;
    // Public: the entry point keeps the delegate on its stack. Ends the
    // director if it still runs.
    ~AppDelegate() override;

    void removeStartupFlicker() {}
    bool applicationDidFinishLaunching(UIApplication* app) override;
    void applicationWillResignActive(UIApplication* app) override;
    void applicationDidBecomeActive(UIApplication* app) override;
    void applicationDidReceiveMemoryWarning(UIApplication* app) override;
    void applicationDidReceiveLocalNotification(UIApplication* app, UILocalNotification* notification) override;
    void applicationDidEnterBackground(UIApplication* app) override;
    void applicationWillEnterForeground(UIApplication* app) override;
    bool applicationHandleOpenURL(UIApplication* app, const std::string& url) override;
    bool applicationOpenURL(UIApplication* app, const std::string& url, const std::string& sourceApplication,
                            NSObject* annotation) override;
    void applicationWillTerminate(UIApplication* app) override;
    void applicationSignificantTimeChange(UIApplication* app) override;

    // Retained.
    UIWindow* window() const { return window_; }
    void setWindow(UIWindow* window);
    RootViewController* viewController() const { return viewController_; }
    void setViewController(RootViewController* controller);
    VideoAdvertisementManager* videoAdMan() const { return videoAdMan_; }
    void setVideoAdMan(VideoAdvertisementManager* manager);

    // Seconds after the launch at which the GL programs the first frame did not use are built.
    static constexpr double kShaderWarmUpDelay = 0.1;

private:
    // Steps of the launch.
    static void updateLaunchCounters();
    void stopShaderWarmUp();

    UIWindow* window_ = nullptr;
    RootViewController* viewController_ = nullptr;
    VideoAdvertisementManager* videoAdMan_ = nullptr;
    NSTimer* shaderWarmUp_ = nullptr;
};
