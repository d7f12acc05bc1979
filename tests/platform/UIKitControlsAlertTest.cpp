// Alerts: button indices, the test hook that answers them, a tap on a button,
// and what an alert shows over the key window.
#include <memory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitControlsSupport.h"
#include "foundation/Log.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"

using namespace controls_test;

namespace {

// Records every delegate callback as a string in the order it arrives, so a test can compare the
// whole sequence at once. The click entry carries the alert's tag, which makeAlert sets to 14.
struct Recording : UIAlertViewDelegate {
    void alertViewClickedButtonAtIndex(UIAlertView* a, int i) override {
        calls.push_back("clicked " + std::to_string(i) + " tag " + std::to_string(a->tag()));
        // With dismissWhenClicked set, the alert is dismissed from inside its own click callback.
        // AlertDelegateDismissingItselfIsNotDismissedTwice then expects exactly one "will"/"did"
        // pair.
        if (dismissWhenClicked) a->dismissWithClickedButtonIndex(i, false);
    }
    void alertViewWillDismissWithButtonIndex(UIAlertView*, int i) override {
        calls.push_back("will " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView*, int i) override {
        calls.push_back("did " + std::to_string(i));
    }
    std::vector<std::string> calls;
    bool dismissWhenClicked = false;
};

// A 320 x 480 key window for the test's lifetime.
class UIKitControlsAlert : public ControlsTest {
protected:
    // The window becomes the key window, and show() attaches alerts to it;
    // AlertHookAnswersAndDismisses checks that superview.
    void SetUp() override {
        window = new UIWindow(CGRectMake(0, 0, 320, 480));
        UIApplication::sharedApplication()->setKeyWindow(window);
    }
    void TearDown() override {
        // No alert outlives its test.
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        // The key window is cleared before the window is released, so the application is not left
        // pointing at a released window.
        UIApplication::sharedApplication()->setKeyWindow(nullptr);
        // Balances the new in SetUp.
        window->release();
        ControlsTest::TearDown();
    }
    // Every alert made here reports to the fixture's Recording delegate. Its tag of 14 is what the
    // "clicked N tag 14" entries expect.
    UIAlertView* makeAlert(const std::string& cancel, const std::vector<std::string>& others) {
        auto* a = UIAlertView::alertWithTitle("Make Another", "Are you sure?", &delegate, cancel, others);
        a->setTag(14);
        return a;
    }
    UIWindow* window = nullptr;
    Recording delegate;
};

// Holds the expected cancel index and first-other index, with -1 meaning none. It also holds the
// full title list, in button-index order.
struct IndexCase {
    const char* name;
    std::string cancel;
    std::vector<std::string> others;
    int cancelIndex;
    int firstOther;
    std::vector<std::string> titles;
};

class UIKitControlsAlertIndices : public UIKitControlsAlert, public ::testing::WithParamInterface<IndexCase> {};

// Buttons are numbered cancel first, then the others in the order given. A read one past the last
// index yields an empty title.
TEST_P(UIKitControlsAlertIndices, CancelComesFirstThenTheOthers) {
    const IndexCase& c = GetParam();
    UIAlertView* a = makeAlert(c.cancel, c.others);
    EXPECT_EQ(a->cancelButtonIndex(), c.cancelIndex);
    EXPECT_EQ(a->firstOtherButtonIndex(), c.firstOther);
    ASSERT_EQ(a->numberOfButtons(), int(c.titles.size()));
    for (int i = 0; i < a->numberOfButtons(); ++i) EXPECT_EQ(a->buttonTitleAtIndex(i), c.titles[size_t(i)]);
    EXPECT_EQ(a->buttonTitleAtIndex(a->numberOfButtons()), "");
}

// For "NoCancel", an empty cancel title means no cancel button, so the cancel index is -1 and the
// others start at 0. For "CancelAndOne", the cancel index is 0 and "Later" is 1. Each case is
// named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Buttons, UIKitControlsAlertIndices,
    ::testing::Values(IndexCase{"CancelOnly", "Yay!", {}, 0, -1, {"Yay!"}},
                      IndexCase{"CancelAndOne", "Okay", {"Later"}, 0, 1, {"Okay", "Later"}},
                      IndexCase{"NoCancel", "", {"A", "B"}, -1, 0, {"A", "B"}},
                      IndexCase{"CancelAndTwo", "No", {"Pack 1", "Pack 2"}, 0, 1, {"No", "Pack 1", "Pack 2"}},
                      IndexCase{"NoButtons", "", {}, -1, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// show() lists the alert in visibleAlerts, adds it to the key window with the window's bounds as
// its frame, and takes two retains. A hooked click reports clicked, will and did in that order. It
// then detaches the alert and gives both retains back.
TEST_F(UIKitControlsAlert, AlertHookAnswersAndDismisses) {
    UIAlertView* a = makeAlert("Okay", {"Later"});
    uint32_t before = a->retainCount();
    a->show();
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0], a);
    EXPECT_EQ(a->superview(), window);
    EXPECT_EQ(a->frame(), window->bounds());
    EXPECT_EQ(a->retainCount(), before + 2);  // its own hold and the window's

    // Returns true because the alert is shown and index 1 exists.
    EXPECT_TRUE(a->clickButtonAtIndex(1));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"clicked 1 tag 14", "will 1", "did 1"}));
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(a->retainCount(), before);
}

// Three refused answers: one on an alert not yet shown, one past its only button, and one
// negative. Each returns false and logs one line. None reaches the delegate or hides the alert.
TEST_F(UIKitControlsAlert, AlertHookRefusesBadAnswers) {
    std::vector<std::string> lines;
    ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    UIAlertView* a = makeAlert("Ok", {});
    EXPECT_FALSE(a->clickButtonAtIndex(0));  // not shown
    a->show();
    EXPECT_FALSE(a->clickButtonAtIndex(1));
    EXPECT_FALSE(a->clickButtonAtIndex(-1));
    // The sink is cleared before the test ends, because the lambda holds a reference to the local
    // vector.
    ns::setLogSink(nullptr);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(delegate.calls.empty());
    ASSERT_EQ(lines.size(), 3u);
    // The second line comes from the out-of-range index 1.
    EXPECT_NE(lines[1].find("has no button 1"), std::string::npos);
}

TEST_F(UIKitControlsAlert, AlertDelegateDismissingItselfIsNotDismissedTwice) {
    delegate.dismissWhenClicked = true;
    UIAlertView* a = makeAlert("Ok", {});
    a->show();
    EXPECT_TRUE(a->clickButtonAtIndex(0));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"clicked 0 tag 14", "will 0", "did 0"}));
}

// Destroying the delegate of a shown alert clears only that alert's delegate. The other alert
// keeps the fixture's delegate. Clicking the orphaned alert still succeeds, and nothing is
// recorded.
TEST_F(UIKitControlsAlert, AnAlertOutlivingItsDelegateAnswersNobody) {
    auto gone = std::make_unique<Recording>();
    UIAlertView* a = UIAlertView::alertWithTitle("Mail", "No account", gone.get(), "Ok", {});
    UIAlertView* other = makeAlert("Ok", {});
    a->show();
    other->show();
    gone.reset();
    EXPECT_EQ(a->delegate(), nullptr);
    EXPECT_EQ(other->delegate(), &delegate) << "another delegate's alert was touched";
    EXPECT_TRUE(a->clickButtonAtIndex(0));
    EXPECT_TRUE(delegate.calls.empty());
}

// With no key window, show() attaches the alert to no view, yet the hook still answers it.
TEST_F(UIKitControlsAlert, AlertShowsWithoutAWindowForTheHook) {
    UIApplication::sharedApplication()->setKeyWindow(nullptr);
    UIAlertView* a = makeAlert("Ok", {});
    a->show();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_TRUE(a->clickButtonAtIndex(0));
    EXPECT_EQ(delegate.calls.front(), "clicked 0 tag 14");
}

// Button frames are in window points, so a touch at a frame's midpoint lands on that button.
TEST_F(UIKitControlsAlert, AlertTapOnAButtonAnswersIt) {
    UIAlertView* a = makeAlert("Okay", {"Later"});
    a->show();
    TouchInput input(window);
    input.setWindowSize(320, 480);
    CGRect later = a->buttonFrameAtIndex(1);
    CGRect okay = a->buttonFrameAtIndex(0);
    ASSERT_GT(later.size.width, 0);
    EXPECT_LT(okay.origin.x, later.origin.x);  // two buttons side by side, cancel on the left
    EXPECT_EQ(okay.origin.y, later.origin.y);

    // Touches elsewhere are taken by the alert and do nothing.
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 5, 5), 1.0);
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 5, 5), 1.1);
    // Pressing a button and leaving it does nothing either.
    int lx = int(CGRectGetMidX(later)), ly = int(CGRectGetMidY(later));
    // The highlight follows the pointer. It is 1 while the pointer is over "Later" and -1 after
    // moving 100 points below, so the release there clicks nothing.
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, lx, ly), 2.0);
    EXPECT_EQ(a->highlightedButtonIndex(), 1);
    input.handleEvent(mouse(SDL_MOUSEMOTION, lx, ly + 100), 2.1);
    EXPECT_EQ(a->highlightedButtonIndex(), -1);
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, lx, ly + 100), 2.2);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(a->isVisible());

    // A press and release on the same button answers it and dismisses the alert.
    input.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, lx, ly), 3.0);
    input.handleEvent(mouse(SDL_MOUSEBUTTONUP, lx, ly), 3.1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"clicked 1 tag 14", "will 1", "did 1"}));
    EXPECT_FALSE(a->isVisible());
}

// With a cancel and two others, the buttons stack vertically: "One", then "Two", then cancel at
// the bottom. Index 3, past the last button, gives CGRectZero.
TEST_F(UIKitControlsAlert, AlertManyButtonsStackWithCancelLast) {
    UIAlertView* a = makeAlert("Cancel", {"One", "Two"});
    a->show();
    CGRect c = a->buttonFrameAtIndex(0), one = a->buttonFrameAtIndex(1), two = a->buttonFrameAtIndex(2);
    EXPECT_LT(one.origin.y, two.origin.y);
    EXPECT_LT(two.origin.y, c.origin.y);
    EXPECT_EQ(a->buttonFrameAtIndex(3), CGRectZero);
    // Every button's midpoint must lie on screen to be tappable.
    for (CGRect r : {c, one, two}) EXPECT_TRUE(CGRectContainsPoint(window->bounds(), {CGRectGetMidX(r), CGRectGetMidY(r)}));
}

// The corner pixel at (5,5) starts pure white. With the alert shown, its red channel must fall
// between 80 and 180: shaded, yet not opaque.
TEST_F(UIKitControlsAlert, AlertDimsTheWindowAndDrawsItsText) {
    window->setBackgroundColor(UIColor::whiteColor());
    ViewPicture plain(window);
    UIAlertView* a = makeAlert("Okay", {});
    a->show();
    ViewPicture shown(window);
    auto corner = shown.at(5, 5);
    EXPECT_EQ(plain.at(5, 5)[0], 255);
    EXPECT_LT(corner[0], 180);  // dimmed
    EXPECT_GT(corner[0], 80);   // but still showing what is under it
    // The box's middle band holds light text pixels on the dark box.
    CGRect button = a->buttonFrameAtIndex(0);
    // For the 480-point window, top is 240 - 60 = 180. Near-white pixels are counted from there
    // down to the button's top edge, between x 40 and 280.
    int top = int(window->bounds().size.height / 2 - 60);
    EXPECT_GT(shown.countNear(40, top, 280, int(button.origin.y), {255, 255, 255}, 30), 20);
}

// Both alerts have no delegate. Pictures of the window are compared: the stacked view must equal
// the upper alert alone, and the lower alert must reappear unchanged once the upper one goes.
TEST_F(UIKitControlsAlert, AnAlertShownOverAnotherHidesItUntilItGoes) {
    window->setBackgroundColor(UIColor::whiteColor());
    // A taller box beneath, whose edges and text would show around and through the upper one.
    UIAlertView* lower = UIAlertView::alertWithTitle("Downloading", "We are downloading content for you!\n\n\n", nullptr,
                                                     "Cancel", {});
    UIAlertView* upper = UIAlertView::alertWithTitle("Connection Error", "Check your connection.", nullptr, "Ok", {});
    // The extra retains keep both alerts alive across dismiss and reshow. They are released at the
    // end of the test.
    lower->retain();
    upper->retain();
    lower->show();
    ViewPicture lowerAlone(window);
    upper->show();
    ViewPicture stacked(window);
    upper->dismissWithClickedButtonIndex(0, false);
    ViewPicture lowerAgain(window);
    lower->dismissWithClickedButtonIndex(0, false);
    upper->show();
    ViewPicture upperAlone(window);

    EXPECT_TRUE(stacked.sameAs(upperAlone)) << "nothing of the alert beneath shows";
    EXPECT_TRUE(lowerAgain.sameAs(lowerAlone)) << "the alert beneath comes back whole";

    // The one beneath going first leaves the newest as it was.
    lower->show();
    ViewPicture lowerOver(window);
    upper->dismissWithClickedButtonIndex(0, false);
    lower->dismissWithClickedButtonIndex(0, false);
    upper->show();
    lower->show();
    upper->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(ViewPicture(window).sameAs(lowerOver));
    // Only the lower alert remains listed once the upper one is dismissed.
    EXPECT_EQ(UIAlertView::visibleAlerts(), std::vector<UIAlertView*>{lower});
    lower->release();
    upper->release();
}

// Room asked for views added under the message (a spinner, a bar) lies below
// every pixel of the message's text and above the buttons; the box grows
// where the message's blank lines fall short of it.
TEST_F(UIKitControlsAlert, AccessoryRoomLiesClearOfTheTextAndTheButtons) {
    struct Case {
        const char* name;
        std::string message;
        float room;
    };
    // Three cases ask for 49 points: three trailing newlines, none, and a message that wraps to
    // two lines. The last asks for 20 points under seven blank lines.
    const Case cases[] = {
        {"blank lines that fall short", "We are downloading content for you!\n\n\n", 49},
        {"no blank lines", "We are downloading content for you!", 49},
        {"a message of two lines", "We are downloading the content of the whole second package for you!\n", 49},
        {"blank lines enough", "Wait.\n\n\n\n\n\n\n", 20},
    };
    // A black background means the only near-white pixels are the alert's text.
    window->setBackgroundColor(UIColor::blackColor());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same alert with no room requested gives the baseline box height. It is dismissed
        // before the measured alert is shown.
        UIAlertView* plain = UIAlertView::alertWithTitle("Downloading", c.message, nullptr, "Cancel", {});
        plain->show();
        const float plainHeight = plain->boxFrame().size.height;
        plain->dismissWithClickedButtonIndex(0, false);

        UIAlertView* a = UIAlertView::alertWithTitle("Downloading", c.message, nullptr, "Cancel", {});
        a->setAccessoryHeight(c.room);
        a->show();
        const CGRect room = a->accessoryFrame(), box = a->boxFrame(), button = a->buttonFrameAtIndex(0);
        EXPECT_GE(room.size.height, c.room);
        EXPECT_GE(CGRectGetMinX(room), CGRectGetMinX(box));
        EXPECT_LE(CGRectGetMaxX(room), CGRectGetMaxX(box));
        EXPECT_LE(CGRectGetMaxY(room), CGRectGetMinY(button));
        EXPECT_GE(box.size.height, plainHeight) << "asking for room never shrinks the box";
        // Together with the check above, the box grows by at most the room requested.
        EXPECT_LE(box.size.height, plainHeight + c.room) << "the blank lines count towards the room";

        // On a screen of one and of two pixels a point.
        for (float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(scale);
            ViewPicture shown(window, scale);
            // Converts points to pixels by truncation; at scale 2, 100.7 points becomes pixel 201.
            auto px = [scale](float points) { return int(points * scale); };
            const int x0 = px(CGRectGetMinX(room)), x1 = px(CGRectGetMaxX(room));
            EXPECT_GT(shown.countNear(x0, px(CGRectGetMinY(box)), x1, px(CGRectGetMinY(room)), {255, 255, 255}, 30), 20)
                << "the text stands above the room";
            // This check is looser (80) and starts 2 points above the room, so even faint
            // anti-aliased text edges near the room count.
            EXPECT_EQ(shown.countNear(x0, px(CGRectGetMinY(room) - 2), x1, px(CGRectGetMaxY(room)), {255, 255, 255}, 80),
                      0)
                << "no pixel of the text reaches into the room";
        }
        // Each case's alert is dismissed before the next case builds its own.
        a->dismissWithClickedButtonIndex(0, false);
    }
}

}  // namespace
