// The director on a headless GL view and the fake clock: the order of work in
// a frame, scene switches (also those asked for from inside a frame), the
// delta time, pause and the display link, projections, content scale, point
// conversion, statistics and the end of the engine.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCNode.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "Platforms/Linux/CCDirectorFrameLoop.h"
#include "Platforms/Linux/EAGLView.h"
#include "PreconditionText.h"
#include "actions/CCAction.h"
#include "ccGLStateCache.h"
#include "device/DeviceProfile.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"
#include "kazmath/kmGL.h"
#include "ui/CADisplayLink.h"

namespace {
using Log = std::vector<std::string>;

// Scene that appends "name.event" to a shared log for draw, enter, transition done, exit, cleanup
// and update, and runs optional hooks. This lets tests check the exact order of the director's
// callbacks, including requests made from inside them.
class RecScene : public CCScene {
public:
    static RecScene* make(const std::string& name, Log* log, bool transition = false) {
        auto* s = new RecScene();
        s->init();
        s->name = name;
        s->log = log;
        s->transition = transition;
        // Returned autoreleased, so it lives until the pool drains unless the director or the test
        // retains it.
        return ns_autorelease(s);
    }
    // Lets a test present the scene as a transition, which changes which callbacks the director
    // sends.
    bool isTransitionScene() const override { return transition; }
    void draw() override {
        log->push_back(name + ".draw");
        if (onDraw) onDraw();
    }
    void onEnter() override {
        log->push_back(name + ".enter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        log->push_back(name + ".done");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        log->push_back(name + ".exit");
        CCScene::onExit();
        // The exit hook runs after the base onExit, while the director is still in the middle of a
        // switch.
        if (onExitHook) onExitHook();
    }
    void cleanup() override {
        log->push_back(name + ".cleanup");
        CCScene::cleanup();
    }
    void update(float dt) override {
        log->push_back(name + ".update");
        if (onUpdate) onUpdate();
    }

    std::string name;
    Log* log = nullptr;
    bool transition = false;
    std::function<void()> onDraw, onUpdate, onExitHook;
};

// Node that counts scheduler updates and keeps the last delta. lastDt starts at -1, so a value of
// -1 means no update has run.
class Counter : public CCNode {
public:
    void update(float dt) override {
        ++updates;
        lastDt = dt;
    }
    int updates = 0;
    float lastDt = -1;
};

// Action that never finishes and counts its steps, so it keeps being stepped every frame that is
// not paused.
class Counting : public CCAction {
public:
    void step(float dt) override { ++steps; }
    bool isDone() const override { return false; }
    int steps = 0;
};

// Projection delegate that only counts calls to updateProjection.
struct CustomProjection : NSObject, CCProjectionProtocol {
    void updateProjection() override { ++calls; }
    int calls = 0;
};

}  // namespace

class Director : public ::testing::Test {
protected:
    // sharedDirector() makes the singleton. Resetting the cached vertex attribute state keeps
    // state from other tests out of this one.
    void SetUp() override {
        director = CCDirector::sharedDirector();
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        ccGLStateResetVertexAttribs();
    }
    void TearDown() override {
        // Purging the director and draining the pool release the scenes, nodes and views made
        // during the test.
        CCDirector::purgeSharedDirector();
        pool.drain();
    }
    void attach() {
        // Laying out after attaching draws the first frame, as the window-size test shows.
        director->setOpenGLView(view);
        view->layoutIfNeeded();
    }
    // One frame, `step` seconds after the last one.
    void frame(double step = 1.0 / 60) {
        // The fake clock moves first, so drawScene measures exactly `step`.
        clock.advance(step);
        director->drawScene();
    }
    // The shared director is the display-link subclass; the first test checks this with
    // dynamic_cast.
    CCDirectorDisplayLink* link() { return static_cast<CCDirectorDisplayLink*>(director); }

    NSAutoreleasePool pool;
    // Fake clock starting at 1000 s. Nothing moves it except frame() and explicit advances.
    ns::ScopedFakeClock clock{1000.0};
    CCDirector* director = nullptr;
    EAGLView* view = nullptr;
    Log log;
};

TEST_F(Director, SharedInstanceAndItsStartingState) {
    EXPECT_EQ(CCDirector::sharedDirector(), director);
    EXPECT_NE(dynamic_cast<CCDirectorDisplayLink*>(director), nullptr);
    // preconditionText runs the call and gives back the text of the precondition it failed.
    EXPECT_EQ(preconditionText([] { new CCDirectorDisplayLink(); }),
              "Attempted to allocate a second instance of a singleton.");
    EXPECT_EQ(CCDirector::sharedDirector(), director) << "the refused one leaves the shared instance alone";

    // Defaults: 60 frames per second, 3D projection, not paused, no stats, and no view, scene or
    // display link.
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1.0 / 60);
    EXPECT_EQ(director->projection(), kCCDirectorProjection3D);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(director->displayStats(), 0);
    EXPECT_EQ(director->openGLView(), nullptr);
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->winSize(), CGSizeZero);
    EXPECT_EQ(ccContentScaleFactor, 1.0f);
    EXPECT_EQ(director->runningThread(), std::this_thread::get_id());
    EXPECT_EQ(link()->displayLink(), nullptr);
}

TEST_F(Director, PreconditionTexts) {
    attach();
    RecScene* s = RecScene::make("s", &log);
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    // These are refused before any scene runs; popScene needs a running scene.
    const std::vector<Case> before = {
        {"Argument must be non-nil", [&] { director->runWithScene(nullptr); }},
        {"Argument must be non-nil", [&] { director->replaceScene(nullptr); }},
        {"Argument must be non-nil", [&] { director->pushScene(nullptr); }},
        {"A running Scene is needed", [&] { director->popScene(); }},
        {"OpenGLView must be non-nil", [&] { director->setOpenGLView(nullptr); }},
    };
    for (const Case& k : before) EXPECT_EQ(preconditionText(k.call), k.text);
    director->runWithScene(s);
    frame();
    // Once a scene runs, runWithScene is refused. startAnimation is refused too, because
    // runWithScene already started the display link.
    EXPECT_EQ(preconditionText([&] { director->runWithScene(RecScene::make("t", &log)); }),
              "You can't run an scene if another Scene is running. Use replaceScene or pushScene instead");
    EXPECT_EQ(preconditionText([&] { director->startAnimation(); }),
              "displayLink must be nil. Calling startAnimation twice?");
    EXPECT_EQ(director->runningScene(), s);
    EXPECT_EQ(director->openGLView(), view);

    // After end() the view is gone, so setting GL defaults fails its precondition.
    director->end();
    EXPECT_EQ(preconditionText([&] { director->setGLDefaultValues(); }), "openGLView_ must be initialized");
}

TEST_F(Director, AttachingAViewSizesTheWindowAndDrawsOnLayout) {
    // Attaching takes the window size from the view at once, but nothing is drawn until layout.
    director->setOpenGLView(view);
    EXPECT_EQ(director->winSize(), CGSizeMake(320, 480));
    EXPECT_EQ(director->winSizeInPixels(), CGSizeMake(320, 480));
    EXPECT_EQ(director->totalFrames(), 0u);
    view->layoutIfNeeded();
    EXPECT_EQ(director->totalFrames(), 1u) << "layout draws one frame at once";
    EXPECT_EQ(director->dt, 0.0f) << "nothing to measure from yet";

    // A new frame and another layout draw again and take the new bounds as the window size.
    view->setFrame(CGRectMake(0, 0, 200, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(director->winSize(), CGSizeMake(200, 100)) << "sizes come from the view's bounds";
    EXPECT_EQ(director->totalFrames(), 2u);

    // A view the director does not draw into leaves it alone.
    EAGLView* other = EAGLView::viewWithFrame(CGRectMake(0, 0, 50, 50));
    other->layoutIfNeeded();
    EXPECT_EQ(director->totalFrames(), 2u);
    EXPECT_EQ(director->winSize(), CGSizeMake(200, 100));
}

TEST_F(Director, FirstFrameSwitchesToTheSceneAndMeasuresFromTheStart) {
    attach();
    RecScene* s = RecScene::make("s", &log);
    director->runWithScene(s);
    EXPECT_EQ(director->runningScene(), nullptr) << "the switch waits for the frame";
    ASSERT_NE(link()->displayLink(), nullptr);
    // The link fires 0.02 s after runWithScene. The scene enters, finishes its transition and
    // draws in that order, and the first delta is 0.02.
    clock.advance(0.02);
    CADisplayLink::refreshAll(clock.now());
    EXPECT_EQ(log, (Log{"s.enter", "s.done", "s.draw"}));
    EXPECT_EQ(director->runningScene(), s);
    EXPECT_FLOAT_EQ(director->dt, 0.02f);
    EXPECT_EQ(director->sceneStackDepth(), 1u);
}

TEST_F(Director, FrameOrderTickThenSwitchThenDraw) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    RecScene* b = RecScene::make("b", &log);
    director->runWithScene(a);
    // The first frame makes a the running scene; scheduleUpdate then logs a.update every frame.
    frame();
    a->scheduleUpdate();
    log.clear();

    // Asked for during the tick: switched and drawn in the same frame.
    a->onUpdate = [&] { director->replaceScene(b); };
    frame();
    // The switch falls between the tick and the draw, so a update that asks for b gets b drawn in
    // the same frame.
    EXPECT_EQ(log, (Log{"a.update", "a.exit", "a.cleanup", "b.enter", "b.done", "b.draw"}));

    // Asked for while drawing: waits for the next frame's switch point.
    RecScene* c = RecScene::make("c", &log);
    b->onDraw = [&] {
        if (director->runningScene() == b) director->replaceScene(c);
    };
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"b.draw"}));
    // The request made while drawing is still pending, so b remains the running scene until the
    // next frame.
    EXPECT_EQ(director->runningScene(), b);
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"b.exit", "b.cleanup", "c.enter", "c.done", "c.draw"}));
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1u) << "the frame's push and pop balance";
}

TEST_F(Director, NotificationNodeIsDrawnAfterTheScene) {
    attach();
    director->runWithScene(RecScene::make("s", &log));
    RecScene* note = RecScene::make("note", &log);
    // The notification node starts at count 1 from creation, which still awaits the pool. The
    // director's retain makes 2.
    director->setNotificationNode(note);
    EXPECT_EQ(note->retainCount(), 2u);
    frame();
    // The notification node is drawn last, right after the scene.
    EXPECT_EQ(log.back(), "note.draw");
    EXPECT_EQ(log[log.size() - 2], "s.draw");
}

TEST_F(Director, DeltaTimeOnTheFakeClock) {
    attach();
    director->runWithScene(RecScene::make("s", &log));
    struct Step {
        const char* what;
        std::function<void()> before;
        double advance;
        float dt;
    };
    // Each step advances the clock by `advance` and draws a frame, and dt must match and never be
    // negative. At -3 s the delta is clamped to zero, and the next frame measures 0.05 from that
    // earlier time rather than from the previous one.
    const std::vector<Step> steps = {
        {"first frame counts from startAnimation", [] {}, 0.25, 0.25f},
        {"a normal frame", [] {}, 1.0 / 60, 1.0f / 60},
        {"told to start over", [&] { director->setNextDeltaTimeZero(true); }, 0.5, 0.0f},
        {"only one frame is zero", [] {}, 0.1, 0.1f},
        {"a clock going backwards gives zero", [] {}, -3.0, 0.0f},
        {"and the next frame counts from there", [] {}, 0.05, 0.05f},
        {"a stall is not capped", [] {}, 5.0, 5.0f},
        {"no time at all", [] {}, 0.0, 0.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.before();
        frame(s.advance);
        EXPECT_NEAR(director->dt, s.dt, 1e-4);
        EXPECT_GE(director->dt, 0.0f);
    }
    // The zero-delta request is used up by the one frame that took it.
    EXPECT_FALSE(director->nextDeltaTimeZero());
}

TEST_F(Director, PauseStopsTheSchedulerButNotSceneSwitches) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    director->runWithScene(a);
    frame();
    auto* counter = new Counter();
    counter->init();
    a->addChild(counter);
    // Once added, a holds the counter, so the creation reference is released here.
    counter->release();
    counter->scheduleUpdate();
    auto* action = new Counting();
    action->init();
    counter->runAction(action);
    frame();
    EXPECT_EQ(counter->updates, 1);
    EXPECT_EQ(action->steps, 1);

    // Pausing saves the interval and slows to 0.25 s. With the display link counting at 60 Hz that
    // is frame interval 15, since 15 / 60 = 0.25.
    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->animationInterval(), 0.25);
    EXPECT_EQ(link()->displayLink()->frameInterval(), 15) << "4 frames per second";
    // A second pause must not overwrite the saved 1/60 with 0.25; resume later shows 1/60 came
    // back.
    director->pause();
    RecScene* b = RecScene::make("b", &log);
    director->replaceScene(b);
    log.clear();
    frame(0.25);
    EXPECT_EQ(counter->updates, 1) << "no update while paused";
    EXPECT_EQ(action->steps, 1) << "no action moves while paused";
    EXPECT_EQ(action->retainCount(), 1u) << "the scene's cleanup stopped it";
    action->release();
    EXPECT_EQ(director->runningScene(), b) << "the switch still happens";
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup", "b.enter", "b.done", "b.draw"}));

    // The counter is retained across the removal so that moving it to b does not free it. The
    // removal skips cleanup, and then update is scheduled again on b.
    counter->retain();
    counter->removeFromParentAndCleanup(false);
    b->addChild(counter);
    counter->release();
    counter->scheduleUpdate();
    // Two seconds pass while paused. resume() zeroes dt, so the next frame measures only the 0.03
    // s after it.
    clock.advance(2.0);
    director->resume();
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1.0 / 60) << "the first saved interval comes back";
    EXPECT_EQ(link()->displayLink()->frameInterval(), 1);
    EXPECT_EQ(director->dt, 0.0f);
    frame(0.03);
    EXPECT_EQ(counter->updates, 2);
    EXPECT_NEAR(counter->lastDt, 0.03, 1e-4) << "the delta counts from resume";

    double interval = director->animationInterval();
    director->resume();  // not paused: nothing
    EXPECT_DOUBLE_EQ(director->animationInterval(), interval);
}

TEST_F(Director, DisplayLinkPacesFramesByTheAnimationInterval) {
    attach();
    director->runWithScene(RecScene::make("s", &log));
    uint32_t start = director->totalFrames();
    // At the default 1/60 interval, every 1/60 refresh draws a frame.
    for (int i = 0; i < 6; ++i) {
        clock.advance(1.0 / 60);
        CADisplayLink::refreshAll(clock.now());
    }
    EXPECT_EQ(director->totalFrames() - start, 6u);

    // Interval 1/30 restarts the link with frame interval 2, so six refreshes draw three frames,
    // each with dt 1/30.
    director->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(link()->displayLink()->frameInterval(), 2) << "restarted with the new interval";
    start = director->totalFrames();
    for (int i = 0; i < 6; ++i) {
        clock.advance(1.0 / 60);
        CADisplayLink::refreshAll(clock.now());
    }
    EXPECT_EQ(director->totalFrames() - start, 3u);
    EXPECT_NEAR(director->dt, 1.0 / 30, 1e-4);

    // Once stopped, refreshes draw nothing and a new interval is only stored. startAnimation then
    // applies 1/20 as frame interval 3.
    director->stopAnimation();
    EXPECT_EQ(link()->displayLink(), nullptr);
    director->setAnimationInterval(1.0 / 20);
    EXPECT_EQ(link()->displayLink(), nullptr) << "stopped: only stored";
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1.0 / 20);
    start = director->totalFrames();
    CADisplayLink::refreshAll(clock.now());
    EXPECT_EQ(director->totalFrames(), start);

    clock.advance(10);  // in the background
    director->startAnimation();
    EXPECT_EQ(link()->displayLink()->frameInterval(), 3);
    for (int i = 0; i < 3; ++i) {
        clock.advance(1.0 / 60);
        CADisplayLink::refreshAll(clock.now());
    }
    // Three refreshes of 1/60 make 0.05 s; the 10 s spent stopped does not count.
    EXPECT_NEAR(director->dt, 0.05, 1e-4) << "the first delta counts from the restart";
}

TEST_F(Director, SceneStackPushPopAndReplace) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    RecScene* b = RecScene::make("b", &log);
    director->runWithScene(a);
    frame();
    // A one-second timer on a shows whether pushing b unschedules the covered scene.
    a->schedule(schedule_selector(RecScene::update), 1.0f);
    director->pushScene(b);
    // A push clears sendCleanupToScene, so the covered scene gets exit but not cleanup. A pop sets
    // it again, so the popped scene is cleaned up.
    EXPECT_FALSE(director->sendCleanupToScene());
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"a.exit", "b.enter", "b.done", "b.draw"})) << "a pushed scene keeps the lower one intact";
    EXPECT_TRUE(CCScheduler::sharedScheduler()->isScheduled(schedule_selector(RecScene::update), a));
    EXPECT_EQ(director->sceneStackDepth(), 2u);

    director->popScene();
    EXPECT_TRUE(director->sendCleanupToScene());
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"b.exit", "b.cleanup", "a.enter", "a.done", "a.draw"}));
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(director->sceneStackDepth(), 1u);

    // The last scene popped ends the director.
    log.clear();
    // Popping the last scene acts at once, without waiting for a frame. It exits and cleans up the
    // scene and ends the director.
    director->popScene();
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup"}));
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->openGLView(), nullptr);
    EXPECT_EQ(director->sceneStackDepth(), 0u);
    EXPECT_EQ(link()->displayLink(), nullptr);
    EXPECT_EQ(CCDirector::existingDirector(), director) << "the director itself stays";
}

TEST_F(Director, SwitchRequestsThatCancelEachOther) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    director->runWithScene(a);
    frame();
    a->schedule(schedule_selector(RecScene::update), 1.0f);

    // Pushed and popped again before the frame: a stays running and keeps its timer.
    director->pushScene(RecScene::make("b", &log));
    director->popScene();
    log.clear();
    frame();
    // The push and pop cancel, so a gets no exit or cleanup and its timer survives.
    EXPECT_EQ(log, (Log{"a.draw"}));
    EXPECT_TRUE(CCScheduler::sharedScheduler()->isScheduled(schedule_selector(RecScene::update), a));

    // Two replacements before the frame: only the last one runs.
    RecScene* c = RecScene::make("c", &log);
    RecScene* d = RecScene::make("d", &log);
    director->replaceScene(c);
    director->replaceScene(d);
    log.clear();
    frame();
    // Only d is entered; c never receives a callback.
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup", "d.enter", "d.done", "d.draw"}));
    EXPECT_EQ(director->sceneStackDepth(), 1u);
}

TEST_F(Director, LeavingSceneThatAsksForAnotherSwitch) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    RecScene* b = RecScene::make("b", &log);
    RecScene* c = RecScene::make("c", &log);
    director->runWithScene(a);
    frame();
    // Held by the test because b is taken off the stack when c is asked for during a's exit, while
    // b is still being switched to.
    b->retain();
    director->replaceScene(b);
    // While leaving, a asks for c; b (no longer on the stack) must survive its own switch.
    a->onExitHook = [&] { director->replaceScene(c); };
    log.clear();
    frame();
    EXPECT_EQ(director->runningScene(), b);
    b->release();
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup", "b.enter", "b.done", "b.draw"}));
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"b.exit", "b.cleanup", "c.enter", "c.done", "c.draw"}));
}

TEST_F(Director, TransitionScenesTakeOverTheCallbacks) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    RecScene* t = RecScene::make("t", &log, true);
    RecScene* b = RecScene::make("b", &log);
    director->runWithScene(a);
    frame();
    director->replaceScene(t);
    log.clear();
    frame();
    // The existing comment applies here. The transition scene is entered and drawn like any other
    // scene.
    EXPECT_EQ(log, (Log{"t.enter", "t.done", "t.draw"})) << "a gets neither exit nor cleanup from the director";
    director->replaceScene(b);
    log.clear();
    frame();
    // Leaving the transition scene, the director still sends exit and cleanup to it.
    EXPECT_EQ(log, (Log{"t.exit", "t.cleanup", "b.draw"})) << "b gets no enter from the director";
    EXPECT_EQ(director->runningScene(), b);
}

TEST_F(Director, EndingFromInsideTheTick) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    director->runWithScene(a);
    frame();
    a->scheduleUpdate();
    CCScheduler* before = CCScheduler::sharedScheduler();
    before->retain();  // so a fresh scheduler cannot take its address
    a->onUpdate = [&] { director->popScene(); };
    log.clear();
    frame();
    EXPECT_EQ(log, (Log{"a.update", "a.exit", "a.cleanup"}));
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->openGLView(), nullptr);
    EXPECT_NE(CCScheduler::sharedScheduler(), nullptr);
    // The popScene inside a's update purged the scheduler while that scheduler was ticking.
    EXPECT_NE(CCScheduler::sharedScheduler(), before) << "the ticking scheduler was purged all the same";
    EXPECT_EQ(before->retainCount(), 1u) << "only the test still holds it";
    before->release();
    frame();  // a frame without scene or view does nothing harmful
}

TEST_F(Director, EndTearsDownAndPurgesSingletons) {
    attach();
    RecScene* a = RecScene::make("a", &log);
    a->retain();
    director->runWithScene(a);
    frame();
    // Draining drops the autorelease reference. That leaves the test's retain, the stack's
    // reference and the director's running-scene reference.
    pool.drain();
    EXPECT_EQ(a->retainCount(), 3u) << "held by the test, the stack and the director";
    a->schedule(schedule_selector(RecScene::update), 1.0f);
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    scheduler->retain();
    // The director retains the delegate, making its count 2; end() must release it again.
    auto* delegate = new CustomProjection();
    director->setProjectionDelegate(delegate);
    EXPECT_EQ(delegate->retainCount(), 2u);
    log.clear();
    // end() runs exit and cleanup on the running scene and removes its timers. It also replaces
    // the shared scheduler, drops the delegate and leaves one model-view matrix on the stack.
    director->end();
    EXPECT_EQ(log, (Log{"a.exit", "a.cleanup"}));
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(RecScene::update), a));
    EXPECT_NE(CCScheduler::sharedScheduler(), scheduler) << "a fresh scheduler after the purge";
    EXPECT_EQ(director->projectionDelegate(), nullptr);
    EXPECT_EQ(delegate->retainCount(), 1u);
    EXPECT_EQ(a->retainCount(), 1u) << "neither stack nor director holds the scene";
    EXPECT_EQ(kmGLStackDepth(KM_GL_MODELVIEW), 1u);
    scheduler->release();
    delegate->release();
    a->release();
}

TEST_F(Director, PointConversion) {
    attach();
    // With a window height of 480, UI y 20 becomes GL y 460. Towards UI, 480 - 460.7 = 19.3 is
    // truncated to 19.
    EXPECT_EQ(director->convertToGL({10, 20}), CGPointMake(10, 460));
    EXPECT_EQ(director->convertToUI({10, 460.7f}), CGPointMake(10, 19));
    EXPECT_EQ(director->convertToGL({10.5f, 0.25f}), CGPointMake(10.5f, 479.75f)) << "no truncation towards GL";
}

TEST_F(Director, ProjectionsSetViewportAndMatrices) {
    attach();
    auto viewport = [] {
        std::vector<GLint> v(4);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    };
    auto top = [](kmGLEnum mode) {
        kmMat4 m;
        kmGLGetMatrix(mode, &m);
        return m;
    };

    // 2D sets the viewport to the whole window and the projection to an orthographic one with
    // depth ±1024. The model-view is identity, and model-view is left as the current mode.
    director->setProjection(kCCDirectorProjection2D);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 320, 480}));
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, 320, 0, 480, -1024, 1024);
    kmMat4 p = top(KM_GL_PROJECTION), mv = top(KM_GL_MODELVIEW);
    EXPECT_TRUE(kmMat4AreEqual(&p, &ortho));
    EXPECT_TRUE(kmMat4IsIdentity(&mv));
    EXPECT_EQ(kmGLGetMatrixMode(), KM_GL_MODELVIEW);

    director->setProjection(kCCDirectorProjection3D);
    // The 3D eye distance is height / 1.1566, so 480 / 1.1566 ≈ 415. At that distance the
    // 240-point half height spans 30 degrees, half of the 60-degree field of view.
    EXPECT_NEAR(director->getZEye(), 480 / 1.1566f, 1e-3);
    kmMat4 persp, look;
    kmMat4PerspectiveProjection(&persp, 60, 320.0f / 480, 0.5f, 1500);
    kmVec3 eye{160, 240, 480 / 1.1566f}, centre{160, 240, 0}, up{0, 1, 0};
    kmMat4LookAt(&look, &eye, &centre, &up);
    p = top(KM_GL_PROJECTION);
    mv = top(KM_GL_MODELVIEW);
    EXPECT_TRUE(kmMat4AreEqual(&p, &persp));
    EXPECT_TRUE(kmMat4AreEqual(&mv, &look));

    // The window's corners land on the viewport's corners.
    kmMat4 mvp;
    kmMat4Multiply(&mvp, &p, &mv);
    // Projecting (0,0) and (320,480) must give clip x and y of magnitude 1, so the window exactly
    // fills the viewport.
    for (CGPoint corner : {CGPointMake(0, 0), CGPointMake(320, 480)}) {
        float x = mvp.mat[0] * corner.x + mvp.mat[4] * corner.y + mvp.mat[12];
        float y = mvp.mat[1] * corner.x + mvp.mat[5] * corner.y + mvp.mat[13];
        float w = mvp.mat[3] * corner.x + mvp.mat[7] * corner.y + mvp.mat[15];
        EXPECT_NEAR(std::fabs(x / w), 1.0, 0.005);
        EXPECT_NEAR(std::fabs(y / w), 1.0, 0.005);
    }

    // At double resolution the 3D viewport is doubled and centred.
    director->setContentScaleFactor(2);
    // At scale 2 the window is 640 x 960 pixels. The 3D viewport is twice that again and starts at
    // -320, -480, so its centre is still at 320, 480.
    EXPECT_EQ(viewport(), (std::vector<GLint>{-320, -480, 1280, 1920}));
    director->setProjection(kCCDirectorProjection2D);
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 1280, 1920}));

    auto* custom = new CustomProjection();
    director->setProjectionDelegate(custom);
    // The custom projection only calls the delegate. With no delegate nothing happens, and the
    // unknown value 7 is just stored.
    director->setProjection(kCCDirectorProjectionCustom);
    EXPECT_EQ(custom->calls, 1);
    EXPECT_EQ(director->projection(), kCCDirectorProjectionCustom);
    custom->release();
    director->setProjectionDelegate(nullptr);
    director->setProjection(kCCDirectorProjectionCustom);  // no delegate: nothing
    director->setProjection(7);
    EXPECT_EQ(director->projection(), 7);
}

TEST_F(Director, ContentScaleAndRetinaDisplay) {
    attach();
    {
        ScopedDeviceProfile phone(DeviceProfile::phone());
        // The phone profile has screen scale 1, so enabling fails, and disabling succeeds because
        // the scale is already 1.
        EXPECT_FALSE(director->enableRetinaDisplay(true)) << "a screen of scale 1";
        EXPECT_EQ(director->contentScaleFactor(), 1.0f);
        EXPECT_TRUE(director->enableRetinaDisplay(false)) << "already at 1";
    }
    ScopedDeviceProfile hd(DeviceProfile::phoneHD());
    // The HD profile doubles the pixels but keeps the points. The view's scale changes at once;
    // its surface size changes after layout.
    EXPECT_TRUE(director->enableRetinaDisplay(true));
    EXPECT_EQ(ccContentScaleFactor, 2.0f);
    EXPECT_EQ(director->winSizeInPixels(), CGSizeMake(640, 960));
    EXPECT_EQ(director->winSize(), CGSizeMake(320, 480));
    EXPECT_EQ(view->contentScaleFactor(), 2.0f);
    EXPECT_TRUE(static_cast<CCDirectorIOS*>(director)->isContentScaleSupported());
    EXPECT_TRUE(director->enableRetinaDisplay(true)) << "second call: already on";
    view->layoutIfNeeded();
    EXPECT_EQ(view->surfaceSize(), CGSizeMake(640, 960));
    EXPECT_EQ(director->winSizeInPixels(), CGSizeMake(640, 960));
    // The eye distance now uses the pixel height: 960 / 1.1566.
    EXPECT_NEAR(director->getZEye(), 960 / 1.1566f, 1e-3);
}

// A launch asks for double resolution before its GL view exists: the director,
// its view and its projection end as when it is asked for after the view.
TEST_F(Director, RetinaDisplayAskedBeforeTheViewEndsAsAfterIt) {
    struct State {
        bool enabled;
        float scale, viewScale;
        CGSize pixels;
        kmMat4 projection, modelview;
    };
    // Captures the enable result, both scales, the pixel size and both matrix tops for comparison.
    auto state = [](CCDirector* d, EAGLView* v, bool enabled) {
        State s{enabled, d->contentScaleFactor(), v->contentScaleFactor(), d->winSizeInPixels(), {}, {}};
        kmGLGetMatrix(KM_GL_PROJECTION, &s.projection);
        kmGLGetMatrix(KM_GL_MODELVIEW, &s.modelview);
        return s;
    };
    struct Case {
        const char* name;
        DeviceProfile device;
        bool wantEnabled;
        float wantScale;
    };
    // For each device, a director asked after its view is compared with one asked before it. They
    // must end with the same scales, pixels and matrices.
    for (const Case& c : {Case{"phone", DeviceProfile::phone(), false, 1.0f},
                          Case{"phoneHD", DeviceProfile::phoneHD(), true, 2.0f}}) {
        SCOPED_TRACE(c.name);
        ScopedDeviceProfile device(c.device);
        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        EAGLView* after = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        director->setOpenGLView(after);
        const State asked = state(director, after, director->enableRetinaDisplay(true));

        CCDirector::purgeSharedDirector();
        director = CCDirector::sharedDirector();
        // Asked before any view exists, the director already takes the screen's scale.
        const bool enabled = director->enableRetinaDisplay(true);
        EXPECT_EQ(director->contentScaleFactor(), c.wantScale) << "the screen's scale, without a view";
        EAGLView* before = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        director->setOpenGLView(before);
        const State early = state(director, before, enabled);

        EXPECT_EQ(asked.enabled, c.wantEnabled);
        EXPECT_EQ(early.enabled, c.wantEnabled);
        EXPECT_EQ(early.scale, asked.scale);
        EXPECT_EQ(early.viewScale, c.wantScale);
        EXPECT_EQ(early.viewScale, asked.viewScale);
        EXPECT_EQ(early.pixels, asked.pixels);
        EXPECT_TRUE(kmMat4AreEqual(&early.projection, &asked.projection));
        EXPECT_TRUE(kmMat4AreEqual(&early.modelview, &asked.modelview));
        before->layoutIfNeeded();
        EXPECT_EQ(before->surfaceSize(), CGSizeMake(320 * c.wantScale, 480 * c.wantScale));
    }
}

TEST_F(Director, ContentScaleSetBeforeTheViewReachesTheView) {
    // A scale set before the view exists is passed on when the view is attached, and layout then
    // sizes the surface to match.
    director->setContentScaleFactor(2);
    director->setOpenGLView(view);
    EXPECT_EQ(view->contentScaleFactor(), 2.0f);
    EXPECT_EQ(director->winSizeInPixels(), CGSizeMake(640, 960));
    view->layoutIfNeeded();
    EXPECT_EQ(view->surfaceSize(), CGSizeMake(640, 960));
}

TEST_F(Director, StatisticsText) {
    attach();
    director->runWithScene(RecScene::make("s", &log));
    director->setDisplayFPS(true);
    EXPECT_EQ(director->displayStats(), 1);
    // By the third frame, 3 frames in 0.12 s give 25 frames per second.
    frame(0.04);
    frame(0.04);
    EXPECT_EQ(director->statsText(), "") << "0.08 s accumulated";
    frame(0.04);
    EXPECT_NEAR(director->frameRate(), 25.0, 0.01);
    EXPECT_TRUE(std::regex_match(director->statsText(), std::regex(R"(25\.0 \d+\.\d)"))) << director->statsText();

    // In stats mode 2 the text is a single number with four decimals.
    director->setDisplayStats(2);
    clock.advance(0.01);
    director->drawScene();
    EXPECT_TRUE(std::regex_match(director->statsText(), std::regex(R"(\d\.\d{4})"))) << director->statsText();
    EXPECT_GE(director->millisecondsPerFrame(), 0.0f);
    EXPECT_GT(CCDirector::getAvailableMegaBytes(), 0.0);
    // Kilobytes are the available bytes divided by 1024.
    EXPECT_DOUBLE_EQ(CCDirector::getAvailableKiloBytes(), CCDirector::getAvailableBytes() / 1024);
}

TEST_F(Director, RunsAnEmptySceneHeadless) {
    director->setOpenGLView(view);
    director->setContentScaleFactor(2);
    view->layoutIfNeeded();
    director->runWithScene(CCScene::node());
    // 120 refreshes at the display period, plus the frame drawn on layout, make 121 frames.
    for (int i = 0; i < 120; ++i) {
        clock.advance(CADisplayLink::kRefreshPeriod);
        CADisplayLink::refreshAll(clock.now());
    }
    EXPECT_EQ(director->totalFrames(), 121u);
    EXPECT_EQ(director->runningScene()->contentSize(), CGSizeMake(320, 480));
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer()->defaultFrameBuffer());
    GLubyte px[4] = {1, 1, 1, 1};
    // Reads one pixel at 320, 480 in the 640 x 960 framebuffer. px starts non-zero, so a read that
    // writes nothing fails.
    glReadPixels(320, 480, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0] + px[1] + px[2], 0) << "cleared to black";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
