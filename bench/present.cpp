// Whole frames shown in a window, to weigh changes to the window's presentation:
// N batched sprites moving on a 320 x 480 point view at scale 2 (640 x 960
// pixels, the high-density phone), each frame drawn and presented with no
// extra wait, as the game's frame loop does. Needs
// a display; under none it is skipped:
//
//   xvfb-run -s "-screen 0 1024x1024x24" build/bench/bench_present
//
// Time = wall time per frame; counters fps and cpu_ms (main-thread CPU per frame).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "CCDirector.h"
#include "CCScene.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTexture2D.h"
#include "Platforms/Linux/EAGLView.h"
#include "foundation/AppPaths.h"
#include "foundation/NSRunLoop.h"
#include "gl/EAGLContext.h"
#include "gl/GLDisplay.h"
#include "support/HeadlessStage.h"
#include "support/Smoke.h"

namespace {
// Built once, on the first call to stage(). If SDL, the window, the GL display or the view fails,
// the constructor returns early and leaves view or picture null; ready() reports that, and the
// benchmark is then skipped.
struct WindowStage {
    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
    CCTexture2D* picture = nullptr;

    WindowStage() {
        ns::setMainThread();
        // The bundle path is set to the shaders directory beside this source file only when
        // ZC_BUNDLE_DIR is unset.
        if (!std::getenv("ZC_BUNDLE_DIR"))
            ns::setBundlePath((std::filesystem::path(__FILE__).parent_path() / "../resources/shaders").string());
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 960, SDL_WINDOW_SHOWN);
        if (!window || !GLDisplay::shared().openWithWindow(window)) return;
        // The view is 320 x 480 points inside a 640 x 960 pixel window; the scale factor of 2 set
        // below maps the one onto the other.
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        if (!view) return;
        view->retain();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        director->setContentScaleFactor(2);
        view->layoutIfNeeded();
        director->setProjection(kCCDirectorProjection2D);
        // A flat 16 x 16 texture in which every RGBA byte is 200.
        std::vector<uint8_t> rgba(16 * 16 * 4, 200);
        picture = new CCTexture2D();
        picture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CGSizeMake(16, 16));
    }
    bool ready() const { return view && picture; }
};

// Every benchmark run shares this one static stage, and each call makes its view's GL context
// current again, or clears the context when there is no view.
WindowStage& stage() {
    static WindowStage s;
    EAGLContext::setCurrentContext(s.view ? s.view->context() : nullptr);
    return s;
}

// Each sprite circles its own home spot with a radius of 20. For example, i = 10 and t = 0 give
// phase 3.7, home (370 % 320, 910 % 480) = (50, 430), and the point (about 39.4, 413.0).
CGPoint placeOf(int i, float t) {
    float phase = float(i) * 0.37f;
    return CGPointMake(float((i * 37) % 320) + 20 * std::sin(t + phase), float((i * 91) % 480) + 20 * std::cos(t + phase));
}

void BM_WindowFrames(benchmark::State& state) {
    WindowStage& s = stage();
    if (!s.ready()) return state.SkipWithError("no window");
    const int n = int(state.range(0));
    std::vector<CCSprite*> sprites;
    {
        NSAutoreleasePool pool;
        CCScene* scene = CCScene::node();
        // The batch node's capacity is n, the number of sprites added below.
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(s.picture, uint32_t(n));
        scene->addChild(batch);
        for (int i = 0; i < n; ++i) {
            CCSprite* sprite = CCSprite::spriteWithTexture(s.picture);
            batch->addChild(sprite);
            sprites.push_back(sprite);
        }
        // A run for a later size replaces the scene that the previous run left running.
        if (s.director->runningScene())
            s.director->replaceScene(scene);
        else
            s.director->runWithScene(scene);
        // One frame is drawn before the timed loop, so the cost of the first draw stays out of the
        // measurement.
        s.director->drawScene();
    }
    float t = 0;
    double cpu = 0;
    for (auto _ : state) {
        // Only the main thread's CPU time is summed here; wall time is measured by the benchmark
        // itself.
        double before = bench::threadCPUSeconds();
        // Time advances a fixed 1/60 second per frame, whatever the real elapsed time.
        t += 1.0f / 60;
        for (int i = 0; i < n; ++i) sprites[size_t(i)]->setPosition(placeOf(i, t));
        s.director->drawScene();
        SDL_PumpEvents();
        cpu += bench::threadCPUSeconds() - before;
    }
    // Runs after the timed loop has ended, to wait for the GL work still queued.
    glFinish();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // Average CPU per frame: 200 frames that used 0.6 s of main-thread CPU give 3 ms.
    state.counters["cpu_ms"] = cpu * 1000 / double(state.iterations());
}
// Wall time is reported in milliseconds, and only the aggregates over the repetitions are shown.
BENCHMARK(BM_WindowFrames)
    ->ArgName("sprites")
    ->Arg(1000)
    ->Arg(bench::upTo(10000, 1000))
    ->Arg(bench::upTo(50000, 1000))
    ->Repetitions(bench::repetitions(5))
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
