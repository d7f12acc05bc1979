#pragma once
// The game's application delegate: makes the window and the GL view and runs the first scene.
#include "ui/UIApplication.h"

class EAGLView;
class CADisplayLink;

class AppDelegate : public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunching(UIApplication* app) override;
    void applicationWillTerminate(UIApplication* app) override;

private:
    UIWindow* window_ = nullptr;
};
