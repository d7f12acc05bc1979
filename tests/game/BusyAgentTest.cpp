// The busy overlay: the count rules (one NO clears any number of YES), the
// overlay in front in the key window, its construction per device, and what
// happens without a key window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "image/UIImage.h"
#include "ui/BusyAgent.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIApplication.h"
#include "ui/UIColor.h"
#include "ui/UIGraphics.h"
#include "ui/UILabel.h"

namespace fs = std::filesystem;

namespace {

// A bundle folder whose string table translates the busy text.
class StringsBundle {
public:
    // Writes a string table under en.lproj that maps the busy-text key to the given text, then
    // points the bundle path at this folder, so any agent built afterwards reads its label text
    // from here.
    explicit StringsBundle(const std::string& busyText) {
        fs::create_directories(root / "en.lproj");
        PlistValue table;
        table.set(BusyAgent::kBusyTextKey, busyText);
        table.writeFile((root / "en.lproj" / "Localizable.strings").string());
        ns::setBundlePath(root.string());
    }
    // Clears the bundle path so later tests do not look up strings in this test's temporary
    // folder.
    ~StringsBundle() {
        ns::setBundlePath("");
    }
    // The temporary folder is declared before root, so it already exists when root is initialised
    // from its path.
    TempDir temp{"zc-busy"};
    fs::path root = temp.path();
};

// The window is released once the application holds it as the key window, so the returned pointer
// stays usable only until the key window is replaced; TearDown sets it to null.
UIWindow* makeKeyWindow(const CGRect& frame) {
    auto* window = new UIWindow(frame);
    window->setBackgroundColor(UIColor::whiteColor());
    UIApplication::sharedApplication()->setKeyWindow(window);
    window->release();  // the application holds it
    return window;
}

}  // namespace

// The shared agent is purged before and after each test so every test builds a fresh one against
// its own key window and device profile.
class BusyAgentTest : public ::testing::Test {
protected:
    void SetUp() override { BusyAgent::purgeDefaultAgent(); }
    void TearDown() override {
        BusyAgent::purgeDefaultAgent();
        UIApplication::sharedApplication()->setKeyWindow(nullptr);
    }
    // True only when the overlay is a direct child of the window and its last subview, that is,
    // drawn on top of every other view.
    bool shownInFront(UIWindow* window) const {
        UIView* overlay = BusyAgent::defaultAgent()->view();
        return overlay->superview() == window && window->subviews().back() == overlay;
    }
    NSAutoreleasePool pool;
};

// Traced counts: YES, YES gives 2, and one NO drops straight to 0; queueBusy twice after one YES
// gives 3, and a single dequeueBusy also drops to 0 and removes the overlay.
TEST_F(BusyAgentTest, OneNoClearsAnyNumberOfYes) {
    UIWindow* window = makeKeyWindow(CGRectMake(0, 0, 320, 480));
    BusyAgent* agent = BusyAgent::defaultAgent();
    EXPECT_EQ(agent, BusyAgent::defaultAgent()) << "one shared agent";
    EXPECT_EQ(agent->busyCount(), 0);
    EXPECT_EQ(agent->view()->superview(), nullptr);

    agent->makeBusy(true);
    EXPECT_EQ(agent->busyCount(), 1);
    EXPECT_TRUE(shownInFront(window));
    agent->makeBusy(true);
    EXPECT_EQ(agent->busyCount(), 2);
    EXPECT_TRUE(shownInFront(window));

    agent->makeBusy(false);
    EXPECT_EQ(agent->busyCount(), 0);
    EXPECT_EQ(agent->view()->superview(), nullptr) << "gone after a single NO";

    agent->makeBusy(true);
    EXPECT_EQ(agent->busyCount(), 1);
    EXPECT_TRUE(shownInFront(window)) << "a further YES shows it again";

    agent->queueBusy();
    agent->queueBusy();
    EXPECT_EQ(agent->busyCount(), 3);
    agent->dequeueBusy();
    EXPECT_EQ(agent->busyCount(), 0);
    EXPECT_EQ(agent->view()->superview(), nullptr);

    agent->makeBusy(true);
    agent->forceRemoveBusyState();
    EXPECT_EQ(agent->busyCount(), 0);
    EXPECT_EQ(agent->view()->superview(), nullptr);
}

// A view added after the first queueBusy covers the overlay; the second queueBusy must move it
// back on top, and the window still holding 2 subviews shows it was moved, not inserted again.
TEST_F(BusyAgentTest, EveryFurtherYesBringsTheOverlayToTheFrontAgain) {
    UIWindow* window = makeKeyWindow(CGRectMake(0, 0, 320, 480));
    BusyAgent* agent = BusyAgent::defaultAgent();
    agent->queueBusy();
    UIView* later = UIView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    window->addSubview(later);
    EXPECT_FALSE(shownInFront(window));
    agent->queueBusy();
    EXPECT_TRUE(shownInFront(window));
    EXPECT_EQ(window->subviews().size(), 2u) << "moved, not added twice";
}

// The overlay takes its frame and layout from the key window and the profile at construction, so
// each case purges the agent and makes its window before asking for a new one.
TEST_F(BusyAgentTest, OverlayIsBuiltForTheKeyWindowAndTheDevice) {
    StringsBundle strings("Please wait");
    struct Case {
        const char* name;
        DeviceProfile device;
        CGRect window;
        CGRect label;
        CGPoint spinnerCentre;
    } cases[] = {
        {"phone", DeviceProfile::phone(), {{0, 0}, {320, 480}}, {{0, 170}, {320, 21}}, {160, 240}},
        {"high-density phone", DeviceProfile::phoneHD(), {{0, 0}, {320, 480}}, {{0, 170}, {320, 21}}, {160, 240}},
        {"tablet", DeviceProfile::tablet(), {{0, 0}, {768, 1024}}, {{220, 450}, {320, 21}}, {384, 512}},
    };
    for (const Case& c : cases) {
        ScopedDeviceProfile device(c.device);
        BusyAgent::purgeDefaultAgent();
        makeKeyWindow(c.window);
        BusyAgent* agent = BusyAgent::defaultAgent();

        UIView* overlay = agent->view();
        EXPECT_EQ(overlay->frame(), c.window) << c.name;
        EXPECT_FLOAT_EQ(overlay->alpha(), 0.85f) << c.name;
        ASSERT_NE(overlay->backgroundColor(), nullptr);
        EXPECT_EQ(overlay->backgroundColor()->description(), UIColor::blackColor()->description());

        // The spinner is expected to turn from construction, whether or not the overlay is in a
        // window.
        UIActivityIndicatorView* spinner = agent->wait();
        EXPECT_EQ(spinner->activityIndicatorViewStyle(), UIActivityIndicatorViewStyleWhite);
        EXPECT_FALSE(spinner->hidesWhenStopped());
        EXPECT_TRUE(spinner->isAnimating()) << "turning from the start, shown or not";
        EXPECT_EQ(spinner->center(), c.spinnerCentre) << c.name;

        UILabel* label = agent->busyLabel();
        EXPECT_EQ(label->frame(), c.label) << c.name;
        EXPECT_EQ(label->text(), "Please wait") << "from the string table";
        EXPECT_EQ(label->textAlignment(), 1);
        EXPECT_EQ(label->textColor()->description(), UIColor::whiteColor()->description());
        EXPECT_EQ(label->backgroundColor()->description(), UIColor::clearColor()->description());
        ASSERT_NE(label->shadowColor(), nullptr);
        EXPECT_EQ(label->shadowColor()->description(), UIColor::blackColor()->description());
        EXPECT_EQ(label->shadowOffset(), CGSizeMake(0, -1));

        ASSERT_EQ(overlay->subviews().size(), 2u);
        EXPECT_EQ(overlay->subviews()[0], spinner) << "spinner first, then the label";
        EXPECT_EQ(overlay->subviews()[1], label);
    }
}

// With the table file removed, the lookup has no entry, so the label shows the key's own text.
TEST_F(BusyAgentTest, TextIsTheKeyWhenTheTableHasNone) {
    StringsBundle strings("unused");
    std::error_code ec;
    fs::remove(strings.root / "en.lproj" / "Localizable.strings", ec);
    makeKeyWindow(CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(BusyAgent::defaultAgent()->busyLabel()->text(), "Processing. . .");
}

// With no key window, the agent is built with a zero frame and YES only raises the count; nothing
// is shown.
TEST_F(BusyAgentTest, WithoutAKeyWindowOnlyTheCountChanges) {
    BusyAgent* agent = BusyAgent::defaultAgent();
    EXPECT_EQ(agent->view()->frame(), CGRectZero);
    agent->makeBusy(true);
    agent->makeBusy(true);
    EXPECT_EQ(agent->busyCount(), 2);
    EXPECT_EQ(agent->view()->superview(), nullptr);

    // A window that comes later gets the overlay with the next YES, at its size.
    UIWindow* window = makeKeyWindow(CGRectMake(0, 0, 320, 480));
    // The third YES finds the new window, so the overlay is resized to 320 by 480 and the spinner
    // is centred at 160, 240.
    agent->makeBusy(true);
    EXPECT_EQ(agent->busyCount(), 3);
    EXPECT_TRUE(shownInFront(window));
    EXPECT_EQ(agent->view()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(agent->wait()->center(), CGPointMake(160, 240));

    agent->makeBusy(false);
    EXPECT_EQ(agent->view()->superview(), nullptr);
}

TEST_F(BusyAgentTest, OverlayDimsTheWindowAndShowsSpinnerAndText) {
    UIWindow* window = makeKeyWindow(CGRectMake(0, 0, 320, 480));
    BusyAgent::defaultAgent()->queueBusy();

    // Renders the window at scale 1, so image pixels match window points one to one.
    UIGraphicsBeginImageContextWithOptions(window->bounds().size, false, 1.0f);
    window->renderInContext(UIGraphicsGetCurrentContext());
    UIImage* shot = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(shot, nullptr);
    const ::CGImage& img = shot->CGImage();
    // Reads only the first channel of each 4-byte pixel in row-major order; brightIn counts pixels
    // over 120 in the half-open box from x0, y0 to x1, y1.
    auto grey = [&](int x, int y) { return int(img.pixels[(size_t(y) * img.width + size_t(x)) * 4]); };
    auto brightIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += grey(x, y) > 120;
        return n;
    };
    // White under black at 0.85: 255 x 0.15.
    EXPECT_NEAR(grey(5, 5), 38, 3);
    EXPECT_NEAR(grey(300, 400), 38, 3);
    EXPECT_GT(brightIn(150, 230, 170, 250), 5) << "the spinner at the centre";
    EXPECT_GT(brightIn(100, 170, 220, 191), 20) << "the text in the label's row";
    // The band below the label and spinner holds only the dimmed white, so no pixel there may pass
    // the brightness threshold.
    EXPECT_EQ(brightIn(0, 300, 320, 480), 0);
}

// Only the construction path used by the shared agent is expected to work; a plain init returns
// false, and release balances the new.
TEST_F(BusyAgentTest, PlainInitIsRefused) {
    auto* agent = new BusyAgent();
    EXPECT_FALSE(agent->init());
    agent->release();
}
