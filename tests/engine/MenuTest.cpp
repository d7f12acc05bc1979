// Menus driven through the real touch dispatcher from the GL view: which
// touches they claim and swallow, the order of selected / unselected /
// activate, what hides or disables an item, leaving the stage mid-touch, and
// the four layouts with their errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCLayer.h"
#include "CCMenu.h"
#include "CCMenuItem.h"
#include "CCScene.h"
#include "Platforms/Linux/CCTouchDispatcher.h"
#include "Platforms/Linux/CCTouchHandler.h"
#include "PreconditionText.h"
#include "SpriteTestSupport.h"

namespace {

// An item that writes what the menu does to it into a shared log.
class LoggingItem : public CCMenuItem {
public:
    // Builds an item with no target or selector, so activation reaches only the logging override
    // and onActivate; the size defaults to 40 by 40 and the result is autoreleased, so the caller
    // holds no reference of its own.
    static LoggingItem* make(const std::string& name, std::vector<std::string>* log, CGSize size = {40, 40}) {
        auto* item = new LoggingItem();
        item->initWithTarget(nullptr, nullptr);
        item->name_ = name;
        item->log_ = log;
        item->setContentSize(size);
        return ns_autorelease(item);
    }
    // Calls the base first and logs after, so each log entry follows the state change it names.
    void selected() override {
        CCMenuItem::selected();
        log_->push_back(name_ + " selected");
    }
    void unselected() override {
        CCMenuItem::unselected();
        log_->push_back(name_ + " unselected");
    }
    // Logs before the base call and before onActivate, so the entry is recorded even when the hook
    // removes the menu.
    void activate() override {
        log_->push_back(name_ + " activate");
        CCMenuItem::activate();
        if (onActivate) onActivate();
    }
    // Optional hook run at the end of activate; empty by default, in which case nothing more
    // happens.
    std::function<void()> onActivate;

private:
    std::string name_;
    // Not owned: it points at the fixture's log, which outlives every item made in a test.
    std::vector<std::string>* log_ = nullptr;
};

// A handler behind the menus, like the game's own: claims everything, swallows nothing.
class Catcher : public NSObject, public CCTargetedTouchDelegate {
public:
    // Claims every touch it is offered, so began counts exactly the touches that got past the
    // menus.
    bool ccTouchBegan(UITouch*, UIEvent*) override {
        ++began;
        return true;
    }
    int began = 0;
};
}  // namespace

class MenuBase : public spritefx::SpriteGLTest {
protected:
    void SetUp() override {
        spritefx::SpriteGLTest::SetUp();
        // The dispatcher is a shared singleton, so handlers left by an earlier test are removed
        // before this one registers anything.
        dispatcher = CCTouchDispatcher::sharedDispatcher();
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        catcher = new Catcher();
        // Priority 0 with no swallowing; the menu registers at -128, as the first test checks, and
        // is asked before the catcher.
        dispatcher->addTargetedDelegate(catcher, 0, false);
    }
    void TearDown() override {
        // Leaving the stage unregisters the menu from the dispatcher; this is skipped when a test
        // already took the scene off or never built one.
        if (scene && scene->isRunning()) scene->onExit();
        ns_release(scene);
        dispatcher->removeAllDelegates();
        // Touches made by begin are owned here and released once each; the catcher is released
        // only after the dispatcher no longer lists it.
        for (UITouch* t : touches) t->release();
        catcher->release();
        spritefx::SpriteGLTest::TearDown();
    }

    // Items A at (-50, 0) and B at (50, 0) around the menu's origin (the window centre).
    CCMenu* twoItemMenu() {
        // With 40 by 40 items centred on their positions and the menu at the window centre, A
        // covers window x 90..130 and B 170..210, both on y 220..260.
        a = LoggingItem::make("A", &log);
        b = LoggingItem::make("B", &log);
        a->setPosition(CGPointMake(-50, 0));
        b->setPosition(CGPointMake(50, 0));
        // The item list ends with nullptr.
        CCMenu* menu = CCMenu::menuWithItems({a, b, nullptr});
        onStage(menu);
        return menu;
    }
    void onStage(CCNode* node) {
        // CCScene::node is autoreleased, so the scene is retained here and released in TearDown;
        // onEnter is what registers the menu's touch handler.
        scene = ns_retain(CCScene::node());
        scene->addChild(node);
        scene->onEnter();
    }

    // Touches in GL points (origin bottom left), sent through the view.
    UITouch* begin(float x, float y) {
        // Flips y from GL points to view coordinates in a 480-point-high window, e.g. GL y 245
        // becomes view y 235; the touch is kept for release in TearDown.
        auto* t = new UITouch(view, CGPointMake(x, 480 - y), 0);
        touches.push_back(t);
        view->touchesBegan({t}, nullptr);
        return t;
    }
    void move(UITouch* t, float x, float y) {
        t->moveTo(CGPointMake(x, 480 - y), 0, UITouchPhaseMoved);
        view->touchesMoved({t}, nullptr);
    }
    void end(UITouch* t) {
        // Ending keeps the touch where it is and changes only its phase, as cancel does below.
        t->moveTo(t->locationInView(view), 0, UITouchPhaseEnded);
        view->touchesEnded({t}, nullptr);
    }
    void cancel(UITouch* t) {
        t->moveTo(t->locationInView(view), 0, UITouchPhaseCancelled);
        view->touchesCancelled({t}, nullptr);
    }
    void tap(float x, float y) { end(begin(x, y)); }

    using Log = std::vector<std::string>;
    Log log;
    LoggingItem* a = nullptr;
    LoggingItem* b = nullptr;
    CCScene* scene = nullptr;
    CCTouchDispatcher* dispatcher = nullptr;
    Catcher* catcher = nullptr;
    std::vector<UITouch*> touches;
};

class Menu : public MenuBase {};

TEST_F(Menu, CoversTheWindowAndRegistersAheadOfTheGame) {
    CCMenu* menu = twoItemMenu();
    // The centre of a 320 by 480 window; with relative anchor off, this point is the menu's origin
    // and the items are placed around it.
    EXPECT_EQ(menu->position(), CGPointMake(160, 240));
    EXPECT_EQ(menu->contentSize(), CGSizeMake(320, 480));
    EXPECT_FALSE(menu->isRelativeAnchorPoint());
    EXPECT_TRUE(menu->isTouchEnabled());
    // Z orders follow the order in which the items were given.
    EXPECT_EQ(a->zOrder(), 0);
    EXPECT_EQ(b->zOrder(), 1);

    auto* handler = dynamic_cast<CCTargetedTouchHandler*>(dispatcher->findHandler(menu));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->priority(), -128);
    EXPECT_TRUE(handler->swallowsTouches());
    scene->onExit();
    EXPECT_EQ(dispatcher->findHandler(menu), nullptr);
}

TEST_F(Menu, TouchBetweenItemsIsLeftToTheGame) {
    CCMenu* menu = twoItemMenu();
    // The window centre lies in the 40-point gap between A and B.
    tap(160, 240);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(catcher->began, 1);
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
}

TEST_F(Menu, TapOnAnItemIsSwallowedAndActivatesOnLift) {
    CCMenu* menu = twoItemMenu();
    // Inside A, which spans window x 90..130 and y 220..260.
    UITouch* t = begin(110, 245);
    EXPECT_EQ(menu->state(), kCCMenuStateTrackingTouch);
    EXPECT_EQ(log, (Log{"A selected"}));
    EXPECT_TRUE(a->isSelected());
    end(t);
    // Unselected comes before activate, so the item is no longer highlighted when its callback
    // runs.
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "A activate"}));
    EXPECT_EQ(catcher->began, 0) << "claimed touches are swallowed";
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
}

TEST_F(Menu, LiftingOverAnotherItemActivatesThatOne) {
    twoItemMenu();
    UITouch* t = begin(110, 240);
    move(t, 150, 240);  // between the items
    // Inside B, so B becomes the tracked item and is the one activated on lift.
    move(t, 210, 250);
    end(t);
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "B selected", "B unselected", "B activate"}));
}

TEST_F(Menu, LiftingOffAllItemsActivatesNothing) {
    CCMenu* menu = twoItemMenu();
    UITouch* t = begin(110, 240);
    // Well above both items, so A is unselected and the lift lands on nothing.
    move(t, 160, 400);
    end(t);
    EXPECT_EQ(log, (Log{"A selected", "A unselected"}));
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
}

TEST_F(Menu, CancelledTouchActivatesNothing) {
    CCMenu* menu = twoItemMenu();
    // A cancelled touch unselects B without activating it.
    cancel(begin(210, 240));
    EXPECT_EQ(log, (Log{"B selected", "B unselected"}));
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
}

TEST_F(Menu, SecondFingerWhileTrackingGoesToTheGame) {
    twoItemMenu();
    UITouch* first = begin(110, 240);
    // The menu tracks one touch at a time, so the second finger on B is not claimed and falls
    // through to the catcher.
    UITouch* second = begin(210, 240);
    EXPECT_EQ(catcher->began, 1);
    end(second);
    end(first);
    // Ending the second touch does not disturb the first, which still activates A.
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "A activate"}));
}

TEST_F(Menu, EarlierChildWinsWhereItemsOverlap) {
    twoItemMenu();
    b->setPosition(CGPointMake(-40, 0));  // overlaps A on x -60 .. -30
    // Window x 115 is local -45, inside both A (-70..-30) and the moved B (-60..-20); A was added
    // first and is the one selected.
    tap(115, 240);
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "A activate"}));
}

namespace {
struct HiddenCase {
    const char* name;
    // Receives the menu and item A; each case makes A unreachable in a different way.
    std::function<void(CCMenu*, CCMenuItem*)> hide;
};
}  // namespace

class MenuHidden : public MenuBase, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(MenuHidden, NothingIsClaimed) {
    CCMenu* menu = twoItemMenu();
    GetParam().hide(menu, a);
    // The same spot that selects A in the tests above.
    tap(110, 240);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(catcher->began, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuHidden,
    ::testing::Values(HiddenCase{"DisabledItem", [](CCMenu*, CCMenuItem* i) { i->setIsEnabled(false); }},
                      HiddenCase{"InvisibleItem", [](CCMenu*, CCMenuItem* i) { i->setVisible(false); }},
                      HiddenCase{"InvisibleMenu", [](CCMenu* m, CCMenuItem*) { m->setVisible(false); }},
                      HiddenCase{"InvisibleParent", [](CCMenu* m, CCMenuItem*) { m->parent()->setVisible(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Menu, LeavingTheStageMidTouchUnselects) {
    CCMenu* menu = twoItemMenu();
    begin(110, 240);
    // Keeps the menu alive through removal with cleanup so its state can still be read afterwards.
    menu->retain();
    menu->removeFromParentAndCleanup(true);
    // Leaving the stage unselects A without activating it; the touch is never ended and is
    // released in TearDown.
    EXPECT_EQ(log, (Log{"A selected", "A unselected"}));
    EXPECT_EQ(menu->state(), kCCMenuStateWaiting);
    EXPECT_EQ(menu->selectedItem(), nullptr);
    EXPECT_EQ(dispatcher->findHandler(menu), nullptr);
    menu->release();
}

TEST_F(Menu, CallbackMayTearTheMenuDown) {
    CCMenu* menu = twoItemMenu();
    // Removes the menu from inside its own activation.
    a->onActivate = [menu] { menu->removeFromParentAndCleanup(true); };
    tap(110, 240);
    // Drains the autorelease pool right after the tap, so objects let go of by the removal are
    // released now rather than at TearDown.
    pool.drain();
    EXPECT_EQ(log, (Log{"A selected", "A unselected", "A activate"}));
    tap(110, 240);
    // The first tap was swallowed by the menu, so the single count comes from this second tap on
    // the same spot.
    EXPECT_EQ(catcher->began, 1) << "the menu is gone";
}

TEST_F(Menu, Preconditions) {
    // A list holding only the terminator makes a menu with no items.
    CCMenu* menu = CCMenu::menuWithItems({nullptr});
    ASSERT_NE(menu, nullptr) << "an empty menu is allowed";
    auto* bare = new CCMenu();
    // preconditionText returns the text of the precondition the call fails; plain init is refused,
    // so only the item-list constructors make a menu.
    EXPECT_EQ(preconditionText([&] { bare->init(); }), "CCMenu: Init not supported.");
    bare->release();
    // Adding a child that is not an item fails, and the menu is left with no children list at all.
    EXPECT_EQ(preconditionText([&] { menu->addChild(CCNode::node(), 0, 1); }),
              "Menu only supports MenuItem objects as children");
    EXPECT_EQ(menu->children(), nullptr);
    auto* t = new UITouch(view, CGPointMake(1, 1), 0);
    // With no touch tracked the menu is waiting, so moved, ended and cancelled each fail their
    // state check.
    EXPECT_EQ(preconditionText([&] { menu->ccTouchMoved(t, nullptr); }), "[Menu ccTouchMoved] -- invalid state");
    EXPECT_EQ(preconditionText([&] { menu->ccTouchEnded(t, nullptr); }), "[Menu ccTouchEnded] -- invalid state");
    EXPECT_EQ(preconditionText([&] { menu->ccTouchCancelled(t, nullptr); }),
              "[Menu ccTouchCancelled] -- invalid state");
    t->release();
}

TEST_F(Menu, OpacityAndColourAreStoredAndPassedOn) {
    CCLayerColor* normal = CCLayerColor::layerWithColor(ccc4(10, 20, 30, 200), 20, 20);
    CCLayerColor* pressed = CCLayerColor::layerWithColor(ccc4(10, 20, 30, 200), 20, 20);
    CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(normal, pressed);
    CCMenuItem* plain = LoggingItem::make("plain", &log);
    CCMenu* menu = CCMenu::menuWithItems({item, plain, nullptr});
    // Opacity and colour start at 0 and black whatever the items hold.
    EXPECT_EQ(menu->opacity(), 0) << "not read from the items";
    EXPECT_EQ(menu->color(), ccBLACK);

    menu->setOpacity(255);
    menu->setColor(ccc3(1, 2, 3));
    EXPECT_EQ(menu->opacity(), 255);
    EXPECT_EQ(menu->color(), ccc3(1, 2, 3));
    // Opacity reaches both images of the sprite item and the colour reaches the pressed one.
    EXPECT_EQ(normal->opacity(), 255);
    EXPECT_EQ(pressed->opacity(), 255);
    EXPECT_EQ(pressed->color(), ccc3(1, 2, 3));
}

// --- layout

namespace {
struct Placed {
    // Unscaled content size; the scale is applied through setScale, and the expected position is
    // local to the menu.
    CGSize size;
    float scale;
    CGPoint expected;
};
}  // namespace

class MenuLayout : public MenuBase {
protected:
    CCMenu* menuOf(const std::vector<Placed>& placed) {
        // Starts empty and adds items one by one; the menu is never put on stage, and layout still
        // places the items.
        CCMenu* menu = CCMenu::menuWithItems({nullptr});
        for (const Placed& p : placed) {
            LoggingItem* item = LoggingItem::make("i", &log, p.size);
            item->setScale(p.scale);
            menu->addChild(item);
            // Kept in add order so items[i] lines up with placed[i].
            items.push_back(item);
        }
        return menu;
    }
    void expectPositions(const std::vector<Placed>& placed) {
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(items[i]->position().x, placed[i].expected.x, 0.01f) << "item " << i;
            EXPECT_NEAR(items[i]->position().y, placed[i].expected.y, 0.01f) << "item " << i;
        }
    }
    std::vector<CCMenuItem*> items;
};

TEST_F(MenuLayout, ColumnIsCentredWithTheFirstItemOnTop) {
    // Heights 40 and 60 with the default gap of 5 make 105: the first item is centred at 52.5 - 20
    // = 32.5, the second at 32.5 - 20 - 5 - 30 = -22.5.
    std::vector<Placed> placed{{{30, 40}, 1, {0, 32.5f}}, {{30, 60}, 1, {0, -22.5f}}};
    menuOf(placed)->alignItemsVertically();
    expectPositions(placed);

    // Scale counts: the first item is 20 * 2 = 40 high, so its centre is 30 - 20 = 10 and the
    // second's is 10 - 20 - 10 - 5 = -25.
    std::vector<Placed> scaled{{{30, 20}, 2, {0, 10}}, {{30, 10}, 1, {0, -25}}};
    items.clear();
    menuOf(scaled)->alignItemsVerticallyWithPadding(10);  // total 40 + 10 + 10 = 60
    expectPositions(scaled);
}

TEST_F(MenuLayout, RowIsCentredWithTheFirstItemOnTheLeft) {
    // Widths 40 and 60 with the default gap of 5 make 105: the first centre is -52.5 + 20 = -32.5,
    // the second -32.5 + 20 + 5 + 30 = 22.5.
    std::vector<Placed> placed{{{40, 10}, 1, {-32.5f, 0}}, {{60, 10}, 1, {22.5f, 0}}};
    menuOf(placed)->alignItemsHorizontally();
    expectPositions(placed);

    // The half-scale item is 10 wide, so the centres are -15 + 5 = -10 and -10 + 5 + 10 = 5.
    std::vector<Placed> scaled{{{20, 10}, 0.5f, {-10, 0}}, {{20, 10}, 1, {5, 0}}};
    items.clear();
    menuOf(scaled)->alignItemsHorizontallyWithPadding(0);  // total 10 + 20
    expectPositions(scaled);
}

TEST_F(MenuLayout, GridByRowsSpreadsEachRowOverTheWindow) {
    const float third = 320.0f / 3;
    // A row of n items splits the 320-point width into n + 1 parts, less the half-width 160. Two
    // 30-high rows with 5 between make 65; the first row is centred at 17 rather than 17.5, so
    // half of 65 is taken as 32 before subtracting 15, and the next row is 35 lower.
    std::vector<Placed> placed{{{30, 30}, 1, {third - 160, 17}}, {{50, 30}, 1, {2 * third - 160, 17}},
                               {{90, 30}, 1, {0, -18}}};
    menuOf(placed)->alignItemsInColumns({2, 1});
    expectPositions(placed);
}

TEST_F(MenuLayout, GridByColumnsPlacesEachColumnAroundItsMeasuredHeight) {
    // Column 0: 60 wide, 55 high (30 + 5 + 20); column 1: 50 wide, 30 high; total width 120.
    std::vector<Placed> placed{{{40, 30}, 1, {-30, 27.5f}}, {{60, 20}, 1, {-30, -12.5f}}, {{50, 30}, 1, {30, 15}}};
    menuOf(placed)->alignItemsInRows({2, 1});
    expectPositions(placed);
}

namespace {
struct GridErrorCase {
    const char* name;
    // True runs the per-row layout, whose entries count items per row; false runs the per-column
    // one.
    bool byRows;
    std::vector<uint32_t> entries;
    int items;
    const char* text;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const GridErrorCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class MenuGridErrors : public MenuLayout, public ::testing::WithParamInterface<GridErrorCase> {};

TEST_P(MenuGridErrors, AreReportedAndLeaveTheItemsWhereTheyWere) {
    const GridErrorCase& k = GetParam();
    std::vector<Placed> placed(size_t(k.items), Placed{{20, 20}, 1, {7, 7}});
    CCMenu* menu = menuOf(placed);
    // Every item starts at (7, 7), the position each case still expects after the failed layout.
    for (CCMenuItem* item : items) item->setPosition(CGPointMake(7, 7));
    EXPECT_EQ(preconditionText([&] {
                  if (k.byRows)
                      menu->alignItemsInColumnsWithArray(k.entries);
                  else
                      menu->alignItemsInRowsWithArray(k.entries);
              }),
              k.text);
    expectPositions(placed);
}

// Traces: {1} for two items leaves one over; {1, 3} for three items runs out two items into the
// three-item row; {2} by columns for one item leaves the column short.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGridErrors,
    ::testing::Values(
        GridErrorCase{"RowsTooFewEntries", true, {1}, 2, "Too many menu items for the amount of rows/columns."},
        GridErrorCase{"RowsZeroEntry", true, {0, 1}, 1, "Can't have zero columns on a row"},
        GridErrorCase{"RowsLastRowIncomplete", true, {1, 3}, 3, "Too many rows/columns for available menu items."},
        GridErrorCase{"ColumnsTooFewEntries", false, {2}, 3, "Too many menu items for the amount of rows/columns."},
        GridErrorCase{"ColumnsZeroEntry", false, {0}, 1, "Can't have zero rows on a column"},
        GridErrorCase{"ColumnsLastIncomplete", false, {2}, 1, "Too many rows/columns for available menu items."}),
    [](const auto& info) { return std::string(info.param.name); });
