// Views: geometry with transforms, hierarchy, hit testing, conversion,
// autoresizing, render generations and the first responder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "ui/UIApplication.h"
#include "ui/UIView.h"

namespace {
// Single-precision pi for the rotation cases; a quarter turn through it leaves small sine and
// cosine errors, which is why every geometry check uses a tolerance rather than exact equality.
constexpr float kViewPi = 3.14159265358979f;

// Compares the four fields one by one so a failure names the field, and labels each failure with
// the case name; the 0.001 default absorbs float error from rotations and from divisions such as
// 100 * 10 / 70.
void expectRectNear(const CGRect& a, const CGRect& b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.origin.x, b.origin.x, tol) << what;
    EXPECT_NEAR(a.origin.y, b.origin.y, tol) << what;
    EXPECT_NEAR(a.size.width, b.size.width, tol) << what;
    EXPECT_NEAR(a.size.height, b.size.height, tol) << what;
}

// Point counterpart of expectRectNear, with the same default tolerance and case label.
void expectPointNear(CGPoint a, CGPoint b, const std::string& what, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Records the hierarchy callbacks.
class WatchedView : public UIView {
public:
    using UIView::UIView;
    // Shared log that the callbacks append to; while it is null the view records nothing, so only
    // the views a test wires up show in the expected sequence.
    std::vector<std::string>* log = nullptr;
    // Logs "in" or "out" from the superview as it stands once the move is done.
    void didMoveToSuperview() override {
        if (log) log->push_back(std::string("move:") + (superview() ? "in" : "out"));
    }
    // Logged on the parent that is about to lose the subview, keyed by the child's tag.
    void willRemoveSubview(UIView* v) override {
        if (log) log->push_back("willRemove:" + std::to_string(v->tag()));
    }
};

// A view that accepts first-responder status; a plain view refuses it, as the FirstResponder test
// checks.
class Responder : public UIView {
public:
    using UIView::UIView;
    bool canBecomeFirstResponder() const override { return true; }
};
}  // namespace

// Each test runs inside its own autorelease pool, which drains the views made by viewWithFrame and
// the other autoreleasing helpers when the fixture goes.
class UIKitView : public ::testing::Test {
protected:
    NSAutoreleasePool pool;
};

// Each view gets its frame under the identity, then the transform, and frame, centre and bounds
// are read back. Transforms act about the centre, so the frame becomes the bounding box of the
// transformed bounds: scaling (10,20,100,50) by 2 about (60,45) gives (-40,-5,200,100), and a
// quarter turn gives (35,-5,50,100). A translation moves the frame but not the centre. A negative
// size is standardised, so (50,50,-20,-10) becomes (30,40,20,10).
TEST_F(UIKitView, FrameBoundsCentreAndTransform) {
    struct Case {
        const char* name;
        CGRect frame;                 // set first, with the identity
        CGAffineTransform transform;  // then this
        CGRect expectFrame;
        CGPoint expectCenter;
        CGRect expectBounds;
    };
    const CGAffineTransform id = CGAffineTransformIdentity;
    const Case cases[] = {
        {"identity", CGRectMake(10, 20, 100, 50), id, CGRectMake(10, 20, 100, 50), {60, 45}, CGRectMake(0, 0, 100, 50)},
        {"scale about the centre", CGRectMake(10, 20, 100, 50), CGAffineTransformScale(id, 2, 2),
         CGRectMake(-40, -5, 200, 100), {60, 45}, CGRectMake(0, 0, 100, 50)},
        {"quarter turn: bounding box", CGRectMake(10, 20, 100, 50), CGAffineTransformRotate(id, kViewPi / 2),
         CGRectMake(35, -5, 50, 100), {60, 45}, CGRectMake(0, 0, 100, 50)},
        {"translation moves the frame only", CGRectMake(0, 0, 10, 10), CGAffineTransformTranslate(id, 5, -3),
         CGRectMake(5, -3, 10, 10), {5, 5}, CGRectMake(0, 0, 10, 10)},
        {"negative size is standardised", CGRectMake(50, 50, -20, -10), id, CGRectMake(30, 40, 20, 10), {40, 45},
         CGRectMake(0, 0, 20, 10)},
    };
    for (const Case& c : cases) {
        UIView* v = UIView::viewWithFrame(c.frame);
        // Set after the frame, so the bounds keep their untransformed size in every case.
        v->setTransform(c.transform);
        expectRectNear(v->frame(), c.expectFrame, c.name);
        expectPointNear(v->center(), c.expectCenter, c.name);
        expectRectNear(v->bounds(), c.expectBounds, c.name);
    }
}

// With a pure 2 x 3 scale, the frame 200 x 90 is divided back into bounds 100 x 30 around the
// centre (100,45). With a 45-degree turn, only the centre (20,10) is taken from the frame, and the
// bounds take the frame's 40 x 20 size unchanged.
TEST_F(UIKitView, SetFrameUnderATransform) {
    // Scale only: the frame set is the frame read back.
    UIView* scaled = UIView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    scaled->setTransform(CGAffineTransformMake(2, 0, 0, 3, 0, 0));
    scaled->setFrame(CGRectMake(0, 0, 200, 90));
    expectRectNear(scaled->frame(), CGRectMake(0, 0, 200, 90), "scaled frame");
    expectRectNear(scaled->bounds(), CGRectMake(0, 0, 100, 30), "scaled bounds");
    expectPointNear(scaled->center(), {100, 45}, "scaled centre");

    // A turn: centre from the frame, bounds size = the frame's size.
    UIView* turned = UIView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    turned->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, kViewPi / 4));
    turned->setFrame(CGRectMake(0, 0, 40, 20));
    expectPointNear(turned->center(), {20, 10}, "turned centre");
    expectRectNear(turned->bounds(), CGRectMake(0, 0, 40, 20), "turned bounds");

    // Bounds keep their origin through setFrame.
    UIView* scrolled = UIView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    // A non-zero bounds origin, as a scrolled view has; setFrame must change only the bounds size,
    // leaving the origin at (5,7).
    scrolled->setBounds(CGRectMake(5, 7, 10, 10));
    scrolled->setFrame(CGRectMake(0, 0, 30, 30));
    expectRectNear(scrolled->bounds(), CGRectMake(5, 7, 30, 30), "bounds origin kept");
}

// Views made with new start with one reference and a parent adds one, so a counts 2 while
// attached, whatever index or parent it moves to, and 1 once removed. The last subview is the
// frontmost: inserting c at 0 puts it behind a and b, and an index past the end clamps to the
// front.
TEST_F(UIKitView, HierarchyRetainsAndOrders) {
    std::vector<std::string> log;
    auto* parent = new WatchedView(CGRectMake(0, 0, 100, 100));
    // Only parent and a log, so the entries are parent-side removals and a's own moves; b and c
    // stay silent.
    parent->log = &log;
    auto* a = new WatchedView(CGRectZero);
    auto* b = new WatchedView(CGRectZero);
    auto* c = new WatchedView(CGRectZero);
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    a->log = &log;
    parent->addSubview(a);
    parent->addSubview(b);
    parent->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{c, a, b}));
    parent->bringSubviewToFront(c);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{a, b, c}));
    parent->sendSubviewToBack(b);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{b, a, c}));
    parent->insertSubviewAtIndex(a, 99);  // past the end: to the front
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{b, c, a}));
    EXPECT_EQ(a->retainCount(), 2u) << "moving within the parent keeps one reference";

    // Adding to another parent moves it.
    auto* other = new UIView(CGRectZero);
    // Reparenting first removes a from parent (willRemove:1), then reports a single move:in with
    // no move:out between; the old parent's reference is given up, so the count stays 2.
    other->addSubview(a);
    EXPECT_EQ(a->superview(), other);
    EXPECT_EQ(parent->subviews(), (std::vector<UIView*>{b, c}));
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"move:in", "willRemove:1", "move:in"}));

    // No cycles: an ancestor cannot become a subview.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), nullptr);
    a->addSubview(a);
    EXPECT_TRUE(a->subviews().empty());

    a->removeFromSuperview();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(log.back(), "move:out");

    // Tags: the view itself first, then depth first in order.
    auto* deep = new UIView(CGRectZero);
    deep->setTag(3);
    // deep has tag 3 like c, and b comes before c among parent's subviews, so the depth-first
    // search reaches deep inside b before it reaches c.
    b->addSubview(deep);
    EXPECT_EQ(parent->viewWithTag(3), deep) << "b comes before c";
    // The receiver is checked first, and parent's tag was never set, so tag 0 matches parent
    // itself.
    EXPECT_EQ(parent->viewWithTag(0), parent);
    EXPECT_EQ(parent->viewWithTag(42), nullptr);
    EXPECT_TRUE(deep->isDescendantOfView(parent));
    EXPECT_FALSE(parent->isDescendantOfView(deep));
    // window() is found through the chain of superviews: null while no window is at the top, the
    // window for every descendant once parent joins one, and a window reports itself.
    EXPECT_EQ(deep->window(), nullptr);

    auto* window = new UIWindow(CGRectMake(0, 0, 320, 480));
    window->addSubview(parent);
    EXPECT_EQ(deep->window(), window);
    EXPECT_EQ(window->window(), window);

    // One release for each new; the views still attached go when the views holding them are freed,
    // with window last.
    for (NSObject* o : std::initializer_list<NSObject*>{deep, a, b, c, other, parent, window}) o->release();
}

// Freeing a parent detaches its subviews: child's superview is cleared and the parent's reference
// is handed back, leaving only the test's own.
TEST_F(UIKitView, ReleasingAParentLeavesSubviewsDetached) {
    auto* parent = new UIView(CGRectMake(0, 0, 10, 10));
    auto* child = new UIView(CGRectZero);
    parent->addSubview(child);
    parent->release();
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->retainCount(), 1u);
    child->release();
}

// root 320x480 holding:
//   1 (10,10,100,100) with 2 (50,50,100,100) sticking out of it
//   3 (80,80,40,40) over 1, variants hidden / transparent / not interactive
//   4 (200,200,40,20) scaled 2x about its centre
//   5 (200,300,100,20) turned a quarter
TEST_F(UIKitView, HitTestingHonoursTransformsVisibilityAndInteraction) {
    struct Case {
        const char* name;
        int variant;  // what view 3 is: 0 plain, 1 hidden, 2 alpha 0.005, 3 no interaction, 4 alpha 0.02
        CGPoint point;
        int expectTag;  // -1 none, 0 the root
    };
    const Case cases[] = {
        {"root", 0, {5, 5}, 0},
        {"view 1", 0, {20, 20}, 1},
        {"child inside its parent", 0, {70, 70}, 2},
        {"child outside its parent is not hit", 0, {140, 140}, 0},
        {"top sibling", 0, {90, 90}, 3},
        {"hidden sibling passes through", 1, {90, 90}, 2},
        {"nearly transparent passes through", 2, {90, 90}, 2},
        {"no interaction passes through", 3, {90, 90}, 2},
        {"alpha 0.02 still hit", 4, {90, 90}, 3},
        {"scaled view: inside the scaled area", 0, {185, 195}, 4},
        {"scaled view: outside", 0, {175, 195}, 0},
        {"turned view: along its new height", 0, {250, 270}, 5},
        {"turned view: where it used to be", 0, {205, 310}, 0},
        {"outside the root", 0, {-1, 5}, -1},
    };
    // A fresh tree for each case, so the variant applied to view 3 does not carry over to the next
    // case.
    for (const Case& c : cases) {
        UIView* root = UIView::viewWithFrame(CGRectMake(0, 0, 320, 480));
        UIView* v1 = UIView::viewWithFrame(CGRectMake(10, 10, 100, 100));
        // v2 spans (60,60)-(160,160) in root coordinates, but the search only enters views that
        // contain the point, so the part of v2 past v1's edge at 110 cannot be hit.
        UIView* v2 = UIView::viewWithFrame(CGRectMake(50, 50, 100, 100));
        UIView* v3 = UIView::viewWithFrame(CGRectMake(80, 80, 40, 40));
        UIView* v4 = UIView::viewWithFrame(CGRectMake(200, 200, 40, 20));
        UIView* v5 = UIView::viewWithFrame(CGRectMake(200, 300, 100, 20));
        v1->setTag(1);
        v2->setTag(2);
        v3->setTag(3);
        v4->setTag(4);
        v5->setTag(5);
        root->addSubview(v1);
        v1->addSubview(v2);
        // Added after v1, v3 lies in front of it and wins at (90,90) unless it is hidden, below
        // the alpha cut-off or not interactive; then the search falls through to v2. An alpha of
        // 0.005 passes through, and 0.02 is still hit.
        root->addSubview(v3);
        root->addSubview(v4);
        root->addSubview(v5);
        // Scaling 2x about v4's centre (220,210) covers x 180..260 and y 190..230, so (185,195)
        // hits v4 while (175,195) falls to the root.
        v4->setTransform(CGAffineTransformMake(2, 0, 0, 2, 0, 0));
        // A quarter turn about (250,310) makes v5 20 wide and 100 tall, covering x 240..260 and y
        // 260..360, so (250,270) hits it while (205,310), inside the unturned frame, does not.
        v5->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, kViewPi / 2));
        if (c.variant == 1) v3->setHidden(true);
        if (c.variant == 2) v3->setAlpha(0.005f);
        if (c.variant == 3) v3->setUserInteractionEnabled(false);
        if (c.variant == 4) v3->setAlpha(0.02f);
        UIView* hit = root->hitTest(c.point);
        // -1 marks a point outside the root itself, where hitTest returns null rather than the
        // root.
        if (c.expectTag < 0) {
            EXPECT_EQ(hit, nullptr) << c.name;
        } else {
            ASSERT_NE(hit, nullptr) << c.name;
            EXPECT_EQ(hit->tag(), c.expectTag) << c.name;
        }
    }
}

// b's origin lands at (110,70) in the window, the sum of its own and a's origins. scaled is
// doubled about its centre (50,250), so its corner (0,0), 50 off the centre, moves 100 out to
// (-50,150). A window point goes the other way: (0,150) minus the centre is (-50,-100), which
// halves to (-25,-50) and plus the bounds centre (50,50) gives (25,0).
TEST_F(UIKitView, PointConversionBetweenViews) {
    UIWindow* window = new UIWindow(CGRectMake(0, 0, 320, 480));
    UIView* a = UIView::viewWithFrame(CGRectMake(100, 50, 100, 100));
    UIView* b = UIView::viewWithFrame(CGRectMake(10, 20, 30, 30));
    UIView* scaled = UIView::viewWithFrame(CGRectMake(0, 200, 100, 100));  // centre (50, 250)
    UIView* scrolled = UIView::viewWithFrame(CGRectMake(0, 0, 100, 100));
    window->addSubview(a);
    a->addSubview(b);
    window->addSubview(scaled);
    window->addSubview(scrolled);
    scaled->setTransform(CGAffineTransformMake(2, 0, 0, 2, 0, 0));
    // A bounds origin of (0,30) moves the content up by 30: local (0,30) shows at window (0,0),
    // and window (110,70) from b becomes (110,100) in scrolled.
    scrolled->setBounds(CGRectMake(0, 30, 100, 100));

    struct Case {
        const char* name;
        const UIView* from;
        const UIView* to;  // nullptr: the window
        CGPoint p;
        CGPoint expect;
    };
    const Case cases[] = {
        {"child to window", b, nullptr, {0, 0}, {110, 70}},
        {"child to its parent", b, a, {5, 5}, {15, 25}},
        {"parent to child", a, b, {15, 25}, {5, 5}},
        {"between siblings' children", b, scrolled, {0, 0}, {110, 100}},
        {"scaled view's corner", scaled, nullptr, {0, 0}, {-50, 150}},
        {"scaled view's centre", scaled, nullptr, {50, 50}, {50, 250}},
        {"into a scaled view", nullptr, scaled, {0, 150}, {25, 0}},
        {"scrolled bounds", scrolled, nullptr, {0, 30}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A null from means p is in window coordinates and the target view converts it in; a null
        // to sends the point to the window.
        CGPoint got = c.from ? c.from->convertPointToView(c.p, c.to) : c.to->convertPointFromView(c.p, nullptr);
        expectPointNear(got, c.expect, c.name);
        // The way back.
        if (c.from) {
            // Converting the result back must return the starting point, so each direction is the
            // inverse of the other; the case without a from view is skipped.
            CGPoint back = c.to ? c.to->convertPointToView(got, c.from) : c.from->convertPointFromView(got, nullptr);
            expectPointNear(back, c.p, std::string(c.name) + " (back)");
        }
    }
    expectRectNear(b->convertRectToView(b->bounds(), nullptr), CGRectMake(110, 70, 30, 30), "rect to window");
    // A transformed view's bounds converted to the window give its bounding box, which is its
    // frame (-50,150,200,200).
    expectRectNear(scaled->convertRectToView(scaled->bounds(), nullptr), scaled->frame(), "scaled rect is its frame");
    window->release();
}

// The child (10,20,30,40) sits in a 100 x 100 parent that grows 100 wider and 60 taller. A lone
// flexible part takes all the growth, and several split it in proportion to their current sizes.
// Margins of 10 and 60 share 100 as 10/70 and 60/70, so x becomes about 24.29. Top 20, height 40
// and bottom 40 share 60 as 12, 24 and 24, giving y 32 and height 64. A lone flexible right or
// bottom margin takes the change itself and leaves the frame as it was.
TEST_F(UIKitView, AutoresizingOnASuperviewSizeChange) {
    struct Case {
        const char* name;
        unsigned mask;
        CGRect expect;
    };
    // Child (10, 20, 30, 40) in a 100 x 100 parent that becomes 200 x 160.
    const Case cases[] = {
        {"none", UIViewAutoresizingNone, CGRectMake(10, 20, 30, 40)},
        {"flexible width", UIViewAutoresizingFlexibleWidth, CGRectMake(10, 20, 130, 40)},
        {"flexible left margin", UIViewAutoresizingFlexibleLeftMargin, CGRectMake(110, 20, 30, 40)},
        {"flexible right margin", UIViewAutoresizingFlexibleRightMargin, CGRectMake(10, 20, 30, 40)},
        {"both margins share by size", UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         CGRectMake(10 + 100.0f * 10 / 70, 20, 30, 40)},
        {"width and height", UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         CGRectMake(10, 20, 130, 100)},
        {"top, height and bottom",
         UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleBottomMargin,
         CGRectMake(10, 32, 30, 64)},
        {"bottom margin only", UIViewAutoresizingFlexibleBottomMargin, CGRectMake(10, 20, 30, 40)},
    };
    // A fresh parent and child for each case, so every mask starts from the same frames.
    for (const Case& c : cases) {
        UIView* parent = UIView::viewWithFrame(CGRectMake(0, 0, 100, 100));
        UIView* child = UIView::viewWithFrame(CGRectMake(10, 20, 30, 40));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, 200, 160));
        expectRectNear(child->frame(), c.expect, c.name);
    }
    // Switched off on the parent.
    UIView* parent = UIView::viewWithFrame(CGRectMake(0, 0, 100, 100));
    UIView* child = UIView::viewWithFrame(CGRectMake(10, 20, 30, 40));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    // With autoresizesSubviews off, the parent growing to 200 wide leaves the flexible-width child
    // at 30.
    parent->setAutoresizesSubviews(false);
    parent->setBounds(CGRectMake(0, 0, 200, 100));
    expectRectNear(child->frame(), CGRectMake(10, 20, 30, 40), "autoresizesSubviews off");
    // A moved parent (same size) leaves children alone.
    parent->setAutoresizesSubviews(true);
    // Moving the centre changes the frame's origin, not the bounds size, and only a size change
    // resizes the children.
    parent->setCenter(CGPointMake(500, 500));
    expectRectNear(child->frame(), CGRectMake(10, 20, 30, 40), "moved parent");
}

// renderGeneration is one global counter that visual changes raise. The cases run in order on the
// same views, so "same frame" and "same alpha" repeat the value the case before them set and must
// not raise it, and "remove again" finds v already detached. A tag is not visual.
TEST_F(UIKitView, EveryVisualChangeBumpsTheRenderGeneration) {
    UIView* parent = UIView::viewWithFrame(CGRectMake(0, 0, 100, 100));
    UIView* v = UIView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    UIView* mask = UIView::viewWithFrame(CGRectMake(0, 0, 5, 5));
    struct Case {
        const char* name;
        std::function<void()> change;
        bool bumps;
    };
    const Case cases[] = {
        {"setNeedsDisplay", [&] { v->setNeedsDisplay(); }, true},
        {"frame", [&] { v->setFrame(CGRectMake(1, 1, 10, 10)); }, true},
        {"same frame", [&] { v->setFrame(CGRectMake(1, 1, 10, 10)); }, false},
        {"bounds", [&] { v->setBounds(CGRectMake(2, 0, 10, 10)); }, true},
        {"centre", [&] { v->setCenter(CGPointMake(30, 30)); }, true},
        {"transform", [&] { v->setTransform(CGAffineTransformMake(2, 0, 0, 2, 0, 0)); }, true},
        {"alpha", [&] { v->setAlpha(0.5f); }, true},
        {"same alpha", [&] { v->setAlpha(0.5f); }, false},
        {"hidden", [&] { v->setHidden(true); }, true},
        {"background", [&] { v->setBackgroundColor(UIColor::redColor()); }, true},
        {"clips", [&] { v->setClipsToBounds(true); }, true},
        {"content mode", [&] { v->setContentMode(UIViewContentModeCenter); }, true},
        {"mask", [&] { v->setMaskView(mask); }, true},
        {"add", [&] { parent->addSubview(v); }, true},
        {"bring to front", [&] { parent->bringSubviewToFront(v); }, true},
        {"remove", [&] { v->removeFromSuperview(); }, true},
        {"remove again", [&] { v->removeFromSuperview(); }, false},
        {"tag", [&] { v->setTag(9); }, false},
    };
    for (const Case& c : cases) {
        uint64_t before = UIView::renderGeneration();
        c.change();
        // Only whether the counter changed is checked, not by how much.
        EXPECT_EQ(UIView::renderGeneration() != before, c.bumps) << c.name;
    }
}

// One first-responder slot is shared by all views. A view that refuses the role cannot take it,
// and taking it resigns the view that held it. Leaving the hierarchy or being freed empties it.
TEST_F(UIKitView, FirstResponder) {
    auto* window = new UIWindow(CGRectMake(0, 0, 320, 480));
    auto* one = new Responder(CGRectZero);
    auto* two = new Responder(CGRectZero);
    UIView* plain = UIView::viewWithFrame(CGRectZero);
    window->addSubview(one);
    window->addSubview(two);
    EXPECT_FALSE(plain->becomeFirstResponder());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    EXPECT_TRUE(one->becomeFirstResponder());
    EXPECT_TRUE(one->isFirstResponder());
    EXPECT_TRUE(two->becomeFirstResponder());
    EXPECT_FALSE(one->isFirstResponder());
    EXPECT_EQ(UIView::firstResponder(), two);
    // Leaving the hierarchy resigns.
    two->removeFromSuperview();
    // two was removed from the window while it held the slot, which resigned it.
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    EXPECT_TRUE(one->becomeFirstResponder());
    EXPECT_TRUE(one->resignFirstResponder());
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    // A responder going away clears the slot.
    two->becomeFirstResponder();
    // two is detached and holds only the test's reference, so this release frees it, and the slot
    // must not keep pointing at it.
    two->release();
    EXPECT_EQ(UIView::firstResponder(), nullptr);
    one->release();
    window->release();
}

// A plain view's scrollWheel passes the event up through its superviews and reports whether one
// used it; with no superview, it reports false.
TEST_F(UIKitView, WheelGoesUpToASuperviewThatUsesIt) {
    struct Wheel : UIView {
        int calls = 0;
        bool scrollWheel(CGPoint) override {
            ++calls;
            return true;
        }
    };
    auto* outer = new Wheel();
    UIView* inner = UIView::viewWithFrame(CGRectZero);
    outer->addSubview(inner);
    EXPECT_TRUE(inner->scrollWheel(CGPointMake(0, 10)));
    EXPECT_EQ(outer->calls, 1);
    inner->removeFromSuperview();
    EXPECT_FALSE(inner->scrollWheel(CGPointMake(0, 10)));
    outer->release();
}

// sizeToFit takes the size from sizeThatFits, fixed here at 40 x 12, and keeps the frame's origin
// (5,6).
TEST_F(UIKitView, SizeToFitKeepsTheOrigin) {
    struct Fixed : UIView {
        CGSize sizeThatFits(CGSize) const override { return CGSizeMake(40, 12); }
    };
    auto* v = new Fixed();
    v->setFrame(CGRectMake(5, 6, 100, 100));
    v->sizeToFit();
    expectRectNear(v->frame(), CGRectMake(5, 6, 40, 12), "sized");
    v->release();
}
