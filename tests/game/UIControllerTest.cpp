// A scene's button registry: replacing an item under a type, enabling and
// disabling as a group, activation, the separate menu registry, and the
// notification that announces a button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCMenu.h"
#include "CCMenuItem.h"
#include "foundation/Assert.h"
#include "foundation/Log.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSNumber.h"
#include "ui/UIController.h"

namespace {

class UIControllerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Balances the ns_retain in the field initializer below, so the controller's own reference
        // is given up before the pool frees the autoreleased items the test created.
        controller->release();
        pool.drain();
    }

    // An item that counts its activations.
    CCMenuItem* item(int* activations = nullptr) {
        // The block captures the counter pointer by value, so the default null pointer makes an
        // item that runs but counts nothing.
        return CCMenuItem::itemWithBlock([activations](NSObject*) {
            if (activations) ++*activations;
        });
    }
    // Takes a snapshot of each item's enabled state in the order given, so a test can compare the
    // whole group against one expected vector.
    std::vector<bool> enabled(const std::vector<CCMenuItem*>& items) {
        std::vector<bool> states;
        for (CCMenuItem* i : items) states.push_back(i->isEnabled());
        return states;
    }

    NSAutoreleasePool pool;
    // Members are built in declaration order, so the pool exists before controller() runs; the
    // retain keeps the controller alive across any pool drain until TearDown.
    UIController* controller = ns_retain(UIController::controller());
};

}  // namespace

TEST_F(UIControllerTest, ASecondItemUnderATypeReplacesTheFirst) {
    CCMenuItem* first = item();
    CCMenuItem* second = item();
    // The baseline is taken before registering, so the checks below show that registering adds one
    // retain and that being replaced under the same type gives it back.
    const uint32_t before = first->retainCount();
    controller->registerUIElement(first, 8);
    EXPECT_EQ(first->retainCount(), before + 1);
    controller->registerUIElement(second, 8);
    EXPECT_EQ(controller->getButton(8), second);
    EXPECT_EQ(first->retainCount(), before);
    // Registering under a type that is already used replaces the old item, so the registry still
    // holds one entry rather than two.
    EXPECT_EQ(controller->uiElements().size(), 1u);

    controller->resignUIElement(8);
    EXPECT_EQ(controller->getButton(8), nullptr);
    // A second resign of the now empty type must be a no-op, and looking up a type that was never
    // registered answers nullptr.
    controller->resignUIElement(8);  // nothing left: nothing happens
    EXPECT_EQ(controller->getButton(99), nullptr);
}

TEST_F(UIControllerTest, DisableAllThenEnableOneLeavesExactlyThatOneEnabled) {
    std::vector<CCMenuItem*> items = {item(), item(), item()};
    // Types 8, 9 and 10, so items[1] sits under type 9, the same type the menu is registered under
    // below.
    for (int type = 0; type < 3; ++type) controller->registerUIElement(items[type], type + 8);
    CCMenu* menu = CCMenu::menuWithItems({nullptr});
    controller->registerMenu(menu, 9);

    std::vector<std::string> lines;
    // Routes log output into the vector only for the disableAll call, and puts the previous sink
    // back before any assertion can fail.
    ns::LogSink previous = ns::setLogSink([&](const std::string& l) { lines.push_back(l); });
    controller->disableAll();
    ns::setLogSink(previous);
    EXPECT_EQ(enabled(items), (std::vector<bool>{false, false, false}));
    ASSERT_EQ(lines.size(), 1u);
    // disableAll writes exactly one line: the registry description plus a trailing space, listing
    // key 8 first and key 10 later, and ending in ";\n} ".
    EXPECT_EQ(lines[0], controller->uiElementsDescription() + " ");
    EXPECT_EQ(lines[0].rfind("{\n    8 = \"<CCMenuItem = ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(";\n    10 = \"<CCMenuItem = "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), ";\n} ");

    // Only items[1], under type 9, changes; after it is disabled again, enabling the unregistered
    // type 42 leaves all three items off.
    controller->enableUIElement(9);
    EXPECT_EQ(enabled(items), (std::vector<bool>{false, true, false}));
    controller->disableUIElement(9);
    controller->enableUIElement(42);  // no such type
    EXPECT_EQ(enabled(items), (std::vector<bool>{false, false, false}));
    controller->enableAll();
    EXPECT_EQ(enabled(items), (std::vector<bool>{true, true, true}));

    // The menu under type 9 is a separate entry, untouched by all of the above.
    EXPECT_EQ(controller->getMenu(9), menu);
    // Buttons and menus are looked up separately, so removing the menu under 9 leaves the button
    // under 9 in place.
    EXPECT_EQ(controller->getButton(9), items[1]);
    controller->resignMenu(9);
    EXPECT_EQ(controller->getMenu(9), nullptr);
    EXPECT_EQ(controller->getButton(9), items[1]);
}

TEST_F(UIControllerTest, ActivateRunsTheItemsCallback) {
    int activations = 0;
    controller->registerUIElement(item(&activations), 3);
    controller->activateButton(3);
    // Type 4 has nothing registered, so this call does nothing and the count stays at 1.
    controller->activateButton(4);
    EXPECT_EQ(activations, 1);

    // A callback that resigns its own item.
    CCMenuItem* self = CCMenuItem::itemWithBlock([&](NSObject*) { controller->resignUIElement(5); });
    // Clearing the local pointer and draining the pool leaves the registry as the item's only
    // known owner, so the callback below resigns the very item that is running it.
    controller->registerUIElement(self, 5);
    self = nullptr;
    pool.drain();
    controller->activateButton(5);
    EXPECT_EQ(controller->getButton(5), nullptr);
}

TEST_F(UIControllerTest, ButtonPressedPostsTheTypeAsANumber) {
    std::vector<int> heard;
    NSNotificationCenter* centre = NSNotificationCenter::defaultCenter();
    // Records the notification's object as an int, and records -999 when the object is not an
    // NSNumber, so a wrong object type shows up in the comparison.
    NSObject* token = centre->addObserverForName("EventButtonPressed", nullptr, [&](NSNotification* n) {
        auto* number = dynamic_cast<NSNumber*>(n->object());
        heard.push_back(number ? number->intValue() : -999);
    });
    controller->buttonPressed(8);
    // A negative type is posted unchanged, not rejected or clamped.
    controller->buttonPressed(-3);
    centre->removeObserver(token);
    EXPECT_EQ(heard, (std::vector<int>{8, -3}));
}

TEST_F(UIControllerTest, RegisteringNothingIsRefused) {
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type and fit in one initializer list.
    for (auto reg : {+[](UIController* c) { c->registerUIElement(nullptr, 1); },
                     +[](UIController* c) { c->registerMenu(nullptr, 1); }}) {
        try {
            reg(controller);
            ADD_FAILURE() << "no precondition failure";
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, "Argument must be non-nil");
        }
    }
    // A refused registration must not leave an entry behind in either registry.
    EXPECT_TRUE(controller->uiElements().empty());
    EXPECT_TRUE(controller->menus().empty());
}
