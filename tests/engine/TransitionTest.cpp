// Scene transitions run through the real director on a headless view with a
// fixed frame step: the order of the scenes' lifecycle calls, the frame of the
// hand-over, touch dispatch around it, where each transition starts and leaves
// the two scenes, and pixels mid-way through the slide and the colour fade.
#include "HeadlessDirectorTest.h"
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCLayer.h"
#include "CCProgressTimer.h"
#include "CCRenderTexture.h"
#include "CCSprite.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCTransition.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/EAGLView.h"
#include "PreconditionText.h"
#include "Support/CGPointExtension.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"

namespace {
using Log = std::vector<std::string>;


// A scene filled with one colour that logs its lifecycle calls.
class LogScene : public CCScene {
public:
    // Builds the scene: it initialises it, stores the name and log, and adds an opaque layer of
    // the given colour with no size given. The pixel checks read that layer as the whole scene's
    // colour. The result goes through ns_autorelease, so it stays alive only as long as something
    // else holds it or the fixture's pool has not drained.
    static LogScene* make(std::string name, Log* log, ccColor3B colour) {
        auto* s = new LogScene();
        s->init();
        s->name_ = std::move(name);
        s->log_ = log;
        s->addChild(CCLayerColor::layerWithColor(ccc4(colour.r, colour.g, colour.b, 255)));
        return ns_autorelease(s);
    }
    // The same with a band of another colour along the top, to tell up from down.
    static LogScene* make(std::string name, Log* log, ccColor3B colour, ccColor3B band) {
        LogScene* s = make(std::move(name), log, colour);
        // An 80-point-high band placed at y = 400 covers y 400 to 480 of the 480-high view, which
        // is where the checks at y = 460 look for the band colour.
        CCLayerColor* top = CCLayerColor::layerWithColor(ccc4(band.r, band.g, band.b, 255), 320, 80);
        top->setPosition(ccp(0, 400));
        s->addChild(top);
        return s;
    }
    // Each override logs before it calls the base class, so an entry records when the call
    // arrived, ahead of anything the base call does in turn.
    void onEnter() override {
        note("onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        note("onExit");
        CCScene::onExit();
    }
    // A cleanup entry appears only when a transition or the director sends cleanup, which tells a
    // replaced scene apart from one that was pushed.
    void cleanup() override {
        note("cleanup");
        CCScene::cleanup();
    }

private:
    // Scenes made without a log record nothing.
    void note(const char* what) {
        if (log_) log_->push_back(name_ + "." + what);
    }
    std::string name_;
    Log* log_ = nullptr;
};

// Thirty-two steps add up to exactly kDuration, so the frame on which the actions end is the same
// on every run.
constexpr float kStep = 1.0f / 64;  // exact in binary: frame counts do not drift
constexpr float kDuration = 0.5f;   // 32 steps

// Shared dispatcher flag: the transitions clear it while they hold the screen, and the checks read
// it after frames and after pools drain.
bool dispatching() { return CCTouchDispatcher::sharedDispatcher()->dispatchEvents(); }
}  // namespace

// Fixture in which scene A runs as the starting point and B waits, unentered, to be brought in by
// a transition.
class Transition : public HeadlessDirectorTest {
protected:
    // Dispatch is forced on first so that a flag left off elsewhere cannot leak in. A is made
    // running by one frame, then the log and frame count are cleared so every check counts frames
    // and calls from the point where A is already running.
    void SetUp() override {
        openView();
        view->layoutIfNeeded();
        CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);

        a = LogScene::make("A", &log, ccRED);
        b = LogScene::make("B", &log, ccGREEN);
        director->runWithScene(a);
        frame();
        log.clear();
        frames = 0;
    }
    // The view is closed before the pool drains, and the shared dispatcher flag and bundle path,
    // which outlive the fixture, are put back.
    void TearDown() override {
        closeView();
        pool.drain();
        CCTouchDispatcher::sharedDispatcher()->setDispatchEvents(true);
        ns::setBundlePath("");
    }

    void expectAFadeFromCleanPictures(ccColor3B running);

    // The fake clock moves by exactly one kStep before each draw, so every frame sees the same
    // time delta whatever the real time.
    void frame() {
        clock.advance(kStep);
        director->drawScene();
        ++frames;
    }
    // Frames until the scene runs; answers the frame count at that point (-1 when it never does).
    int runUntil(CCScene* scene, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            frame();
            if (director->runningScene() == scene) return frames;
        }
        return -1;
    }

    // Reads four bytes per pixel in rows of width pixels and drops the fourth. It needs readBack()
    // to have filled pixels first. Rows run from the bottom up, so y = 5 is near the bottom edge
    // and y = 475 near the top.
    ccColor3B at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // A per-channel tolerance of 12 absorbs rounding in the blends, for example 127 against the
    // 128 that half of 255 gives.
    static bool near(ccColor3B got, ccColor3B want, int tolerance = 12) {
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
    static std::string str(ccColor3B c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    // After a hand-over, each scene must be back at the identity pose: visible, at the origin,
    // unscaled, unrotated, and with a camera that is not dirty and whose eye sits at the default z
    // distance.
    static void expectReset(CCScene* s) {
        EXPECT_TRUE(s->visible());
        EXPECT_EQ(s->position().x, 0);
        EXPECT_EQ(s->position().y, 0);
        EXPECT_EQ(s->scaleX(), 1);
        EXPECT_EQ(s->scaleY(), 1);
        EXPECT_EQ(s->rotation(), 0);
        EXPECT_FALSE(s->camera()->dirty());
        float x, y, z;
        s->camera()->eyeX(&x, &y, &z);
        EXPECT_EQ(z, CCCamera::getZEye());
    }

    // Objects autoreleased in SetUp, such as a and b, live in this pool until TearDown drains it
    // or a check drains it early.
    NSAutoreleasePool pool;
    // The fake clock starts at 1000 and moves only through frame().
    ns::ScopedFakeClock clock{1000.0};
    Log log;
    LogScene* a = nullptr;
    LogScene* b = nullptr;
    // Frames since SetUp, counted by frame() and read by runUntil().
    int frames = 0;
};

// A nil scene, and the scene that is already running, are both refused with the given precondition
// text. Draining the pool afterwards then shows that a refused transition does not leave touch
// dispatch turned off.
TEST_F(Transition, RefusesANilOrTheRunningSceneAndLeavesTouchesOn) {
    EXPECT_EQ(preconditionText([&] { CCTransitionFade::transitionWithDuration(1, nullptr); }),
              "Argument scene must be non-nil");
    EXPECT_EQ(preconditionText([&] { CCTransitionSlideInB::transitionWithDuration(1, a); }),
              "Incoming scene must be different from the outgoing scene");
    pool.drain();
    EXPECT_TRUE(dispatching());
}

TEST_F(Transition, LifecycleCallsTheHandOverFrameAndTouchDispatch) {
    CCTransitionScene* t;
    {
        // The inner pool ends the transition's autorelease at the closing brace. The retain lets
        // it be inspected after the director has let go of it.
        NSAutoreleasePool inner;
        t = CCTransitionSlideInB::transitionWithDuration(kDuration, b);
        t->retain();
        // Touches go off as soon as the transition is constructed, not when it first draws.
        EXPECT_FALSE(dispatching()) << "off when made, before it runs";
        EXPECT_EQ(t->outScene(), a);
        EXPECT_EQ(t->inScene(), b);
        director->replaceScene(t);
    }

    std::map<int, Log> byFrame;
    std::vector<bool> dispatch;
    {
        NSAutoreleasePool inner;  // what the frames hand out goes with it
        // The loop stops on the frame where B becomes the running scene, so frames ends at the
        // hand-over. std::exchange moves each frame's entries out and empties the log for the next
        // frame. dispatch[f - 1] holds the flag after frame f.
        for (int i = 0; i < 60 && director->runningScene() != b; ++i) {
            frame();
            if (!log.empty()) byFrame[frames] = std::exchange(log, {});
            dispatch.push_back(dispatching());
        }
    }
    // Switch at frame 1; the actions' first step (t = 0) at 2; 32 steps of 1/64 s end
    // them at 34, where finish schedules the hand-over; the scheduler's new timer
    // fires at the next tick, 35, and the director switches in that same frame.
    const int handOver = 35;
    ASSERT_EQ(director->runningScene(), b);
    EXPECT_EQ(frames, handOver);
    // B enters on the first frame, and everything else happens in the hand-over frame, in the
    // order A exits, B finishes its entry, then A is cleaned up.
    const std::map<int, Log> want = {
        {1, {"B.onEnter"}},
        {handOver, {"A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup"}},
    };
    EXPECT_EQ(byFrame, want);
    // Touches stay off on every frame before the hand-over and are back on by its end.
    for (int f = 1; f < handOver; ++f) EXPECT_FALSE(dispatch[f - 1]) << "frame " << f;
    EXPECT_TRUE(dispatch.back());

    // A replaceScene transition sends cleanup to the outgoing scene.
    EXPECT_TRUE(t->isSendCleanupToScene());
    // A count of 1 means only the retain taken here is left.
    EXPECT_EQ(t->retainCount(), 1u) << "the director let go of the transition";
    expectReset(a);
    expectReset(b);
    t->release();

    // Nothing more happens to either scene afterwards.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(log.empty());
}

TEST_F(Transition, PushedTransitionLeavesTheOutgoingSceneUncleanedOnTheStack) {
    // A push keeps A on the scene stack under B, so A gets onExit but no cleanup, and the depth is
    // 2.
    CCTransitionScene* t = CCTransitionMoveInR::transitionWithDuration(kDuration, b);
    t->retain();
    director->pushScene(t);
    ASSERT_NE(runUntil(b), -1);
    EXPECT_EQ(log, (Log{"B.onEnter", "A.onExit", "B.onEnterTransitionDidFinish"}));
    EXPECT_FALSE(t->isSendCleanupToScene());
    EXPECT_EQ(director->sceneStackDepth(), 2u);
    t->release();

    log.clear();
    // Popping B brings A back in a single frame: B exits and is cleaned up, then A enters and
    // finishes entering.
    director->popScene();
    frame();
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(log, (Log{"B.onExit", "B.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish"}));
}

// Where a scene stands at one moment of a transition.
struct Pose {
    CGPoint position;
    float scale;
    float rotation;
    bool visible;
};

// One row of the pose table. inOnTop is the expected draw order, and an anchor with negative x
// skips the anchor checks.
struct StartCase {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    bool inOnTop;
    Pose inStart, outStart;
    Pose inLate, outLate;  // three quarters of the way
    CGPoint inAnchor;      // (-1, -1): not checked
    CGPoint outAnchor;
};

// Prints the case name in failure messages instead of the raw bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class TransitionTable : public Transition, public ::testing::WithParamInterface<StartCase> {
protected:
    static void expectPose(CCScene* s, const Pose& p) {
        EXPECT_NEAR(s->position().x, p.position.x, 1e-2);
        EXPECT_NEAR(s->position().y, p.position.y, 1e-2);
        EXPECT_NEAR(s->scaleX(), p.scale, 1e-4);
        EXPECT_NEAR(s->rotation(), p.rotation, 1e-2);
        EXPECT_EQ(s->visible(), p.visible);
    }
};

// The first frame switches to the transition and the second runs the actions' first step at t = 0.
// Twenty-four more steps of the 32 reach three quarters of the duration, and the poses are read
// there. Both scenes are then checked for the full lifecycle order, the reset pose and touches
// back on.
TEST_P(TransitionTable, StartAndLatePosesThenBothScenesReset) {
    const StartCase& k = GetParam();
    CCTransitionScene* t = k.make(b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->isInSceneOnTop(), k.inOnTop);
    director->replaceScene(t);
    frame();  // the switch: the transition enters and starts its actions
    frame();  // the actions' first step shows their start
    ASSERT_EQ(director->runningScene(), t);
    {
        SCOPED_TRACE("start, incoming");
        expectPose(b, k.inStart);
    }
    {
        SCOPED_TRACE("start, outgoing");
        expectPose(a, k.outStart);
    }
    if (k.inAnchor.x >= 0) {
        EXPECT_FLOAT_EQ(b->anchorPoint().x, k.inAnchor.x);
        EXPECT_FLOAT_EQ(b->anchorPoint().y, k.inAnchor.y);
        EXPECT_FLOAT_EQ(a->anchorPoint().x, k.outAnchor.x);
        EXPECT_FLOAT_EQ(a->anchorPoint().y, k.outAnchor.y);
    }
    EXPECT_FALSE(dispatching());

    // 24 / 32 = 0.75 of kDuration.
    for (int i = 0; i < 24; ++i) frame();
    {
        SCOPED_TRACE("three quarters, incoming");
        expectPose(b, k.inLate);
    }
    {
        SCOPED_TRACE("three quarters, outgoing");
        expectPose(a, k.outLate);
    }

    ASSERT_NE(runUntil(b), -1);
    EXPECT_EQ(log, (Log{"B.onEnter", "A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup"}));
    expectReset(a);
    expectReset(b);
    EXPECT_TRUE(dispatching());
}

// Negative x fails the x >= 0 test above, so rows that carry this value skip the anchor checks.
const CGPoint kNoAnchor{-1, -1};
// Ease-out of rate 2 at three quarters of the time.
const float kEased = std::sqrt(0.75f);
// kHome is the identity pose. kHidden is the same pose but invisible, as for the scene a flip or
// fade has not yet shown.
const Pose kHome{{0, 0}, 1, 0, true};
const Pose kHidden{{0, 0}, 1, 0, false};

// Every pose built here has rotation 0; only the RotoZoom row sets a rotation, and it does so
// directly.
Pose pose(float x, float y, float scale = 1, bool visible = true) { return {{x, y}, scale, 0, visible}; }

// The factories fix the duration at kDuration, so every row runs 32 frames of actions.
template <class T>
std::function<CCTransitionScene*(CCScene*)> plain() {
    return [](CCScene* s) { return T::transitionWithDuration(kDuration, s); };
}
template <class T>
std::function<CCTransitionScene*(CCScene*)> oriented(int orientation) {
    return [orientation](CCScene* s) { return T::transitionWithDuration(kDuration, s, orientation); };
}

// The generator names each instance after its case name so failures read, for example, SlideInB.
INSTANTIATE_TEST_SUITE_P(
    AllWithoutPictures, TransitionTable,
    ::testing::Values(
        // Spin and shrink over the first half, then the incoming scene spins back up.
        StartCase{"RotoZoom", plain<CCTransitionRotoZoom>(), true, pose(0, 0, 0.001f), kHome,
                  {{0, 0}, 0.5005f, -360, true}, {{0, 0}, 0.001f, 720, true}, {0.5f, 0.5f}, {0.5f, 0.5f}},
        StartCase{"JumpZoom", plain<CCTransitionJumpZoom>(), true, pose(320, 0, 0.5f), kHome, pose(0, 0, 0.5f),
                  pose(-320, 0, 0.5f), {0.5f, 0.5f}, {0.5f, 0.5f}},
        StartCase{"MoveInL", plain<CCTransitionMoveInL>(), true, pose(-320, 0), kHome, pose(-320 * (1 - kEased), 0),
                  kHome, kNoAnchor, kNoAnchor},
        StartCase{"MoveInR", plain<CCTransitionMoveInR>(), true, pose(320, 0), kHome, pose(320 * (1 - kEased), 0),
                  kHome, kNoAnchor, kNoAnchor},
        StartCase{"MoveInT", plain<CCTransitionMoveInT>(), true, pose(0, 480), kHome, pose(0, 480 * (1 - kEased)),
                  kHome, kNoAnchor, kNoAnchor},
        StartCase{"MoveInB", plain<CCTransitionMoveInB>(), true, pose(0, -480), kHome, pose(0, -480 * (1 - kEased)),
                  kHome, kNoAnchor, kNoAnchor},
        // The slides travel the window size less half a point, both scenes together.
        StartCase{"SlideInL", plain<CCTransitionSlideInL>(), false, pose(-319.5f, 0), kHome,
                  pose(-319.5f * (1 - kEased), 0), pose(319.5f * kEased, 0), kNoAnchor, kNoAnchor},
        StartCase{"SlideInR", plain<CCTransitionSlideInR>(), true, pose(319.5f, 0), kHome,
                  pose(319.5f * (1 - kEased), 0), pose(-319.5f * kEased, 0), kNoAnchor, kNoAnchor},
        StartCase{"SlideInT", plain<CCTransitionSlideInT>(), false, pose(0, 479.5f), kHome,
                  pose(0, 479.5f * (1 - kEased)), pose(0, -479.5f * kEased), kNoAnchor, kNoAnchor},
        StartCase{"SlideInB", plain<CCTransitionSlideInB>(), true, pose(0, -479.5f), kHome,
                  pose(0, -479.5f * (1 - kEased)), pose(0, 479.5f * kEased), kNoAnchor, kNoAnchor},
        StartCase{"ShrinkGrow", plain<CCTransitionShrinkGrow>(), true, pose(0, 0, 0.001f), kHome,
                  pose(0, 0, 0.001f + 0.999f * kEased), pose(0, 0, 1 - 0.99f * kEased), {2 / 3.0f, 0.5f},
                  {1 / 3.0f, 0.5f}},
        // The flips swap the scenes at the half.
        StartCase{"FlipX", oriented<CCTransitionFlipX>(kCCTransitionOrientationRightOver), true, kHidden, kHome,
                  kHome, kHidden, kNoAnchor, kNoAnchor},
        StartCase{"ZoomFlipAngular", oriented<CCTransitionZoomFlipAngular>(kCCTransitionOrientationLeftOver), true,
                  pose(0, 0, 0.5f, false), kHome, pose(0, 0, 0.75f), pose(0, 0, 0.5f, false), kNoAnchor, kNoAnchor},
        StartCase{"Fade", plain<CCTransitionFade>(), true, kHidden, kHome, kHome, kHidden, kNoAnchor, kNoAnchor}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Two frames reach t = 0 and eight more reach a quarter of the time, where sqrt(0.25) = 0.5 of
// 479.5 is 239.75. B is then at y = −239.75 and A at y = +239.75: both move up by the same amount.
TEST_F(Transition, SlideInFromTheBottomRaisesBothScenesTogether) {
    director->replaceScene(CCTransitionSlideInB::transitionWithDuration(kDuration, b));
    frame();  // switch
    frame();  // first step, t = 0
    for (int i = 0; i < 8; ++i) frame();
    // A quarter of the time: the ease-out (rate 2) has covered sqrt(0.25) of the way.
    const float travelled = 479.5f * 0.5f;
    EXPECT_NEAR(b->position().y, -479.5f + travelled, 1e-3);
    EXPECT_NEAR(a->position().y, travelled, 1e-3);
    EXPECT_EQ(a->position().x, 0);
    EXPECT_EQ(b->position().x, 0);

    // The incoming scene is drawn over the outgoing one, which shows above it.
    readBack();
    // int(−239.75 + 239.75 + 480) = 240, so the checks at 235 and 245 sit just below and just
    // above the seam.
    const int seam = int(-479.5f + travelled + 480);  // the incoming scene's top edge
    for (int x : {10, 160, 310}) {
        EXPECT_TRUE(near(at(x, 5), ccGREEN)) << str(at(x, 5));
        EXPECT_TRUE(near(at(x, seam - 5), ccGREEN)) << str(at(x, seam - 5));
        EXPECT_TRUE(near(at(x, seam + 5), ccRED)) << str(at(x, seam + 5));
        EXPECT_TRUE(near(at(x, 475), ccRED)) << str(at(x, 475));
    }

    // One frame after the hand-over, only B is drawn, so green is expected at both the top and the
    // bottom.
    ASSERT_NE(runUntil(b), -1);
    frame();
    readBack();
    EXPECT_TRUE(near(at(160, 475), ccGREEN)) << "only the incoming scene after the hand-over";
    EXPECT_TRUE(near(at(160, 5), ccGREEN));
}

TEST_F(Transition, FadeGoesThroughTheColourAndTakesItsLayerAway) {
    // The chosen colour starts with alpha 0, and leaving the colour out gives black.
    CCTransitionFade* t = CCTransitionFade::transitionWithDuration(kDuration, b, ccWHITE);
    EXPECT_EQ(t->color(), ccc4(255, 255, 255, 0));
    EXPECT_EQ(CCTransitionFade::transitionWithDuration(kDuration, b)->color(), ccc4(0, 0, 0, 0));
    t->retain();
    director->replaceScene(t);
    frame();
    // The fade layer exists once the first frame has entered the transition. At z order 2 it draws
    // over both scenes and starts fully clear.
    auto* layer = dynamic_cast<CCLayerColor*>(t->getChildByTag(kCCTransitionFadeTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->zOrder(), 2);
    EXPECT_EQ(layer->opacity(), 0);

    frame();  // t = 0
    // Eight steps are a quarter of the time and half of the first half. The layer is about half
    // opaque, so red under half white reads about (255, 128, 128), and B is still hidden.
    for (int i = 0; i < 8; ++i) frame();  // half of the first half: the outgoing scene half covered
    readBack();
    EXPECT_FALSE(b->visible());
    EXPECT_TRUE(near(at(160, 240), ccc3(255, 128, 128))) << str(at(160, 240));

    // Sixteen more steps reach three quarters. The scenes have swapped visibility and the white is
    // half faded off the green, giving about (128, 255, 128).
    for (int i = 0; i < 16; ++i) frame();  // half of the second half: the incoming scene half uncovered
    readBack();
    EXPECT_TRUE(b->visible());
    EXPECT_FALSE(a->visible());
    EXPECT_TRUE(near(at(160, 240), ccc3(128, 255, 128))) << str(at(160, 240));

    ASSERT_NE(runUntil(b), -1);
    // After the hand-over the transition no longer has a child with the fade tag.
    EXPECT_EQ(t->getChildByTag(kCCTransitionFadeTag), nullptr);
    t->release();
}

// A transition that is only constructed and then released, when the inner pool drains, turns
// touches back on as it goes.
TEST_F(Transition, ATransitionThatNeverRunsGivesTouchesBackWhenItGoes) {
    {
        NSAutoreleasePool inner;
        CCTransitionFade::transitionWithDuration(kDuration, b);
        EXPECT_FALSE(dispatching());
    }
    EXPECT_TRUE(dispatching());
}

// Both transitions are built and handed over before any frame is drawn.
TEST_F(Transition, OfTwoReplacementsInOneFrameOnlyTheLastRuns) {
    LogScene* c = LogScene::make("C", &log, ccBLUE);
    {
        NSAutoreleasePool inner;
        director->replaceScene(CCTransitionFade::transitionWithDuration(kDuration, b));
        director->replaceScene(CCTransitionSlideInL::transitionWithDuration(kDuration, c));
    }
    // The first transition is gone without ever being entered; the second still holds touches off.
    EXPECT_FALSE(dispatching());
    frame();
    EXPECT_EQ(log, Log{"C.onEnter"});
    EXPECT_FALSE(dispatching());

    log.clear();
    ASSERT_NE(runUntil(c), -1);
    EXPECT_TRUE(dispatching());
    // The log was cleared after C entered, so only the hand-over entries remain, with A as the
    // outgoing scene of the slide.
    EXPECT_EQ(log, (Log{"A.onExit", "C.onEnterTransitionDidFinish", "A.cleanup"}));
}

// Ending the director ten frames in, before the transition finishes, and then draining the pool
// still brings touch dispatch back.
TEST_F(Transition, EndingTheDirectorMidWayGivesTouchesBack) {
    director->replaceScene(CCTransitionShrinkGrow::transitionWithDuration(kDuration, b));
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_FALSE(dispatching());
    CCDirector::purgeSharedDirector();
    pool.drain();
    EXPECT_TRUE(dispatching());
}

// --- flips ---------------------------------------------------------------------

namespace {
// One orbit of a flip: zenith, its change and azimuth, in degrees.
struct Orbit {
    float angleZ, deltaAngleZ, angleX;
};

struct FlipCase {
    const char* name;
    std::function<CCTransitionScene*(CCScene*, int)> make;
    int orientation;
    Orbit in, out;
    bool zoom;
};

void PrintTo(const FlipCase& c, std::ostream* os) { *os << c.name; }

template <class T>
std::function<CCTransitionScene*(CCScene*, int)> flipMaker() {
    return [](CCScene* s, int o) { return T::transitionWithDuration(kDuration, s, o); };
}

// Where a radius-1 orbit puts the eye half-way through, in units of the eye distance.
std::array<float, 3> halfWayEye(const Orbit& o) {
    const float rad = 3.1415927f / 180;
    const float za = (o.angleZ + o.deltaAngleZ / 2) * rad, xa = o.angleX * rad;
    return {std::sin(za) * std::cos(xa), std::sin(za) * std::sin(xa), std::cos(za)};
}

// Dividing by the default eye distance turns the camera's eye into the unit-radius point that
// halfWayEye computes.
void expectEye(CCScene* s, const Orbit& o) {
    float x, y, z;
    s->camera()->eyeX(&x, &y, &z);
    const std::array<float, 3> want = halfWayEye(o);
    const float unit = CCCamera::getZEye();
    EXPECT_NEAR(x / unit, want[0], 1e-3);
    EXPECT_NEAR(y / unit, want[1], 1e-3);
    EXPECT_NEAR(z / unit, want[2], 1e-3);
}
}  // namespace

class TransitionFlip : public Transition, public ::testing::WithParamInterface<FlipCase> {};

// A quarter of the total time is half of the outgoing scene's orbit, and three quarters is half of
// the incoming scene's orbit. The zoom variants hold the scene that is not turning at scale 0.5.
TEST_P(TransitionFlip, TurnsTheScenesByTheOrientationAndRestoresTheirCameras) {
    const FlipCase& k = GetParam();
    // The cast fails, and the assertion stops the case, if the factory returns a transition
    // without an orientation.
    auto* t = dynamic_cast<CCTransitionSceneOriented*>(k.make(b, k.orientation));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->orientation(), k.orientation);
    director->replaceScene(t);
    frame();  // the switch
    frame();  // t = 0

    // A quarter of the way: the outgoing scene half turned away, the incoming one hidden.
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_FALSE(b->visible());
    EXPECT_TRUE(a->visible());
    {
        SCOPED_TRACE("outgoing");
        expectEye(a, k.out);
    }
    EXPECT_FLOAT_EQ(b->scaleX(), k.zoom ? 0.5f : 1.0f);

    // Three quarters: they swapped, and the incoming scene is half turned in.
    for (int i = 0; i < 16; ++i) frame();
    EXPECT_TRUE(b->visible());
    EXPECT_FALSE(a->visible());
    EXPECT_NEAR(a->scaleX(), k.zoom ? 0.5f : 1.0f, 1e-6);
    {
        SCOPED_TRACE("incoming");
        expectEye(b, k.in);
    }

    // Once B runs, both cameras are reset and the view is plain green from the centre to a corner,
    // so no turn is left on the incoming scene.
    ASSERT_NE(runUntil(b), -1);
    expectReset(a);
    expectReset(b);
    frame();
    readBack();
    EXPECT_TRUE(near(at(160, 240), ccGREEN)) << "the incoming scene, unturned: " << str(at(160, 240));
    EXPECT_TRUE(near(at(5, 5), ccGREEN)) << str(at(5, 5));
}

INSTANTIATE_TEST_SUITE_P(
    AllFlips, TransitionFlip,
    ::testing::Values(
        FlipCase{"FlipXRightOver", flipMaker<CCTransitionFlipX>(), kCCTransitionOrientationRightOver,
                 {270, 90, 0}, {0, 90, 0}, false},
        FlipCase{"FlipXLeftOver", flipMaker<CCTransitionFlipX>(), kCCTransitionOrientationLeftOver,
                 {90, -90, 0}, {0, -90, 0}, false},
        FlipCase{"FlipYUpOver", flipMaker<CCTransitionFlipY>(), kCCTransitionOrientationUpOver,
                 {270, 90, 90}, {0, 90, 90}, false},
        FlipCase{"FlipYDownOver", flipMaker<CCTransitionFlipY>(), kCCTransitionOrientationDownOver,
                 {90, -90, 90}, {0, -90, 90}, false},
        FlipCase{"FlipAngularRightOver", flipMaker<CCTransitionFlipAngular>(), kCCTransitionOrientationRightOver,
                 {270, 90, -45}, {0, 90, 45}, false},
        FlipCase{"FlipAngularLeftOver", flipMaker<CCTransitionFlipAngular>(), kCCTransitionOrientationLeftOver,
                 {90, -90, -45}, {0, -90, 45}, false},
        FlipCase{"ZoomFlipXRightOver", flipMaker<CCTransitionZoomFlipX>(), kCCTransitionOrientationRightOver,
                 {270, 90, 0}, {0, 90, 0}, true},
        FlipCase{"ZoomFlipXLeftOver", flipMaker<CCTransitionZoomFlipX>(), kCCTransitionOrientationLeftOver,
                 {90, -90, 0}, {0, -90, 0}, true},
        FlipCase{"ZoomFlipYUpOver", flipMaker<CCTransitionZoomFlipY>(), kCCTransitionOrientationUpOver,
                 {270, 90, 90}, {0, 90, 90}, true},
        FlipCase{"ZoomFlipYDownOver", flipMaker<CCTransitionZoomFlipY>(), kCCTransitionOrientationDownOver,
                 {90, -90, 90}, {0, -90, 90}, true},
        FlipCase{"ZoomFlipAngularRightOver", flipMaker<CCTransitionZoomFlipAngular>(),
                 kCCTransitionOrientationRightOver, {270, 90, -45}, {0, 90, 45}, true},
        FlipCase{"ZoomFlipAngularLeftOver", flipMaker<CCTransitionZoomFlipAngular>(),
                 kCCTransitionOrientationLeftOver, {90, -90, -45}, {0, -90, 45}, true}),
    [](const ::testing::TestParamInfo<FlipCase>& info) { return std::string(info.param.name); });

// --- transitions through pictures ----------------------------------------------

TEST_F(Transition, CrossFadeShowsStillPicturesBlendedAndHandsOverOnTime) {
    // The outgoing scene has a blue band on top, to see that the pictures stand upright.
    LogScene* c = LogScene::make("C", &log, ccRED, ccBLUE);
    // C replaces A and runs after one frame. The log and frame count are cleared again, so the
    // hand-over frame is counted from C.
    director->replaceScene(c);
    frame();
    // A white 40 × 40 square at B's origin. It is moved after the pictures are taken, to show that
    // the fade draws those pictures and not the live scene.
    CCLayerColor* mover = CCLayerColor::layerWithColor(ccc4(255, 255, 255, 255), 40, 40);
    b->addChild(mover);
    log.clear();
    frames = 0;

    CCTransitionCrossFade* t = CCTransitionCrossFade::transitionWithDuration(kDuration, b);
    t->retain();
    EXPECT_FALSE(dispatching());
    director->replaceScene(t);
    // The frame that enters the incoming scene, then one picture a frame: the
    // outgoing scene stays as it is until the fade starts.
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_EQ(log, Log{"B.onEnter"});
        EXPECT_EQ(t->getChildByTag(kCCTransitionFadeTag), nullptr) << "frame " << i;
        readBack();
        EXPECT_TRUE(near(at(160, 240), ccRED)) << "frame " << i << ": " << str(at(160, 240));
        EXPECT_TRUE(near(at(160, 460), ccBLUE)) << "frame " << i << ": " << str(at(160, 460));
    }
    frame();
    auto* layer = dynamic_cast<CCLayerColor*>(t->getChildByTag(kCCTransitionFadeTag));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->zOrder(), 2);
    // Index 0 is B's picture, added with one-and-one blending. Index 1 is C's picture, drawn over
    // it with standard alpha, so its opacity sets the mix.
    ASSERT_EQ(layer->children()->count(), 2u);
    auto* inPicture = static_cast<CCRenderTexture*>(layer->children()->objectAtIndex(0));
    auto* outPicture = static_cast<CCRenderTexture*>(layer->children()->objectAtIndex(1));
    EXPECT_EQ(inPicture->sprite()->blendFunc(), (ccBlendFunc{GL_ONE, GL_ONE}));
    EXPECT_EQ(outPicture->sprite()->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));

    // The incoming scene's content moves now; its picture does not.
    mover->setPosition(ccp(200, 200));
    frame();  // t = 0
    // Sixteen steps are half the duration, and 255 × 0.5 truncates to 127.
    for (int i = 0; i < 16; ++i) frame();
    EXPECT_EQ(outPicture->sprite()->opacity(), 127);
    readBack();
    // C at half alpha over B gives red (128, 127, 0) and band (0, 127, 128). Over the square as it
    // was photographed at (20, 20) the result is (255, 127, 127). At (220, 220), where the square
    // has moved, the picture still shows green.
    const ccColor3B redOverGreen{128, 127, 0}, blueOverGreen{0, 127, 128}, redOverWhite{255, 127, 127};
    EXPECT_TRUE(near(at(160, 240), redOverGreen)) << str(at(160, 240));
    EXPECT_TRUE(near(at(160, 460), blueOverGreen)) << str(at(160, 460));
    EXPECT_TRUE(near(at(20, 20), redOverWhite)) << "picture taken at the start: " << str(at(20, 20));
    EXPECT_TRUE(near(at(220, 220), redOverGreen)) << str(at(220, 220));
    EXPECT_FALSE(dispatching());

    const int handOver = runUntil(b);
    // Thirty-seven is the 35 frames of a plain transition plus the two frames taken up by the
    // pictures.
    EXPECT_EQ(handOver, 37) << "the whole duration after the pictures";
    EXPECT_EQ(log, (Log{"B.onEnter", "C.onExit", "B.onEnterTransitionDidFinish", "C.cleanup"}));
    EXPECT_TRUE(dispatching());
    EXPECT_EQ(t->getChildByTag(kCCTransitionFadeTag), nullptr);
    expectReset(b);
    expectReset(c);
    t->release();

    frame();
    readBack();
    // Once the fade is over the live B is drawn, so the square shows at its new position.
    EXPECT_TRUE(near(at(160, 240), ccGREEN)) << "the live incoming scene: " << str(at(160, 240));
    EXPECT_TRUE(near(at(220, 220), ccWHITE)) << str(at(220, 220));
}

// Cross-fades from the running scene (all `running`) to a scene that is empty
// but for a white square: its picture must hold nothing else.
void Transition::expectAFadeFromCleanPictures(ccColor3B running) {
    // An empty scene with only the white square. Its picture must be black everywhere else, so
    // anything left from an earlier picture would show through.
    CCScene* empty = CCScene::node();
    empty->addChild(CCLayerColor::layerWithColor(ccc4(255, 255, 255, 255), 40, 40));
    director->replaceScene(CCTransitionCrossFade::transitionWithDuration(kDuration, empty));
    for (int i = 0; i < 3 + 16; ++i) frame();  // the pictures, then half the fade
    readBack();
    // Half the running colour over black; for green that is (0, 127, 0). Over the white square 127
    // is added to each channel, giving (127, 254, 127).
    const ccColor3B overNothing{uint8_t(running.r / 2), uint8_t(running.g / 2), uint8_t(running.b / 2)};
    const ccColor3B overWhite{uint8_t(127 + running.r / 2), uint8_t(127 + running.g / 2), uint8_t(127 + running.b / 2)};
    EXPECT_TRUE(near(at(160, 240), overNothing)) << "nothing left of an earlier picture: " << str(at(160, 240));
    EXPECT_TRUE(near(at(160, 460), overNothing)) << str(at(160, 460));
    EXPECT_TRUE(near(at(20, 20), overWhite)) << str(at(20, 20));
    ASSERT_GT(runUntil(empty), 0);
}

TEST_F(Transition, ACrossFadeAfterAnotherStartsFromCleanPictures) {
    LogScene* c = LogScene::make("C", &log, ccRED, ccBLUE);
    director->replaceScene(c);
    frame();
    director->replaceScene(CCTransitionCrossFade::transitionWithDuration(kDuration, b));
    // The first cross-fade must finish before the second starts, so the second reuses pictures
    // made earlier.
    ASSERT_GT(runUntil(b), 0);
    expectAFadeFromCleanPictures(ccGREEN);
}

TEST_F(Transition, CrossFadePicturesMadeAheadAreMadeOnceAndStartClean) {
    // The first call reports that one of the two pictures still had to be made. Later calls report
    // that there is nothing left to do.
    EXPECT_TRUE(CCTransitionCrossFade::prepareSharedPicture()) << "one of two made, one missing";
    EXPECT_FALSE(CCTransitionCrossFade::prepareSharedPicture()) << "both made";
    EXPECT_FALSE(CCTransitionCrossFade::prepareSharedPicture()) << "nothing left to make";
    // A is still running, so the fade starts from red.
    expectAFadeFromCleanPictures(ccRED);
}

// A radial case: its factory and the sweep direction it should produce.
struct RadialTransitionCase {
    const char* name;
    std::function<CCTransitionScene*(CCScene*)> make;
    bool clockwise;
};

void PrintTo(const RadialTransitionCase& c, std::ostream* os) { *os << c.name; }

class TransitionRadial : public Transition, public ::testing::WithParamInterface<RadialTransitionCase> {};

// The outgoing picture is drawn through a radial progress timer that sweeps it away around the
// centre while the live incoming scene shows beneath it.
TEST_P(TransitionRadial, WipesTheOutgoingPictureAroundTheCentre) {
    const RadialTransitionCase& k = GetParam();
    LogScene* c = LogScene::make("C", &log, ccRED, ccBLUE);
    director->replaceScene(c);
    frame();
    log.clear();

    CCTransitionScene* t = k.make(b);
    t->retain();
    EXPECT_FALSE(t->isInSceneOnTop());
    director->replaceScene(t);
    frame();
    auto* wipe = dynamic_cast<CCProgressTimer*>(t->getChildByTag(kCCTransitionRadialTag));
    ASSERT_NE(wipe, nullptr);
    EXPECT_EQ(wipe->zOrder(), 2);
    EXPECT_EQ(wipe->type(), kCCProgressTimerTypeRadial);
    // The timer's reverse flag is set for the clockwise transition and clear for the
    // counter-clockwise one. flipY keeps the picture upright, which the check at y = 460 confirms.
    EXPECT_EQ(wipe->reverseDirection(), k.clockwise);
    EXPECT_TRUE(wipe->sprite()->flipY());
    // C is hidden once its picture stands in for it, while B is drawn live beneath.
    EXPECT_FALSE(c->visible()) << "only its picture is drawn";
    EXPECT_TRUE(b->visible());

    frame();  // t = 0
    readBack();
    EXPECT_TRUE(near(at(80, 240), ccRED)) << str(at(80, 240));
    EXPECT_TRUE(near(at(240, 240), ccRED)) << str(at(240, 240));
    EXPECT_TRUE(near(at(160, 460), ccBLUE)) << "upright: " << str(at(160, 460));

    // Sixteen steps are half the time, and the sweep is at 50 percent.
    for (int i = 0; i < 16; ++i) frame();
    EXPECT_NEAR(wipe->percentage(), 50, 1e-3);
    readBack();
    // Half the picture is left: the half the sweep has not reached yet.
    const ccColor3B left = k.clockwise ? ccRED : ccGREEN, right = k.clockwise ? ccGREEN : ccRED;
    EXPECT_TRUE(near(at(80, 240), left)) << str(at(80, 240));
    EXPECT_TRUE(near(at(240, 240), right)) << str(at(240, 240));
    EXPECT_TRUE(near(at(k.clockwise ? 80 : 240, 460), ccBLUE)) << str(at(k.clockwise ? 80 : 240, 460));

    ASSERT_NE(runUntil(b), -1);
    EXPECT_EQ(log, (Log{"B.onEnter", "C.onExit", "B.onEnterTransitionDidFinish", "C.cleanup"}));
    // After the hand-over the transition no longer has a child with the radial tag.
    EXPECT_EQ(t->getChildByTag(kCCTransitionRadialTag), nullptr);
    expectReset(b);
    expectReset(c);
    EXPECT_TRUE(dispatching());
    t->release();
}

// Two instances, named after their direction, one for each radial transition.
INSTANTIATE_TEST_SUITE_P(
    BothWays, TransitionRadial,
    ::testing::Values(
        RadialTransitionCase{"CounterClockwise",
                   [](CCScene* s) { return CCTransitionRadialCCW::transitionWithDuration(kDuration, s); }, false},
        RadialTransitionCase{"Clockwise",
                   [](CCScene* s) { return CCTransitionRadialCW::transitionWithDuration(kDuration, s); }, true}),
    [](const ::testing::TestParamInfo<RadialTransitionCase>& info) { return std::string(info.param.name); });
