// The node that carries a UIKit view: the view's transform composed over the
// node and its ancestors, opacity, visibility and size handed to the view, the
// view put on and taken off the GL view with the node's parent.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CCDirector.h"
#include "CCNode.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "Platforms/Linux/EAGLView.h"
#include "ccGLStateCache.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "ui/CCUIViewWrapper.h"
#include "ui/UIView.h"

namespace {

// Each test gets a fresh 320 x 480 GL view set as the shared director's view, plus a 10 x 10
// UIView that the fixture itself owns. TearDown releases that view and purges the director, so no
// director state reaches the next test.
class UIViewWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shaders are loaded from this folder when the GL view is created. TearDown sets the
        // path back to "" so later tests don't inherit it.
        ns::setBundlePath(std::string(ZC_TEST_DATA_DIR) + "/../../resources/shaders");
        // This clears the cached vertex-attribute state before the new context is made, so the
        // cache doesn't believe attributes are still enabled from an earlier test's context.
        ccGLStateResetVertexAttribs();
        CCShaderCache::purgeSharedShaderCache();  // programs of an earlier context
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        ASSERT_NE(view, nullptr);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        // Created with new, so it starts with one reference that belongs to the fixture. A wrapper
        // adds its own reference, as HoldsTheViewUntilItGoes checks.
        item = new UIView(CGRectMake(0, 0, 10, 10));
    }
    void TearDown() override {
        // The fixture drops its reference first. The purge and the pool drain then free the nodes
        // that were autoreleased during the test.
        item->release();
        CCDirector::purgeSharedDirector();
        pool.drain();
        ns::setBundlePath("");
    }

    NSAutoreleasePool pool;
    ScopedDeviceProfile profile{DeviceProfile::phone()};  // 480 points high
    EAGLView* view = nullptr;
    CCDirector* director = nullptr;
    UIView* item = nullptr;  // owned
};

// place builds the node tree around the wrapper, and expected is the transform the view must end
// up with. The screen height of the given profile is used to flip y, so the tablet case expects a
// different ty from the same position.
struct TransformCase {
    const char* name;
    std::function<void(CCUIViewWrapper*)> place;
    CGAffineTransform expected;
    DeviceProfile screen = DeviceProfile::phone();
};

void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class UIViewWrapperTransforms : public UIViewWrapperTest, public ::testing::WithParamInterface<TransformCase> {};

// A parent node (anchor at its origin) at a position and rotation, holding the wrapper.
CCNode* parentOf(CCUIViewWrapper* w, CGPoint at, float rotation) {
    CCNode* parent = CCNode::node();
    parent->setPosition(at);
    parent->setRotation(rotation);
    parent->addChild(w);
    return parent;
}

}  // namespace

TEST_P(UIViewWrapperTransforms, ComposeTheNodeAndItsAncestors) {
    const TransformCase& c = GetParam();
    // This overrides the fixture's phone profile for this case only, and it must be in place
    // before the wrapper computes its transform.
    ScopedDeviceProfile screen(c.screen);
    CCUIViewWrapper* w = CCUIViewWrapper::wrapperForUIView(item);
    ASSERT_NE(w, nullptr);
    c.place(w);
    // The view's transform is the flipped position minus the scaled anchor in points. For
    // ScaleAboutTheAnchor: position (100, 100) flips to (100, 380); the anchor (20, 15) scaled by
    // 2 takes away (40, 30), giving (60, 350).
    CGAffineTransform t = item->transform();
    const float e = 1e-4f;
    EXPECT_NEAR(t.a, c.expected.a, e);
    EXPECT_NEAR(t.b, c.expected.b, e);
    EXPECT_NEAR(t.c, c.expected.c, e);
    EXPECT_NEAR(t.d, c.expected.d, e);
    EXPECT_NEAR(t.tx, c.expected.tx, e);
    EXPECT_NEAR(t.ty, c.expected.ty, e);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UIViewWrapperTransforms,
    ::testing::Values(
        // No content size: the anchor in points is (0, 0).
        TransformCase{"ParentlessIsATranslation", [](CCUIViewWrapper* w) { w->setPosition({10, 20}); },
                      {1, 0, 0, 1, 10, 460}},
        TransformCase{"TheScreenHeightIsTheDevices", [](CCUIViewWrapper* w) { w->setPosition({10, 20}); },
                      {1, 0, 0, 1, 10, 1004}, DeviceProfile::tablet()},
        // The position turned by the parent's rotation: (20, 10), then the parent's own turn.
        TransformCase{"ParentRotatedByNinetyDegrees",
                      [](CCUIViewWrapper* w) {
                          // The parent's 90-degree clockwise turn takes the child position (10,
                          // 20) to GL (20, -10). The flip then gives ty = 480 + 10 = 490.
                          parentOf(w, {0, 0}, 90);
                          w->setPosition({10, 20});
                      },
                      {0, 1, -1, 0, 20, 490}},
        TransformCase{"ParentMoved",
                      [](CCUIViewWrapper* w) {
                          // The child's position adds to the parent's: (100 + 10, 50 + 20) = (110,
                          // 70). So ty = 480 - 70 = 410.
                          parentOf(w, {100, 50}, 0);
                          w->setPosition({10, 20});
                      },
                      {1, 0, 0, 1, 110, 410}},
        // A scene's anchor does not move its children: it adds nothing.
        TransformCase{"InsideAScene",
                      [](CCUIViewWrapper* w) {
                          CCScene::node()->addChild(w);
                          w->setPosition({10, 20});
                      },
                      {1, 0, 0, 1, 10, 460}},
        TransformCase{"OwnRotation",
                      [](CCUIViewWrapper* w) {
                          w->setPosition({10, 20});
                          // With no content size the anchor in points is zero. The rotation
                          // changes only a, b, c and d, and the translation stays (10, 460).
                          w->setRotation(90);
                      },
                      {0, 1, -1, 0, 10, 460}},
        // Centre anchor of a 40 x 30 node scaled by 2 about it.
        TransformCase{"ScaleAboutTheAnchor",
                      [](CCUIViewWrapper* w) {
                          w->setContentSize({40, 30});
                          w->setPosition({100, 100});
                          w->setScaleX(2);
                          w->setScaleY(2);
                      },
                      {2, 0, 0, 2, 60, 350}},
        TransformCase{"AnchorMovedLast",
                      [](CCUIViewWrapper* w) {
                          w->setContentSize({40, 30});
                          w->setPosition({100, 100});
                          // Setting the anchor after the size and position still reaches the view.
                          // With anchor (0, 0) the anchor offset drops out, leaving (100, 480 -
                          // 100).
                          w->setAnchorPoint({0, 0});
                      },
                      {1, 0, 0, 1, 100, 380}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIViewWrapperTest, OpacityVisibilityAndSizeReachTheView) {
    CCUIViewWrapper* w = CCUIViewWrapper::wrapperForUIView(item);
    w->setOpacity(128);
    // Opacity on the 0..255 scale becomes alpha on 0..1, and the node still reports the byte it
    // was given.
    EXPECT_FLOAT_EQ(item->alpha(), 128.0f / 255.0f);
    EXPECT_EQ(w->opacity(), 128);

    w->setVisible(false);
    EXPECT_TRUE(item->isHidden());
    w->setVisible(true);
    EXPECT_FALSE(item->isHidden());

    w->setContentSize({40, 30});
    // The content size becomes the view's frame and bounds at the origin. The anchor of (20, 15),
    // half of 40 x 30, shows that the wrapper's default anchor is its centre.
    EXPECT_EQ(item->frame(), CGRectMake(0, 0, 40, 30));
    EXPECT_EQ(item->bounds(), CGRectMake(0, 0, 40, 30));
    EXPECT_EQ(w->anchorPointInPoints(), CGPointMake(20, 15));
}

// The second half uses a bare layer that is not in any scene. Having a parent, not being on stage,
// is what puts the view on the GL view, and removing all of the layer's children takes the view
// off again.
TEST_F(UIViewWrapperTest, TheViewIsOnTheGLViewExactlyWhileTheNodeHasAParent) {
    CCUIViewWrapper* w = CCUIViewWrapper::wrapperForUIView(item);
    EXPECT_EQ(item->superview(), nullptr);
    CCScene* scene = CCScene::node();
    scene->addChild(w);
    EXPECT_EQ(item->superview(), view);
    w->removeFromParentAndCleanup(true);
    EXPECT_EQ(item->superview(), nullptr);

    CCNode* layer = CCNode::node();
    layer->addChild(w);
    EXPECT_EQ(item->superview(), view);
    layer->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(item->superview(), nullptr);
}

TEST_F(UIViewWrapperTest, HoldsTheViewUntilItGoes) {
    // This baseline already includes the fixture's own reference. The wrapper is created with new
    // (count 1), so its release frees it and must give back the one reference it took on the view.
    const uint32_t before = item->retainCount();
    auto* w = new CCUIViewWrapper();
    ASSERT_TRUE(w->initForUIView(item));
    EXPECT_EQ(item->retainCount(), before + 1);
    w->release();
    EXPECT_EQ(item->retainCount(), before);
}

TEST_F(UIViewWrapperTest, WithoutAViewEveryUpdateIsIgnored) {
    // A wrapper with no view is still a usable node. Every setter below keeps its node-side
    // effect, as the position check shows, but nothing is added to the GL view.
    CCUIViewWrapper* w = CCUIViewWrapper::wrapperForUIView(nullptr);
    ASSERT_NE(w, nullptr);
    CCScene* scene = CCScene::node();
    scene->addChild(w);
    w->setPosition({5, 5});
    w->setRotation(30);
    w->setScaleX(2);
    w->setOpacity(10);
    w->setVisible(false);
    w->setContentSize({3, 3});
    scene->removeChild(w, true);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(w->position(), CGPointMake(5, 5));
}
