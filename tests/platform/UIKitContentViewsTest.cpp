// Image views, labels, the spinner and view controllers, drawn into image
// contexts where it matters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/UIScreen.h"
#include "foundation/Clock.h"
#include "foundation/NSObject.h"
#include "text/UIFont.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIViewController.h"
#include "UIKitTestSupport.h"

using uikit_test::Picture;
using uikit_test::Rgba;

// Builds plain test pictures in memory. The pool collects the autoreleased views the tests create.
class UIKitContentViews : public ::testing::Test {
protected:
    // A 20 x 10 point picture of one colour.
    static UIImage* plainImage(float scale = 1) {
        ::CGImage image;
        // Pixel sizes are points times scale, so scale 2 gives 40 x 20 pixels.
        image.width = uint32_t(20 * scale);
        image.height = uint32_t(10 * scale);
        image.alphaInfo = kCGImageAlphaLast;
        // Four bytes per pixel, all zero to begin with.
        image.pixels.assign(size_t(image.width) * image.height * 4, 0);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            // Sets red and alpha to 255 in each pixel, giving opaque red.
            image.pixels[i] = 255;
            image.pixels[i + 3] = 255;
        }
        // The scale tells the image how many pixels make one point, so its size stays 20 x 10
        // points.
        return UIImage::imageWithCGImage(std::move(image), scale);
    }

    NSAutoreleasePool pool;
};

// A 20 x 10 picture in a 40 x 40 view. Aspect fit scales by min(2, 4) = 2 to 40 x 20 at y 10.
// Aspect fill scales by max = 4 to 80 x 40 at x -20. Centre places it at ((40-20)/2, (40-10)/2) =
// (10, 15).
TEST_F(UIKitContentViews, ImageViewContentModes) {
    struct Case {
        const char* name;
        UIViewContentMode mode;
        CGRect expect;  // the picture's place in a 40 x 40 view
    };
    const Case cases[] = {
        {"scale to fill", UIViewContentModeScaleToFill, CGRectMake(0, 0, 40, 40)},
        {"aspect fit", UIViewContentModeScaleAspectFit, CGRectMake(0, 10, 40, 20)},
        {"aspect fill", UIViewContentModeScaleAspectFill, CGRectMake(-20, 0, 80, 40)},
        {"centre", UIViewContentModeCenter, CGRectMake(10, 15, 20, 10)},
        {"top left", UIViewContentModeTopLeft, CGRectMake(0, 0, 20, 10)},
    };
    for (const Case& c : cases) {
        UIImageView* v = UIImageView::imageViewWithImage(plainImage());
        v->setFrame(CGRectMake(0, 0, 40, 40));
        v->setContentMode(c.mode);
        EXPECT_EQ(v->imageRectForBounds(v->bounds()), c.expect) << c.name;
        // What is drawn is where the picture goes (within the view).
        Picture p = uikit_test::render(v, 1);
        CGRect visible = c.expect;
        // Only aspect fill spills past the left edge. Its drawing is clipped to the view, so ink
        // covers the whole 40 x 40.
        if (visible.origin.x < 0) visible = CGRectMake(0, 0, 40, 40);
        // inkBox(128) is the bounding box of pixels passing threshold 128.
        EXPECT_EQ(p.inkBox(128), visible) << c.name;
    }
}

TEST_F(UIKitContentViews, ImageViewTakesThePictureSizeAndNoTouches) {
    UIImageView* v = UIImageView::imageViewWithImage(plainImage(2));
    // A picture of scale 2 gives a frame of 20 x 10 points.
    EXPECT_EQ(v->frame(), CGRectMake(0, 0, 20, 10)) << "points, not pixels";
    EXPECT_FALSE(v->isUserInteractionEnabled());
    UIView* root = UIView::viewWithFrame(CGRectMake(0, 0, 100, 100));
    root->addSubview(v);
    // The image view ignores touches, so hitting a point inside it returns its superview.
    EXPECT_EQ(root->hitTest(CGPointMake(5, 5)), root);

    // A null image gives a zero frame and draws nothing. Setting an image draws it, and sizeToFit
    // then takes the image's 20 x 10 size.
    UIImageView* empty = UIImageView::imageViewWithImage(nullptr);
    EXPECT_EQ(empty->frame(), CGRectZero);
    empty->setFrame(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(uikit_test::render(empty, 1).inked(), 0);
    // A new picture is drawn.
    empty->setImage(plainImage());
    EXPECT_GT(uikit_test::render(empty, 1).inked(), 0);
    empty->sizeToFit();
    EXPECT_EQ(empty->frame(), CGRectMake(0, 0, 20, 10));
}

TEST_F(UIKitContentViews, LabelDefaults) {
    UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 100, 20));
    ASSERT_NE(label->font(), nullptr);
    EXPECT_EQ(label->font()->fontName(), "Helvetica");
    EXPECT_EQ(label->font()->pointSize(), 17.0f);
    EXPECT_EQ(label->textColor()->red(), 0.0f);
    EXPECT_EQ(label->textColor()->alpha(), 1.0f);
    EXPECT_EQ(label->numberOfLines(), 1);
    EXPECT_EQ(label->textAlignment(), UITextAlignmentLeft);
    EXPECT_FALSE(label->isUserInteractionEnabled());
    EXPECT_EQ(label->backgroundColor(), nullptr);
    // A label with no text and no background colour draws no pixels.
    EXPECT_EQ(uikit_test::render(label, 1).inked(), 0) << "no text, nothing drawn";
}

// Latin with accents, Cyrillic and symbols must each give more than 20 inked pixels. All ink must
// be dark.
TEST_F(UIKitContentViews, LabelDrawsTextIncludingNonAscii) {
    const char* texts[] = {"Cookies", "Crème brûlée à la française", "Печенье и торт", "ÆØÅ €5"};
    for (const char* text : texts) {
        UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 300, 30));
        label->setText(text);
        Picture p = uikit_test::render(label, 1);
        EXPECT_GT(p.inked(128), 20) << text;
        // Black ink.
        int coloured = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) coloured += p.at(x, y).a > 200 && p.at(x, y).r > 40;
        EXPECT_EQ(coloured, 0) << text;
        CGRect box = p.inkBox(128);
        // Centred vertically: the line is, so the ink is within a few points
        // (the ring of the Å rises well above the capitals in Helvetica's metrics).
        float top = box.origin.y, bottom = 30 - (box.origin.y + box.size.height);
        // Top and bottom margins may differ by up to 9 points.
        EXPECT_NEAR(top, bottom, 9) << text;
    }
}

TEST_F(UIKitContentViews, LabelAlignment) {
    struct Case {
        int alignment;
        float minLeft, maxLeft;  // where the ink starts in a 200-point label
    };
    // Left, centre and right alignment of "Hello" in 200 points each have a range for the ink's
    // left edge. The loop also expects each case to start further right than the previous one.
    const Case cases[] = {{UITextAlignmentLeft, 0, 4}, {UITextAlignmentCenter, 70, 90}, {UITextAlignmentRight, 140, 170}};
    float lastLeft = -1;
    for (const Case& c : cases) {
        UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 200, 30));
        label->setText("Hello");
        label->setTextAlignment(c.alignment);
        CGRect box = uikit_test::render(label, 1).inkBox(100);
        EXPECT_GE(box.origin.x, c.minLeft) << c.alignment;
        EXPECT_LE(box.origin.x, c.maxLeft) << c.alignment;
        EXPECT_GT(box.origin.x, lastLeft);
        lastLeft = box.origin.x;
    }
}

// numberOfLines 0 means no limit. The ink height must fall inside the case's range, and the ink
// must stay within the 100-point width.
TEST_F(UIKitContentViews, LabelLinesAndWrapping) {
    const std::string text = "one two three four five six seven eight nine ten";
    struct Case {
        const char* name;
        int lines;
        int mode;
        float minHeight, maxHeight;  // of the ink, in a 100 x 200 label
    };
    const Case cases[] = {
        {"one line", 1, UILineBreakModeTailTruncation, 8, 22},
        {"one line, word wrap", 1, UILineBreakModeWordWrap, 8, 22},
        {"two lines", 2, UILineBreakModeWordWrap, 28, 44},
        {"as many as needed", 0, UILineBreakModeWordWrap, 60, 200},
        {"as many as needed, truncating", 0, UILineBreakModeTailTruncation, 60, 200},
    };
    for (const Case& c : cases) {
        UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 100, 200));
        label->setText(text);
        label->setNumberOfLines(c.lines);
        label->setLineBreakMode(c.mode);
        CGRect box = uikit_test::render(label, 1).inkBox(100);
        EXPECT_GE(box.size.height, c.minHeight) << c.name;
        EXPECT_LE(box.size.height, c.maxHeight) << c.name;
        EXPECT_LE(box.origin.x + box.size.width, 100) << c.name;
    }
    // Lines that do not fit the height are left out: ink stays inside.
    UILabel* small = UILabel::labelWithFrame(CGRectMake(0, 0, 100, 30));
    // In a 30-point-high label, unlimited wrapped lines must keep the ink within 24 points of
    // height.
    small->setText(text);
    small->setNumberOfLines(0);
    small->setLineBreakMode(UILineBreakModeWordWrap);
    Picture p = uikit_test::render(small, 1);
    EXPECT_GT(p.inked(100), 0);
    EXPECT_LE(p.inkBox(100).size.height, 24);
}

// Shrinking is off by default, so the size stays 17. When on, the shrunk size lies between the
// minimum and 17. A label set in that size must measure no more than 61 points wide, a 1-point
// slack over 60. A higher minimum clamps the size, and short text that fits keeps 17.
TEST_F(UIKitContentViews, LabelShrinksToFitItsWidth) {
    UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 60, 30));
    label->setText("A rather long title");
    EXPECT_EQ(label->fontSizeForDrawing(), 17.0f) << "off by default";
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(4);
    float size = label->fontSizeForDrawing();
    EXPECT_LT(size, 17.0f);
    EXPECT_GE(size, 4.0f);
    UILabel* probe = UILabel::labelWithFrame(CGRectZero);
    probe->setText("A rather long title");
    probe->setFont(UIFont::fontWithName("Helvetica", size));
    EXPECT_LE(probe->sizeThatFits(CGSizeZero).width, 61.0f) << "the shrunk text fits";
    label->setMinimumFontSize(12);
    EXPECT_EQ(label->fontSizeForDrawing(), 12.0f) << "not below the minimum";
    label->setText("Hi");
    EXPECT_EQ(label->fontSizeForDrawing(), 17.0f) << "short text keeps its size";
}

TEST_F(UIKitContentViews, LabelShadowAndSize) {
    UILabel* label = UILabel::labelWithFrame(CGRectMake(0, 0, 100, 30));
    label->setText("Shadow");
    label->setTextColor(UIColor::whiteColor());
    label->setShadowColor(UIColor::redColor());
    label->setShadowOffset(CGSizeMake(2, 2));
    Picture p = uikit_test::render(label, 1);
    int red = 0, white = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            // Only near-opaque pixels count. Strong red with little green is the red shadow, and
            // strong red with strong green is the white text.
            if (c.a < 200) continue;
            if (c.r > 200 && c.g < 60) ++red;
            if (c.r > 200 && c.g > 200) ++white;
        }
    // More than five pixels of each colour show the shadow, offset 2 points down and right,
    // peeking out beside the white text.
    EXPECT_GT(red, 5);
    EXPECT_GT(white, 5);

    // Empty text measures zero. Four letters measure more than 1.5 times two letters with the same
    // height, and sizeToFit applies that measured size.
    UILabel* sizing = UILabel::labelWithFrame(CGRectZero);
    EXPECT_EQ(sizing->sizeThatFits(CGSizeZero), CGSizeZero);
    sizing->setText("ab");
    CGSize two = sizing->sizeThatFits(CGSizeZero);
    sizing->setText("abab");
    CGSize four = sizing->sizeThatFits(CGSizeZero);
    EXPECT_GT(four.width, two.width * 1.5f);
    EXPECT_EQ(four.height, two.height);
    sizing->sizeToFit();
    EXPECT_EQ(sizing->frame().size, four);
}

// Each style's side and the shade of its top bar are checked. While stopped, a spinner with the
// default setting is hidden.
TEST_F(UIKitContentViews, Spinner) {
    ns::ScopedFakeClock clock(100.0);
    struct Case {
        UIActivityIndicatorViewStyle style;
        float side;
        int shade;  // of the brightest bar
    };
    const Case cases[] = {{UIActivityIndicatorViewStyleWhiteLarge, 37, 255},
                          {UIActivityIndicatorViewStyleWhite, 20, 255},
                          {UIActivityIndicatorViewStyleGray, 20, 128}};
    for (const Case& c : cases) {
        UIActivityIndicatorView* s = UIActivityIndicatorView::activityIndicatorWithStyle(c.style);
        EXPECT_EQ(s->frame(), CGRectMake(0, 0, c.side, c.side));
        EXPECT_TRUE(s->isHidden()) << "hidden while stopped";
        EXPECT_FALSE(s->isAnimating());
        s->startAnimating();
        EXPECT_FALSE(s->isHidden());
        EXPECT_TRUE(s->isAnimating());
        Picture p = uikit_test::render(s, 2);
        EXPECT_GT(p.inked(128), 20);
        // The render is at scale 2, so pixel (side, 0.3 side) is point (side/2, 0.15 side): the
        // horizontal centre near the top.
        Rgba top = p.at(int(c.side), int(c.side * 0.3f));  // the bar at the top leads at first
        EXPECT_NEAR(top.r, c.shade, 2);
        EXPECT_GE(top.a, 250);
        s->stopAnimating();
        EXPECT_TRUE(s->isHidden());
    }

    // With hidesWhenStopped off, the spinner stays visible. 0.25 s at twelve steps a second gives
    // step 3. After a further 1.0 s, 15 steps wrap to 3 again.
    UIActivityIndicatorView* s = UIActivityIndicatorView::activityIndicatorWithStyle(UIActivityIndicatorViewStyleWhite);
    s->setHidesWhenStopped(false);
    EXPECT_FALSE(s->isHidden());
    s->startAnimating();
    EXPECT_EQ(s->currentStep(), 0);
    clock.advance(0.25);
    EXPECT_EQ(s->currentStep(), 3) << "twelve steps a second";
    clock.advance(1.0);
    EXPECT_EQ(s->currentStep(), 3);
    s->stopAnimating();
    EXPECT_FALSE(s->isHidden());
}

// The cases run in order, and each builds on the state the one before left. After one step to
// settle, a 0.1 s advance and step must change renderGeneration exactly when the spinner is
// animating inside a shown window.
TEST_F(UIKitContentViews, SpinnerRedrawsOnlyWhileItShows) {
    ns::ScopedFakeClock clock(100.0);
    // Created with new; the test releases the window at the end.
    auto* window = new UIWindow(CGRectMake(0, 0, 100, 100));
    UIActivityIndicatorView* s = UIActivityIndicatorView::activityIndicatorWithStyle(UIActivityIndicatorViewStyleGray);
    s->startAnimating();
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool redraws;
    };
    const Case cases[] = {
        {"in no window", [] {}, false},
        {"in a window", [&] { window->addSubview(s); }, true},
        {"window hidden", [&] { window->setHidden(true); }, false},
        {"shown again", [&] { window->setHidden(false); }, true},
        {"stopped", [&] { s->stopAnimating(); }, false},
    };
    for (const Case& c : cases) {
        c.setup();
        UIView::stepAnimations();
        uint64_t before = UIView::renderGeneration();
        clock.advance(0.1);
        UIView::stepAnimations();
        EXPECT_EQ(UIView::renderGeneration() != before, c.redraws) << c.name;
    }
    window->release();
}

namespace {
// Counts lifecycle calls. When custom is set, loadView installs a 10 x 10 view instead of the
// default one.
class CountingController : public UIViewController {
public:
    int loads = 0, didLoads = 0, unloads = 0;
    bool custom = false;
    void loadView() override {
        ++loads;
        if (custom) setView(UIView::viewWithFrame(CGRectMake(0, 0, 10, 10)));
        else UIViewController::loadView();
    }
    void viewDidLoad() override { ++didLoads; }
    void viewDidUnload() override { ++unloads; }
};
}  // namespace

// The view is created on the first call to view(), sized to the screen bounds. Later calls return
// the same view without loading again.
TEST_F(UIKitContentViews, ViewControllerLoadsItsViewLazily) {
    auto* c = new CountingController();
    ASSERT_TRUE(c->initWithNibName(nullptr, nullptr));
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(c->loads, 0);
    UIView* v = c->view();
    EXPECT_EQ(v->frame(), UIScreen::mainScreen().bounds());
    EXPECT_EQ(c->view(), v);
    EXPECT_EQ(c->loads, 1);
    EXPECT_EQ(c->didLoads, 1);

    // In a window the view stays through a memory warning; out of it, it goes.
    auto* window = new UIWindow(CGRectMake(0, 0, 320, 480));
    window->addSubview(v);
    // The view stays through a memory warning while it has a window. Once removed, the warning
    // unloads it, calling viewDidUnload. The next view() loads again through the custom path.
    c->didReceiveMemoryWarning();
    EXPECT_TRUE(c->isViewLoaded());
    EXPECT_EQ(c->unloads, 0);
    v->removeFromSuperview();
    c->didReceiveMemoryWarning();
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(c->unloads, 1);
    c->custom = true;
    EXPECT_EQ(c->view()->frame(), CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(c->loads, 2);
    EXPECT_EQ(c->didLoads, 2);

    EXPECT_FALSE(c->wantsFullScreenLayout());
    c->setWantsFullScreenLayout(true);
    EXPECT_TRUE(c->wantsFullScreenLayout());
    // Only portrait is accepted by default. The enum values after portrait are checked one by one.
    EXPECT_TRUE(c->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(c->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_EQ(int(UIInterfaceOrientationPortraitUpsideDown), 2);
    EXPECT_EQ(int(UIInterfaceOrientationLandscapeRight), 3);
    EXPECT_EQ(int(UIInterfaceOrientationLandscapeLeft), 4);

    // Presenting puts the other controller's view over this one's window.
    window->addSubview(c->view());
    auto* modal = new CountingController();
    // Presenting adds the modal controller's view to this controller's window as its topmost
    // subview and links the two controllers. Dismissing from the modal side undoes both.
    c->presentModalViewController(modal, false);
    EXPECT_EQ(c->modalViewController(), modal);
    EXPECT_EQ(modal->parentViewController(), c);
    EXPECT_EQ(modal->view()->superview(), window);
    EXPECT_EQ(window->subviews().back(), modal->view());
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(c->modalViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // The objects created with new are released here.
    modal->release();
    c->release();
    window->release();
}
