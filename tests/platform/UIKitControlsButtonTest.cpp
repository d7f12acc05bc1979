// Buttons: values per state with their fallbacks, the title label, taps with
// a tag, and what a custom button with pictures draws.
#include <gtest/gtest.h>

#include <string>

#include "UIKitControlsSupport.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

using namespace controls_test;

namespace {

using UIKitControlsButton = ControlsTest;

// A picture of one colour, autoreleased.
UIImage* solid(float r, float g, float b, CGSize size) {
    // Fills the whole context with one colour. The image is taken before the context ends, because
    // ending it discards the drawing.
    UIGraphicsBeginImageContext(size);
    cairo_t* cr = UIGraphicsGetCurrentContext();
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    UIImage* image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Holds the state flags to apply and the title the button should then show.
struct StateCase {
    const char* name;
    bool enabled, highlighted, selected;
    const char* title;
};

class UIKitControlsButtonStates : public ControlsTest, public ::testing::WithParamInterface<StateCase> {};

// Titles exist only for normal, highlighted and selected. Highlighted wins over selected when both
// are set. A disabled button with no disabled title falls back to normal, and the label's text
// tracks currentTitle.
TEST_P(UIKitControlsButtonStates, CurrentTitleFallsBackToNormal) {
    const StateCase& c = GetParam();
    UIButton* b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setTitle("normal", UIControlStateNormal);
    b->setTitle("pressed", UIControlStateHighlighted);
    b->setTitle("chosen", UIControlStateSelected);
    b->setEnabled(c.enabled);
    b->setHighlighted(c.highlighted);
    b->setSelected(c.selected);
    EXPECT_EQ(b->currentTitle(), c.title);
    EXPECT_EQ(b->titleLabel()->text(), c.title);
}

INSTANTIATE_TEST_SUITE_P(States, UIKitControlsButtonStates,
                         ::testing::Values(StateCase{"Normal", true, false, false, "normal"},
                                           StateCase{"Highlighted", true, true, false, "pressed"},
                                           StateCase{"Selected", true, false, true, "chosen"},
                                           StateCase{"SelectedAndPressed", true, true, true, "pressed"},
                                           StateCase{"DisabledHasNoneOfItsOwn", false, false, false, "normal"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown type value of 7 yields a custom button. The normal background image also answers for
// the disabled state. Once it is cleared with nullptr, nothing remains, and a state with no titles
// at all reads "".
TEST_F(UIKitControlsButton, ValuesForAStateFallBackToNormalAndCanBeCleared) {
    UIButton* b = UIButton::buttonWithType(7);  // unknown: custom
    EXPECT_EQ(b->buttonType(), UIButtonTypeCustom);
    UIImage* red = solid(1, 0, 0, {4, 4});
    b->setBackgroundImage(red, UIControlStateNormal);
    EXPECT_EQ(b->backgroundImageForState(UIControlStateDisabled), red);
    b->setBackgroundImage(nullptr, UIControlStateNormal);
    EXPECT_EQ(b->currentBackgroundImage(), nullptr);
    EXPECT_EQ(b->titleForState(UIControlStateSelected), "");
    // The colour is set before any title, yet the label still takes it.
    b->setTitleColor(UIColor::redColor(), UIControlStateNormal);
    b->setTitle("Go", UIControlStateNormal);
    EXPECT_EQ(b->titleLabel()->textColor()->red(), 1.0f);
    EXPECT_EQ(b->titleLabel()->textColor()->green(), 0.0f);
}

class Gallery : public NSObject {
public:
    // Records the tag of each button that sends the action.
    void tapCookieButtonWithIndex(NSObject* sender) { tags.push_back(static_cast<UIButton*>(sender)->tag()); }
    std::vector<int> tags;
};

TEST_F(UIKitControlsButton, TapOnTheTitleReachesTheButtonAndItsTarget) {
    Screen screen;
    UIButton* b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setFrame(CGRectMake(20, 20, 100, 40));
    b->setTitle("Delete", UIControlStateNormal);
    b->setTag(12);
    auto* gallery = new Gallery;
    b->addTarget(gallery, control_selector(Gallery::tapCookieButtonWithIndex), UIControlEventTouchUpInside);
    screen.root->addSubview(b);
    // (70,40) is the frame's centre: 20+50 and 20+20. The hit goes to the button, not its title
    // label.
    EXPECT_EQ(screen.root->hitTest({70, 40}), b);  // on the label
    screen.tap({70, 40});
    EXPECT_EQ(gallery->tags, std::vector<int>{12});
    // Balances the new above.
    gallery->release();
}

// The 10x10 background is stretched over the 60x40 frame. The 10x10 image is centred at (60-10)/2
// = 25 to 35 across and (40-10)/2 = 15 to 25 down, so x 22 shows only background.
TEST_F(UIKitControlsButton, BackgroundFillsImageSitsInTheMiddleAndPressingDarkens) {
    UIButton* b = UIButton::buttonWithType(UIButtonTypeCustom);
    b->setFrame(CGRectMake(0, 0, 60, 40));
    b->setBackgroundImage(solid(1, 0, 0, {10, 10}), UIControlStateNormal);
    b->setImage(solid(0, 1, 0, {10, 10}), UIControlStateNormal);
    ViewPicture normal(b);
    EXPECT_EQ(normal.at(0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));    // stretched to the corners
    EXPECT_EQ(normal.at(59, 39), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(normal.at(30, 20), (std::array<uint8_t, 4>{0, 255, 0, 255}));  // 25..35 x 15..25
    EXPECT_EQ(normal.at(22, 20)[1], 0);

    // With no highlighted image, pressing darkens the normal one: green falls to between 120 and
    // 200 while alpha stays 255.
    b->setHighlighted(true);
    ViewPicture pressed(b);
    auto c = pressed.at(30, 20);
    EXPECT_LT(c[1], 200);
    EXPECT_GT(c[1], 120);
    EXPECT_EQ(c[3], 255);
    b->setImage(solid(0, 0, 1, {10, 10}), UIControlStateHighlighted);  // its own picture: not darkened
    ViewPicture own(b);
    EXPECT_EQ(own.at(30, 20)[2], 255);
}

// Unpressed, the button draws an opaque white box with transparent rounded corners. Pressed, the
// same spot turns mostly blue.
TEST_F(UIKitControlsButton, RoundedRectDrawsAWhiteBoxThatTurnsBlueWhenPressed) {
    UIButton* b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    b->setFrame(CGRectMake(0, 0, 100, 40));
    ViewPicture up(b);
    EXPECT_EQ(up.at(50, 5), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(up.at(0, 0)[3], 0);  // the rounded corner
    b->setHighlighted(true);
    ViewPicture down(b);
    EXPECT_GT(down.at(50, 5)[2], 180);
    EXPECT_LT(down.at(50, 5)[0], 60);
}

}  // namespace
