// The navigation bar: items pushed and popped, the button's action on a tap
// only while enabled, and what the bar draws.
#include <gtest/gtest.h>

#include "UIKitControlsSupport.h"
#include "ui/UINavigationBar.h"

using namespace controls_test;

namespace {

class Scene : public NSObject {
public:
    void done(NSObject* sender) {
        ++presses;
        this->sender = sender;
    }
    int presses = 0;
    NSObject* sender = nullptr;
};

class UIKitControlsNavigation : public ControlsTest {
protected:
    void SetUp() override {
        bar = new UINavigationBar(CGRectMake(0, 0, 320, 50));
        screen.root->addSubview(bar);
        bar->release();
        scene = new Scene;
        doneButton = new UIBarButtonItem("Done", UIBarButtonItemStyleBordered, scene, callfuncO_selector(Scene::done));
        auto* item = UINavigationItem::itemWithTitle("Options");
        item->setRightBarButtonItem(doneButton, false);
        bar->pushNavigationItem(item, false);
    }
    void TearDown() override {
        doneButton->release();
        scene->release();
        ControlsTest::TearDown();
    }
    CGPoint buttonCentre() const {
        CGRect r = bar->rightButtonFrame();
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }
    Screen screen;
    UINavigationBar* bar = nullptr;
    Scene* scene = nullptr;
    UIBarButtonItem* doneButton = nullptr;
};

TEST_F(UIKitControlsNavigation, NavigationTapSendsTheActionOnlyWhenEnabled) {
    CGRect r = bar->rightButtonFrame();
    EXPECT_GT(r.origin.x, 200);  // at the right end
    EXPECT_LE(r.origin.x + r.size.width, 320);

    doneButton->setEnabled(false);
    screen.tap(buttonCentre());
    EXPECT_EQ(scene->presses, 0);

    doneButton->setEnabled(true);
    screen.tap(buttonCentre());
    EXPECT_EQ(scene->presses, 1);
    EXPECT_EQ(scene->sender, doneButton);

    // Pressed, then dragged away before letting go: nothing.
    screen.down(buttonCentre());
    screen.moveTo({100, 300});
    screen.up({100, 300});
    // A tap on the title does nothing either.
    screen.tap({160, 25});
    EXPECT_EQ(scene->presses, 1);
}

TEST_F(UIKitControlsNavigation, NavigationItemsStackOnTheBar) {
    UINavigationItem* first = bar->topItem();
    EXPECT_EQ(first->title(), "Options");
    EXPECT_EQ(first->rightBarButtonItem(), doneButton);
    auto* second = UINavigationItem::itemWithTitle("Credits");
    bar->pushNavigationItem(second, true);
    bar->pushNavigationItem(second, true);  // already there
    EXPECT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->backItem(), first);
    EXPECT_EQ(bar->rightButtonFrame(), CGRectZero);  // the new top has no button
    screen.tap({290, 25});
    EXPECT_EQ(scene->presses, 0);
    EXPECT_EQ(bar->popNavigationItemAnimated(false), second);
    EXPECT_EQ(bar->topItem(), first);
}

TEST_F(UIKitControlsNavigation, NavigationDrawsTheTitleAndADimmedDisabledButton) {
    ViewPicture enabled(bar);
    doneButton->setEnabled(false);
    ViewPicture disabled(bar);
    CGRect r = bar->rightButtonFrame();
    int x0 = int(r.origin.x), x1 = int(r.origin.x + r.size.width);
    // The title: white text in the middle of the bar.
    EXPECT_GT(enabled.countNear(100, 5, 220, 45, {255, 255, 255}, 20), 20);
    // The button's white title is there when enabled and fainter when not.
    int bright = enabled.countNear(x0, 10, x1, 40, {255, 255, 255}, 20);
    EXPECT_GT(bright, 10);
    EXPECT_LT(disabled.countNear(x0, 10, x1, 40, {255, 255, 255}, 20), bright / 4);
}

}  // namespace
