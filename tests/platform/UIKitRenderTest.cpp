// Views drawn with Cairo into image contexts and read back: background,
// drawRect, subviews in order, alpha as a group, transforms, clipping, masks;
// colours and the image-context functions themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/Log.h"
#include "foundation/NSObject.h"
#include "image/UIImage.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UIView.h"
#include "UIKitTestSupport.h"

namespace {
// Draws a cross of the current colour through the bounds' centre, in bounds coordinates.
class CrossView : public UIView {
public:
    using UIView::UIView;
    // Records the context and rect handed to drawRect so the test can check them after rendering.
    cairo_t* seen = nullptr;
    CGRect drawnRect{};
    void drawRect(const CGRect& rect) override {
        seen = UIGraphicsGetCurrentContext();
        drawnRect = rect;
        CGRect b = bounds();
        cairo_set_source_rgb(seen, 0, 0, 1);
        // The 2-point-high bar starts at origin.y + height / 2 - 1. Drawing uses bounds
        // coordinates, so a bounds origin of (100, 100) still lands on the view's middle.
        cairo_rectangle(seen, b.origin.x, b.origin.y + b.size.height / 2 - 1, b.size.width, 2);
        cairo_fill(seen);
    }
};
}  // namespace

class UIKitRender : public ::testing::Test {
protected:
    // Keeps autoreleased views and images alive for the whole test.
    NSAutoreleasePool pool;
};

TEST_F(UIKitRender, BackgroundsSubviewsAndOrder) {
    UIView* root = uikit_test::colouredView(CGRectMake(0, 0, 40, 40), UIColor::whiteColor());
    UIView* below = uikit_test::colouredView(CGRectMake(0, 0, 20, 20), UIColor::redColor());
    UIView* above = uikit_test::colouredView(CGRectMake(10, 10, 20, 20), UIColor::colorWithRed(0, 1, 0, 1));
    // This hidden view covers the whole root. If it were drawn, every case below would read black.
    UIView* hidden = uikit_test::colouredView(CGRectMake(0, 0, 40, 40), UIColor::blackColor());
    hidden->setHidden(true);
    root->addSubview(below);
    root->addSubview(above);
    root->addSubview(hidden);
    uikit_test::Picture p = uikit_test::render(root, 1);
    struct Case {
        const char* name;
        int x, y;
        uikit_test::Rgba expect;
    };
    // Subviews are painted in order, so the later green one covers the red one where they overlap
    // at (15, 15).
    const Case cases[] = {
        {"root background", 35, 5, {255, 255, 255, 255}},
        {"lower subview", 5, 5, {255, 0, 0, 255}},
        {"upper subview wins the overlap", 15, 15, {0, 255, 0, 255}},
        {"upper subview alone", 25, 25, {0, 255, 0, 255}},
    };
    for (const Case& c : cases) EXPECT_EQ(p.at(c.x, c.y), c.expect) << c.name;
}

TEST_F(UIKitRender, AlphaAppliesToTheWholeGroup) {
    UIView* parent = UIView::viewWithFrame(CGRectMake(0, 0, 40, 20));
    parent->setAlpha(0.5f);
    parent->addSubview(uikit_test::colouredView(CGRectMake(0, 0, 30, 20), UIColor::redColor()));
    parent->addSubview(uikit_test::colouredView(CGRectMake(10, 0, 30, 20), UIColor::redColor()));
    uikit_test::Picture p = uikit_test::render(parent, 1);
    // Overlapping opaque children under a half-transparent parent: still half, not three quarters.
    EXPECT_NEAR(p.at(20, 10).a, 128, 1);
    EXPECT_NEAR(p.at(5, 10).a, 128, 1);
    // Picture colours come back straight, not premultiplied: half alpha still reads 255 red.
    EXPECT_EQ(p.at(20, 10).r, 255) << "straight colour in the picture";

    // A translucent colour on an opaque view.
    UIView* tinted = uikit_test::colouredView(CGRectMake(0, 0, 4, 4), UIColor::colorWithRed(0.2f, 0.4f, 0.6f, 0.5f));
    // Straight components are 0.2, 0.4 and 0.6 times 255, which is 51, 102 and 153, and 0.5 alpha
    // rounds to 128.
    uikit_test::Picture t = uikit_test::render(tinted, 1);
    uikit_test::Rgba c = t.at(1, 1);
    EXPECT_NEAR(c.r, 51, 2);
    EXPECT_NEAR(c.g, 102, 2);
    EXPECT_NEAR(c.b, 153, 2);
    EXPECT_NEAR(c.a, 128, 1);
}

// The bar's centre is (30, 30). A quarter turn makes it 10 wide and 40 tall (y 10..50), which inks
// (30, 18) and clears (45, 30). A 1.5 x-scale about the centre spans x 0..60, which inks (55, 30).
TEST_F(UIKitRender, TransformsClipsAndMasks) {
    struct Case {
        const char* name;
        int variant;
        int x, y;
        bool inked;
    };
    // A red 40 x 10 bar centred in a 60 x 60 root, varied.
    const Case cases[] = {
        {"plain bar: on it", 0, 30, 30, true},
        {"plain bar: above it", 0, 30, 20, false},
        {"turned bar: above its centre", 1, 30, 18, true},
        {"turned bar: its old end", 1, 45, 30, false},
        {"scaled bar: past its old end", 2, 55, 30, true},
        {"child past the edge drawn", 3, 5, 30, true},
        {"child past the edge clipped", 4, 5, 30, false},
        {"clipped child inside still drawn", 4, 15, 30, true},
        {"mask keeps the left half", 5, 15, 30, true},
        {"mask hides the right half", 5, 45, 30, false},
    };
    // A fresh tree for each case so that no variant leaks into the next.
    for (const Case& c : cases) {
        UIView* root = UIView::viewWithFrame(CGRectMake(0, 0, 60, 60));
        UIView* bar = uikit_test::colouredView(CGRectMake(10, 25, 40, 10), UIColor::redColor());
        root->addSubview(bar);
        if (c.variant == 1) bar->setTransform(CGAffineTransformRotate(CGAffineTransformIdentity, 3.14159265f / 2));
        if (c.variant == 2) bar->setTransform(CGAffineTransformMake(1.5f, 0, 0, 1, 0, 0));
        if (c.variant == 3 || c.variant == 4) {
            bar->setBackgroundColor(nullptr);
            // At x -8 the child reaches root x 2..58. Without clipping it inks (5, 30); with
            // clipping only the bar's own 10..50 is drawn.
            bar->addSubview(uikit_test::colouredView(CGRectMake(-8, 0, 56, 10), UIColor::redColor()));
            bar->setClipsToBounds(c.variant == 4);
        }
        // The 20 x 10 mask covers the bar's left half, root x 10..30.
        if (c.variant == 5) bar->setMaskView(uikit_test::colouredView(CGRectMake(0, 0, 20, 10), UIColor::blackColor()));
        uikit_test::Picture p = uikit_test::render(root, 1);
        // More than half alpha counts as inked, which tolerates antialiased edges.
        EXPECT_EQ(p.at(c.x, c.y).a > 128, c.inked) << c.name;
    }
}

TEST_F(UIKitRender, DrawRectGetsTheCurrentContextInBoundsCoordinates) {
    auto* v = new CrossView(CGRectMake(0, 0, 20, 20));
    // The view draws the bounds area starting at (100, 100), and drawRect receives that area as
    // its rect.
    v->setBounds(CGRectMake(100, 100, 20, 20));  // the view shows bounds (100, 100) at its top left
    UIView* root = UIView::viewWithFrame(CGRectMake(0, 0, 20, 20));
    root->addSubview(v);
    uikit_test::Picture p = uikit_test::render(root, 2);
    EXPECT_NE(v->seen, nullptr);
    EXPECT_EQ(v->drawnRect, CGRectMake(100, 100, 20, 20));
    EXPECT_EQ(p.width, 40) << "scale 2: twice the pixels";
    // At scale 2 the bar covers view y 9..11, pixels 18..22, so (20, 20) is blue and (20, 10) is
    // empty.
    EXPECT_EQ(p.at(20, 20), (uikit_test::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(p.at(20, 10).a, 0);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr) << "the context is popped after drawing";
    v->release();
}

// Without a context, the getters return null and an unmatched end does nothing.
TEST_F(UIKitRender, ImageContexts) {
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();  // nothing to end: no harm

    // Size is in points: 10 x 5 at scale 2 is 20 x 10 pixels. The 5 x 5 point fill covers pixels
    // 0..9.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 5), false, 2);
    cairo_t* outer = UIGraphicsGetCurrentContext();
    ASSERT_NE(outer, nullptr);
    cairo_set_source_rgba(outer, 1, 0, 0, 1);
    cairo_rectangle(outer, 0, 0, 5, 5);  // points
    cairo_fill(outer);

    // The inner context is pushed over the outer one. UIGraphicsBeginImageContext uses scale 1,
    // and ending it restores the outer one.
    UIGraphicsBeginImageContext(CGSizeMake(3, 3));
    EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
    UIImage* inner = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->scale(), 1.0f);
    EXPECT_EQ(inner->CGImage().width, 3u);
    EXPECT_EQ(inner->CGImage().pixels[3], 0) << "a new context is transparent";

    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIImage* image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale(), 2.0f);
    EXPECT_EQ(image->size(), CGSizeMake(10, 5));
    EXPECT_EQ(image->CGImage().width, 20u);
    EXPECT_EQ(image->CGImage().height, 10u);
    uikit_test::Picture p = uikit_test::Picture::of(image);
    // (9, 9) is the last pixel of the 10 x 10 pixel fill, and (10, 0) is the first pixel past it.
    EXPECT_EQ(p.at(9, 9), (uikit_test::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(p.at(10, 0).a, 0);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);

    // An opaque context has no transparency.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), true, 1);
    // An opaque context starts with full alpha and gives an image without an alpha channel.
    UIImage* opaque = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(opaque->CGImage().pixels[3], 255);
    EXPECT_FALSE(opaque->CGImage().hasAlpha());

    // No pixels: logged, no context, no picture, and the end still balances.
    std::vector<std::string> lines;
    auto previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    // Zero width is rejected with one log line. The matching end must still be safe to call.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(0, 10), false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsEndImageContext();
    ns::setLogSink(previous);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(UIKitRender, PushedContextsNest) {
    // Both contexts share a 1 x 1 surface; only the stack of pointers matters here.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* a = cairo_create(s);
    cairo_t* b = cairo_create(s);
    UIGraphicsPushContext(a);
    UIGraphicsPushContext(b);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), b);
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), a);
    UIGraphicsPopContext();
    // Popping an empty stack is ignored.
    UIGraphicsPopContext();  // one too many: nothing happens
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    cairo_destroy(a);
    cairo_destroy(b);
    cairo_surface_destroy(s);
}

TEST_F(UIKitRender, DrawImageScalesAndTurnsThePicture) {
    // 2 x 2: red, green / blue, white (straight alpha, the white half transparent).
    UIImage* up = uikit_test::quadImage(UIImageOrientationUp);
    // Down is turned half round, so the top left shows the old bottom right. Right is a quarter
    // clockwise, so the old top left moves to the top right and the old bottom left to the top
    // left.
    UIImage* down = uikit_test::quadImage(UIImageOrientationDown);
    UIImage* right = uikit_test::quadImage(UIImageOrientationRight);
    struct Case {
        const char* name;
        UIImage* image;
        int x, y;  // in the 20 x 20 result
        uikit_test::Rgba expect;
    };
    const Case cases[] = {
        {"up: top left", up, 4, 4, {255, 0, 0, 255}},
        {"up: top right", up, 15, 4, {0, 255, 0, 255}},
        {"up: bottom left", up, 4, 15, {0, 0, 255, 255}},
        {"up: translucent white keeps its colour", up, 15, 15, {255, 255, 255, 128}},
        {"down: turned half round", down, 4, 4, {255, 255, 255, 128}},
        {"down: bottom right", down, 15, 15, {255, 0, 0, 255}},
        {"right: a quarter clockwise", right, 15, 4, {255, 0, 0, 255}},
        {"right: top left was bottom left", right, 4, 4, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 20), false, 1);
        // The 2 x 2 image is stretched to 20 x 20, so each source pixel fills a 10 x 10 block and
        // every probe sits inside one block.
        UIGraphicsDrawImage(UIGraphicsGetCurrentContext(), c.image, CGRectMake(0, 0, 20, 20));
        uikit_test::Picture p = uikit_test::Picture::of(UIGraphicsGetImageFromCurrentImageContext());
        UIGraphicsEndImageContext();
        uikit_test::Rgba got = p.at(c.x, c.y);
        EXPECT_NEAR(got.r, c.expect.r, 2) << c.name;
        EXPECT_NEAR(got.g, c.expect.g, 2) << c.name;
        EXPECT_NEAR(got.b, c.expect.b, 2) << c.name;
        EXPECT_NEAR(got.a, c.expect.a, 2) << c.name;
    }
    // Half alpha, and nothing for no picture.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), false, 1);
    // The fourth argument scales alpha: opaque red drawn at 0.5 comes out at 128.
    UIGraphicsDrawImage(UIGraphicsGetCurrentContext(), up, CGRectMake(0, 0, 4, 4), 0.5f);
    // A null image draws nothing, so the pixel keeps the 128 from the line above.
    UIGraphicsDrawImage(UIGraphicsGetCurrentContext(), nullptr, CGRectMake(0, 0, 4, 4));
    uikit_test::Picture half = uikit_test::Picture::of(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    EXPECT_NEAR(half.at(0, 0).a, 128, 1);
}

TEST_F(UIKitRender, Colours) {
    struct Case {
        const char* name;
        UIColor* color;
        float r, g, b, a;
    };
    // Component getters clamp to 0..1, and darkGrayColor and lightGrayColor are one and two
    // thirds.
    const Case cases[] = {
        {"clear", UIColor::clearColor(), 0, 0, 0, 0},
        {"black", UIColor::blackColor(), 0, 0, 0, 1},
        {"white", UIColor::whiteColor(), 1, 1, 1, 1},
        {"red", UIColor::redColor(), 1, 0, 0, 1},
        {"dark gray", UIColor::darkGrayColor(), 1.0f / 3, 1.0f / 3, 1.0f / 3, 1},
        {"light gray", UIColor::lightGrayColor(), 2.0f / 3, 2.0f / 3, 2.0f / 3, 1},
        {"gray", UIColor::grayColor(), 0.5f, 0.5f, 0.5f, 1},
        {"white with alpha", UIColor::colorWithWhite(0.25f, 0.5f), 0.25f, 0.25f, 0.25f, 0.5f},
        {"components are clamped", UIColor::colorWithRed(2, -1, 0.5f, 3), 1, 0, 0.5f, 1},
        {"with alpha component", UIColor::redColor()->colorWithAlphaComponent(0.3f), 1, 0, 0, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.color->red(), c.r) << c.name;
        EXPECT_FLOAT_EQ(c.color->green(), c.g) << c.name;
        EXPECT_FLOAT_EQ(c.color->blue(), c.b) << c.name;
        EXPECT_FLOAT_EQ(c.color->alpha(), c.a) << c.name;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(s);
    UIColor::colorWithRed(0, 1, 0, 1)->setInContext(cr);
    cairo_paint(cr);
    // Cairo requires a flush before the surface data is read directly.
    cairo_surface_flush(s);
    // Cairo ARGB32 is a native-endian 32-bit word, so opaque green reads 0xFF00FF00 on any byte
    // order.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s)), 0xFF00FF00u);
    UIColor::redColor()->setInContext(nullptr);  // no context: nothing
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
