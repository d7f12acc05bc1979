#pragma once
// The game's application delegate: makes the window and the GL view, hands the
// view to the director and runs the first scene; maps the lifecycle onto the director.
#include "ui/UIApplication.h"

class AppDelegate : public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunching(UIApplication* app) override;
    void applicationWillResignActive(UIApplication* app) override;
    void applicationDidBecomeActive(UIApplication* app) override;
    void applicationDidEnterBackground(UIApplication* app) override;
    void applicationWillEnterForeground(UIApplication* app) override;
    void applicationDidReceiveMemoryWarning(UIApplication* app) override;
    void applicationWillTerminate(UIApplication* app) override;

private:
    UIWindow* window_ = nullptr;
};
