#pragma once
// A layer of menu items that turns one touch at a time into selection and
// activation. It is a targeted touch delegate at priority -128 that swallows
// the touches it claims, from onEnter to onExit; it claims a touch only when
// it begins on an enabled, visible item while the menu and all its ancestors
// are visible, and activates the item under the touch when it is lifted. It
// also lays its items out in a column, a row, or a grid by rows or columns,
// and passes opacity and colour on to them. Main thread only.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "CCLayer.h"
#include "CCMenuItem.h"
#include "Platforms/Linux/CCTouchDelegateProtocol.h"

enum tCCMenuState : int32_t {
    kCCMenuStateWaiting = 0,
    kCCMenuStateTrackingTouch = 1,
};

// Priority of the menus' touch handler: ahead of the game's handlers.
inline constexpr int32_t kCCMenuTouchPriority = -128;

class CCMenu : public CCLayer,
               public CCRGBAProtocol,
               public CCTouchMovedDelegate,
               public CCTouchEndedDelegate,
               public CCTouchCancelledDelegate {
public:
    // The list ends at the first nullptr; an empty list makes an empty menu.
    static CCMenu* menuWithItems(std::initializer_list<CCMenuItem*> items);

    // Refused: "CCMenu: Init not supported.", false.
    bool init() override;
    // Window-sized, centred below the status bar, touch on; items added with z 0, 1, 2, ...
    virtual bool initWithItems(const std::vector<CCMenuItem*>& items);

    // Children must be menu items ("Menu only supports MenuItem objects as children").
    using CCLayer::addChild;
    void addChild(CCNode* child, int z, int tag) override;

    void onExit() override;
    void registerWithTouchDispatcher() override;

    // The enabled, visible item under the touch (earlier children win), or nullptr.
    CCMenuItem* itemForTouch(UITouch* touch);

    bool ccTouchBegan(UITouch* touch, UIEvent* event) override;
    void ccTouchMoved(UITouch* touch, UIEvent* event) override;
    void ccTouchEnded(UITouch* touch, UIEvent* event) override;
    void ccTouchCancelled(UITouch* touch, UIEvent* event) override;

    // --- layout around the menu's origin (padding in points; default 5)
    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Items per row, top row first: each row spread over the window width.
    void alignItemsInColumns(std::initializer_list<uint32_t> columns);
    void alignItemsInColumnsWithArray(const std::vector<uint32_t>& columns);
    // Items per column, left column first.
    void alignItemsInRows(std::initializer_list<uint32_t> rows);
    void alignItemsInRowsWithArray(const std::vector<uint32_t>& rows);

    // --- CCRGBAProtocol: stored here (0 and black until set) and sent to every item
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override { return opacity_; }
    void setColor(ccColor3B color) override;
    ccColor3B color() const override { return color_; }

    tCCMenuState state() const { return state_; }
    CCMenuItem* selectedItem() const { return selectedItem_; }

protected:
    ~CCMenu() override = default;

    tCCMenuState state_ = kCCMenuStateWaiting;
    CCMenuItem* selectedItem_ = nullptr;  // a child, not retained
    GLubyte opacity_ = 0;
    ccColor3B color_{};
};
