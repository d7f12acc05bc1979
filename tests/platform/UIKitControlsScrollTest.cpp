// Scroll views: offsets clamped to the content, paging on release, the
// smallest scroll that shows a rectangle, the wheel, and the hand-over of a
// touch from a button inside to the scroll view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitControlsSupport.h"
#include "foundation/Clock.h"
#include "ui/UIControl.h"
#include "ui/UIScrollView.h"

using namespace controls_test;

namespace {

// Keeps every offset that scrollViewDidScroll reports, in order, and counts the drag begin and end
// calls, so a test can check how often each was heard.
struct CountingDelegate : UIScrollViewDelegate {
    void scrollViewDidScroll(UIScrollView* s) override { offsets.push_back(s->contentOffset()); }
    void scrollViewWillBeginDragging(UIScrollView*) override { ++began; }
    void scrollViewDidEndDragging(UIScrollView*, bool) override { ++ended; }
    std::vector<CGPoint> offsets;
    int began = 0, ended = 0;
};

// A 200 x 100 scroll view at (50, 50) of the screen.
class UIKitControlsScroll : public ControlsTest {
protected:
    // The scroll view spans screen 50..250 x 50..150. After release the root holds the only
    // reference, so the raw pointer stays good while the view stays attached.
    void SetUp() override {
        scroll = new UIScrollView(CGRectMake(50, 50, 200, 100));
        screen.root->addSubview(scroll);
        scroll->release();
        scroll->setDelegate(&delegate);
    }
    // The delegate is cleared before the animations are removed. The single step then lets any
    // pending completion run while no delegate is set. Last comes the base tear-down, which
    // resigns any first responder.
    void TearDown() override {
        // A paging slide may still run: its completion must not reach this delegate later.
        scroll->setDelegate(nullptr);
        scroll->removeAllAnimations();
        UIView::stepAnimations();
        ControlsTest::TearDown();
    }
    // A drag is a down, four evenly spaced moves and an up. For example, (150, 100) to (150, 40)
    // passes y = 85, 70, 55 and 40, and each event moves the screen clock on by 0.01 s.
    void drag(CGPoint from, CGPoint to) {
        screen.down(from);
        // In steps, as a finger would.
        for (int i = 1; i <= 4; ++i)
            screen.moveTo({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
        screen.up(to);
    }
    // Members are destroyed in reverse order, so the delegate goes before the screen and the
    // scroll view it owns. That is why TearDown clears the delegate pointer.
    Screen screen;
    UIScrollView* scroll = nullptr;
    CountingDelegate delegate;
};

// A drag case: the content size, the starting offset, the finger travel from (150, 100), and the
// offset expected after release.
struct ClampCase {
    const char* name;
    CGSize content;
    CGPoint start;
    CGPoint dragBy;  // finger travel
    CGPoint expected;
};

class UIKitControlsScrollClamp : public UIKitControlsScroll, public ::testing::WithParamInterface<ClampCase> {};

// The content moves against the finger, so the raw offset is start minus dragBy. Each axis is then
// held within 0..(content - view size), with a view of 200 x 100.
TEST_P(UIKitControlsScrollClamp, DragMovesTheContentWithinItsEdges) {
    const ClampCase& c = GetParam();
    scroll->setContentSize(c.content);
    scroll->setContentOffset(c.start);
    drag({150, 100}, {150 + c.dragBy.x, 100 + c.dragBy.y});
    EXPECT_EQ(scroll->contentOffset(), c.expected);
    // The offset and the bounds origin must agree after the drag.
    EXPECT_EQ(scroll->bounds().origin, c.expected);  // the offset is the bounds origin
    EXPECT_FALSE(scroll->isDragging());
}

// Worked cases: the bottom case reaches 350 + 100 = 450 and stops at 500 - 100 = 400. The top case
// reaches 30 - 90 = -60 and stops at 0. The sideways case gives 100 + 80 = 180. When the content
// fits on an axis, that axis has a maximum of 0.
INSTANTIATE_TEST_SUITE_P(
    Drags, UIKitControlsScrollClamp,
    ::testing::Values(ClampCase{"UpShowsLowerContent", {200, 500}, {0, 0}, {0, -60}, {0, 60}},
                      ClampCase{"PastTheBottomStopsThere", {200, 500}, {0, 350}, {0, -100}, {0, 400}},
                      ClampCase{"PastTheTopStopsThere", {200, 500}, {0, 30}, {0, 90}, {0, 0}},
                      ClampCase{"SidewaysOnWideContent", {600, 100}, {100, 0}, {-80, 0}, {180, 0}},
                      ClampCase{"AxisThatFitsDoesNotMove", {600, 100}, {0, 0}, {-50, -50}, {50, 0}},
                      ClampCase{"ContentSmallerThanTheViewStays", {100, 50}, {0, 0}, {-40, -40}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A paging case: the starting page, the horizontal finger travel from (200, 100), and the x offset
// expected once the view settles.
struct PageCase {
    const char* name;
    int startPage;
    float dragX;  // finger travel; negative shows the next page
    float expectedX;
};

class UIKitControlsScrollPaging : public UIKitControlsScroll, public ::testing::WithParamInterface<PageCase> {};

TEST_P(UIKitControlsScrollPaging, ReleaseRestsOnAPage) {
    const PageCase& c = GetParam();
    // The pages are the view width of 200, so 870 - 200 = 670 is the largest offset, and the last
    // page is only partly full.
    scroll->setContentSize({870, 100});  // pages of 200; the last offset is 670
    scroll->setPagingEnabled(true);
    // The drag starts exactly on a page, at x = startPage * 200.
    scroll->setContentOffset({float(c.startPage) * 200, 0});
    drag({200, 100}, {200 + c.dragX, 100});
    EXPECT_EQ(scroll->contentOffset().x, c.expectedX);
    // Each paged drag must report exactly one begin and one end of dragging.
    EXPECT_EQ(delegate.began, 1);
    EXPECT_EQ(delegate.ended, 1);
}

// Traced: 30 of 200 returns to page 1 at 200. A quarter page (50) turns to 400 or back to 0. From
// 0, a drag of 150 rests at 200. A drag back from page 0 clamps at 0. From 600, a drag of 60 gives
// 660, and the page after that lies past 670, so the view rests at 670.
INSTANTIATE_TEST_SUITE_P(
    Pages, UIKitControlsScrollPaging,
    ::testing::Values(PageCase{"ShortDragReturns", 1, -30, 200}, PageCase{"QuarterPageTurnsForward", 1, -50, 400},
                      PageCase{"QuarterPageTurnsBack", 1, 50, 0}, PageCase{"PastHalfGoesToTheNearest", 0, -150, 200},
                      PageCase{"FirstPageCannotGoBack", 0, 60, 0},
                      PageCase{"LastPartialPageClampsToTheEnd", 3, -60, 670}),
    [](const auto& info) { return std::string(info.param.name); });

// A scrollRectToVisible case: the starting offset, a rectangle in content coordinates, and the
// offset expected with no animation.
struct VisibleCase {
    const char* name;
    CGPoint start;
    CGRect rect;
    CGPoint expected;
};

class UIKitControlsScrollRectToVisible : public UIKitControlsScroll, public ::testing::WithParamInterface<VisibleCase> {};

TEST_P(UIKitControlsScrollRectToVisible, SmallestScrollClampedToTheContent) {
    const VisibleCase& c = GetParam();
    // The largest offsets are (600 - 200, 400 - 100) = (400, 300).
    scroll->setContentSize({600, 400});  // offsets up to (400, 300)
    scroll->setContentOffset(c.start);
    scroll->scrollRectToVisible(c.rect, false);
    EXPECT_EQ(scroll->contentOffset(), c.expected);
}

// Traced: the rectangle at y 150..180 needs 180 - 100 = 80. The one at 50 above the top scrolls to
// its top, 50. Right and below gives x = 350 - 200 = 150 and y = 300 - 100 = 200. Rectangles
// bigger than the view show their start. A bottom at 800 clamps to 300, and negative rectangles
// clamp to 0.
INSTANTIATE_TEST_SUITE_P(
    Rects, UIKitControlsScrollRectToVisible,
    ::testing::Values(VisibleCase{"AlreadyVisibleStays", {100, 100}, {{120, 120}, {50, 50}}, {100, 100}},
                      VisibleCase{"BelowScrollsDownJustEnough", {0, 0}, {{10, 150}, {20, 30}}, {0, 80}},
                      VisibleCase{"AboveScrollsUpToItsTop", {0, 200}, {{10, 50}, {20, 30}}, {0, 50}},
                      VisibleCase{"RightAndBelowTogether", {0, 0}, {{300, 250}, {50, 50}}, {150, 200}},
                      VisibleCase{"LargerThanTheViewShowsItsStart", {0, 0}, {{0, 100}, {100, 250}}, {0, 100}},
                      VisibleCase{"BeyondTheContentClamps", {0, 0}, {{0, 400}, {600, 400}}, {0, 300}},
                      VisibleCase{"NegativeClampsToZero", {50, 50}, {{-100, -100}, {10, 10}}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only real changes are reported: 20, then 40 through setBounds. The repeated 20 adds nothing, so
// exactly two offsets are recorded.
TEST_F(UIKitControlsScroll, DelegateHearsEachChangeOnce) {
    scroll->setContentSize({200, 500});
    scroll->setContentOffset({0, 20});
    scroll->setContentOffset({0, 20});  // no change, no call
    scroll->setBounds(CGRectMake(0, 40, 200, 100));  // the bounds origin is the offset too
    ASSERT_EQ(delegate.offsets.size(), 2u);
    EXPECT_EQ(delegate.offsets[1], CGPointMake(0, 40));
}

// Counts how many scrolling animations ended, as reported to the delegate.
struct AnimationEnd : UIScrollViewDelegate {
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { ++ended; }
    int ended = 0;
};

// The fake clock makes time move only through advance. The model offset jumps to 200 at once,
// while the presentation bounds start at 0, sit strictly between the two ends at half the
// duration, and reach 200 once past the end. The local delegate replaces the fixture's for this
// test.
TEST_F(UIKitControlsScroll, AnimatedOffsetIsTheModelAtOnceAndSlidesOnScreen) {
    ns::ScopedFakeClock clock;
    AnimationEnd end;
    scroll->setDelegate(&end);
    scroll->setContentSize({200, 500});
    scroll->setContentOffset({0, 200}, true);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 200));
    EXPECT_NEAR(scroll->presentationBounds().origin.y, 0, 0.01);  // drawing starts where it was
    clock.advance(UIScrollView::kAnimationDuration / 2);
    UIView::stepAnimations();
    float halfway = scroll->presentationBounds().origin.y;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 200);
    clock.advance(UIScrollView::kAnimationDuration);
    UIView::stepAnimations();
    UIView::stepAnimations();  // completions come on the step after the end
    EXPECT_EQ(scroll->presentationBounds().origin, CGPointMake(0, 200));
    // The completion must arrive exactly once.
    EXPECT_EQ(end.ended, 1);
}

// No indicator views exist until a drag starts. The 40-point upward drag shows the vertical bar as
// a subview that takes no touches. Its frame is in content coordinates: inside offset.y ..
// offset.y + 100 and past x = 190 of the 200 width. Once the vertical indicator is turned off, the
// same drag shows none.
TEST_F(UIKitControlsScroll, IndicatorsShowWhileScrollingOnly) {
    scroll->setContentSize({200, 500});
    EXPECT_TRUE(scroll->subviews().empty());
    screen.down({150, 120});
    screen.moveTo({150, 80});
    EXPECT_TRUE(scroll->indicatorsShown());
    UIView* bar = scroll->verticalScrollIndicator();
    EXPECT_EQ(bar->superview(), scroll);
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    // Inside the visible part, at its right edge.
    CGRect f = bar->frame();
    EXPECT_GE(f.origin.y, scroll->contentOffset().y);
    EXPECT_LE(f.origin.y + f.size.height, scroll->contentOffset().y + 100);
    EXPECT_GT(f.origin.x, 190);
    EXPECT_EQ(scroll->horizontalScrollIndicator()->superview(), nullptr);  // the width fits
    screen.up({150, 80});
    scroll->setShowsVerticalScrollIndicator(false);
    screen.down({150, 120});
    screen.moveTo({150, 80});
    EXPECT_FALSE(scroll->indicatorsShown());
    screen.up({150, 80});
}

// --- the wheel

TEST_F(UIKitControlsScroll, WheelScrollsTheViewUnderThePointer) {
    // The result of send tells whether the wheel event was used. Only the hover at (100, 100) puts
    // the pointer over the scroll view. One notch toward the user moves the content down by
    // kWheelStep. Two notches back clamp at 0, and a further notch has nothing to move, so it goes
    // unused.
    scroll->setContentSize({200, 500});
    EXPECT_FALSE(screen.send(wheel(0, -1)));  // the pointer is not over the scroll view yet
    screen.send(hover(100, 100));
    EXPECT_TRUE(screen.send(wheel(0, -1)));  // toward the user: further down the content
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, TouchInput::kWheelStep));
    EXPECT_TRUE(screen.send(wheel(0, 2)));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));  // clamped at the top
    EXPECT_FALSE(screen.send(wheel(0, 1)));  // nothing left to scroll: not used
}

// The content is wider than the view and exactly as tall, so a vertical wheel turns pages
// sideways. The first notch goes to 200, then 400 and 600, and the fourth clamps at the last
// offset, 670.
TEST_F(UIKitControlsScroll, WheelOverASubviewAndOnSidewaysPages) {
    scroll->setContentSize({870, 100});
    scroll->setPagingEnabled(true);
    // The child covers the whole content, so the pointer is always over it. After release the
    // scroll view owns it.
    auto* child = new UIView(CGRectMake(0, 0, 870, 100));
    scroll->addSubview(child);
    child->release();
    screen.send(hover(100, 100));  // over the child, which passes the wheel up
    EXPECT_TRUE(screen.send(wheel(0, -1)));  // vertical wheel, sideways content: a page
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(200, 0));
    screen.send(wheel(0, -1));
    screen.send(wheel(0, -1));
    screen.send(wheel(0, -1));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(670, 0));
}

TEST_F(UIKitControlsScroll, WheelOutsideAnyScrollViewIsNotUsed) {
    scroll->setContentSize({200, 500});
    // (10, 10) lies outside the scroll view's screen span of 50..250, so no view takes the wheel.
    screen.send(hover(10, 10));
    EXPECT_FALSE(screen.send(wheel(0, 1)));
}

// --- hand-over

class UIKitControlsScrollHandOver : public UIKitControlsScroll {
protected:
    // The button sits at (20, 20) in the scroll view, which is screen 70..170 x 70..130 at offset
    // 0. Each of the four watched events appends its own bit to events, so the order of sending
    // can be compared.
    void SetUp() override {
        UIKitControlsScroll::SetUp();
        scroll->setContentSize({200, 500});
        button = new UIControl(CGRectMake(20, 20, 100, 60));  // screen 70..170 x 70..130
        scroll->addSubview(button);
        button->release();
        for (unsigned bit : {UIControlEventTouchDown, UIControlEventTouchUpInside, UIControlEventTouchCancel,
                             UIControlEventTouchDragInside})
            button->addAction([this, bit](UIControl*) { events.push_back(bit); }, bit);
    }
    UIControl* button = nullptr;
    std::vector<unsigned> events;
};

// A 5-point move stays below the hand-over distance. The button alone sees down, drag inside and
// up inside, and the content does not move.
TEST_F(UIKitControlsScrollHandOver, SmallMovesStayWithTheButton) {
    screen.down({100, 100});
    screen.moveTo({100, 95});
    screen.up({100, 95});
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchDragInside,
                                             UIControlEventTouchUpInside}));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

// Once the finger is 30 points from where it went down, the scroll view takes the touch. The
// button ends with a cancel instead of an up inside. The offset then counts from the original down
// point: 100 - 70 = 30, then 100 - 60 = 40.
TEST_F(UIKitControlsScrollHandOver, ALongerMoveBecomesAScroll) {
    screen.down({100, 100});
    screen.moveTo({100, 95});
    screen.moveTo({100, 70});  // 30 points up from the start
    EXPECT_FALSE(button->isTracking());
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(scroll->isDragging());
    // The content follows the finger the whole way from where it went down.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 30));
    screen.moveTo({100, 60});
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 40));
    screen.up({100, 60});
    EXPECT_EQ(events, (std::vector<unsigned>{UIControlEventTouchDown, UIControlEventTouchDragInside,
                                             UIControlEventTouchCancel}));
    EXPECT_FALSE(scroll->isDragging());
}

// A content height equal to the view's leaves nothing to scroll vertically. Even a 40-point move
// stays with the button, which sees up inside on release at (100, 100).
TEST_F(UIKitControlsScrollHandOver, ContentThatFitsKeepsTheTouchOnTheButton) {
    scroll->setContentSize({200, 100});
    screen.down({100, 100});
    screen.moveTo({100, 60});
    screen.up({100, 100});
    EXPECT_EQ(events.back(), unsigned(UIControlEventTouchUpInside));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

// With scrolling disabled, the long move likewise leaves the touch on the button.
TEST_F(UIKitControlsScrollHandOver, DisabledScrollingKeepsTheTouchOnTheButton) {
    scroll->setScrollEnabled(false);
    screen.down({100, 100});
    screen.moveTo({100, 60});
    screen.up({100, 100});
    EXPECT_EQ(events.back(), unsigned(UIControlEventTouchUpInside));
}

}  // namespace
