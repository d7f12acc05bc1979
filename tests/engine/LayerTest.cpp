// Layers: registration with the touch dispatcher and the accelerometer over
// the stage lifecycle, the colour layer's geometry and colours, the gradient's
// corner colours, and the multiplex's switching.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CCDirector.h"
#include "CCLayer.h"
#include "CCScheduler.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/EAGLView.h"
#include "PreconditionText.h"
#include "ccGLStateCache.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"
#include "foundation/Clock.h"

namespace {

// A layer that takes single touches, as menus do.
class TargetedLayer : public CCLayer, public CCTouchEndedDelegate {
public:
    static TargetedLayer* make() {
        auto* l = new TargetedLayer();
        l->init();
        return ns_autorelease(l);
    }
    void registerWithTouchDispatcher() override {
        CCTouchDispatcher::sharedDispatcher()->addTargetedDelegate(this, -128, true);
    }
    bool ccTouchBegan(UITouch*, UIEvent*) override {
        ++began;
        return true;
    }
    void ccTouchEnded(UITouch*, UIEvent*) override { ++ended; }
    int began = 0, ended = 0;
};

class TiltLayer : public CCLayer {
public:
    static TiltLayer* make() {
        auto* l = new TiltLayer();
        l->init();
        return ns_autorelease(l);
    }
    void accelerometer(UIAccelerometer*, UIAcceleration* a) override { readings.push_back(a->x()); }
    void tick(float) {}
    std::vector<double> readings;
};

bool near(const ccColor4F& a, const ccColor4F& b) {
    const float e = 1e-4f;
    return std::fabs(a.r - b.r) < e && std::fabs(a.g - b.g) < e && std::fabs(a.b - b.b) < e &&
           std::fabs(a.a - b.a) < e;
}

std::string str(const ccColor4F& c) {
    return ns::format("(%.4f, %.4f, %.4f, %.4f)", c.r, c.g, c.b, c.a);
}
}  // namespace

class LayerBase : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setBundlePath(std::string(ZC_TEST_DATA_DIR) + "/../../resources/shaders");
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        ccGLStateResetVertexAttribs();
        CCShaderCache::purgeSharedShaderCache();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
    }
    void TearDown() override {
        CCDirector::purgeSharedDirector();
        dispatcher->removeAllDelegates();
        UIAccelerometer::sharedAccelerometer()->setDelegate(nullptr);
        pool.drain();
        ns::setBundlePath("");
    }
    std::vector<NSObject*> standardDelegates() const {
        std::vector<NSObject*> out;
        for (CCTouchHandler* h : dispatcher->standardHandlers()->as<CCTouchHandler>()) out.push_back(h->delegate());
        return out;
    }

    NSAutoreleasePool pool;
    ns::ScopedFakeClock clock{1000.0};
    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
    CCTouchDispatcher* dispatcher = nullptr;
};

// --- CCLayer

class Layer : public LayerBase {};

// Builds a layer through the shared director, so its size comes from the 320x480 view set in SetUp
// and its anchor in points is half that size: (160, 240).
TEST_F(Layer, CoversTheWindowAroundItsCentre) {
    CCLayer* layer = CCLayer::node();
    EXPECT_EQ(layer->contentSize(), CGSizeMake(320, 480));
    EXPECT_EQ(layer->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_EQ(layer->anchorPointInPoints(), CGPointMake(160, 240));
    EXPECT_FALSE(layer->isRelativeAnchorPoint());
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());

    // Purging the director leaves a new layer no window to size itself from, so the second node
    // gets a zero size.
    CCDirector::purgeSharedDirector();
    EXPECT_EQ(CCLayer::node()->contentSize(), CGSizeZero) << "no director, no window";
}

TEST_F(Layer, IsATouchDelegateFromEnterToExitWhileTouchIsOn) {
    // Creates the parent with new rather than node(), so no autorelease pool holds it and its
    // retain count shows the test's own reference alone.
    auto owned = [] {
        auto* l = new CCLayer();
        l->init();
        return l;
    };
    CCLayer* parent = owned();
    CCLayer* child = CCLayer::node();
    CCLayer* quiet = CCLayer::node();
    parent->addChild(child);
    parent->addChild(quiet);
    parent->setIsTouchEnabled(true);
    child->setIsTouchEnabled(true);
    // Before onEnter the touch switch is only a flag; nothing is added to the dispatcher until the
    // layer runs.
    EXPECT_EQ(dispatcher->findHandler(parent), nullptr) << "not running: the switch is only stored";

    // onEnter registers the parent and its touch-enabled child; the quiet child stays out because
    // its switch is still off.
    parent->onEnter();
    pool.drain();  // the handlers now live in the dispatcher's lists only
    EXPECT_EQ(standardDelegates(), (std::vector<NSObject*>{child, parent})) << "children of equal priority first";
    EXPECT_EQ(dispatcher->findHandler(parent)->priority(), 0);
    // Two references: the test's own from new, and the dispatcher's handler for the running layer.
    EXPECT_EQ(parent->retainCount(), 2u) << "the dispatcher keeps it alive on stage";

    child->setIsTouchEnabled(false);
    EXPECT_EQ(standardDelegates(), std::vector<NSObject*>{parent}) << "switched off while running: removed at once";
    // Switching a running child on registers it at once; it is expected ahead of the parent, like
    // the first child.
    quiet->setIsTouchEnabled(true);
    EXPECT_EQ(standardDelegates(), (std::vector<NSObject*>{quiet, parent}));

    parent->onExit();
    EXPECT_TRUE(standardDelegates().empty());
    // onExit removes the handler, so the count falls back to the test's single reference, which is
    // then released.
    EXPECT_EQ(parent->retainCount(), 1u);
    parent->release();
}

TEST_F(Layer, SubclassesCanRegisterAsTargetedDelegates) {
    // The overridden registerWithTouchDispatcher replaces the default registration, so the handler
    // found should be targeted, with its priority and swallowing flag.
    TargetedLayer* layer = TargetedLayer::make();
    layer->setIsTouchEnabled(true);
    layer->onEnter();
    auto* handler = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(layer));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->priority(), -128);
    EXPECT_TRUE(handler->swallowsTouches());

    // The touch is made with new and released at the end; sending it through the view checks that
    // the view's events reach the targeted layer.
    auto* touch = new UITouch(view, CGPointMake(5, 5), 0);
    view->touchesBegan({touch}, nullptr);
    view->touchesEnded({touch}, nullptr);
    EXPECT_EQ(layer->began, 1);
    EXPECT_EQ(layer->ended, 1);
    layer->onExit();
    EXPECT_EQ(dispatcher->findHandler(layer), nullptr);
    touch->release();
}

TEST_F(Layer, TheDefaultTargetedCallbackMustBeOverridden) {
    // A plain CCLayer is registered by hand as a targeted delegate, so the dispatcher calls
    // CCLayer's own ccTouchBegan.
    CCLayer* layer = CCLayer::node();
    dispatcher->addTargetedDelegate(layer, 0, false);
    auto* touch = new UITouch(view, CGPointMake(5, 5), 0);
    EXPECT_EQ(preconditionText([&] { dispatcher->touchesBegan({touch}, nullptr); }), "Layer#ccTouchBegan override me");
    // After the precondition fails inside dispatch, the dispatcher must not stay locked, or later
    // touches and registrations would be affected.
    EXPECT_FALSE(dispatcher->locked());
    touch->release();
}

TEST_F(Layer, ListensToTheAccelerometerOnlyAfterTheIncomingTransition) {
    UIAccelerometer* accelerometer = UIAccelerometer::sharedAccelerometer();
    TiltLayer* layer = TiltLayer::make();
    layer->setIsAccelerometerEnabled(true);
    // The accelerometer switch, like the touch switch, is only stored while the layer is not
    // running.
    EXPECT_EQ(accelerometer->delegate(), nullptr) << "not running";

    layer->onEnter();
    // onEnter alone is not enough: the delegate is set only once the incoming transition finishes.
    EXPECT_EQ(accelerometer->delegate(), nullptr);
    layer->onEnterTransitionDidFinish();
    EXPECT_EQ(accelerometer->delegate(), layer);

    auto* reading = new UIAcceleration(0.25, 0, -1, 0);
    // The layer records only the x value of each reading, so 0.25 is the whole expected record.
    accelerometer->deliver(reading);
    EXPECT_EQ(layer->readings, std::vector<double>{0.25});

    layer->setIsAccelerometerEnabled(false);
    EXPECT_EQ(accelerometer->delegate(), nullptr) << "switched off while running";
    layer->setIsAccelerometerEnabled(true);
    EXPECT_EQ(accelerometer->delegate(), layer) << "switched on while running";

    // After onExit the delegate is cleared, so delivering the same reading again leaves the record
    // at one entry.
    layer->onExit();
    EXPECT_EQ(accelerometer->delegate(), nullptr);
    accelerometer->deliver(reading);
    EXPECT_EQ(layer->readings.size(), 1u);
    reading->release();
}

// --- CCLayerColor

class LayerColor : public LayerBase {};

TEST_F(LayerColor, PlainInitIsTransparentBlackOfSizeZero) {
    // A layer made with plain init skips the window sizing and colour setup; every field keeps its
    // zero value except the blend function and the shader.
    CCLayerColor* layer = CCLayerColor::node();
    EXPECT_EQ(layer->contentSize(), CGSizeZero);
    EXPECT_EQ(layer->color(), ccBLACK);
    EXPECT_EQ(layer->opacity(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->squareVertices()[i].x, 0);
        EXPECT_EQ(layer->squareVertices()[i].y, 0);
        EXPECT_TRUE(near(layer->squareColors()[i], {0, 0, 0, 0}));
    }
    // The blend function is standard alpha blending, and the shader is the position-colour program
    // from the cache purged in SetUp.
    EXPECT_EQ(layer->blendFunc(), (ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(layer->shaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
}

TEST_F(LayerColor, SizeChangesMoveTheVertices) {
    // Flattens the four vertices as x, y pairs in the order bottom-left, bottom-right, top-left,
    // top-right. A width w and height h therefore read 0,0, w,0, 0,h, w,h.
    auto corners = [](CCLayerColor* l) {
        std::vector<float> v;
        for (int i = 0; i < 4; ++i) {
            v.push_back(l->squareVertices()[i].x);
            v.push_back(l->squareVertices()[i].y);
        }
        return v;
    };
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(10, 20, 30, 40));
    EXPECT_EQ(layer->contentSize(), CGSizeMake(320, 480)) << "window-sized";
    EXPECT_EQ(corners(layer), (std::vector<float>{0, 0, 320, 0, 0, 480, 320, 480}));

    // changeWidth only moves the right-hand x values and leaves the heights as they were.
    layer->changeWidth(100);
    EXPECT_EQ(layer->contentSize(), CGSizeMake(100, 480));
    EXPECT_EQ(corners(layer), (std::vector<float>{0, 0, 100, 0, 0, 480, 100, 480})) << "heights untouched";
    layer->changeHeight(50);
    EXPECT_EQ(corners(layer), (std::vector<float>{0, 0, 100, 0, 0, 50, 100, 50}));
    // The two-argument form sets width and height together, and the anchor in points follows at
    // half the size: (3.5, 4).
    layer->changeWidth(7, 8);
    EXPECT_EQ(corners(layer), (std::vector<float>{0, 0, 7, 0, 0, 8, 7, 8}));
    EXPECT_EQ(layer->anchorPointInPoints(), CGPointMake(3.5f, 4));

    CCLayerColor* sized = CCLayerColor::layerWithColor(ccc4(0, 0, 0, 255), 30, 40);
    EXPECT_EQ(corners(sized), (std::vector<float>{0, 0, 30, 0, 0, 40, 30, 40}));
}

TEST_F(LayerColor, ColourAndOpacityGoToEveryVertex) {
    // Vertex colours are bytes divided by 255: 255 gives 1, 51 gives 0.2, and an opacity of 102
    // gives alpha 0.4.
    CCLayerColor* layer = CCLayerColor::layerWithColor(ccc4(255, 0, 51, 102), 10, 10);
    EXPECT_EQ(layer->color(), ccc3(255, 0, 51));
    EXPECT_EQ(layer->opacity(), 102);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(layer->squareColors()[i], {1, 0, 0.2f, 0.4f}));
    // Each setter rewrites all four vertex colours; the second loop checks the green and full
    // opacity reached every corner.
    layer->setColor(ccc3(0, 255, 0));
    layer->setOpacity(255);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(layer->squareColors()[i], {0, 1, 0, 1}));
}

// --- CCLayerGradient

struct GradientCase {
    const char* name;
    // Passed to setVector; only its direction counts, as the long-vector case shows.
    CGPoint vector;
    // Passed to setCompressedInterpolation; it changes the factors only for the downward vector
    // among these cases.
    bool compressed;
    float factors[4];  // bottom-left, bottom-right, top-left, top-right: 1 start colour, 0 end colour
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const GradientCase& c, std::ostream* os) { *os << c.name; }

class LayerGradient : public LayerBase, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(LayerGradient, CornerColoursFollowTheVector) {
    const GradientCase& k = GetParam();
    // Start white, end black: a vertex's red is its factor. Start and end
    // opacities 1 and 0 at layer opacity 0.5: its alpha is half its factor.
    CCLayerGradient* layer = CCLayerGradient::layerWithColor(ccc4(255, 255, 255, 255), ccc4(0, 0, 0, 0));
    layer->setOpacity(0);  // every setter recomputes; the last ones decide
    layer->setCompressedInterpolation(k.compressed);
    layer->setVector(k.vector);
    layer->setOpacity(255);
    layer->setStartOpacity(255);
    layer->setEndOpacity(0);
    layer->setOpacity(127);
    const float half = 127 / 255.0f;
    const char* corner[] = {"bottom-left", "bottom-right", "top-left", "top-right"};
    for (int i = 0; i < 4; ++i) {
        const float f = k.factors[i];
        // Example: in the DiagonalCompressed case top-left has factor 0.5, so the expected colour
        // is (0.5, 0.5, 0.5, about 0.249).
        ccColor4F want{f, f, f, half * f};
        EXPECT_TRUE(near(layer->squareColors()[i], want))
            << corner[i] << ": " << str(layer->squareColors()[i]) << " want " << str(want);
    }
}

constexpr float kGradientTop = 0.85355339f, kGradientBottom = 0.14644661f;  // (sqrt2 +- 1) / (2 sqrt2)

// With vector (0, -1) the top corners take the start colour and the bottom corners the end colour.
// With (1, 1) bottom-left is the start, top-right the end, and the other two sit halfway. With (2,
// 1) the factors come out 1, 1/3, 2/3 and 0. A zero vector leaves all four at the start colour.
INSTANTIATE_TEST_SUITE_P(
    Directions, LayerGradient,
    ::testing::Values(GradientCase{"DownCompressed", {0, -1}, true, {0, 0, 1, 1}},
                      GradientCase{"DownUncompressed", {0, -1}, false,
                                   {kGradientBottom, kGradientBottom, kGradientTop, kGradientTop}},
                      GradientCase{"DiagonalCompressed", {1, 1}, true, {1, 0.5f, 0.5f, 0}},
                      GradientCase{"DiagonalUncompressed", {1, 1}, false, {1, 0.5f, 0.5f, 0}},
                      GradientCase{"SteepCompressed", {2, 1}, true, {1, 1 / 3.0f, 2 / 3.0f, 0}},
                      GradientCase{"LongVectorsOnlyGiveTheDirection", {0, -40}, true, {0, 0, 1, 1}},
                      GradientCase{"NoDirectionIsTheStartColour", {0, 0}, true, {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<GradientCase>& info) { return std::string(info.param.name); });

class LayerGradientFields : public LayerBase {};

TEST_F(LayerGradientFields, InitSetsEveryFieldBeforeTheFirstColours) {
    // Red start at opacity 200 and blue end at opacity 100. Every field has to be set before the
    // first colour update, or the vertices would be worked out from unset values.
    CCLayerGradient* layer = CCLayerGradient::layerWithColor(ccc4(255, 0, 0, 200), ccc4(0, 0, 255, 100));
    EXPECT_EQ(layer->contentSize(), CGSizeMake(320, 480));
    EXPECT_EQ(layer->startColor(), ccRED);
    EXPECT_EQ(layer->endColor(), ccBLUE);
    EXPECT_EQ(layer->opacity(), 255);
    EXPECT_EQ(layer->startOpacity(), 200);
    EXPECT_EQ(layer->endOpacity(), 100);
    EXPECT_EQ(layer->vector(), CGPointMake(0, -1));
    EXPECT_TRUE(layer->compressedInterpolation());
    // With the default vector (0, -1), top-left (index 2) carries the start colour and start
    // opacity, and bottom-left (index 0) the end colour and end opacity.
    EXPECT_TRUE(near(layer->squareColors()[2], {1, 0, 0, 200 / 255.0f})) << "top: start";
    EXPECT_TRUE(near(layer->squareColors()[0], {0, 0, 1, 100 / 255.0f})) << "bottom: end";

    layer->setStartColor(ccGREEN);
    layer->setEndColor(ccWHITE);
    // color() reports the start colour; the setters also recompute the corners, as top-right and
    // bottom-right show.
    EXPECT_EQ(layer->color(), ccGREEN);
    EXPECT_TRUE(near(layer->squareColors()[3], {0, 1, 0, 200 / 255.0f}));
    EXPECT_TRUE(near(layer->squareColors()[1], {1, 1, 1, 100 / 255.0f}));
}

// --- CCLayerMultiplex

class LayerMultiplex : public LayerBase {};

TEST_F(LayerMultiplex, ShowsOneLayerAtATime) {
    TiltLayer* a = TiltLayer::make();
    CCLayer* b = CCLayer::node();
    CCLayer* c = CCLayer::node();
    CCLayer* unlisted = CCLayer::node();
    // The list stops at the first nullptr, so the layer after it never joins the multiplex.
    CCLayerMultiplex* m = CCLayerMultiplex::layerWithLayers({a, b, c, nullptr, unlisted});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->layerCount(), 3u) << "the list ends at the first nullptr";
    m->onEnter();
    auto shown = [&] {
        std::vector<CCNode*> kids;
        for (CCNode* n : m->children()->as<CCNode>()) kids.push_back(n);
        return kids;
    };
    // Only the layer at index 0 becomes a child when the multiplex is created.
    EXPECT_EQ(shown(), std::vector<CCNode*>{a});
    EXPECT_EQ(m->enabledLayer(), 0u);

    // The tick is scheduled on the shown layer so the test can see what switching does to its
    // scheduled selectors.
    a->schedule(schedule_selector(TiltLayer::tick), 1);
    CCScheduler* scheduler = CCScheduler::sharedScheduler();
    ASSERT_TRUE(scheduler->isScheduled(schedule_selector(TiltLayer::tick), a));
    // Switching removes the old layer with cleanup, which unschedules it and stops it running.
    // Adding it back later runs it again but does not bring the schedule back.
    m->switchTo(2);
    EXPECT_EQ(shown(), std::vector<CCNode*>{c});
    EXPECT_EQ(m->enabledLayer(), 2u);
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(TiltLayer::tick), a)) << "cleaned up as it went";
    m->switchTo(0);
    EXPECT_EQ(shown(), std::vector<CCNode*>{a});
    EXPECT_TRUE(a->isRunning());
    EXPECT_FALSE(scheduler->isScheduled(schedule_selector(TiltLayer::tick), a)) << "not restarted";

    // Three layers, so 3 is the first bad index; the releasing form checks its index against the
    // same limit and gives the same message.
    EXPECT_EQ(preconditionText([&] { m->switchTo(3); }), "Invalid index in MultiplexLayer switchTo message");
    EXPECT_EQ(preconditionText([&] { m->switchToAndReleaseMe(7); }), "Invalid index in MultiplexLayer switchTo message");
    EXPECT_EQ(shown(), std::vector<CCNode*>{a}) << "a refused switch changes nothing";
    m->onExit();
}

TEST_F(LayerMultiplex, ReleasingTheShownLayerLetsGoOfIt) {
    CCLayer* a = CCLayer::node();
    CCLayer* b = CCLayer::node();
    CCLayerMultiplex* m = CCLayerMultiplex::layerWithLayers({a, b});
    // The test's own retains keep both objects alive after the pool is drained, so the retain
    // counts are exact.
    m->retain();
    a->retain();
    pool.drain();
    ASSERT_EQ(a->retainCount(), 3u) << "ours, the multiplex's, the parent's";

    // Releasing while switching drops the old layer from the list and from the children, and its
    // slot becomes nullptr. Only the test's reference is left.
    m->switchToAndReleaseMe(1);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(m->layerAtIndex(0), nullptr);
    EXPECT_EQ(m->enabledLayer(), 1u);
    EXPECT_EQ(m->children()->lastObject(), b);

    // A released index can never be shown again, nor can the shown layer be released.
    EXPECT_EQ(preconditionText([&] { m->switchTo(0); }), "Released layer in MultiplexLayer switchTo message");
    EXPECT_EQ(preconditionText([&] { m->switchToAndReleaseMe(1); }),
              "Released layer in MultiplexLayer switchTo message");
    // Both refused calls leave the children as they were: only the layer at index 1.
    EXPECT_EQ(m->children()->count(), 1u);
    EXPECT_EQ(m->children()->lastObject(), b);
    a->release();
    m->release();
}

TEST_F(LayerMultiplex, NeedsAtLeastOneLayer) {
    // An empty list, or one whose first entry is nullptr, holds no layers, so no multiplex is
    // created.
    EXPECT_EQ(CCLayerMultiplex::layerWithLayers({}), nullptr);
    EXPECT_EQ(CCLayerMultiplex::layerWithLayers({nullptr, CCLayer::node()}), nullptr);
}
