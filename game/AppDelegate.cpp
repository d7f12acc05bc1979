#include "AppDelegate.h"

#include "CCDirector.h"
#include "CCScene.h"
#include "Platforms/Linux/EAGLView.h"
#include "device/UIScreen.h"

bool AppDelegate::applicationDidFinishLaunching(UIApplication* app) {
    CGRect bounds = UIScreen::mainScreen().bounds();
    window_ = new UIWindow(bounds);
    EAGLView* view = EAGLView::viewWithFrame(bounds, kEAGLColorFormatRGB565, 0);
    if (!view) return false;
    window_->addSubview(view);

    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(view);
    director->enableRetinaDisplay(true);
    director->setAnimationInterval(1.0 / 60);
    director->setDisplayStats(app->launchOptions().stats);
    // Until the game's scenes exist: the running director on an empty scene.
    director->runWithScene(CCScene::node());
    window_->makeKeyAndVisible();
    return true;
}

void AppDelegate::applicationWillResignActive(UIApplication*) { CCDirector::sharedDirector()->pause(); }
void AppDelegate::applicationDidBecomeActive(UIApplication*) { CCDirector::sharedDirector()->resume(); }
void AppDelegate::applicationDidEnterBackground(UIApplication*) { CCDirector::sharedDirector()->stopAnimation(); }
void AppDelegate::applicationWillEnterForeground(UIApplication*) { CCDirector::sharedDirector()->startAnimation(); }
void AppDelegate::applicationDidReceiveMemoryWarning(UIApplication*) { CCDirector::sharedDirector()->purgeCachedData(); }

void AppDelegate::applicationWillTerminate(UIApplication*) {
    if (window_) {
        for (UIView* v : std::vector<UIView*>(window_->subviews())) v->removeFromSuperview();
    }
    CCDirector::sharedDirector()->end();
    CC_SAFE_RELEASE_NULL(window_);
}
