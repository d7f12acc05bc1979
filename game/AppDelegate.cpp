#include "AppDelegate.h"

#include <GLES2/gl2.h>

#include "Platforms/Linux/EAGLView.h"
#include "device/UIScreen.h"
#include "ui/CADisplayLink.h"

namespace {
// Until the director drives frames: clear and present once per refresh.
class FramePump : public NSObject {
public:
    explicit FramePump(EAGLView* view) : view_(view) {}
    void tick(NSObject*) {
        CGSize s = view_->surfaceSize();
        glBindFramebuffer(GL_FRAMEBUFFER, view_->renderer()->defaultFrameBuffer());
        glViewport(0, 0, GLsizei(s.width), GLsizei(s.height));
        glClearColor(0.96f, 0.87f, 0.70f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view_->swapBuffers();
    }

private:
    EAGLView* view_;
};
}  // namespace

bool AppDelegate::applicationDidFinishLaunching(UIApplication* app) {
    CGRect bounds = UIScreen::mainScreen().bounds();
    window_ = new UIWindow(bounds);
    EAGLView* view = EAGLView::viewWithFrame(bounds);
    if (!view) return false;
    view->setContentScaleFactor(UIScreen::mainScreen().scale());
    window_->addSubview(view);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();

    auto* pump = new FramePump(view);
    CADisplayLink::displayLinkWithTarget(pump, callfuncO_selector(FramePump::tick))->addToRunLoop();
    pump->release();
    return true;
}

void AppDelegate::applicationWillTerminate(UIApplication* app) {
    CC_SAFE_RELEASE_NULL(window_);
}
