// A scene takes the director's window as its size, is anchored at its centre
// and placed by its origin.
#include <gtest/gtest.h>

#include "CCDirector.h"
#include "CCScene.h"
#include "Platforms/Linux/EAGLView.h"

class Scene : public ::testing::Test {
protected:
    // Purging the shared director drops the view set by a test, so the next test starts with no
    // window; draining the pool frees the nodes that were made.
    void TearDown() override {
        CCDirector::purgeSharedDirector();
        pool.drain();
    }
    NSAutoreleasePool pool;
};

TEST_F(Scene, SizedToTheWindowAndPlacedByItsOrigin) {
    EAGLView* view = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480));
    ASSERT_NE(view, nullptr);
    CCDirector::sharedDirector()->setOpenGLView(view);
    CCScene* s = CCScene::node();
    EXPECT_EQ(s->contentSize(), CGSizeMake(320, 480));
    EXPECT_EQ(s->anchorPoint(), CGPointMake(0.5f, 0.5f));
    // Half of (320, 480).
    EXPECT_EQ(s->anchorPointInPoints(), CGPointMake(160, 240));
    EXPECT_FALSE(s->isRelativeAnchorPoint());
    s->setPosition({10, 20});
    CGAffineTransform t = s->nodeToParentTransform();
    // The relative anchor point is off, so the translation is the position (10,20) itself, with no
    // anchor offset subtracted.
    EXPECT_FLOAT_EQ(t.tx, 10);
    EXPECT_FLOAT_EQ(t.ty, 20);
    EXPECT_FALSE(s->isTransitionScene());
    EXPECT_NE(s->description().find("<CCScene = "), std::string::npos);

    // Turning and scaling happen about the centre of the window.
    s->setPosition(CGPointZero);
    s->setRotation(180);
    // A 180-degree turn about the anchor (160,240) leaves that point fixed in world space.
    CGPoint centre = s->convertToWorldSpace({160, 240});
    EXPECT_NEAR(centre.x, 160, 1e-3);
    EXPECT_NEAR(centre.y, 240, 1e-3);
}

TEST_F(Scene, WithoutAWindowTheSizeIsZero) {
    CCScene* s = CCScene::node();
    // No view was set on the director here, so the size falls back to zero.
    EXPECT_EQ(s->contentSize(), CGSizeZero);
    EXPECT_EQ(s->anchorPoint(), CGPointMake(0.5f, 0.5f));
    EXPECT_EQ(s->anchorPointInPoints(), CGPointZero);
    s->setContentSize({100, 50});
    EXPECT_EQ(s->anchorPointInPoints(), CGPointMake(50, 25)) << "the anchor in points follows later sizes";
}
