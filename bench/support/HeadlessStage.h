#pragma once
// The headless GL view and director the drawing benchmarks share, made once
// per process on a 320 x 480 point view in the 2D projection. The shaders are
// read from resources/shaders in the worktree unless ZC_BUNDLE_DIR names a bundle.
#include <GLES2/gl2.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "CCDirector.h"
#include "CCScene.h"
#include "Platforms/Linux/EAGLView.h"
#include "foundation/AppPaths.h"
#include "foundation/NSRunLoop.h"
#include "gl/EAGLContext.h"

namespace bench {

class HeadlessStage {
public:
    static constexpr float kWidth = 320, kHeight = 480;

    // The stage, its context made current on the calling thread.
    static HeadlessStage& shared() {
        static HeadlessStage s;
        EAGLContext::setCurrentContext(s.view ? s.view->context() : nullptr);
        return s;
    }

    bool ready() const { return view != nullptr; }

    // Points to pixels: 2 draws the same scene at the high-density phone's 640 x 960.
    void setContentScale(float scale) {
        director->setContentScaleFactor(scale);
        view->layoutIfNeeded();
    }

    void show(CCScene* scene) {
        if (director->runningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();  // switches to the scene
    }

    // One whole frame: drawn, presented and finished by the GL.
    void frame() {
        director->drawScene();
        glFinish();
    }

    EAGLView* view = nullptr;
    CCDirector* director = nullptr;

private:
    HeadlessStage() {
        ns::setMainThread();
        if (!std::getenv("ZC_BUNDLE_DIR"))
            ns::setBundlePath((std::filesystem::path(__FILE__).parent_path() / "../../resources/shaders").string());
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, kWidth, kHeight));
        if (!view) return;
        view->retain();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);
    }
};

// CPU time of the calling thread.
inline double threadCPUSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace bench
