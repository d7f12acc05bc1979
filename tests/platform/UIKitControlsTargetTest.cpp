// Target-action of controls: which events a touch sequence sends, the target
// list's rules, and the switch that flips on a tap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIKitControlsSupport.h"
#include "ui/UIControl.h"
#include "ui/UISwitch.h"

using namespace controls_test;

namespace {

// Maps each event bit to the short name used in the expected strings.
const std::vector<std::pair<unsigned, const char*>> kEventNames = {
    {UIControlEventTouchDown, "down"},          {UIControlEventTouchDownRepeat, "repeat"},
    {UIControlEventTouchDragInside, "in"},      {UIControlEventTouchDragOutside, "out"},
    {UIControlEventTouchDragEnter, "enter"},    {UIControlEventTouchDragExit, "exit"},
    {UIControlEventTouchUpInside, "upIn"},      {UIControlEventTouchUpOutside, "upOut"},
    {UIControlEventTouchCancel, "cancel"},      {UIControlEventValueChanged, "value"},
};

// Joins the names with single spaces; an empty list gives "".
std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Records every event of a control by name.
struct Recorder {
    // Adds one action per event in kEventNames. Each action appends that event's name to seen, in
    // the order the control sends them.
    explicit Recorder(UIControl* c) {
        for (auto [bit, name] : kEventNames) {
            std::string n = name;
            c->addAction([this, n](UIControl*) { seen.push_back(n); }, bit);
        }
    }
    std::vector<std::string> seen;
};

// A target for addTarget: counts calls to each method and keeps the last sender.
class Target : public NSObject {
public:
    void hit(NSObject* sender) {
        ++hits;
        lastSender = sender;
    }
    void other(NSObject*) { ++others; }
    int hits = 0, others = 0;
    NSObject* lastSender = nullptr;
};

// Steps of a touch: d(own), m(ove), u(p), c(ancel) at a point of the screen.
struct Step {
    char what;
    CGPoint p;
};

struct SequenceCase {
    const char* name;
    std::vector<Step> steps;
    const char* expected;
};

using UIKitControlsTarget = ControlsTest;

class UIKitControlsTouchEvents : public ControlsTest, public ::testing::WithParamInterface<SequenceCase> {};

// The control covers screen 100..160 x 100..140. A 'c' step cancels every touch, and the clock
// moves on so the cancel comes later than the steps before it.
TEST_P(UIKitControlsTouchEvents, SequenceSendsTheseEvents) {
    const SequenceCase& c = GetParam();
    Screen screen;
    auto* control = new UIControl(CGRectMake(100, 100, 60, 40));  // inside: 100..160 x 100..140
    screen.root->addSubview(control);
    control->release();
    Recorder rec(control);
    for (const Step& s : c.steps) {
        switch (s.what) {
            case 'd': screen.down(s.p); break;
            case 'm': screen.moveTo(s.p); break;
            case 'u': screen.up(s.p); break;
            case 'c': screen.input.cancelAll(screen.now += 0.01); break;
        }
    }
    EXPECT_EQ(join(rec.seen), c.expected);
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
}

// Traced: 40 points past the right edge still counts as inside, giving "in upIn". A move far away
// sends exit and then out. Each further outside move adds another out, and coming back sends enter
// and then in. A touch that starts outside sends nothing, even when it is released inside.
INSTANTIATE_TEST_SUITE_P(
    Sequences, UIKitControlsTouchEvents,
    ::testing::Values(
        SequenceCase{"TapInside", {{'d', {120, 120}}, {'u', {120, 120}}}, "down upIn"},
        SequenceCase{"UpWithinTheSlopStillCountsInside",
                     {{'d', {120, 120}}, {'m', {200, 120}}, {'u', {200, 120}}},
                     "down in upIn"},
        SequenceCase{"DragOutAndLetGo",
                     {{'d', {120, 120}}, {'m', {300, 400}}, {'u', {300, 400}}},
                     "down exit out upOut"},
        SequenceCase{"OutAndBackIn",
                     {{'d', {120, 120}}, {'m', {300, 400}}, {'m', {300, 410}}, {'m', {130, 130}}, {'u', {130, 130}}},
                     "down exit out out enter in upIn"},
        SequenceCase{"Cancelled", {{'d', {120, 120}}, {'m', {125, 120}}, {'c', {}}}, "down in cancel"},
        SequenceCase{"BeganOutsideIsNotOurs", {{'d', {10, 10}}, {'u', {120, 120}}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The highlight goes off when the finger leaves, but tracking goes on until the up. A disabled
// control reports only the disabled state and records nothing for a tap.
TEST_F(UIKitControlsTarget, HighlightFollowsTheFingerAndDisabledControlsIgnoreTouches) {
    Screen screen;
    auto* control = new UIControl(CGRectMake(100, 100, 60, 40));
    screen.root->addSubview(control);
    control->release();
    Recorder rec(control);
    screen.down({120, 120});
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_EQ(control->state(), unsigned(UIControlStateHighlighted));
    screen.moveTo({300, 400});
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_TRUE(control->isTracking());
    screen.up({300, 400});

    rec.seen.clear();
    control->setEnabled(false);
    EXPECT_EQ(control->state(), unsigned(UIControlStateDisabled));
    screen.tap({120, 120});
    EXPECT_TRUE(rec.seen.empty());
}

TEST_F(UIKitControlsTarget, SecondQuickTapSendsDownRepeat) {
    Screen screen;
    auto* control = new UIControl(CGRectMake(100, 100, 60, 40));
    screen.root->addSubview(control);
    control->release();
    Recorder rec(control);
    screen.down({120, 120});
    // This up skips the one-second gap that Screen::up adds, so the next down, 0.01 s later,
    // counts as a second tap and sends repeat after down.
    screen.input.handleEvent(mouse(SDL_MOUSEBUTTONUP, 120, 120), screen.now += 0.05);
    screen.down({121, 121});
    screen.up({121, 121});
    EXPECT_EQ(join(rec.seen), "down upIn down repeat upIn");
}

// Adding the same target and action again for an event it already has keeps it once, so one call
// is made. Removing hit for up inside still leaves it for value changed. nullptr, nullptr and all
// events clear every entry.
TEST_F(UIKitControlsTarget, TargetsAreKeptOncePerActionAndRemovable) {
    auto* control = new UIControl(CGRectMake(0, 0, 10, 10));
    auto* t = new Target;
    control->addTarget(t, control_selector(Target::hit), UIControlEventTouchUpInside);
    control->addTarget(t, control_selector(Target::hit), UIControlEventTouchUpInside | UIControlEventValueChanged);
    control->addTarget(t, control_selector(Target::other), UIControlEventTouchUpInside);
    EXPECT_EQ(control->allControlEvents(), unsigned(UIControlEventTouchUpInside | UIControlEventValueChanged));
    EXPECT_EQ(control->allTargets().size(), 1u);

    control->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(t->hits, 1);  // added twice, called once
    EXPECT_EQ(t->others, 1);
    EXPECT_EQ(t->lastSender, control);

    control->removeTarget(t, control_selector(Target::hit), UIControlEventTouchUpInside);
    control->sendActionsForControlEvents(UIControlEventTouchUpInside | UIControlEventValueChanged);
    EXPECT_EQ(t->hits, 2);  // still there for value changed
    EXPECT_EQ(t->others, 2);

    control->removeTarget(nullptr, nullptr, UIControlEventAllEvents);
    EXPECT_EQ(control->allControlEvents(), 0u);
    control->sendActionsForControlEvents(UIControlEventAllEvents);
    EXPECT_EQ(t->hits, 2);
    t->release();
    control->release();
}

// The first action removes the second one and then the control itself while the up inside is being
// sent. The second still runs once, because the list for this sending was taken first. token is
// captured by reference and set before the tap.
TEST_F(UIKitControlsTarget, AnActionMayRemoveTargetsAndTheControlWhileSending) {
    Screen screen;
    auto* control = new UIControl(CGRectMake(0, 0, 50, 50));
    screen.root->addSubview(control);
    control->release();  // only the root holds it now
    int later = 0;
    int token = 0;
    control->addAction(
        [&](UIControl* c) {
            c->removeAction(token);
            c->removeFromSuperview();  // the last reference goes while it sends
        },
        UIControlEventTouchUpInside);
    token = control->addAction([&](UIControl*) { ++later; }, UIControlEventTouchUpInside);
    screen.tap({10, 10});
    EXPECT_EQ(later, 1);  // taken into this sending before the removal
    EXPECT_TRUE(screen.root->subviews().empty());
}

// Any frame size becomes kWidth x kHeight. Two taps report true and then false. setOn with false
// is silent, and a release outside leaves the value unchanged, so only the two taps are recorded
// and the switch stays on.
TEST_F(UIKitControlsTarget, SwitchFlipsOnATapAndReportsTheChange) {
    Screen screen;
    auto* sw = new UISwitch(CGRectMake(50, 50, 200, 200));
    screen.root->addSubview(sw);
    sw->release();
    EXPECT_EQ(sw->frame(), CGRectMake(50, 50, UISwitch::kWidth, UISwitch::kHeight));
    std::vector<bool> values;
    sw->addAction([&](UIControl* c) { values.push_back(static_cast<UISwitch*>(c)->isOn()); },
                  UIControlEventValueChanged);
    screen.tap({60, 60});
    screen.tap({60, 60});
    sw->setOn(true, false);  // code changes are not reported
    screen.down({60, 60});
    screen.moveTo({300, 470});
    screen.up({300, 470});  // let go outside: no change
    EXPECT_EQ(values, (std::vector<bool>{true, false}));
    EXPECT_TRUE(sw->isOn());
}

// A zero frame takes the switch's own size. Sampled pixels: blue left of the knob when on, a light
// track right of it when off, and transparent at the corner outside the rounded ends.
TEST_F(UIKitControlsTarget, SwitchDrawsItsSideInColour) {
    auto* sw = new UISwitch(CGRectMake(0, 0, 0, 0));
    sw->setOn(true);
    ViewPicture on(sw);
    sw->setOn(false);
    ViewPicture off(sw);
    // Left of the knob when on: the blue fill; right of the knob when off: the light track.
    auto p = on.at(15, 13);
    EXPECT_LT(p[0], 60);
    EXPECT_GT(p[2], 180);
    auto q = off.at(60, 13);
    EXPECT_GT(q[0], 200);
    EXPECT_GT(q[2], 200);
    EXPECT_EQ(on.at(0, 0)[3], 0);  // outside the rounded ends: transparent
    sw->release();
}

}  // namespace
