// The overlay buffer: what is drawn over the GL view and what is left out
// behind it, the pixel scale, and drawing again only after a change.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/UIScreen.h"
#include "foundation/Clock.h"
#include "foundation/NSObject.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIOverlayRenderer.h"
#include "UIKitTestSupport.h"

namespace {
// ARGB32 premultiplied at pixel (x, y) from the top left.
uint32_t pixelAt(const UIOverlayRenderer& r, int x, int y) {
    // memcpy reads the four bytes without alignment or aliasing trouble. The size_t casts keep y *
    // stride from overflowing int.
    uint32_t v;
    std::memcpy(&v, r.data() + size_t(y) * r.stride() + size_t(x) * 4, 4);
    return v;
}

// A stand-in for the GL view: a view of its own class that draws nothing.
class GLStandIn : public UIView {
public:
    using UIView::UIView;
};
}  // namespace

// A 100 x 150 window with a full-size GLStandIn. Most tests ask for 200 x 300 pixels, which is
// scale 2.
class UIKitOverlayRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        window = new UIWindow(CGRectMake(0, 0, 100, 150));
        gl = new GLStandIn(CGRectMake(0, 0, 100, 150));
        window->addSubview(gl);
    }
    // gl is released before window; each balances the new in SetUp.
    void TearDown() override {
        gl->release();
        window->release();
    }

    // Members are destroyed in reverse order, so the pool drains only after the renderer is gone.
    NSAutoreleasePool pool;
    UIWindow* window = nullptr;
    GLStandIn* gl = nullptr;
    UIOverlayRenderer renderer;
};

// With nothing to draw no buffer is made at all (the launch's first frames
// need no drawing library); one made for a view is cleared when it goes, and
// dropped when the size changes while nothing draws.
TEST_F(UIKitOverlayRenderer, OnlyTheGLViewMeansNothingToComposite) {
    // Passing gl as the last argument leaves out what lies behind it, so this black background
    // changes nothing.
    window->setBackgroundColor(UIColor::blackColor());  // behind the GL view: covered
    EXPECT_FALSE(renderer.update(gl, 200, 300, gl)) << "nothing shows";
    EXPECT_FALSE(renderer.hasContent());
    EXPECT_EQ(renderer.data(), nullptr);
    // The size is recorded even when no buffer is allocated.
    EXPECT_EQ(renderer.width(), 200);
    EXPECT_EQ(renderer.height(), 300);
    EXPECT_FALSE(renderer.update(gl, 200, 300, gl)) << "nothing changed";

    UIView* v = uikit_test::colouredView(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    gl->addSubview(v);
    EXPECT_TRUE(renderer.update(gl, 200, 300, gl));
    ASSERT_NE(renderer.data(), nullptr);
    EXPECT_EQ(pixelAt(renderer, 2, 2), 0xFFFF0000u);

    v->removeFromSuperview();
    // Removing the last view still counts as a change: the buffer is kept, cleared to zero, and
    // reported as empty.
    EXPECT_TRUE(renderer.update(gl, 200, 300, gl)) << "the view went";
    EXPECT_FALSE(renderer.hasContent());
    ASSERT_NE(renderer.data(), nullptr);
    EXPECT_EQ(pixelAt(renderer, 2, 2), 0u);

    // A size change with nothing to draw frees the buffer and returns false.
    EXPECT_FALSE(renderer.update(gl, 100, 150, gl));
    EXPECT_EQ(renderer.data(), nullptr) << "a buffer of the old size is not kept";
    EXPECT_EQ(renderer.width(), 100);
    std::vector<uint8_t> rgba;
    // Even without a buffer, the copy gives 100 * 150 * 4 zero bytes at the current size.
    renderer.copyPremultipliedRGBA(&rgba);
    EXPECT_EQ(rgba, std::vector<uint8_t>(size_t(100) * 150 * 4, 0));
}

TEST_F(UIKitOverlayRenderer, WhatShowsAndWhatIsBehind) {
    UIView* behind = uikit_test::colouredView(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    // Index 0 puts this view below gl, so it must be left out.
    window->insertSubviewAtIndex(behind, 0);
    UIView* sibling = uikit_test::colouredView(CGRectMake(20, 0, 10, 10), UIColor::colorWithRed(0, 1, 0, 1));
    window->addSubview(sibling);
    UIView* onGL = uikit_test::colouredView(CGRectMake(40, 50, 10, 20), UIColor::colorWithRed(0, 0, 1, 1));
    gl->addSubview(onGL);
    UIView* half = uikit_test::colouredView(CGRectMake(60, 0, 10, 10), UIColor::whiteColor());
    half->setAlpha(0.5f);
    gl->addSubview(half);
    gl->setBackgroundColor(UIColor::blackColor());  // the GL frame shows there instead

    // At scale 2, onGL at (40, 50) size 10 x 20 covers pixels 80..99 by 100..139. The checks
    // 81,101 and 98,138 fall inside it, and 101,141 falls just past it.
    ASSERT_TRUE(renderer.update(gl, 200, 300, gl));
    ASSERT_TRUE(renderer.hasContent());
    struct Case {
        const char* name;
        int x, y;  // pixels at scale 2
        uint32_t expect;
    };
    const Case cases[] = {
        {"view below the GL view: left out", 10, 10, 0},
        {"view above the GL view", 50, 10, 0xFF00FF00u},
        {"subview of the GL view, scaled to pixels", 81, 101, 0xFF0000FFu},
        {"its far corner", 98, 138, 0xFF0000FFu},
        {"just past it", 101, 141, 0},
        {"translucent: premultiplied", 130, 10, 0x80808080u},
        {"GL view's own background left out", 180, 280, 0},
    };
    for (const Case& c : cases) {
        uint32_t got = pixelAt(renderer, c.x, c.y);
        // Half-white at alpha 0.5 comes out near 0x80 per premultiplied channel, so rounding is
        // allowed one step.
        if (c.expect == 0x80808080u) {
            EXPECT_NEAR(int(got >> 24), 128, 1) << c.name;
            EXPECT_NEAR(int(got & 0xFF), 128, 1) << c.name;
        } else {
            EXPECT_EQ(got, c.expect) << c.name;
        }
    }

    std::vector<uint8_t> rgba;
    renderer.copyPremultipliedRGBA(&rgba);
    ASSERT_EQ(rgba.size(), size_t(200 * 300 * 4));
    // Pixel (81, 101) of a 200-wide RGBA copy. Byte order is R, G, B, A, so the blue view reads 0,
    // 0, 255, 255.
    const uint8_t* p = &rgba[(size_t(101) * 200 + 81) * 4];
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0, 0, 255, 255}));
}

// contentVersion changes only when update actually draws, which is when update returns true.
TEST_F(UIKitOverlayRenderer, DrawsAgainOnlyAfterAChange) {
    UIView* v = uikit_test::colouredView(CGRectMake(0, 0, 10, 10), UIColor::redColor());
    gl->addSubview(v);
    ASSERT_TRUE(renderer.update(gl, 100, 150, gl));
    uint64_t version = renderer.contentVersion();
    EXPECT_FALSE(renderer.update(gl, 100, 150, gl));
    EXPECT_EQ(renderer.contentVersion(), version);

    // The centre moves the 10 x 10 view to 45..55 at scale 1, and the old area at (2, 2) must be
    // cleared.
    v->setCenter(CGPointMake(50, 50));
    EXPECT_TRUE(renderer.update(gl, 100, 150, gl));
    EXPECT_NE(renderer.contentVersion(), version);
    EXPECT_EQ(pixelAt(renderer, 50, 50), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(renderer, 2, 2), 0u) << "the old place is cleared";

    // Hidden: nothing left to show.
    v->setHidden(true);
    EXPECT_TRUE(renderer.update(gl, 100, 150, gl));
    EXPECT_FALSE(renderer.hasContent());
    EXPECT_EQ(pixelAt(renderer, 50, 50), 0u);

    // A new size draws again.
    v->setHidden(false);
    renderer.update(gl, 100, 150, gl);
    // The update above redraws after unhiding. Halving the size to 50 x 75 is scale 0.5, so centre
    // (50, 50) lands on pixel (25, 25).
    EXPECT_TRUE(renderer.update(gl, 50, 75, gl));
    EXPECT_EQ(pixelAt(renderer, 25, 25), 0xFFFF0000u);
}

// Each animation step of a spinning indicator counts as a change. After stopping, one update takes
// in the change, and a later step no longer redraws.
TEST_F(UIKitOverlayRenderer, ASpinningSpinnerKeepsItDrawing) {
    ns::ScopedFakeClock clock(10.0);
    UIActivityIndicatorView* s = UIActivityIndicatorView::activityIndicatorWithStyle(UIActivityIndicatorViewStyleWhite);
    gl->addSubview(s);
    s->startAnimating();
    renderer.update(gl, 100, 150, gl);
    for (int i = 0; i < 3; ++i) {
        clock.advance(0.1);
        UIView::stepAnimations();
        EXPECT_TRUE(renderer.update(gl, 100, 150, gl)) << i;
    }
    s->stopAnimating();
    renderer.update(gl, 100, 150, gl);
    clock.advance(0.1);
    UIView::stepAnimations();
    EXPECT_FALSE(renderer.update(gl, 100, 150, gl));
}

TEST_F(UIKitOverlayRenderer, KeyWindowAtTheScreenScale) {
    UIOverlayRenderer keyed;
    // With no arguments, update follows the key window; with none set, nothing is drawn and no
    // buffer is made.
    UIApplication::sharedApplication()->setKeyWindow(nullptr);
    keyed.update();
    EXPECT_FALSE(keyed.hasContent());
    EXPECT_EQ(keyed.data(), nullptr);

    window->addSubview(uikit_test::colouredView(CGRectMake(0, 0, 10, 10), UIColor::redColor()));
    UIApplication::sharedApplication()->setKeyWindow(window);
    keyed.update();
    float scale = UIScreen::mainScreen().scale();
    // The buffer is the key window's point size times the screen scale. Pixel 9 * scale lies
    // inside the 10 x 10 red view.
    EXPECT_EQ(keyed.width(), int(100 * scale));
    EXPECT_TRUE(keyed.hasContent());
    EXPECT_EQ(pixelAt(keyed, int(9 * scale), int(9 * scale)), 0xFFFF0000u);
    // Clearing the key window keeps the shared application from pointing at this window after
    // TearDown releases it.
    UIApplication::sharedApplication()->setKeyWindow(nullptr);
}

TEST_F(UIKitOverlayRenderer, ATargetInsideATransformedTree) {
    // The buffer covers the target's bounds, wherever the target is in the tree.
    UIView* holder = UIView::viewWithFrame(CGRectMake(0, 0, 100, 150));
    window->addSubview(holder);
    UIView* target = UIView::viewWithFrame(CGRectMake(10, 20, 40, 40));
    holder->addSubview(target);
    target->addSubview(uikit_test::colouredView(CGRectMake(0, 0, 20, 20), UIColor::redColor()));
    // Two arguments: the buffer is the target's 40 x 40 bounds at scale 1, so the target's origin
    // (10, 20) in its holder does not shift the red square.
    ASSERT_TRUE(renderer.update(target, 40, 40));
    EXPECT_EQ(pixelAt(renderer, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(renderer, 25, 25), 0u);
}
