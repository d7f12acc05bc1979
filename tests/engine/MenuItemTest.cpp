// Menu items: how callbacks are called, the label item's disabled colour and
// selection animation, font and character-map items, which node a sprite item
// shows in each state, image items from files, and the toggle's cycle.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCLabelAtlas.h"
#include "CCLabelTTF.h"
#include "CCLayer.h"
#include "CCMenuItem.h"
#include "CCScheduler.h"
#include "CCSprite.h"
#include "PreconditionText.h"
#include "SpriteTestSupport.h"

using spritefx::Picture;

namespace {

// Records each callback, and for toggle senders the index already selected when the callback runs.
// The toggle tests use that index to show cycling happens before the call.
class MenuTarget : public NSObject {
public:
    void plain() { calls.push_back("plain"); }
    void withSender(NSObject* sender) {
        calls.push_back("withSender");
        senders.push_back(sender);
        if (auto* toggle = dynamic_cast<CCMenuItemToggle*>(sender)) indexes.push_back(toggle->selectedIndex());
    }
    std::vector<std::string> calls;
    std::vector<NSObject*> senders;
    std::vector<uint32_t> indexes;
};

// A label node without texture: ten points per character, twenty high.
class FakeLabel : public CCNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    // Sizing is ten points per character and twenty high, so "Play" gives 40x20 and "Options"
    // gives 70x20.
    static FakeLabel* make(const std::string& text) {
        auto* l = new FakeLabel();
        l->init();
        l->setString(text);
        return ns_autorelease(l);
    }
    void setString(const std::string& s) override {
        text_ = s;
        setContentSize(CGSizeMake(10.0f * float(s.size()), 20));
    }
    const std::string& string() const override { return text_; }
    // Colour and opacity are only stored, so tests can read back what the item forwarded.
    void setColor(ccColor3B c) override { color_ = c; }
    ccColor3B color() const override { return color_; }
    GLubyte opacity() const override { return opacity_; }
    void setOpacity(GLubyte o) override { opacity_ = o; }

private:
    std::string text_;
    ccColor3B color_{255, 255, 255};
    GLubyte opacity_ = 255;
};

// An RGBA node standing in for a sprite.
CCLayerColor* box(float w, float h) { return CCLayerColor::layerWithColor(ccc4(255, 255, 255, 255), w, h); }
}  // namespace

class MenuItem : public spritefx::SpriteGLTest {
protected:
    void TearDown() override {
        target->release();
        spritefx::SpriteGLTest::TearDown();
    }
    // Each test gets a fresh target made with new. The fixture holds its only reference and
    // releases it in TearDown, so a count of 1 means no item retained it.
    MenuTarget* target = new MenuTarget();
};

// --- base

TEST_F(MenuItem, CallbacksGetTheSenderOnlyWhenTheyTakeOne) {
    // callfunc_selector callbacks are called without the sender, menu_selector ones with it. A
    // nullptr selector leaves the item with no callback, and activating it does nothing.
    CCMenuItem* plain = CCMenuItem::itemWithTarget(target, callfunc_selector(MenuTarget::plain));
    CCMenuItem* sender = CCMenuItem::itemWithTarget(target, menu_selector(MenuTarget::withSender));
    NSObject* blockSender = nullptr;
    CCMenuItem* block = CCMenuItem::itemWithBlock([&](NSObject* s) { blockSender = s; });
    CCMenuItem* silent = CCMenuItem::itemWithTarget(target, nullptr);

    plain->activate();
    sender->activate();
    block->activate();
    silent->activate();
    EXPECT_EQ(target->calls, (std::vector<std::string>{"plain", "withSender"}));
    EXPECT_EQ(target->senders, std::vector<NSObject*>{sender});
    EXPECT_EQ(blockSender, block);
    EXPECT_FALSE(silent->hasCallback());
    EXPECT_EQ(target->retainCount(), 1u) << "the target is not retained";

    // Only the item is disabled; the call count stays at the two earlier calls.
    sender->setIsEnabled(false);
    sender->activate();
    EXPECT_EQ(target->calls.size(), 2u) << "a disabled item does nothing";
}

TEST_F(MenuItem, StartsEnabledUnselectedAroundItsCentre) {
    CCMenuItem* item = CCMenuItem::itemWithTarget(nullptr, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->anchorPoint(), CGPointMake(0.5f, 0.5f));
    item->selected();
    EXPECT_TRUE(item->isSelected());
    item->unselected();
    EXPECT_FALSE(item->isSelected());

    // rect() offsets the position by the anchor: 100 - 0.5*40 = 80 and 50 - 0.5*20 = 40, giving a
    // 40x20 rectangle at (80, 40).
    item->setContentSize(CGSizeMake(40, 20));
    item->setPosition(CGPointMake(100, 50));
    EXPECT_EQ(item->rect(), CGRectMake(80, 40, 40, 20));

    // The no-argument init is refused; the object was made with new, so the test releases it
    // itself.
    auto* bare = new CCMenuItem();
    EXPECT_EQ(preconditionText([&] { bare->init(); }), "MenuItemInit: Init not supported.");
    bare->release();
}

// --- label item

TEST_F(MenuItem, LabelIsAChildAtTheOriginAndGivesItsSize) {
    FakeLabel* label = FakeLabel::make("Play");
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label);
    EXPECT_EQ(label->parent(), item);
    EXPECT_EQ(label->anchorPoint(), CGPointZero);
    // The item's size follows the label: "Play" is 40x20, and after setString("Options") it is
    // 70x20.
    EXPECT_EQ(item->contentSize(), CGSizeMake(40, 20));
    item->setString("Options");
    EXPECT_EQ(item->contentSize(), CGSizeMake(70, 20));

    FakeLabel* other = FakeLabel::make("Hi");
    // Setting a new label detaches the old one and resizes the item to the new "Hi", 20x20.
    item->setLabel(other);
    EXPECT_EQ(label->parent(), nullptr);
    EXPECT_EQ(item->label(), other);
    EXPECT_EQ(item->contentSize(), CGSizeMake(20, 20));
    EXPECT_EQ(CCMenuItemLabel::itemWithLabel(nullptr), nullptr);
}

TEST_F(MenuItem, DisablingGreysTheLabelAndEnablingRestoresItsColour) {
    FakeLabel* label = FakeLabel::make("Go");
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(label, target, menu_selector(MenuTarget::withSender));
    item->setColor(ccc3(10, 20, 30));
    // Default disabled grey is 126 for each channel.
    EXPECT_EQ(item->disabledColor(), ccc3(126, 126, 126));

    item->setIsEnabled(false);
    EXPECT_EQ(label->color(), ccc3(126, 126, 126));
    // The second disable must not overwrite the saved colour with the grey already shown, or
    // enabling would bring back grey instead of (10, 20, 30).
    item->setIsEnabled(false);
    item->setIsEnabled(true);
    EXPECT_EQ(label->color(), ccc3(10, 20, 30)) << "the second NO does not save grey";

    item->setDisabledColor(ccc3(1, 2, 3));
    item->setIsEnabled(false);
    // While disabled, color() reads the label, so it shows the custom disabled colour.
    EXPECT_EQ(item->color(), ccc3(1, 2, 3));
    // Opacity goes straight to the label and is read back from it.
    item->setOpacity(77);
    EXPECT_EQ(label->opacity(), 77);
    EXPECT_EQ(item->opacity(), 77);
}

TEST_F(MenuItem, SlidingBackOnKeepsTheScaleOfTheFirstSelection) {
    CCMenuItemLabel* item =
        CCMenuItemLabel::itemWithLabel(FakeLabel::make("Go"), target, menu_selector(MenuTarget::withSender));
    item->onEnter();
    // The scale set before the first selection is the one the item later returns to.
    item->setScale(1.5f);
    item->selected();
    EXPECT_TRUE(item->isSelected());
    EXPECT_NE(item->getActionByTag(kCCZoomActionTag), nullptr);

    item->setScale(2.5f);  // as if half-way through an animation
    item->unselected();
    item->selected();  // back on within 0.1 s: the running animation is stopped, 1.5 kept
    // Selecting again stops the running zoom and starts one new action, so exactly one is running.
    EXPECT_EQ(item->numberOfRunningActions(), 1u);
    // Two ticks totalling 0.25 s give the zoom time to finish and bring the scale back to the
    // saved 1.5.
    CCScheduler::sharedScheduler()->tick(0.05f);
    CCScheduler::sharedScheduler()->tick(0.2f);
    EXPECT_FLOAT_EQ(item->scaleX(), 1.5f);
    EXPECT_EQ(item->getActionByTag(kCCZoomActionTag), nullptr) << "done";

    item->selected();
    item->setScale(3);
    // Activating stops any running actions and restores the saved scale before calling the
    // callback with the item as sender.
    item->activate();
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(item->scaleX(), 1.5f);
    EXPECT_EQ(target->senders, std::vector<NSObject*>{item});
    item->onExit();
}

TEST_F(MenuItem, DisabledLabelItemIgnoresSelection) {
    // No target or selector: only selection behaviour is checked here.
    CCMenuItemLabel* item = CCMenuItemLabel::itemWithLabel(FakeLabel::make("Go"));
    item->setIsEnabled(false);
    item->selected();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
    item->setIsEnabled(true);
    item->selected();
    item->setIsEnabled(false);
    item->unselected();
    // The item was selected while enabled, so the ignored unselected call leaves it selected.
    EXPECT_TRUE(item->isSelected()) << "unselected is ignored too while disabled";
}

// --- font and character-map items

TEST_F(MenuItem, FontItemsTakeTheClassDefaultsOfTheirTime) {
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_EQ(CCMenuItemFont::fontName(), "Marker Felt");
    // Each item takes the class defaults current when it is created, so later changes to the
    // defaults do not affect it.
    CCMenuItemFont* early = CCMenuItemFont::itemFromString("Start");
    ASSERT_NE(early, nullptr);
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont::setFontName("Helvetica");
    CCMenuItemFont* late = CCMenuItemFont::itemFromString("Start", target, callfunc_selector(MenuTarget::plain));
    // The defaults are restored before any ASSERT can return early, so a failure cannot leave
    // changed class defaults for later tests.
    CCMenuItemFont::setFontSize(32);
    CCMenuItemFont::setFontName("Marker Felt");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(early->fontSizeObj(), 32u);
    EXPECT_EQ(late->fontSizeObj(), 20u);
    EXPECT_EQ(late->fontNameObj(), "Helvetica");
    auto* label = dynamic_cast<CCLabelTTF*>(late->label());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fontSize(), 20.0f);
    EXPECT_EQ(label->string(), "Start");
    EXPECT_EQ(late->contentSize(), label->contentSize());

    late->setColor(ccc3(1, 2, 3));
    // Changing the size rebuilds the label as a new object with the same text; the colour set
    // earlier is lost.
    late->setFontSizeObj(40);
    auto* remade = dynamic_cast<CCLabelTTF*>(late->label());
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, label);
    EXPECT_EQ(remade->fontSize(), 40.0f);
    EXPECT_EQ(remade->string(), "Start");
    EXPECT_EQ(remade->color(), ccWHITE) << "colour is not carried over";

    EXPECT_EQ(preconditionText([] { CCMenuItemFont::itemFromString(""); }), "Value length must be greater than 0");
}

TEST_F(MenuItem, AtlasFontItemShowsACharacterMapLabel) {
    // An 80x8 map read in 8x8 cells; "42" is two cells wide, so the item is 16x8.
    const std::string map = writePNG("digits.png", Picture(80, 8, spritefx::kWhite));
    CCMenuItemAtlasFont* item = CCMenuItemAtlasFont::itemFromString("42", map, 8, 8, '0');
    ASSERT_NE(item, nullptr);
    auto* label = dynamic_cast<CCLabelAtlas*>(item->label());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "42");
    EXPECT_EQ(item->contentSize(), CGSizeMake(16, 8));
    EXPECT_FALSE(item->hasCallback());

    EXPECT_EQ(preconditionText([&] { CCMenuItemAtlasFont::itemFromString("", map, 8, 8, '0'); }),
              "value length must be greater than 0");
    // Silences the log output from loading a missing file; the result is nullptr instead of an
    // item.
    LogCapture quiet;
    EXPECT_EQ(CCMenuItemAtlasFont::itemFromString("1", pathOf("missing.png"), 8, 8, '0'), nullptr);
}

// --- sprite and image items

namespace {
struct SpriteStateCase {
    const char* name;
    bool withSelected, withDisabled;
    std::function<void(CCMenuItemSprite*)> act;
    // Expected visibility of each node after act runs; the selected and disabled values are
    // checked only when that node exists.
    bool normal, selected, disabled;  // visible afterwards
};

void PrintTo(const SpriteStateCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class MenuItemSpriteState : public MenuItem, public ::testing::WithParamInterface<SpriteStateCase> {};

TEST_P(MenuItemSpriteState, ShowsTheNodeOfTheState) {
    const SpriteStateCase& k = GetParam();
    CCLayerColor* normal = box(30, 20);
    CCLayerColor* pressed = k.withSelected ? box(30, 20) : nullptr;
    CCLayerColor* off = k.withDisabled ? box(30, 20) : nullptr;
    // No target and no selector: the item is built only to watch which node is shown.
    CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(normal, pressed, off, nullptr, nullptr);
    k.act(item);
    EXPECT_EQ(normal->visible(), k.normal);
    if (pressed) { EXPECT_EQ(pressed->visible(), k.selected); }
    if (off) { EXPECT_EQ(off->visible(), k.disabled); }
}

// Without a selected node, selecting keeps the normal node visible. Without a disabled node,
// disabling does too. Enabling again shows only the normal node.
INSTANTIATE_TEST_SUITE_P(
    States, MenuItemSpriteState,
    ::testing::Values(
        SpriteStateCase{"New", true, true, [](CCMenuItemSprite*) {}, true, false, false},
        SpriteStateCase{"Selected", true, true, [](CCMenuItemSprite* i) { i->selected(); }, false, true, false},
        SpriteStateCase{"SelectedWithoutSelectedNode", false, true, [](CCMenuItemSprite* i) { i->selected(); }, true,
                        false, false},
        SpriteStateCase{"Unselected", true, true,
                        [](CCMenuItemSprite* i) {
                            i->selected();
                            i->unselected();
                        },
                        true, false, false},
        SpriteStateCase{"Disabled", true, true, [](CCMenuItemSprite* i) { i->setIsEnabled(false); }, false, false,
                        true},
        SpriteStateCase{"DisabledWithoutDisabledNode", true, false, [](CCMenuItemSprite* i) { i->setIsEnabled(false); },
                        true, false, false},
        SpriteStateCase{"EnabledAgain", true, true,
                        [](CCMenuItemSprite* i) {
                            i->setIsEnabled(false);
                            i->setIsEnabled(true);
                        },
                        true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuItem, SpriteItemNodesAreChildrenSizedByTheNormalOne) {
    CCLayerColor* normal = box(30, 20);
    CCLayerColor* pressed = box(10, 10);
    NSObject* sender = nullptr;
    CCMenuItemSprite* item = CCMenuItemSprite::itemFromNormalSprite(normal, pressed, [&](NSObject* s) { sender = s; });
    // Size comes from the normal node (30x20) even though the selected node is 10x10.
    EXPECT_EQ(item->contentSize(), CGSizeMake(30, 20));
    EXPECT_EQ(normal->parent(), item);
    EXPECT_EQ(normal->anchorPoint(), CGPointZero);
    EXPECT_EQ(item->disabledImage(), nullptr);
    item->activate();
    EXPECT_EQ(sender, item);

    // Colour and opacity go to every node, but the item reads them back from the normal node, so
    // changing the selected node alone does not show up.
    item->setColor(ccc3(4, 5, 6));
    item->setOpacity(90);
    EXPECT_EQ(pressed->color(), ccc3(4, 5, 6));
    EXPECT_EQ(pressed->opacity(), 90);
    pressed->setOpacity(10);
    EXPECT_EQ(item->opacity(), 90) << "read from the normal node";
    EXPECT_EQ(item->color(), ccc3(4, 5, 6));

    CCLayerColor* replacement = box(5, 5);
    replacement->setVisible(false);
    // The replacement takes the old normal node's place as a child and is made visible even though
    // it was hidden.
    item->setNormalImage(replacement);
    EXPECT_EQ(normal->parent(), nullptr);
    EXPECT_TRUE(replacement->visible());
    // Setting the same node again adds nothing: the children stay the replacement and the selected
    // node.
    item->setNormalImage(replacement);
    EXPECT_EQ(item->children()->count(), 2u);
}

TEST_F(MenuItem, ImageItemLoadsItsPicturesFromFiles) {
    const std::string up = writePNG("up.png", Picture(24, 12, spritefx::kRed));
    const std::string down = writePNG("down.png", Picture(24, 12, spritefx::kGreen));
    CCMenuItemImage* item =
        CCMenuItemImage::itemFromNormalImage(up, down, target, callfunc_selector(MenuTarget::plain));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->contentSize(), CGSizeMake(24, 12));
    EXPECT_NE(dynamic_cast<CCSprite*>(item->normalImage()), nullptr);
    EXPECT_NE(item->selectedImage(), nullptr);
    EXPECT_EQ(item->disabledImage(), nullptr);
    item->activate();
    EXPECT_EQ(target->calls, std::vector<std::string>{"plain"});

    LogCapture quiet;
    // A missing normal image file makes the factory return nullptr.
    EXPECT_EQ(CCMenuItemImage::itemFromNormalImage(pathOf("nope.png"), down), nullptr);
}

// --- toggle

class MenuItemToggle : public MenuItem {
protected:
    // Builds three sprite items of widths 10, 20 and 30 at height 8, and a toggle over them whose
    // list ends at nullptr.
    CCMenuItemToggle* threeWay() {
        for (int i = 0; i < 3; ++i) {
            CCLayerColor* node = box(10.0f * float(i + 1), 8);
            subs.push_back(CCMenuItemSprite::itemFromNormalSprite(node, nullptr));
        }
        return CCMenuItemToggle::itemWithTarget(target, menu_selector(MenuTarget::withSender),
                                                {subs[0], subs[1], subs[2], nullptr});
    }
    std::vector<CCMenuItemSprite*> subs;
};

TEST_F(MenuItemToggle, CyclesBeforeTheCallbackRuns) {
    CCMenuItemToggle* toggle = threeWay();
    EXPECT_EQ(toggle->selectedIndex(), 0u);
    EXPECT_EQ(toggle->selectedItem(), subs[0]);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItem), subs[0]);
    toggle->activate();
    toggle->activate();
    toggle->activate();
    // Each activation moves the index on before the callback runs, wrapping after the last: 1, 2,
    // then 0.
    EXPECT_EQ(target->indexes, (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(subs[1]->parent(), nullptr) << "only the shown sub-item is a child";
}

TEST_F(MenuItemToggle, ShownItemGivesTheSizeAndSitsInTheMiddle) {
    CCMenuItemToggle* toggle = threeWay();
    // Showing index 2 sizes the toggle to 30x8 and centres the item at half that size, (15, 4).
    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->contentSize(), CGSizeMake(30, 8));
    EXPECT_EQ(subs[2]->position(), CGPointMake(15, 4));
    EXPECT_EQ(toggle->children()->count(), 1u);

    subs[2]->setPosition(CGPointMake(1, 1));
    // Selecting the index already shown does nothing, so the moved position stays.
    toggle->setSelectedIndex(2);
    EXPECT_EQ(subs[2]->position(), CGPointMake(1, 1)) << "the same index changes nothing";
    // Three items allow indexes 0 to 2; the refused call leaves the selection at 2.
    EXPECT_EQ(preconditionText([&] { toggle->setSelectedIndex(3); }),
              "CCMenuItemToggle: index 3 out of range (3 items)");
    EXPECT_EQ(toggle->selectedIndex(), 2u);
}

TEST_F(MenuItemToggle, PassesStateAndColourToItsItems) {
    CCMenuItemToggle* toggle = threeWay();
    // Selection passes to the shown item; disabling passes to every item.
    toggle->selected();
    EXPECT_TRUE(subs[0]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(subs[0]->isSelected());

    toggle->setIsEnabled(false);
    for (CCMenuItemSprite* s : subs) EXPECT_FALSE(s->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->selectedIndex(), 0u) << "disabled: no cycling, no callback";
    EXPECT_TRUE(target->calls.empty());

    // The toggle keeps its own opacity, which starts at 0 although its items are opaque.
    EXPECT_EQ(toggle->opacity(), 0);
    toggle->setOpacity(128);
    toggle->setColor(ccc3(9, 8, 7));
    EXPECT_EQ(toggle->opacity(), 128);
    EXPECT_EQ(toggle->color(), ccc3(9, 8, 7));
    for (CCMenuItemSprite* s : subs) {
        EXPECT_EQ(s->opacity(), 128);
        EXPECT_EQ(s->color(), ccc3(9, 8, 7));
    }
}

TEST_F(MenuItemToggle, BlockFormAndEmptyList) {
    CCMenuItem* only = CCMenuItemSprite::itemFromNormalSprite(box(4, 4), nullptr);
    // Starts at 99 so that a recorded 0 shows the callback really ran.
    uint32_t seen = 99;
    CCMenuItemToggle* toggle = CCMenuItemToggle::itemWithBlock(
        [&](NSObject* s) { seen = static_cast<CCMenuItemToggle*>(s)->selectedIndex(); }, {only, nullptr});
    toggle->activate();
    EXPECT_EQ(seen, 0u) << "one item cycles onto itself";

    // A list whose first entry is nullptr holds no items, and the factory refuses it.
    EXPECT_EQ(preconditionText([&] { CCMenuItemToggle::itemWithTarget(target, nullptr, {nullptr}); }),
              "CCMenuItemToggle: needs at least one item");
}
